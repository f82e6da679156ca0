// Writing a file so that a failure or a crash never destroys the previous
// version: the bytes go to a temporary file in the same folder, which is
// renamed over the target only once everything was written.
//
// A target that exists and is not a regular file (a device such as
// /dev/null or /dev/full, a pipe) is written in place instead, since there
// is nothing to preserve and it must not be replaced.
//
// Not thread-safe; one owner at a time.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vellicord {

class AtomicFile {
 public:
  AtomicFile() = default;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;
  ~AtomicFile();  // abandons an uncommitted file

  // Creates the temporary file (or opens the special target). On failure
  // returns false and Error() says why.
  bool Open(const std::filesystem::path& target);

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }

  // Writes all bytes, retrying short writes; false on failure.
  bool WriteAll(const void* data, std::size_t size);
  // Writes all bytes at the given offset from the start.
  bool WriteAt(const void* data, std::size_t size, long long offset);

  // Flushes, closes and renames the temporary file over the target.
  bool Commit();
  // Closes and removes the temporary file; the target stays as it was.
  void Abandon();

  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& what);

  int fd_ = -1;
  bool in_place_ = false;
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::string error_;
};

// Replaces the file at path with bytes, atomically as above.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error);

// Reads the whole file. On failure returns false and sets *error.
bool ReadWholeFile(const std::filesystem::path& path, std::string* bytes, std::string* error);

}  // namespace vellicord
