/*
 * Gathers characters into tokens, keeping an open group in the collector between calls, and
 * supplies the keyer's reset and word-space test.
 */
#include "model/keyer.h"

namespace vellicord {

bool TokenCollector::Take(std::string_view character) {
  const std::int64_t index = chars_taken_++;
  const std::string c = UpperToken(character);
  if (c == "[") {
    // The span grows as the group does: in "x[AR]" the bracket has index 1 and the finished token
    // covers [1, 5).
    token_ = {c, index, index + 1};
    in_group_ = true;
    return false;
  }
  if (in_group_) {
    token_.token += c;
    token_.end_char = index + 1;
    if (c != "]") return false;
    in_group_ = false;
    return true;
  }
  token_ = {c, index, index + 1};
  return true;
}

std::vector<TextToken> SplitTokens(std::string_view text) {
  std::vector<TextToken> tokens;
  TokenCollector collector;
  ForEachChar(text, [&](std::string_view c) {
    if (collector.Take(c)) tokens.push_back(collector.Token());
  });
  return tokens;
}

void Keyer::Reset() {
  collector_.Reset();
  prev_mark_ = false;
  char_last_ = false;
  break_space_ = false;
}

bool Keyer::IsWordSpace(const std::string& code) const {
  // front() needs a non-empty code, which KeyToken ensures by returning early on an empty one.
  return blank_code_ == BlankCode::kExactlyBlank ? code == " " : code.front() == ' ';
}

}  // namespace vellicord
