#include "fuzz_util.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace fuzz {
namespace {

std::filesystem::path MakeScratch() {
  // scripts/fuzz.sh gives a folder it removes afterwards: libFuzzer ends
  // without running atexit handlers, so ours could not.
  std::error_code ec;
  // An empty variable counts as unset. Passing ec makes a missing /dev/shm answer false instead of
  // throwing, so the choice falls through to the system's temporary folder.
  const char* given = std::getenv("VELLICORD_FUZZ_SCRATCH");
  std::filesystem::path base = given && *given ? std::filesystem::path(given)
                               : std::filesystem::is_directory("/dev/shm", ec)
                                   ? std::filesystem::path("/dev/shm")
                                   : std::filesystem::temp_directory_path();
  std::string pattern = (base / "vellicord-fuzz-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern must be writable and afterwards holds the
  // folder's real path.
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  return pattern;
}

}  // namespace

const std::filesystem::path& ScratchDir() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d = MakeScratch();
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchDir(), ec);
    });
    return d;
  }();
  return dir;
}

// Plain system calls: the targets run millions of times, and stream buffers
// would cost more than the code under test.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail(__FILE__, __LINE__, "open", path.string());
  // A short write counts as a failure; empty input writes 0 of 0 bytes and leaves an empty file.
  const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  if (!ok) Fail(__FILE__, __LINE__, "write", path.string());
}

std::string ReadBytes(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(__FILE__, __LINE__, "open", path.string());
  std::string out;
  char buf[4096];
  // Outlives the loop because its last value tells end of file (0) from a read error (-1).
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  if (n < 0) Fail(__FILE__, __LINE__, "read", path.string());
  return out;
}

std::vector<std::string> ListScratch() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(ScratchDir())) {
    names.push_back(e.path().filename().string());
  }
  // Directory order is unspecified, and callers compare the result with fixed lists.
  std::sort(names.begin(), names.end());
  return names;
}

void Fail(const char* file, int line, const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n  %s\n", file, line, what, detail.c_str());
  std::abort();
}

const vellicord::CodeTable& LettersTable() {
  using vellicord::Category;
  static const vellicord::CodeTable table = [] {
    vellicord::CodeTable t;
    const char* codes[] = {".-", "-...", "-.-.", "-..", ".", "..-.", "--.", "....", "..",
                           ".---", "-.-", ".-..", "--", "-.", "---", ".--.", "--.-", ".-.",
                           "...", "-", "..-", "...-", ".--", "-..-", "-.--", "--.."};
    for (int i = 0; i < 26; ++i) t.AddEntry(Category::Letter, {std::string(1, char('A' + i)), codes[i]});
    t.AddEntry(Category::Special, {"[AR]", ".-.-."});
    t.AddEntry(Category::Wabun, {"ｲ", ".-"});
    return t;
  }();
  return table;
}

const vellicord::CodeTable& CallTable() {
  using vellicord::Category;
  static const vellicord::CodeTable table = [] {
    vellicord::CodeTable t = LettersTable();
    const char* const figures[] = {"-----", ".----", "..---", "...--", "....-",
                                   ".....", "-....", "--...", "---..", "----."};
    for (int i = 0; i < 10; ++i) t.AddEntry(Category::Figure, {std::string(1, static_cast<char>('0' + i)), figures[i]});
    t.AddEntry(Category::Punctuation, {"/", "-..-."});
    t.AddEntry(Category::Punctuation, {"?", "..--.."});
    return t;
  }();
  return table;
}

}  // namespace fuzz
