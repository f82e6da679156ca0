/*
 * Checks that loading text by path and through an open descriptor gives the same result and text.
 * One table drives both readers over UTF-8, Shift-JIS, stray Latin-1 bytes, UTF-16 and oversized
 * input, with line breaks coming back as CRLF. The remaining checks cover a missing file, a folder
 * and a device that never ends.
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
  // Inputs holding NUL are built with an explicit length, since construction from a plain literal
  // would stop at the first one. Some literals are split after \xFE because a following E would be
  // read as another hex digit.
  const Case cases[] = {
      {"utf-8", "ｲﾛﾊ [AR]\n", TextFileResult::kOk, "ｲﾛﾊ [AR]\r\n"},
      {"shift-jis", "\xB2\xDB\xCA\r\n\x82\xA0", TextFileResult::kOk, "ｲﾛﾊ\r\nあ"},
      {"latin-1 byte kept", "ｲ caf\xE9\r", TextFileResult::kOk, "ｲ caf\xE9\r\n"},
      {"nul padding", std::string("PARIS\n\0\0\0", 9), TextFileResult::kOk, "PARIS\r\n"},
      {"utf-16 without a mark", std::string("P\0A\0R\0", 6), TextFileResult::kBinary,
       "unchanged"},
      {"utf-16 little-endian", std::string("\xFF\xFE" "P\0\n\0\x72\xFF", 8), TextFileResult::kOk,
       "P\r\nｲ"},
      {"utf-16 big-endian", std::string("\xFE\xFF\0K\x30\x42", 6), TextFileResult::kOk, "Kあ"},
      {"utf-16 surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), TextFileResult::kOk,
       "\xF0\x9F\x98\x80"},
      {"utf-16 lone surrogate, odd end", std::string("\xFF\xFE\x00\xDE" "K\0\x41", 7),
       TextFileResult::kOk, "\uFFFDK\uFFFD"},
      {"utf-16 nul padding", std::string("\xFF\xFE" "E\0\0\0\0\0", 8), TextFileResult::kOk, "E"},
      {"utf-16 holding nul", std::string("\xFF\xFE" "E\0\0\0T\0", 8), TextFileResult::kBinary,
       "unchanged"},
      {"too large", std::string(101, 'E'), TextFileResult::kTooLarge, "unchanged"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "t.txt", c.bytes);
    // The failing cases expect this sentinel back, so a failed load must leave the caller's text
    // alone.
    std::string text = "unchanged", error;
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
  // The device never reports an end, so the loader can return only by limiting what it reads; the
  // omitted argument selects the default limit, which the message gives as 64 MiB.
  EXPECT_EQ(LoadTextFile("/dev/zero", &text, &error), TextFileResult::kTooLarge);
  EXPECT_NE(error.find("/dev/zero"), std::string::npos) << error;
  EXPECT_NE(error.find("64 MiB"), std::string::npos) << error;
}

}  // namespace
}  // namespace vellicord
