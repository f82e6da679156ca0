// Times the text generator on its slowest common case: 5000 characters of
// digits from the shipped table (10 entries among 500 slots, about 50 draws
// a token), and for contrast letters and a category with a single entry.
//
// Usage: vellicord-gen-bench [TABLE]   (default: ./Vellicord.dat)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "model/code_table.h"
#include "model/settings_names.h"
#include "model/text_generator.h"

using namespace vellicord;

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : kCodeTableFileName;
  CodeTable table;
  std::string error;
  if (table.LoadCodeTable(path, &error) != kTableOk) {
    std::fprintf(stderr, "vellicord-gen-bench: %s\n", error.c_str());
    return 1;
  }
  CodeTable single;
  single.AddEntry(Category::Letter, {"E", "."});

  struct Run {
    const char* name;
    const CodeTable& table;
    int category;
  };
  const Run runs[] = {{"digits", table, 1}, {"letters", table, 0}, {"one entry", single, 0}};
  constexpr int kCount = 5000;
  constexpr int kRepeats = 20;
  for (const Run& run : runs) {
    GenChoices choices;
    choices.ticked = {};
    choices.ticked[run.category] = true;
    double best_ms = 1e9, worst_ms = 0;
    std::size_t lines = 0;
    for (int i = 0; i < kRepeats; ++i) {
      const auto start = std::chrono::steady_clock::now();
      const GeneratedText text = GenerateText(run.table, choices, kCount, 1700000000 + i);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      best_ms = std::min(best_ms, ms);
      worst_ms = std::max(worst_ms, ms);
      lines = text.lines.size();
    }
    std::printf("generate %d characters of %-9s: best %7.3f ms, worst %7.3f ms of %d runs, %zu lines\n",
                kCount, run.name, best_ms, worst_ms, kRepeats, lines);
  }
  return 0;
}
