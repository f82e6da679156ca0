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

struct Fault {
  std::atomic<int> nth{0};
  std::atomic<int> err{0};
  std::atomic<int> calls{0};
};
Fault g_faults[static_cast<int>(FileOp::kCount)];

// Counts a call of op; true (with errno set) when this call is to fail.
bool Injected(FileOp op) {
  Fault& f = g_faults[static_cast<int>(op)];
  const int n = ++f.calls;
  if (f.nth.load() == 0 || n != f.nth.load()) return false;
  errno = f.err.load();
  return true;
}

// The file a name stands for, symbolic links followed; a link to nowhere
// gives the name it points to, which is then created.
bool ResolveLinks(std::filesystem::path path, std::filesystem::path* out) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *out = path;
      return true;
    }
    std::error_code ec;
    std::filesystem::path link = std::filesystem::read_symlink(path, ec);
    if (ec) {
      errno = ec.value();
      return false;
    }
    path = link.is_absolute() ? link : path.parent_path() / link;
  }
  errno = ELOOP;
  return false;
}

std::filesystem::path FolderOf(const std::filesystem::path& file) {
  std::filesystem::path dir = file.parent_path();
  return dir.empty() ? std::filesystem::path(".") : dir;
}

}  // namespace

void InjectFileFault(FileOp op, int nth, int err) {
  for (Fault& f : g_faults) {
    f.nth = 0;
    f.calls = 0;
  }
  g_faults[static_cast<int>(op)].err = err;
  g_faults[static_cast<int>(op)].nth = nth;
}

int FileOpCalls(FileOp op) { return g_faults[static_cast<int>(op)].calls.load(); }

AtomicFile::~AtomicFile() { Abandon(); }

bool AtomicFile::Fail(const std::string& what) {
  error_ = what + " " + Quote(target_) + ": " + std::strerror(errno);
  return false;
}

bool AtomicFile::OpenInPlace(const std::filesystem::path& file, bool truncate) {
  fd_ = ::open(file.c_str(), O_WRONLY | O_CLOEXEC | (truncate ? O_TRUNC : 0));
  if (fd_ < 0) return Fail("cannot write");
  in_place_ = true;
  return true;
}

bool AtomicFile::Open(const std::filesystem::path& target) {
  Abandon();
  target_ = target;
  error_.clear();
  in_place_ = false;
  regular_ = true;
  if (!ResolveLinks(target, &file_)) return Fail("cannot write");

  struct stat st {};
  const bool exists = ::stat(file_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return Fail("cannot write");
  }
  if (exists && !S_ISREG(st.st_mode)) {
    regular_ = false;
    return OpenInPlace(file_, false);
  }
  if (exists) {
    // A file the user may not write is not replaced behind their back.
    if (::faccessat(AT_FDCWD, file_.c_str(), W_OK, AT_EACCESS) != 0) return Fail("cannot write");
  }

  std::string pattern = (FolderOf(file_) / ".vellicord-XXXXXX").string();
  fd_ = Injected(FileOp::kCreate) ? -1 : ::mkstemp(pattern.data());
  if (fd_ < 0) {
    // A folder we may not write in, holding a file we may: write in place.
    if (exists && (errno == EACCES || errno == EPERM)) return OpenInPlace(file_, true);
    return Fail("cannot create a file beside");
  }
  ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
  temp_ = pattern;
  mode_t mode = 0666 & ~CurrentUmask();
  if (exists) {
    mode = st.st_mode & 07777;
    // Only a privileged process may give the file away; others keep theirs.
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
      [[maybe_unused]] int ignored = ::fchown(fd_, st.st_uid, st.st_gid);
    }
  }
  if (Injected(FileOp::kChmod) || ::fchmod(fd_, mode) != 0) {
    Fail("cannot set the permissions of");
    Abandon();
    return false;
  }
  return true;
}

bool AtomicFile::WriteAll(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = Injected(FileOp::kWrite) ? -1 : ::write(fd_, p, size);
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
  if (Injected(FileOp::kSeek) || ::lseek(fd_, offset, SEEK_SET) != offset) {
    return Fail("cannot seek in");
  }
  return WriteAll(data, size);
}

bool AtomicFile::Commit() {
  if (fd_ < 0) {
    errno = EBADF;
    return Fail("cannot write");
  }
  if (regular_ && (Injected(FileOp::kSync) || ::fsync(fd_) != 0)) {
    Fail("cannot write");
    Abandon();
    return false;
  }
  int rc;
  if (Injected(FileOp::kClose)) {
    const int injected = errno;
    ::close(fd_);
    errno = injected;
    rc = -1;
  } else {
    rc = ::close(fd_);
  }
  fd_ = -1;
  if (rc != 0) {
    Fail("cannot write");
    Abandon();
    return false;
  }
  if (in_place_) return true;
  if (Injected(FileOp::kRename) || ::rename(temp_.c_str(), file_.c_str()) != 0) {
    Fail("cannot replace");
    Abandon();
    return false;
  }
  temp_.clear();
  // The new name is durable only once the folder is synced.
  const int dir = ::open(FolderOf(file_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    rc = Injected(FileOp::kSyncFolder) ? -1 : ::fsync(dir);
    const int saved = errno;
    ::close(dir);
    errno = saved;
    // Some file systems cannot sync a folder at all; that is no failure.
    if (rc != 0 && errno != EINVAL && errno != ENOTSUP) {
      error_ = Quote(target_) + " was written, but its folder could not be synced, so it may "
               "not survive a crash: " + std::strerror(errno);
      return false;
    }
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
    // A signal that came between two reads is seen here; one that comes
    // right before a blocking read is seen at the next signal.
    if (ReadInterrupted()) return fail("reading '" + name + "' was interrupted");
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
    if (out.size() + static_cast<std::uint64_t>(n) > max_bytes) {
      if (error) *error = "'" + name + "' is larger than the limit of " + DescribeByteLimit(max_bytes);
      return ReadStatus::kTooLarge;
    }
    if (out.size() + static_cast<std::size_t>(n) > out.capacity()) {
      // Grow by doubling, but never past the limit: the bytes are held once.
      const std::uint64_t grown = std::max<std::uint64_t>(2 * out.capacity(), sizeof buf);
      out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(grown, max_bytes)));
    }
    out.append(buf, static_cast<std::size_t>(n));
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
