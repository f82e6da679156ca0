// Reading a text file to key: the one rule the command line and the window
// share, so both key the same characters from the same file.
// Pure functions of the file; thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace vellicord {

// No text file larger than this is read (64 MiB).
inline constexpr std::uint64_t kMaxTextFileBytes = 64ull << 20;

enum class TextFileResult {
  kOk = 0,
  kUnreadable,  // cannot be opened or read
  kTooLarge,    // more than max_bytes
  kBinary,      // not a text (holds NUL bytes)
};

// Reads the file at path as UTF-8 text with CR LF line breaks (legacy files
// decoded as DecodeTextBytes does). On failure *text is unchanged and
// *error names the file and the reason.
TextFileResult LoadTextFile(const std::filesystem::path& path, std::string* text,
                            std::string* error, std::uint64_t max_bytes = kMaxTextFileBytes);

}  // namespace vellicord
