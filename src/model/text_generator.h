// Random practice text drawn from the code table: groups of tokens from the
// chosen categories, 25 tokens a line.
// Pure functions and a value-type random source; thread-safe as values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "model/code_table.h"

namespace vellicord {

// Uniformly distributed non-negative 31-bit integers (0 to 2^31 - 1) from a
// 64-bit seed: a permuted congruential generator (PCG-XSH-RR), whose top 31
// output bits are taken. The same seed gives the same sequence everywhere.
class Random31 {
 public:
  explicit Random31(std::uint64_t seed);
  std::int32_t Next();

 private:
  std::uint64_t state_ = 0;
};

struct GenChoices {
  // The five category boxes as ticked, in the order of Category. A ticked
  // Wabun box stands alone: the other four are then not used, ticked or not.
  std::array<bool, kCategoryCount> ticked{true, false, false, false, false};
  // Groups of exactly five tokens; otherwise a space follows a token with a
  // chance of one in five.
  bool exact_groups = true;
};

// The categories a generation draws from under the choices.
std::array<bool, kCategoryCount> SelectedCategories(const GenChoices& choices);

struct GeneratedText {
  std::vector<std::string> lines;  // 25 tokens each, the last one possibly fewer
  std::string refusal;             // why nothing was generated, or empty
};

// Draws `count` tokens (a count below 1 gives no lines): each draw r, taken
// modulo 500, picks category r / 100 and its entry r % 100; it hits when that
// category is selected and has such an entry, and misses otherwise. Each
// category thus offers its first 100 entries. When no selected category has
// an entry, nothing can hit: the result has no lines and says why.
GeneratedText GenerateText(const CodeTable& table, const GenChoices& choices, int count,
                           std::uint64_t seed);

}  // namespace vellicord
