-- 1,000 particles for 1,000 frames: every frame each particle takes a step of
-- its velocity, bounces off the walls of a 640 x 480 box and falls a little
-- faster. A checksum of the positions is printed at the end.
local n, g = 1000, 1000
local a, b, u, v = {}, {}, {}, {}
local i = 0
repeat
  a[i] = (i * 37) % 640
  b[i] = (i * 91) % 480
  u[i] = i % 7 - 3
  v[i] = i % 5 - 2
  i = i + 1
until not (i < n)
local f, s = 0, 0
repeat
  i = 0
  repeat
    local x = a[i] + u[i]
    local k = (x < 0 or x > 639) and 1 or 0
    u[i] = u[i] - 2 * k * u[i]
    a[i] = a[i] + u[i]
    v[i] = v[i] + 1
    local y = b[i] + v[i]
    k = (y < 0 or y > 479) and 1 or 0
    v[i] = v[i] - 2 * k * v[i]
    b[i] = b[i] + v[i]
    s = (s + a[i] * 3 + b[i]) % 1000003
    i = i + 1
  until not (i < n)
  f = f + 1
until not (f < g)
print(s)
