// Loaded with LD_PRELOAD into both runs of a comparison with the reference
// build (e2e_support.h): the calendar time is one fixed second in both, so
// that the random numbers that C seeds from it come out the same.
#include <ctime>

extern "C" time_t time(time_t* result) {
  const time_t fixed = 1700000000;  // November 2023
  if (result != nullptr) *result = fixed;
  return fixed;
}
