// The text area's text as the keyers read it, and its length as the
// counter shows it: one per character (Unicode code point), two per line
// break (a carriage return and a line feed).
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

class QPlainTextEdit;

namespace vellicord {

// UTF-8 with CR LF line breaks, exactly as the text area holds the text
// (no-break spaces stay what they are).
std::string KeyingText(const QPlainTextEdit& memo);

// Number of characters of the text area's text, a line break counting two.
std::int64_t KeyingLength(const QPlainTextEdit& memo);

// A stretch of the text area's text as the keyers read it, and where each
// of its characters lies in the document.
struct KeyingPart {
  std::string text;  // UTF-8 with CR LF line breaks, as KeyingText
  // The document position of each character of text, and one past the end
  // last: a line break's two characters share one position, a character
  // outside the Basic Multilingual Plane takes two.
  std::vector<int> positions;
};

// The document's characters [from, to) (document positions).
KeyingPart KeyingPartOf(const QPlainTextEdit& memo, int from, int to);

// A text read from a file (UTF-8, CR LF) in the form the text area takes.
QString MemoTextFromKeying(std::string_view text);

// "Chars: i / N".
QString CounterText(std::int64_t done, std::int64_t total);

}  // namespace vellicord
