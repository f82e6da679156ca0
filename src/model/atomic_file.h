// Writing a file so that a failure or a crash never destroys the previous
// version: the bytes go to a temporary file in the same folder, which is
// renamed over the target only once everything was written and synced.
//
// What the user had is kept:
// - the new file gets the old file's permission bits (and, where the
//   process may, its owner and group);
// - a symbolic link is followed: the file it points to is replaced, the
//   link stays;
// - a file the user may not write is not replaced: Open fails with the
//   reason ("Permission denied");
// - where the folder is not writable but the file is, the file is written
//   in place (truncated at Open): the only way to save there, at the cost of
//   atomicity;
// - a target that exists and is not a regular file (a device such as
//   /dev/null or /dev/full, a pipe) is written in place, since there is
//   nothing to preserve and it must not be replaced.
// The temporary name is short (".vellicord-" and six characters), so it
// fits beside a target whose own name has the longest length allowed.
// After the rename the folder is synced, so the new name survives a crash.
//
// Not thread-safe; one owner at a time.
#pragma once

#include <atomic>
#include <cstdint>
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

  // Creates the temporary file (or opens the target to write in place). On
  // failure returns false and Error() says why.
  bool Open(const std::filesystem::path& target);

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }

  // Writes all bytes, retrying short writes; false on failure.
  bool WriteAll(const void* data, std::size_t size);
  // Writes all bytes at the given offset from the start.
  bool WriteAt(const void* data, std::size_t size, long long offset);

  // Syncs, closes and renames the temporary file over the target, then
  // syncs the folder. False when any step fails; the target is then as it
  // was, except after a failed folder sync (the new file is in place, but
  // may not survive a crash) or when writing in place.
  bool Commit();
  // Closes and removes the temporary file; the target stays as it was.
  void Abandon();

  // Names the target as given to Open, and the reason.
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& what);
  bool OpenInPlace(const std::filesystem::path& file, bool truncate);

  int fd_ = -1;
  bool in_place_ = false;
  bool regular_ = false;  // the open file is a regular file (fsync applies)
  std::filesystem::path target_;  // as the caller named it
  std::filesystem::path file_;    // the regular file replaced (links followed)
  std::filesystem::path temp_;
  std::string error_;
};

// The system calls behind AtomicFile, counted, and made to fail on demand so
// that tests can show every failure path. Not for use outside tests.
enum class FileOp { kCreate, kChmod, kWrite, kSeek, kSync, kClose, kRename, kSyncFolder, kCount };
// From now on the nth call (1 = the next one) of op fails with errno err;
// nth = 0 disarms. Resets the counts of every op.
void InjectFileFault(FileOp op, int nth, int err);
// Calls of op since the last InjectFileFault.
int FileOpCalls(FileOp op);

// Replaces the file at path with bytes, atomically as above.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error);

// Reading whole files, bounded: a file, pipe or device that holds more than
// max_bytes is refused once max_bytes + 1 bytes were read, so that /dev/zero
// or an endless pipe cannot exhaust memory.
inline constexpr std::uint64_t kMaxReadBytes = 64ull << 20;

enum class ReadStatus {
  kOk = 0,
  kFailed,    // cannot be opened or read, or the read was interrupted
  kTooLarge,  // holds more than max_bytes
};

// Reads everything from fd up to its end; name is what messages call it.
// *error names the file and the reason (the limit, when too large).
ReadStatus ReadAllBounded(int fd, const std::string& name, std::uint64_t max_bytes,
                          std::string* bytes, std::string* error);
// Opens the file and reads it as ReadAllBounded does.
ReadStatus ReadFileBounded(const std::filesystem::path& path, std::uint64_t max_bytes,
                           std::string* bytes, std::string* error);

// Reads the whole file. On failure returns false and sets *error.
bool ReadWholeFile(const std::filesystem::path& path, std::string* bytes, std::string* error,
                   std::uint64_t max_bytes = kMaxReadBytes);

// Signals are process-wide, and so is this: once *flag is set, an open or
// read that a signal interrupts (EINTR) gives up with "interrupted" instead
// of being retried. A program that wants Ctrl+C to end a blocked read
// installs its handler without SA_RESTART, sets the flag in it and passes
// the flag here. nullptr (the default) retries always.
void SetReadInterruptFlag(const std::atomic<bool>* flag);

// "64 MiB (67108864 bytes)": a byte count as messages show a limit.
std::string DescribeByteLimit(std::uint64_t bytes);

}  // namespace vellicord
