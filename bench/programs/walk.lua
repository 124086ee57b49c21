-- 200 walks over a table of 26,000 cells: each cell is rewritten, its
-- neighbour read and summed.
local mem = {}
for q = 1, 26000 do mem[q] = 0 end
local s, p, r = 0, 0, 200
repeat
  local ptr = 1
  local k = 0
  repeat
    mem[ptr] = mem[ptr]
    local t = mem[ptr + 1]
    s = s + t
    s = s % 1000
    ptr = ptr + 1
    k = k + 1
  until not (k < 25999)
  p = p + 1
until not (p < r)
