// The calling thread's processor time, for the benches' speeds: what one
// core spent, whatever else the machine is doing.
#pragma once

#include <ctime>

namespace vellicord::bench {

inline double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double ThreadCpuMs() { return 1e3 * ThreadCpuSeconds(); }

}  // namespace vellicord::bench
