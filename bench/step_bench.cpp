// The cost of one statement of the counting loop, in nanoseconds: through
// `step`, which reads the text every time, and through the engine in the
// main loop's batches of 101 statements, which runs them decoded (the loop's
// close with its compare as one instruction). The recording fake stands in
// for the platform; no statement here reaches it.
#include <benchmark/benchmark.h>

#include <cstring>

#include "core/host.h"
#include "core/engine.h"
#include "core/step.h"

namespace {

// 'c' stays 1 for two billion rounds: the loop never ends while measured.
const char COUNTING_LOOP[] = "n=2000000000i=0[i+1c=ic<nc]";

InterpState* counting_loop_state() {
  InterpState* state = new_state();
  install_commands(state);
  state->reset_state();
  std::memcpy(state->program, COUNTING_LOOP, sizeof COUNTING_LOOP);
  state->length = static_cast<int32_t>(sizeof COUNTING_LOOP - 1);
  return state;
}

// Seconds per statement, shown in the table as the "statement" column.
benchmark::Counter per_statement(double statements_per_iteration) {
  return benchmark::Counter(statements_per_iteration,
                            benchmark::Counter::kIsIterationInvariantRate |
                                benchmark::Counter::kInvert);
}

void BM_StepCountingLoop(benchmark::State& bench) {
  InterpState* state = counting_loop_state();
  for (auto _ : bench) {
    benchmark::DoNotOptimize(step(state));
  }
  bench.counters["statement"] = per_statement(1);
  free_state(state);
}
BENCHMARK(BM_StepCountingLoop);

void BM_MainLoopCountingLoop(benchmark::State& bench) {
  InterpState* state = counting_loop_state();
  engine_reset();
  for (auto _ : bench) {
    benchmark::DoNotOptimize(engine_run(state, PUMP_COUNT_LIMIT + 1));
  }
  bench.counters["statement"] = per_statement(PUMP_COUNT_LIMIT + 1);
  free_state(state);
}
BENCHMARK(BM_MainLoopCountingLoop);

}  // namespace

BENCHMARK_MAIN();
