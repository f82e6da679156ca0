// Texts of random words for the decoding benches: characters of chosen
// categories of the code table, in words of two to six.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "conditions/random.h"
#include "model/code_table.h"

namespace vellicord::bench {

// The tokens of the table's categories, in the table's order.
inline std::vector<std::string> TableCharacters(const CodeTable& table,
                                                std::initializer_list<Category> categories) {
  std::vector<std::string> chars;
  for (const Category c : categories) {
    for (int i = 0; i < table.EntryCount(c); ++i) chars.push_back(table.Entry(c, i).token);
  }
  return chars;
}

// count characters drawn from chars, in words of 2 to 6 with one blank
// between them.
inline std::string RandomWords(const std::vector<std::string>& chars, int count, Rng& rng) {
  std::string text;
  int made = 0;
  while (made < count) {
    if (!text.empty()) text += ' ';
    const int length = 2 + static_cast<int>(rng.Below(5));
    for (int i = 0; i < length && made < count; ++i, ++made) text += chars[rng.Below(chars.size())];
  }
  return text;
}

}  // namespace vellicord::bench
