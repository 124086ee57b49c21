-- 200 sprites for 3,000 frames, as a small game moves them: every frame each
-- sprite takes a step of its velocity and bounces off the walls of a
-- 640 x 480 screen, is tested against the player's box and against the next
-- sprite, and is drawn (an image that is not there: nothing is drawn). The
-- player drifts (no keys here). A checksum of the hits and the positions is
-- printed at the end.
local images = {}
local function draw(n, x, y)
  if images[n] == nil then return end
end
local function hit(px, py, rx, ry, rw, rh)
  if rx <= px and px < rx + rw and ry <= py and py < ry + rh then return 1 end
  return 0
end
local n, m = 200, 3000
local a, b, u, v = {}, {}, {}, {}
local i = 0
repeat
  a[i] = (i * 37) % 624
  b[i] = (i * 91) % 464
  u[i] = i % 7 - 3
  v[i] = i % 5 - 2
  i = i + 1
until not (i < n)
local p, q, s, t, w = 320, 240, 0, 0, 0
repeat
  local k = 0
  p = p + k
  p = p - k
  p = (p + 3) % 600
  q = (q + 2) % 440
  local e, f = p - 15, q - 15
  i = 0
  repeat
    local x = a[i] + u[i]
    k = (x < 0 or x > 623) and 1 or 0
    u[i] = u[i] - 2 * k * u[i]
    a[i] = a[i] + u[i]
    local y = b[i] + v[i]
    k = (y < 0 or y > 463) and 1 or 0
    v[i] = v[i] - 2 * k * v[i]
    b[i] = b[i] + v[i]
    s = s + hit(a[i], b[i], e, f, 47, 47)
    local j = (i + 1) % n
    t = t + hit(a[i], b[i], a[j], b[j], 16, 16)
    draw(0, a[i], b[i])
    i = i + 1
  until not (i < n)
  w = w + 1
until not (w < m)
i = 0
local h = 0
repeat
  h = (h * 31 + a[i] + b[i]) % 1000003
  i = i + 1
until not (i < n)
h = (h + s * 7 + t * 13) % 1000003
print(h)
