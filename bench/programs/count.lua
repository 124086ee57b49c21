-- 100,000,000 rounds of one increment and one comparison.
local n = 100000000
local i = 0
repeat
  i = i + 1
until not (i < n)
print(i)
