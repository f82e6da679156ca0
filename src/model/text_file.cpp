#include "model/text_file.h"

#include "model/atomic_file.h"
#include "model/text.h"

namespace vellicord {

TextFileResult LoadTextFile(const std::filesystem::path& path, std::string* text,
                            std::string* error, std::uint64_t max_bytes) {
  std::error_code ec;
  auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > max_bytes) {
    *error = "'" + path.string() + "' is too large to key: " + std::to_string(size) +
             " bytes, the limit is " + std::to_string(max_bytes);
    return TextFileResult::kTooLarge;
  }
  std::string bytes;
  if (!ReadWholeFile(path, &bytes, error)) return TextFileResult::kUnreadable;
  if (bytes.size() > max_bytes) {
    *error = "'" + path.string() + "' is too large to key: the limit is " +
             std::to_string(max_bytes) + " bytes";
    return TextFileResult::kTooLarge;
  }
  if (bytes.find('\0') != std::string::npos) {
    *error = "'" + path.string() + "' is not a text file (it holds NUL bytes)";
    return TextFileResult::kBinary;
  }
  *text = NormalizeLineBreaks(DecodeTextBytes(bytes));
  return TextFileResult::kOk;
}

}  // namespace vellicord
