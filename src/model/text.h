// Text helpers shared by the code table, the renderer and the sender.
//
// Texts are UTF-8. A "character" is one Unicode code point, kept as the
// bytes that encode it; a byte that does not start a valid sequence is a
// character of its own, so nothing is ever dropped or merged.
// All functions are pure and thread-safe.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vellicord {

// Byte length of the character that starts at text[pos] (1 to 4; 0 at the end).
std::size_t CharLength(std::string_view text, std::size_t pos);

// Calls f(std::string_view character) for every character of text, in order.
template <typename F>
void ForEachChar(std::string_view text, F&& f) {
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t n = CharLength(text, pos);
    f(text.substr(pos, n));
    pos += n;
  }
}

// Number of characters of text.
std::size_t CountChars(std::string_view text);

bool IsValidUtf8(std::string_view bytes);

// Number of characters of text that are no UTF-8 at all: the bytes that
// DecodeTextBytes keeps as they were from a file that is neither UTF-8 nor
// Shift-JIS (0 for any text it could read).
std::size_t CountUnreadableChars(std::string_view text);

// Makes each character of *text that is no UTF-8 a U+FFFD, and gives the
// number of U+FFFD in it afterwards: those, and any a decoder put there
// before for what it could not read.
std::size_t ReplaceUnreadableChars(std::string* text);

// The character upper-cased for a code table lookup: "a" to "z" become
// "A" to "Z"; every other character is returned unchanged.
std::string UpperToken(std::string_view token);

// The words of a list written with blanks between them ("K1 W1 N1"); runs
// of blanks make no empty words. The views point into `list`.
std::vector<std::string_view> BlankSeparatedWords(std::string_view list);

// Turns the bytes of a text file into the text they hold:
// - a NUL byte ends the text (anything after it is dropped);
// - a leading UTF-8 byte-order mark is skipped;
// - valid UTF-8 is taken as it is;
// - a text that is not UTF-8 but decodes wholly as Shift-JIS (Windows code
//   page 932, the encoding of files from the Windows era) is decoded;
// - anything else (say UTF-8 with one Latin-1 byte) keeps its bytes as they
//   are, so that saving it again writes the same bytes.
std::string DecodeTextBytes(std::string_view bytes);
// The same, reusing the storage of *bytes where no conversion is needed.
void DecodeTextBytesInPlace(std::string* bytes);

// U+FFFD, which stands for what a decoder could not read.
inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes UTF-16 that begins with its byte-order mark (FF FE little-endian,
// FE FF big-endian) into UTF-8 without the mark; a surrogate without its
// other half and an odd last byte become U+FFFD. False (*out untouched) when
// bytes do not begin with a mark.
bool DecodeUtf16WithBom(std::string_view bytes, std::string* out);

// Decodes bytes as CP932 into UTF-8; false (and *out unspecified) when a
// byte sequence is not valid CP932.
bool DecodeCp932(std::string_view bytes, std::string* out);

// Line breaks (CR LF, LF or CR alone) made uniform as CR LF, as a text area
// holds them.
std::string NormalizeLineBreaks(std::string_view text);
// The same in place: grows *text only by the CR or LF bytes it adds.
void NormalizeLineBreaksInPlace(std::string* text);

}  // namespace vellicord
