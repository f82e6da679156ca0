/*
 * Checks the loader through both ways in: each case is written to a temporary file, then read by
 * path and by descriptor, with the same result and text expected. Further checks cover a missing
 * file, a folder and a device without end.
 */
#include "model/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "test_util.h"

namespace vellicord {
namespace {

using testing::TempDir;
using testing::WriteFile;

TEST(TextFileTest, DecodesAsTheCodeTableDoes) {
  struct Case {
    const char* name;
    std::string bytes;
    TextFileResult result;
    std::string text;
  };
  const Case cases[] = {
      {"utf-8", "ｲﾛﾊ [AR]\n", TextFileResult::kOk, "ｲﾛﾊ [AR]\r\n"},
      {"shift-jis", "\xB2\xDB\xCA\r\n\x82\xA0", TextFileResult::kOk, "ｲﾛﾊ\r\nあ"},
      {"latin-1 byte kept", "ｲ caf\xE9\r", TextFileResult::kOk, "ｲ caf\xE9\r\n"},
      {"nul padding", std::string("PARIS\n\0\0\0", 9), TextFileResult::kOk, "PARIS\r\n"},
      {"utf-16", std::string("P\0A\0R\0", 6), TextFileResult::kBinary, "unchanged"},
      {"too large", std::string(101, 'E'), TextFileResult::kTooLarge, "unchanged"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "t.txt", c.bytes);
    // The preset word shows whether a failed load left text alone, since the refused cases expect
    // it back.
    std::string text = "unchanged", error;
    // The limit of 100 bytes is one less than the 101-byte case and above the size of the others.
    EXPECT_EQ(LoadTextFile(dir / "t.txt", &text, &error, 100), c.result);
    EXPECT_EQ(text, c.text);
    if (c.result != TextFileResult::kOk) {
      EXPECT_NE(error.find("t.txt"), std::string::npos) << error;
    }

    // A stream of the same bytes reads the same.
    int fd = ::open((dir / "t.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string streamed = "unchanged";
    EXPECT_EQ(LoadTextStream(fd, "t.txt", &streamed, &error, 100), c.result);
    ::close(fd);
    EXPECT_EQ(streamed, c.text);
  }
  std::string text, error;
  EXPECT_EQ(LoadTextFile(dir / "missing.txt", &text, &error), TextFileResult::kUnreadable);
  EXPECT_NE(error.find("missing.txt"), std::string::npos) << error;
  EXPECT_EQ(LoadTextFile(dir.path(), &text, &error), TextFileResult::kUnreadable);  // a folder
}

TEST(TextFileTest, ReadsOnlyUpToTheLimitFromAnEndlessDevice) {
  std::string text, error;
  // The size verdict has to win here: a run of zero bytes alone would pass the NUL test as padding
  // and load as an empty text.
  EXPECT_EQ(LoadTextFile("/dev/zero", &text, &error), TextFileResult::kTooLarge);
  EXPECT_NE(error.find("/dev/zero"), std::string::npos) << error;
  EXPECT_NE(error.find("64 MiB"), std::string::npos) << error;
}

}  // namespace
}  // namespace vellicord
