// The keyer: the one rule that turns text into tokens, codes and keyed
// elements, for the renderer, the frame counter and the live sender alike.
//
// Tokens: a character (one code point) is a token of its own, except that
// "[" opens a group that runs up to the next "]" and is one token, brackets
// included ("[AR]"). A second "[" inside a group drops what was collected
// and starts the group again; a "]" outside a group is an ordinary
// character; a group never closed keys nothing. Tokens are upper-cased for
// the lookup ("a" to "z" only).
//
// Elements: a token with a code keys a character space before it when a
// dot or dash came before, then its dots and dashes with a mark space
// between two of them; a blank's code keys a word space alone. Characters
// of a code other than "." and "-" key nothing; a token the table lacks
// keys nothing and leaves the gap rule as it was.
//
// Line breaks: a CR or LF keys a word space when the last thing keyed
// belongs to a character, so the words of two lines stay apart; otherwise
// it keys nothing (so CR LF, several line breaks or a blank before one give
// one word space). The first blank after a line break that keyed its word space
// keys nothing: a run of blanks and line breaks between two characters
// keys a word space for each blank, and one when it holds no blank. A text
// without line breaks keys as it always did.
//
// Every keyed token carries the span of text it came from, counted in
// characters since the keyer was reset (a line break of CR LF counts two).
//
// Plain values; one thread at a time. The table is read through the
// reference given at construction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/code_table.h"
#include "model/keying.h"
#include "model/text.h"

namespace vellicord {

enum class Element : std::int8_t { kDot, kDash, kMarkSpace, kCharSpace, kWordSpace };

inline bool IsMark(Element e) { return e == Element::kDot || e == Element::kDash; }

// How long an element lasts at the given lengths, ms.
inline double ElementLength(const KeyingCopy& k, Element e) {
  switch (e) {
    case Element::kDot: return k.DotLen;
    case Element::kDash: return k.DushLen;
    case Element::kMarkSpace: return k.MarkSpaceLen;
    case Element::kCharSpace: return k.CharSpaceLen;
    case Element::kWordSpace: return k.WordSpaceLen;
  }
  return 0;
}

// Which codes key a word space. The renderer takes only a code that is
// exactly one blank; the live sender takes any code that starts with one
// (and keys nothing else of it). They differ only for an edited table.
enum class BlankCode : std::int8_t { kExactlyBlank, kLeadingBlank };

// A token and the characters it came from: [first_char, end_char).
struct TextToken {
  std::string token;  // upper-cased, brackets included
  std::int64_t first_char = 0;
  std::int64_t end_char = 0;
};

// Collects characters into tokens, carrying an open group from call to call.
class TokenCollector {
 public:
  // Takes one character; true when it completes a token (then Token() holds it).
  bool Take(std::string_view character);
  const TextToken& Token() const { return token_; }
  // Characters taken since construction or Reset.
  std::int64_t CharsTaken() const { return chars_taken_; }
  void Reset() { *this = TokenCollector(); }

 private:
  TextToken token_;
  bool in_group_ = false;
  std::int64_t chars_taken_ = 0;
};

// Every complete token of text, in order (a group never closed is left out).
std::vector<TextToken> SplitTokens(std::string_view text);

class Keyer {
 public:
  Keyer(const CodeTable& table, BlankCode blank_code) : table_(table), blank_code_(blank_code) {}

  // A new text: no group open, no dot or dash before, characters counted from 0.
  void Reset();

  // Keys text (any part of a longer text: state carries on between calls).
  // on_element(Element, const TextToken&) is called for each element of each token
  // keyed, in order, with the token the element belongs to; when it returns
  // false, keying stops there and Feed returns false. The element that
  // failed does not count as keyed.
  template <typename OnElement>
  bool Feed(std::string_view text, OnElement&& on_element);

  // The last thing keyed was a dot or dash.
  bool MarkBefore() const { return prev_mark_; }
  std::int64_t CharsTaken() const { return collector_.CharsTaken(); }

 private:
  template <typename OnElement>
  bool KeyToken(const TextToken& token, OnElement& on_element);
  bool IsWordSpace(const std::string& code) const;
  static bool IsLineBreak(const std::string& token) { return token == "\r" || token == "\n"; }

  const CodeTable& table_;
  const BlankCode blank_code_;
  TokenCollector collector_;
  bool prev_mark_ = false;
  // The last element keyed belongs to a character (not a word space).
  bool char_last_ = false;
  // A line break keyed a word space, and no character or blank came since.
  bool break_space_ = false;
};

template <typename OnElement>
bool Keyer::Feed(std::string_view text, OnElement&& on_element) {
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t n = CharLength(text, pos);
    const bool complete = collector_.Take(text.substr(pos, n));
    pos += n;
    if (complete && !KeyToken(collector_.Token(), on_element)) return false;
  }
  return true;
}

template <typename OnElement>
bool Keyer::KeyToken(const TextToken& token, OnElement& on_element) {
  if (IsLineBreak(token.token)) {
    if (!char_last_) return true;
    if (!on_element(Element::kWordSpace, token)) return false;
    prev_mark_ = false;
    char_last_ = false;
    break_space_ = true;
    return true;
  }
  const std::string code = table_.FindCode(token.token);
  if (code.empty()) return true;
  if (IsWordSpace(code)) {
    if (break_space_) {  // the line break's word space stands for this blank
      break_space_ = false;
      return true;
    }
    if (!on_element(Element::kWordSpace, token)) return false;
    prev_mark_ = false;
    char_last_ = false;
    return true;
  }
  if (prev_mark_) {
    if (!on_element(Element::kCharSpace, token)) return false;
    prev_mark_ = false;
    char_last_ = true;
  }
  for (char e : code) {
    if (e != '-' && e != '.') continue;
    if (prev_mark_ && !on_element(Element::kMarkSpace, token)) return false;
    if (!on_element(e == '-' ? Element::kDash : Element::kDot, token)) return false;
    prev_mark_ = true;
    char_last_ = true;
    break_space_ = false;
  }
  break_space_ = false;
  return true;
}

}  // namespace vellicord
