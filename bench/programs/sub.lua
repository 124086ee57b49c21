-- A function called 10,000,000 times.
local s, i, n = 0, 0, 10000000
local function sub()
  s = s + i
  s = s % 1000
end
repeat
  sub()
  i = i + 1
until not (i < n)
print(s)
