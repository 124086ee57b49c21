-- 1,000 x 10,000 rounds of '*', '//', '%', '+', '-' and comparisons.
local n, m, s = 1000, 10000, 0
local i = 0
repeat
  local j = 0
  repeat
    local t = i * j % 7
    s = s + t
    local u = j // 3 % 4
    s = s - u
    j = j + 1
  until not (j < m)
  i = i + 1
until not (i < n)
print(s)
