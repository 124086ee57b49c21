-- 300,000 rounds of copying a line with two placeholders and filling them
-- with a number and another line.
local lines = {}
for l in io.lines("dt/t0.dat") do lines[#lines + 1] = l end
local function replace_first(b, t)
  local h = b:find("$", 1, true)
  if not h then return b, 0 end
  return b:sub(1, h - 1) .. t .. b:sub(h + 1), #t
end
local s, i, n = 0, 0, 300000
repeat
  local b = lines[1]
  local v
  b, v = replace_first(b, tostring(i))
  s = s + v
  b, v = replace_first(b, lines[2])
  s = s + v
  i = i + 1
until not (i < n)
print(s)
