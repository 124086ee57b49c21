-- Conway's life on a 40 x 40 grid for 1,000 generations, in one table of
-- cells walked by a pointer as the language's memory is: the grid in cells
-- 0 to 1763 as 42 rows of 42 cells, the outer ones always dead, the next
-- generation 2,000 cells on and then copied back. A checksum of the last
-- generation is printed at the end.
local mem = {}
for i = 0, 3999 do mem[i] = 0 end
local k0, k1, k2, k3, k4, k5, k6, k7 = -43, -42, -41, -1, 1, 41, 42, 43
local m, s = 1000, 1
local p = 43
local r = 0
repeat
  local x = 0
  repeat
    s = (s * 75 + 74) % 65537
    mem[p] = (s % 3 == 0) and 1 or 0
    p = p + 1
    x = x + 1
  until not (x < 40)
  p = p + 2
  r = r + 1
until not (r < 40)
local w = 0
repeat
  p, r = 43, 0
  repeat
    local x = 0
    repeat
      local n = mem[p + k0] + mem[p + k1] + mem[p + k2] + mem[p + k3] + mem[p + k4]
        + mem[p + k5] + mem[p + k6] + mem[p + k7]
      mem[p + 2000] = (n == 3 or (n == 2 and mem[p] ~= 0)) and 1 or 0
      p = p + 1
      x = x + 1
    until not (x < 40)
    p = p + 2
    r = r + 1
  until not (r < 40)
  p, r = 43, 0
  repeat
    local x = 0
    repeat
      mem[p] = mem[p + 2000]
      p = p + 1
      x = x + 1
    until not (x < 40)
    p = p + 2
    r = r + 1
  until not (r < 40)
  w = w + 1
until not (w < m)
p, r = 43, 0
local t = 0
repeat
  local x = 0
  repeat
    t = (t * 3 + mem[p]) % 1000003
    p = p + 1
    x = x + 1
  until not (x < 40)
  p = p + 2
  r = r + 1
until not (r < 40)
print(t)
