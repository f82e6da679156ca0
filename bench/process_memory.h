// The process's own resident memory, as the benches print it.
#pragma once

#include <fstream>
#include <string>

namespace vellicord::bench {

// VmRSS of /proc/self/status in KiB, or -1 where it cannot be read.
inline long RssKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 12, '\n');
  }
  return -1;
}

}  // namespace vellicord::bench
