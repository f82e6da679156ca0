/*
 * Generates practice lines by rejection: seeded draws over 500 slots are kept when they land on an
 * entry of a selected category and discarded otherwise. The ticked boxes are first reduced to the
 * effective selection, which is refused before drawing if it offers nothing. One random source
 * serves tokens and random spacing, so the order of its calls determines the text for a given
 * seed.
 */
#include "model/text_generator.h"

#include <algorithm>

namespace vellicord {
namespace {

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;  // any odd number

constexpr int kDrawRange = 500;       // a draw picks one of 500 slots...
constexpr int kSlotsPerCategory = 100;  // ...100 for each category
constexpr int kGroupLength = 5;
constexpr int kTokensPerLine = 25;

const char* const kCategoryNames[kCategoryCount] = {"Letters", "Digits", "Punctuation",
                                                    "Special codes", "Wabun codes"};

std::string NothingToDraw(const std::array<bool, kCategoryCount>& selected) {
  std::string names;
  ForEachCategory([&](Category, int c) {
    if (!selected[c]) return;
    if (!names.empty()) names += ", ";
    names += kCategoryNames[c];
  });
  if (names.empty()) return "No text was generated: no category is ticked.";
  return "No text was generated: the code table has no entries in the chosen categories (" +
         names + ").";
}

}  // namespace

// The first step moves the state off zero and the second mixes in the added seed; both outputs are
// dropped.
Random31::Random31(std::uint64_t seed) {
  Next();
  state_ += seed;
  Next();
}

std::int32_t Random31::Next() {
  const std::uint64_t old = state_;
  state_ = old * kMultiplier + kIncrement;
  const auto xorshifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
  const auto rot = static_cast<unsigned>(old >> 59);
  // The mask keeps the left shift below 32 when rot is 0, where a shift by 32 would be undefined;
  // both halves then equal xorshifted.
  const std::uint32_t out = (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
  return static_cast<std::int32_t>(out >> 1);
}

std::array<bool, kCategoryCount> SelectedCategories(const GenChoices& choices) {
  const int wabun = static_cast<int>(Category::Wabun);
  if (choices.ticked[wabun]) {
    std::array<bool, kCategoryCount> only_wabun{};
    only_wabun[wabun] = true;
    return only_wabun;
  }
  return choices.ticked;
}

GeneratedText GenerateText(const CodeTable& table, const GenChoices& choices, int count,
                           std::uint64_t seed) {
  const auto selected = SelectedCategories(choices);
  // Entries each category offers: its first 100, none when not selected.
  std::array<int, kCategoryCount> offered{};
  bool any = false;
  ForEachCategory([&](Category category, int c) {
    if (!selected[c]) return;
    offered[c] = std::min(table.EntryCount(category), kSlotsPerCategory);
    any = any || offered[c] > 0;
  });
  GeneratedText result;
  // Without this return a positive count would loop forever, since every draw would miss.
  if (!any) {
    result.refusal = NothingToDraw(selected);
    return result;
  }

  Random31 random(seed);
  std::string line;
  for (int tokens = 0; tokens < count;) {
    // A draw of 237 gives category 2, index 37; a negative draw would break both indices.
    const int r = random.Next() % kDrawRange;
    const int category = r / kSlotsPerCategory;
    const int index = r % kSlotsPerCategory;
    if (index >= offered[category]) continue;
    line += table.Entry(static_cast<Category>(category), index).token;
    ++tokens;
    const bool space = choices.exact_groups ? tokens % kGroupLength == 0
                                            : random.Next() % kGroupLength == 0;
    if (space) line += ' ';
    if (tokens % kTokensPerLine == 0) {
      result.lines.push_back(std::move(line));
      line.clear();
    }
  }
  // A count of 30 leaves 5 tokens here; 50 leaves none, so no empty line is added.
  if (!line.empty()) result.lines.push_back(std::move(line));
  return result;
}

}  // namespace vellicord
