#include "model/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool ReadWholeFile(const std::filesystem::path& path, std::string* bytes, std::string* error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = "cannot open " + Quote(path) + ": " + std::strerror(errno);
    return false;
  }
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = "cannot read " + Quote(path) + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  *bytes = std::move(out);
  return true;
}

}  // namespace vellicord
