/*
 * Gathers the tokens of the unit being keyed and turns them into the words to be spoken. Before
 * adds a token at its first mark and calls Cut when a gap closes the unit; Cut passes the list to
 * SpokenForm, which joins it or spells it through CharName, and then empties it. Before has to see
 * the elements in keying order, with Finish last for the unit still open.
 */
#include "model/spoken_answers.h"

#include <cctype>
#include <cmath>

#include "model/tone.h"

namespace vellicord {
namespace {

// Names of the signs that a voice would pass over in silence.
struct SignName {
  const char* sign;
  const char* name;
};
constexpr SignName kSignNames[] = {
    {".", "full stop"},    {",", "comma"},       {"?", "question mark"}, {"/", "slash"},
    {"=", "equals"},       {"+", "plus"},        {"-", "hyphen"},        {"(", "open bracket"},
    {")", "close bracket"}, {"'", "apostrophe"}, {"\"", "quote"},        {":", "colon"},
    {";", "semicolon"},    {"!", "exclamation mark"}, {"@", "at"},       {"&", "and"},
    {"_", "underscore"},   {"$", "dollar"},
};

// Calls itself for each character between brackets, so a sign in there gets its name too. A token
// without a name comes back unchanged.
std::string CharName(const std::string& token) {
  if (token.size() >= 2 && token.front() == '[' && token.back() == ']') {
    // A procedural sign: its letters one by one.
    std::string spelled;
    for (std::size_t i = 1; i + 1 < token.size();) {
      const std::size_t n = CharLength(token, i);
      const std::string c = token.substr(i, n);
      i += n;
      if (c == " ") continue;
      if (!spelled.empty()) spelled += ' ';
      spelled += CharName(c);
    }
    return spelled;
  }
  for (const SignName& s : kSignNames) {
    if (token == s.sign) return s.name;
  }
  return token;
}

}  // namespace

// Rounded up to a whole frame, so the pause is never shorter than asked.
std::int64_t AnswerDelayFrames(double delay_ms) {
  return delay_ms > 0 ? static_cast<std::int64_t>(std::ceil(delay_ms * kFrameRate / 1000)) : 0;
}

std::optional<SpeakUnit> SpeakUnitFromName(std::string_view stored) {
  for (const SpeakUnitName& n : kSpeakUnitNames) {
    if (stored == n.stored) return n.unit;
  }
  return std::nullopt;
}

const char* SpeakUnitStored(SpeakUnit unit) {
  // Indexes by the enum's value, so the table must keep the order of SpeakUnit.
  return kSpeakUnitNames[static_cast<std::size_t>(unit)].stored;
}

std::string SpokenForm(const std::vector<std::string>& tokens, SpeakUnit unit) {
  std::string said;
  if (unit == SpeakUnit::kWord) {
    bool plain = true;  // letters and figures only: said as a word
    for (const std::string& t : tokens) {
      plain = plain && t.size() == 1 && std::isalnum(static_cast<unsigned char>(t[0]));
    }
    if (plain) {
      for (const std::string& t : tokens) {
        said += static_cast<char>(std::tolower(static_cast<unsigned char>(t[0])));
      }
      return said;
    }
    // A word of signs or kana reads best spelled; kana run together as a
    // word of their own language.
    bool kana_only = true;
    // A lead byte of 0x80 or above means not ASCII; one ASCII token makes the whole word spelled.
    for (const std::string& t : tokens) kana_only = kana_only && static_cast<unsigned char>(t[0]) >= 0x80;
    if (kana_only) {
      for (const std::string& t : tokens) said += t;
      return said;
    }
  }
  for (const std::string& t : tokens) {
    if (!said.empty()) said += ' ';
    said += CharName(t);
  }
  return said;
}

std::optional<std::string> AnswerCutter::Cut() {
  if (tokens_.empty()) return std::nullopt;
  std::string said = SpokenForm(tokens_, unit_);
  tokens_.clear();
  return said;
}

std::optional<std::string> AnswerCutter::Before(Element element, const TextToken& token) {
  std::optional<std::string> said;
  const bool new_token = token.first_char != last_first_char_;
  // The cut comes before the push, because this token already belongs to the next unit. In "KM" by
  // character, the space before M cuts K; M's first mark then finds the list empty and is only
  // added.
  if (element == Element::kWordSpace || (unit_ == SpeakUnit::kChar && new_token)) said = Cut();
  if (IsMark(element) && new_token) {
    tokens_.push_back(token.token);
    last_first_char_ = token.first_char;
  }
  return said;
}

std::optional<std::string> AnswerCutter::Finish() { return Cut(); }

}  // namespace vellicord
