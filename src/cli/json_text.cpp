/*
 * Escapes a text byte by byte into one quoted JSON literal.
 */
#include "cli/json_text.h"

#include <cstdio>

#include "model/text.h"

namespace vellicord::cli {

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  // One malformed byte replaces the whole text, not just itself.
  if (!IsValidUtf8(text)) return out + "\\ufffd\"";
  // Unsigned, so that UTF-8 bytes from 0x80 up do not test as below 0x20.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace vellicord::cli
