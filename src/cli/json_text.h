// Text as a JSON string, for the commands that print or write JSON.
#pragma once

#include <string>

namespace vellicord::cli {

// A JSON string: quotes, backslashes and control characters escaped; bytes
// that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& text);

}  // namespace vellicord::cli
