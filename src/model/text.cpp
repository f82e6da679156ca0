/*
 * Splits bytes into UTF-8 characters and converts other encodings and line breaks to one form.
 * CharLength alone decides where a character ends; counting, checking and replacing all walk the
 * text by its result. DecodeTextBytesInPlace uses that check to choose between keeping the bytes
 * and trying DecodeCp932, while DecodeUtf16WithBom is a separate entry that builds its output
 * through AppendUtf8. No state is kept between calls.
 */
#include "model/text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace vellicord {
namespace {

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

// Any malformed sequence gives 1, not 0, so a loop that adds the result still moves on and takes
// the bad byte as a character of its own.
std::size_t CharLength(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  const auto lead = static_cast<unsigned char>(text[pos]);
  std::size_t n = 1;
  // The narrowed ranges refuse encodings longer than needed (E0 and F0) and values above U+10FFFF
  // (F4). E0 A0 80 is U+0800, the first to need three bytes; E0 9F BF is refused.
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;  // no UTF-16 surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    return 1;  // ASCII, or a byte that starts no valid sequence
  }
  // A sequence cut off by the end of the text falls apart into single bytes: E2 82 at the end
  // counts as two characters.
  if (pos + n > text.size()) return 1;
  const auto second = static_cast<unsigned char>(text[pos + 1]);
  if (second < lo || second > hi) return 1;
  for (std::size_t i = 2; i < n; ++i) {
    if (!IsContinuation(static_cast<unsigned char>(text[pos + i]))) return 1;
  }
  return n;
}

std::size_t CountChars(std::string_view text) {
  std::size_t count = 0;
  ForEachChar(text, [&](std::string_view) { ++count; });
  return count;
}

namespace {

// A character of one byte above ASCII is a byte that starts no valid sequence.
bool IsUnreadable(std::string_view character) {
  return character.size() == 1 && static_cast<unsigned char>(character[0]) >= 0x80;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t n = CharLength(bytes, pos);
    if (IsUnreadable(bytes.substr(pos, n))) return false;
    pos += n;
  }
  return true;
}

std::size_t CountUnreadableChars(std::string_view text) {
  std::size_t count = 0;
  ForEachChar(text, [&](std::string_view c) { count += IsUnreadable(c) ? 1 : 0; });
  return count;
}

std::string UpperToken(std::string_view token) {
  std::string out(token);
  for (char& c : out) {
    // Works on bytes, yet leaves longer characters alone, since every byte of a multi-byte UTF-8
    // character is 0x80 or above.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

std::vector<std::string_view> BlankSeparatedWords(std::string_view list) {
  std::vector<std::string_view> words;
  for (std::size_t pos = 0; pos < list.size();) {
    // Without a further blank, find gives npos, which min brings down to the end of the list. In
    // "K1  W1" the second blank is found at pos itself, so no empty word is added.
    const std::size_t blank = std::min(list.find(' ', pos), list.size());
    if (blank > pos) words.push_back(list.substr(pos, blank - pos));
    pos = blank + 1;
  }
  return words;
}

std::size_t ReplaceUnreadableChars(std::string* text) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  // Built apart from *text, because the characters handed to the lambda are views into it.
  std::string out;
  std::size_t count = 0;
  ForEachChar(*text, [&](std::string_view c) {
    const bool unreadable = IsUnreadable(c);
    if (unreadable || c == kReplacement) ++count;
    out += unreadable ? kReplacement : c;
  });
  *text = std::move(out);
  return count;
}

bool DecodeCp932(std::string_view bytes, std::string* out) {
  out->clear();
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::vector<char> chunk(4096);
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  bool ok = true;
  // iconv moves in and in_left past what it has converted. E2BIG only says that the chunk is full,
  // so the next round goes on from there with an empty chunk.
  while (in_left > 0) {
    char* dst = chunk.data();
    std::size_t dst_left = chunk.size();
    std::size_t rc = iconv(cd, &in, &in_left, &dst, &dst_left);
    out->append(chunk.data(), dst - chunk.data());
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
      ok = false;  // an invalid or truncated sequence
      break;
    }
  }
  iconv_close(cd);
  return ok;
}

namespace {

// Expects a code point that is no surrogate, and does not check it. U+3042 takes the three-byte
// branch: 0xE0 | 3, 0x80 | 1, 0x80 | 2, which is E3 81 82.
void AppendUtf8(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

bool DecodeUtf16WithBom(std::string_view bytes, std::string* out) {
  bool big_endian;
  if (bytes.starts_with("\xFF\xFE")) {
    big_endian = false;
  } else if (bytes.starts_with("\xFE\xFF")) {
    big_endian = true;
  } else {
    return false;
  }
  out->clear();
  out->reserve(bytes.size());
  const auto unit = [&](std::size_t i) {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char32_t>(big_endian ? (a << 8) | b : (b << 8) | a);
  };
  // Rounded down to whole units, so that unit() never reads past the last byte.
  const std::size_t end = bytes.size() & ~std::size_t{1};
  for (std::size_t i = 2; i < end; i += 2) {
    const char32_t u = unit(i);
    if (u >= 0xD800 && u < 0xDC00 && i + 2 < end) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i skips the
        // low half; when the pair does not match, only the first unit is replaced and the next is
        // judged by itself.
        AppendUtf8(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00), out);
        i += 2;
        continue;
      }
    }
    // A surrogate without its other half is no character.
    AppendUtf8(u >= 0xD800 && u < 0xE000 ? kReplacementChar : u, out);
  }
  if (end != bytes.size()) AppendUtf8(kReplacementChar, out);  // half a unit at the end
  return true;
}

void DecodeTextBytesInPlace(std::string* bytes) {
  if (auto nul = bytes->find('\0'); nul != std::string::npos) bytes->resize(nul);
  if (bytes->starts_with("\xEF\xBB\xBF")) bytes->erase(0, 3);
  // UTF-8 is tried first because many valid UTF-8 texts would also decode as CP932, into wrong
  // characters.
  if (IsValidUtf8(*bytes)) return;
  // A separate string, so that a failed decoding leaves *bytes as they were.
  std::string decoded;
  if (DecodeCp932(*bytes, &decoded)) *bytes = std::move(decoded);
}

std::string DecodeTextBytes(std::string_view bytes) {
  std::string out(bytes);
  DecodeTextBytesInPlace(&out);
  return out;
}

std::string NormalizeLineBreaks(std::string_view text) {
  std::string out(text);
  NormalizeLineBreaksInPlace(&out);
  return out;
}

void NormalizeLineBreaksInPlace(std::string* text) {
  // Each lone CR or lone LF becomes CR LF: count them, grow once, then fill
  // from the back so that no byte is overwritten before it was moved.
  std::string& s = *text;
  const std::size_t old_size = s.size();
  std::size_t added = 0;
  for (std::size_t i = 0; i < old_size; ++i) {
    if (s[i] == '\r') {
      if (i + 1 < old_size && s[i + 1] == '\n') {
        ++i;
      } else {
        ++added;
      }
    } else if (s[i] == '\n') {
      ++added;
    }
  }
  if (added == 0) return;
  s.resize(old_size + added);
  std::size_t out = s.size();
  // The distance from i to out is the number of bytes still to be added in front, so writing never
  // overtakes reading. "a\nb" grows from 3 to 4 bytes: b goes to 3, LF to 2, CR to 1, a stays at
  // 0.
  for (std::size_t i = old_size; i-- > 0;) {
    const char c = s[i];
    if (c == '\n') {
      s[--out] = '\n';
      s[--out] = '\r';
      // The CR is still readable here: the write above reaches its place only when nothing more is
      // to be added, and then puts a CR there again.
      if (i > 0 && s[i - 1] == '\r') --i;  // a CR LF pair stays one break
    } else if (c == '\r') {
      s[--out] = '\n';
      s[--out] = '\r';
    } else {
      s[--out] = c;
    }
  }
}

}  // namespace vellicord
