// The cost of one CC expression, in nanoseconds: through the evaluator, which
// reads and reduces the text every time, and through its compiled form. The
// expressions are those of bench/programs/calc.txt and particle.txt, with
// their cells set as in the middle of a run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "commands/expr.h"
#include "core/command_table.h"
#include "core/engine.h"
#include "core/state.h"

namespace {

const char* const EXPRESSIONS[] = {
    "(i*3+i/5)%7+1",        // calc.txt
    "a(i+u(i",              // particle.txt: a step
    "x<0||x>639",           //   a wall test
    "u(i-2*k*u(i",          //   a bounce
    "(s+a(i*3+b(i)%1000003",  //   the checksum
};

InterpState* bench_state() {
  InterpState* state = new_state();
  state->reset_state();
  const char statement[] = "z=CC...;";
  std::memcpy(state->program, statement, sizeof statement);
  state->length = static_cast<int32_t>(sizeof statement - 1);
  state->pos = state->length;
  auto set = [state](char letter, int32_t cell, int32_t value) {
    state->mem[(letter - 'a') * CELLS_PER_VARIABLE + cell] = value;
  };
  set('i', 0, 417);
  set('a', 417, 300);
  set('b', 417, 200);
  set('u', 417, -3);
  set('k', 0, 1);
  set('x', 0, 641);
  set('s', 0, 98765);
  return state;
}

void BM_Evaluate(benchmark::State& bench) {
  InterpState* state = bench_state();
  const char* text = EXPRESSIONS[bench.range(0)];
  for (auto _ : bench) benchmark::DoNotOptimize(eval_expression(state, text));
  bench.SetLabel(text);
  free_state(state);
}
BENCHMARK(BM_Evaluate)->DenseRange(0, 4);

void BM_RunCompiled(benchmark::State& bench) {
  InterpState* state = bench_state();
  const char* text = EXPRESSIONS[bench.range(0)];
  engine_reset();
  PreparedCommand prepared{};
  compile_expression(text, nullptr, &prepared);
  for (auto _ : bench) {
    int32_t value = 0;
    benchmark::DoNotOptimize(run_compiled_expression(state, &prepared, &value));
    benchmark::DoNotOptimize(value);
  }
  bench.SetLabel(text);
  free_state(state);
}
BENCHMARK(BM_RunCompiled)->DenseRange(0, 4);

}  // namespace

BENCHMARK_MAIN();
