-- 5,000,000 expressions of eleven tokens.
local s, i, n = 0, 0, 5000000
repeat
  local v = (i * 3 + i // 5) % 7 + 1
  s = s + v
  s = s % 100000
  i = i + 1
until not (i < n)
print(s)
