/*
 * Exercises atomic writing and bounded reading against the real file system, with working files in
 * a TempDir. Writes go through Write to WriteFileAtomically; the tests then check contents, mode
 * bits and folder listings, where a leftover temporary file would show up as an extra name.
 * Permission checks need a user whom permissions bind, so under root they run in a forked child
 * that reports back only through its exit status.
 */
#include "model/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <set>

#include "test_util.h"

namespace vellicord {
namespace {

using testing::Names;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Uses lstat, so a symbolic link reports itself and not the file it points to.
mode_t Mode(const std::filesystem::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode;
}

bool Write(const std::filesystem::path& p, const std::string& bytes, std::string* error = nullptr) {
  std::string ignored;
  return WriteFileAtomically(p, bytes, error ? error : &ignored);
}

TEST(AtomicFileTest, KeepsPermissionsAndLinksAndFitsBesideTheLongestName) {
  TempDir dir;
  WriteFile(dir / "shared.ini", "old");
  ::chmod((dir / "shared.ini").c_str(), 0640);
  ASSERT_TRUE(Write(dir / "shared.ini", "new"));
  EXPECT_EQ(ReadFile(dir / "shared.ini"), "new");
  // The mask drops the file type bits, so 0100640 compares as 0640.
  EXPECT_EQ(Mode(dir / "shared.ini") & 07777, 0640u);

  // A link is followed, relative to its own folder; the link stays a link.
  std::filesystem::create_directory(dir / "real");
  WriteFile(dir / "real" / "table.dat", "old");
  std::filesystem::create_symlink("real/table.dat", dir / "link.dat");
  ASSERT_TRUE(Write(dir / "link.dat", "new"));
  EXPECT_TRUE(S_ISLNK(Mode(dir / "link.dat")));
  EXPECT_EQ(ReadFile(dir / "real" / "table.dat"), "new");
  // The temporary file is made beside the link's target, so this is the folder where one could be
  // left.
  EXPECT_EQ(Names(dir / "real"), (std::set<std::string>{"table.dat"}));
  // A link to nowhere creates the file it names.
  std::filesystem::create_symlink("real/new.dat", dir / "dangling.dat");
  ASSERT_TRUE(Write(dir / "dangling.dat", "made"));
  EXPECT_EQ(ReadFile(dir / "real" / "new.dat"), "made");

  // Names of the longest length Linux allows, new and replaced.
  const std::string longest(255, 'n');
  ASSERT_TRUE(Write(dir / longest, "first"));
  ASSERT_TRUE(Write(dir / longest, "second"));
  EXPECT_EQ(ReadFile(dir / longest), "second");
  std::string error;
  // With 256 characters the lookups fail as for a new file, and the short temporary name still
  // works; the rename is what fails, and Commit then removes the temporary file.
  EXPECT_FALSE(Write(dir / (longest + "x"), "too long", &error));
  EXPECT_NE(error.find("File name too long"), std::string::npos) << error;

  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"shared.ini", "real", "link.dat",
                                                     "dangling.dat", longest}));
}

// Runs check as an unprivileged user (nobody) when the tests run as root,
// where permissions would not stop anything; otherwise as we are.
bool AsUnprivileged(const TempDir& dir, const std::function<bool()>& check) {
  if (::geteuid() != 0) return check();
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
    // lchown changes a link itself, not its target.
    if (::lchown(e.path().c_str(), 65534, 65534) != 0) return false;
  }
  if (::chown(dir.path().c_str(), 65534, 65534) != 0) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The group goes first: once the user id is dropped, the process may no longer change its
    // group.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(AtomicFileTest, ReadOnlyFilesFailAndReadOnlyFoldersAreWrittenInPlace) {
  TempDir dir;
  std::filesystem::create_directory(dir / "open");
  std::filesystem::create_directory(dir / "closed");
  WriteFile(dir / "open" / "locked.dat", "old");
  WriteFile(dir / "closed" / "free.dat", "old");
  WriteFile(dir / "closed" / "locked.dat", "old");
  ::chmod((dir / "open" / "locked.dat").c_str(), 0444);
  ::chmod((dir / "closed" / "locked.dat").c_str(), 0444);
  // The folder is closed inside the callback, after ownership has passed to the user who runs it,
  // since chmod needs the owner.
  const bool ok = AsUnprivileged(dir, [&] {
    ::chmod((dir / "closed").c_str(), 0555);
    std::string error;
    bool fine = true;
    // A gtest failure recorded in the forked child would never reach the parent, so failures go to
    // stderr and into fine.
    auto expect = [&](bool condition, const char* what) {
      if (!condition) std::fprintf(stderr, "failed: %s (%s)\n", what, error.c_str());
      fine = fine && condition;
    };
    expect(!Write(dir / "open" / "locked.dat", "new", &error), "a read-only file is refused");
    expect(error.find("locked.dat") != std::string::npos &&
               error.find(std::strerror(EACCES)) != std::string::npos,
           "the message names the file and the reason");
    expect(ReadFile(dir / "open" / "locked.dat") == "old", "the read-only file is intact");
    // mkstemp fails with EACCES here, and because the file exists and is writable, Open falls back
    // to truncating it.
    expect(Write(dir / "closed" / "free.dat", "new, longer", &error), "written in place");
    expect(ReadFile(dir / "closed" / "free.dat") == "new, longer", "in place, whole");
    expect(!Write(dir / "closed" / "locked.dat", "new", &error), "both read-only");
    expect(!Write(dir / "closed" / "other.dat", "new", &error), "no new file in a closed folder");
    expect(Names(dir / "closed") == std::set<std::string>{"free.dat", "locked.dat"},
           "nothing left behind");
    ::chmod((dir / "closed").c_str(), 0755);
    return fine;
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(Names(dir / "open"), (std::set<std::string>{"locked.dat"}));
}

TEST(AtomicFileTest, ReadsAreBounded) {
  TempDir dir;
  WriteFile(dir / "f", std::string(10, 'x'));
  std::string bytes, error;
  // The first read asks for 11 bytes and gets 10, which is within the limit; the next finds the
  // end.
  EXPECT_EQ(ReadFileBounded(dir / "f", 10, &bytes, &error), ReadStatus::kOk);
  EXPECT_EQ(bytes, std::string(10, 'x'));
  EXPECT_EQ(ReadFileBounded(dir / "f", 9, &bytes, &error), ReadStatus::kTooLarge);
  EXPECT_NE(error.find("9 bytes"), std::string::npos) << error;
  // Sixteen reads of 65536 bytes fill the limit exactly; the seventeenth asks for one byte and
  // exceeds it.
  EXPECT_EQ(ReadFileBounded("/dev/zero", 1 << 20, &bytes, &error), ReadStatus::kTooLarge);
  EXPECT_EQ(error, "'/dev/zero' is larger than the limit of 1 MiB (1048576 bytes)");
}

}  // namespace
}  // namespace vellicord
