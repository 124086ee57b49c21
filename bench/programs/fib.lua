-- fib(24) by plain recursion, 40 times, with the same table of cells as the
-- stack of every call's n and first partial sum.
local mem = {}
for q = 1, 64 do mem[q] = 0 end
local ptr, n, f = 1, 0, 0
local function fib()
  if n < 2 then f = n return end
  ptr = ptr + 1; mem[ptr] = n; n = n - 1; fib()
  ptr = ptr + 1; mem[ptr] = f; n = mem[ptr - 1]; n = n - 2; fib()
  f = f + mem[ptr]; ptr = ptr - 2
end
local k, s = 0, 0
repeat
  n = 24; fib(); s = s + f; k = k + 1
until not (k < 40)
print(s)
