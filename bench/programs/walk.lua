-- 600 walks over the first 20,000 of 26,000 cells: each cell gets its
-- neighbour added, and a sum of the cells is kept.
local mem = {}
for q = 1, 26000 do mem[q] = 0 end
local ptr = 1
local w = 0
repeat
  mem[ptr] = w % 97
  ptr = ptr + 1
  w = w + 1
until not (w < 20000)
local y, z, v = 600, 0, 0
repeat
  ptr = 1
  w = 0
  repeat
    local u = mem[ptr + 1]
    mem[ptr] = (mem[ptr] + u) % 1000
    v = (v + mem[ptr]) % 1000000
    ptr = ptr + 1
    w = w + 1
  until not (w < 19999)
  z = z + 1
until not (z < y)
print(v)
