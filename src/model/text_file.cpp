/*
 * Reads a file or an open descriptor whole, up to a size limit, and passes the bytes through one
 * shared chain. Finish maps the read status to a result, decodes UTF-16, refuses binary content,
 * then decodes the rest and evens out the line breaks.
 */
#include "model/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "model/atomic_file.h"
#include "model/text.h"

namespace vellicord {
namespace {

// Assigns *text only at the very end, so every earlier return leaves the caller's text alone.
TextFileResult Finish(ReadStatus status, const std::string& name, std::string bytes,
                      std::string* text, std::string* error) {
  if (status == ReadStatus::kTooLarge) return TextFileResult::kTooLarge;
  if (status != ReadStatus::kOk) return TextFileResult::kUnreadable;
  // UTF-16 is known by its byte-order mark; without one its NULs refuse it.
  if (std::string decoded; DecodeUtf16WithBom(bytes, &decoded)) bytes = std::move(decoded);
  if (auto nul = bytes.find('\0'); nul != std::string::npos) {
    // "abc" with two NULs after it passes and is cut by the decoding below; a NUL followed by "d"
    // is refused.
    if (bytes.find_first_not_of('\0', nul) != std::string::npos) {
      *error = "'" + name + "' is not a text file (it holds NUL bytes)";
      return TextFileResult::kBinary;
    }
  }
  // In place: the text is held once, whatever its size.
  DecodeTextBytesInPlace(&bytes);
  NormalizeLineBreaksInPlace(&bytes);
  *text = std::move(bytes);
  return TextFileResult::kOk;
}

}  // namespace

TextFileResult LoadTextFile(const std::filesystem::path& path, std::string* text,
                            std::string* error, std::uint64_t max_bytes) {
  std::string bytes;
  // Kept out of the call below, where the read and the move of bytes would have no fixed order.
  const ReadStatus status = ReadFileBounded(path, max_bytes, &bytes, error);
  return Finish(status, path.string(), std::move(bytes), text, error);
}

TextFileResult LoadTextStream(int fd, const std::string& name, std::string* text,
                              std::string* error, std::uint64_t max_bytes) {
  std::string bytes;
  const ReadStatus status = ReadAllBounded(fd, name, max_bytes, &bytes, error);
  return Finish(status, name, std::move(bytes), text, error);
}

}  // namespace vellicord
