// Times scoring a copy: a lesson of 20 groups of 5, a long session of 1000
// characters, and the largest texts scored (5000 characters each), with a
// copy that has an error in every tenth character; prints the peak memory.
//
// Usage: vellicord-score-bench
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "practice/copy_score.h"
#include "practice/practice_text.h"

using namespace vellicord;

int main() {
  const std::vector<std::string> tokens = {"K", "M", "U", "R", "E", "S", "N", "A", "P", "T"};
  for (int n : {100, 1000, kMaxScoredTokens}) {
    const std::string sent = DrawGroups(tokens, std::vector<double>(tokens.size(), 1), n / 5, 5, 7);
    std::string copied;
    int kept = 0;
    for (char c : sent) {
      if (c != ' ' && ++kept % 10 == 0) continue;  // one missed in ten
      copied += c;
    }
    double best_ms = 1e9;
    CopyScore score;
    for (int i = 0; i < 5; ++i) {
      const auto start = std::chrono::steady_clock::now();
      std::string error;
      if (!ScoreCopy(sent, copied, &score, &error)) {
        std::fprintf(stderr, "vellicord-score-bench: %s\n", error.c_str());
        return 1;
      }
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      best_ms = std::min(best_ms, ms);
    }
    std::printf("score %5d sent against %5d copied: best %8.3f ms of 5 runs, %d errors, %.1f %%\n",
                score.sent, score.copied, best_ms, score.errors, score.accuracy);
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("peak memory: %.1f MiB\n", static_cast<double>(usage.ru_maxrss) / 1024);
  return 0;
}
