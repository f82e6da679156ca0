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
  kUnreadable,  // cannot be opened or read (or the read was interrupted)
  kTooLarge,    // more than max_bytes
  kBinary,      // not a text (holds NUL bytes with more after them)
};

// Reads the file at path as UTF-8 text with CR LF line breaks. UTF-16 with
// its byte-order mark is decoded (DecodeUtf16WithBom); the rest as
// DecodeTextBytes does: a NUL ends the text, and a file that is wholly
// Shift-JIS and not UTF-8 is decoded. A file that goes on after a NUL with
// anything but more NULs (UTF-16 without a mark, a program, a picture) is
// refused as kBinary; trailing NUL padding is dropped. On failure *text is unchanged
// and *error names the file and the reason.
TextFileResult LoadTextFile(const std::filesystem::path& path, std::string* text,
                            std::string* error, std::uint64_t max_bytes = kMaxTextFileBytes);

// The same for an open descriptor (standard input, a pipe); name is what the
// messages call it. The descriptor is read to its end and not closed.
TextFileResult LoadTextStream(int fd, const std::string& name, std::string* text,
                              std::string* error, std::uint64_t max_bytes = kMaxTextFileBytes);

}  // namespace vellicord
