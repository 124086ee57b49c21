-- The primes below 8,000, sieved 1,200 times over one table of cells.
local a = {}
for i = 0, 7999 do a[i] = 0 end
local r, t = 1200, 0
repeat
  local i = 2
  repeat a[i] = 1; i = i + 1 until not (i < 8000)
  local p = 2
  repeat
    if a[p] ~= 0 then
      local q = p * p
      if q < 8000 then
        repeat a[q] = 0; q = q + p until not (q < 8000)
      end
    end
    p = p + 1
  until not (p * p < 8000)
  i = 2
  local s = 0
  repeat s = s + a[i]; i = i + 1 until not (i < 8000)
  t = t + s
  r = r - 1
until r == 0
print(t)
