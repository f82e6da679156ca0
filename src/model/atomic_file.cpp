#include "model/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vellicord {
namespace {

std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

mode_t CurrentUmask() {
  mode_t m = umask(0);
  umask(m);
  return m;
}

}  // namespace

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Fail(const std::string& what) {
  error_ = what + " " + Quote(target_) + ": " + std::strerror(errno);
  return false;
}

bool AtomicFile::Open(const std::filesystem::path& target) {
  Abandon();
  target_ = target;
  error_.clear();
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      return Fail("cannot write");
    }
    fd_ = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) return Fail("cannot open");
    in_place_ = true;
    return true;
  }
  std::filesystem::path dir = target.parent_path();
  std::string pattern =
      (dir.empty() ? std::filesystem::path(".") : dir).string() + "/." + target.filename().string() + ".XXXXXX";
  fd_ = ::mkstemp(pattern.data());
  if (fd_ < 0) return Fail("cannot create");
  temp_ = pattern;
  in_place_ = false;
  ::fchmod(fd_, 0666 & ~CurrentUmask());
  return true;
}

bool AtomicFile::WriteAll(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd_, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail("cannot write");
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool AtomicFile::WriteAt(const void* data, std::size_t size, long long offset) {
  if (::lseek(fd_, offset, SEEK_SET) != offset) return Fail("cannot seek in");
  return WriteAll(data, size);
}

bool AtomicFile::Commit() {
  if (fd_ < 0) {
    errno = EBADF;
    return Fail("cannot write");
  }
  if (!in_place_ && ::fsync(fd_) != 0) {
    Fail("cannot write");
    Abandon();
    return false;
  }
  int rc = ::close(fd_);
  fd_ = -1;
  if (rc != 0) {
    Fail("cannot write");
    Abandon();
    return false;
  }
  if (!in_place_) {
    if (::rename(temp_.c_str(), target_.c_str()) != 0) {
      Fail("cannot replace");
      Abandon();
      return false;
    }
    temp_.clear();
  }
  return true;
}

void AtomicFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::string* error) {
  AtomicFile file;
  bool ok = file.Open(path) && file.WriteAll(bytes.data(), bytes.size()) && file.Commit();
  if (!ok && error) *error = file.Error();
  return ok;
}

namespace {
std::atomic<const std::atomic<bool>*> g_read_interrupt{nullptr};

bool ReadInterrupted() {
  const std::atomic<bool>* flag = g_read_interrupt.load();
  return flag && flag->load();
}
}  // namespace

void SetReadInterruptFlag(const std::atomic<bool>* flag) { g_read_interrupt.store(flag); }

std::string DescribeByteLimit(std::uint64_t bytes) {
  std::string exact = std::to_string(bytes) + " bytes";
  for (auto [unit, name] : {std::pair{1ull << 30, " GiB"}, {1ull << 20, " MiB"}, {1ull << 10, " KiB"}}) {
    if (bytes >= unit && bytes % unit == 0) return std::to_string(bytes / unit) + name + " (" + exact + ")";
  }
  return exact;
}

ReadStatus ReadAllBounded(int fd, const std::string& name, std::uint64_t max_bytes,
                          std::string* bytes, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return ReadStatus::kFailed;
  };
  std::string out;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uint64_t>(st.st_size) <= max_bytes) {
    // Room for the file and for the line breaks a caller may widen to CR LF.
    const auto size = static_cast<std::size_t>(st.st_size);
    out.reserve(size + size / 32 + 64);
  }
  char buf[65536];
  for (;;) {
    const std::uint64_t room = max_bytes + 1 - out.size();  // one byte more tells "too large"
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buf, room));
    ssize_t n = ::read(fd, buf, want);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) {
        if (ReadInterrupted()) return fail("reading '" + name + "' was interrupted");
        continue;
      }
      return fail("cannot read '" + name + "': " + std::strerror(errno));
    }
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > max_bytes) {
      if (error) *error = "'" + name + "' is larger than the limit of " + DescribeByteLimit(max_bytes);
      return ReadStatus::kTooLarge;
    }
  }
  *bytes = std::move(out);
  return ReadStatus::kOk;
}

ReadStatus ReadFileBounded(const std::filesystem::path& path, std::uint64_t max_bytes,
                           std::string* bytes, std::string* error) {
  int fd;
  // Opening a FIFO blocks until a writer comes; a signal may end the wait.
  while ((fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
    if (ReadInterrupted()) {
      if (error) *error = "reading " + Quote(path) + " was interrupted";
      return ReadStatus::kFailed;
    }
  }
  if (fd < 0) {
    if (error) *error = "cannot open " + Quote(path) + ": " + std::strerror(errno);
    return ReadStatus::kFailed;
  }
  ReadStatus status = ReadAllBounded(fd, path.string(), max_bytes, bytes, error);
  ::close(fd);
  return status;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string* bytes, std::string* error,
                   std::uint64_t max_bytes) {
  return ReadFileBounded(path, max_bytes, bytes, error) == ReadStatus::kOk;
}

}  // namespace vellicord
