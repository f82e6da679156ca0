#include "practice/practice_stats.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

PracticeStats TwoSessions() {
  PracticeStats stats;
  CopyScore score;
  std::string error;
  EXPECT_TRUE(ScoreCopy("KM=K [AR]", "KT=K [AR]", &score, &error));
  stats.Add(score, "2026-12-16 09:05", "Koch\t5");
  EXPECT_TRUE(ScoreCopy("ｲﾉﾝ K", "ｲﾝ M", &score, &error));
  stats.Add(score, "2026-12-16 10:00", "Wabun 3");
  return stats;
}

TEST(PracticeStatsTest, SessionsAddUpAndRoundTrip) {
  const PracticeStats stats = TwoSessions();
  EXPECT_EQ(stats.chars.at("K"), (CharTally{3, 2, {{"M", 1}}}));
  EXPECT_EQ(stats.chars.at("M"), (CharTally{1, 0, {{"T", 1}}}));
  EXPECT_EQ(stats.chars.at("ﾉ"), (CharTally{1, 0, {}}));
  ASSERT_EQ(stats.sessions.size(), 2u);
  EXPECT_EQ(stats.sessions[0], (SessionRecord{"2026-12-16 09:05", "Koch 5", 80, 5, 1}));
  EXPECT_EQ(stats.sessions[1].errors, 2);

  const std::string text = SerializePracticeStats(stats);
  EXPECT_EQ(text,
            "Vellicord practice 1\n"
            "C\t=\t1\t1\n"
            "C\tK\t3\t2\tM\t1\n"
            "C\tM\t1\t0\tT\t1\n"
            "C\t[AR]\t1\t1\n"
            "C\tｲ\t1\t1\n"
            "C\tﾉ\t1\t0\n"
            "C\tﾝ\t1\t1\n"
            "S\t2026-12-16 09:05\tKoch 5\t80.0\t5\t1\n"
            "S\t2026-12-16 10:00\tWabun 3\t50.0\t4\t2\n");
  PracticeStats back;
  std::string error;
  ASSERT_TRUE(ParsePracticeStats(text, &back, &error)) << error;
  EXPECT_EQ(back, stats);
}

TEST(PracticeStatsTest, DamageIsFoundAndNamed) {
  const std::string head = "Vellicord practice 1\n";
  const struct {
    std::string text;
    std::string error;
  } cases[] = {
      {"", "the file is empty"},
      {"Vellicord practice 2\n", "line 1: it does not start"},
      {head + "C\tK\t3\n", "line 2: a character line needs"},
      {head + "C\tK\t3\t4\n", "line 2: the counts"},
      {head + "C\tK\t3\t-1\n", "line 2: the counts"},
      {head + "C\tK\t3\t1\tM\t3\n", "line 2: a character was taken for others more often"},
      // Counts whose sum overflows.
      {head + "C\tK\t9223372036854775807\t0\tM\t9223372036854775807\tT\t9223372036854775807\n",
       "line 2: a character was taken for others more often"},
      {head + "C\tK\t3\t1\tM\t0\n", "line 2: a taken-for entry"},
      {head + "C\tK\t3\t1\tM\t1\tM\t1\n", "line 2: a taken-for entry"},
      {head + "C\tK\t3\t1\n\nC\tK\t1\t1\n", "line 4: the character K has a second line"},
      {head + "S\twhen\tKoch 2\t100.1\t5\t0\n", "line 2: a session line needs"},
      {head + "S\twhen\tKoch 2\t922337203685477581.0\t5\t0\n", "line 2: a session line needs"},
      {head + "S\twhen\tKoch 2\t80\t5\t1\n", "line 2: a session line needs"},
      {head + "S\t\tKoch 2\t80.0\t5\t1\n", "line 2: a session line needs"},
      {head + "X\tK\n", "line 2: a line starts with neither"},
  };
  for (const auto& c : cases) {
    PracticeStats stats;
    std::string error;
    EXPECT_FALSE(ParsePracticeStats(c.text, &stats, &error)) << c.text;
    EXPECT_TRUE(error.starts_with(c.error)) << c.text << " gave " << error;
  }
  // Blank lines and CR LF line ends are read.
  PracticeStats stats;
  std::string error;
  EXPECT_TRUE(ParsePracticeStats(head + "\r\nC\tK\t3\t1\r\n", &stats, &error)) << error;
  EXPECT_EQ(stats.chars.at("K").sent, 3);
}

TEST(PracticeStatsTest, TheFileIsSavedReadAndADamagedOneSetAside) {
  TempDir dir;
  const auto path = dir / kPracticeFileName;
  LoadedPractice loaded = LoadPracticeFile(path);
  EXPECT_EQ(loaded.status, PracticeFileStatus::kMissing);
  EXPECT_EQ(loaded.message, "");

  std::string error;
  ASSERT_TRUE(SavePracticeFile(path, TwoSessions(), &error)) << error;
  loaded = LoadPracticeFile(path);
  EXPECT_EQ(loaded.status, PracticeFileStatus::kRead);
  EXPECT_EQ(loaded.stats, TwoSessions());

  // Damaged twice: each damaged file is kept under its own name.
  for (const char* suffix : {".damaged", ".damaged-2"}) {
    const std::string damaged = "Vellicord practice 1\nC\tK\tlots\t1\n" + std::string(suffix);
    WriteFile(path, damaged);
    loaded = LoadPracticeFile(path);
    EXPECT_EQ(loaded.status, PracticeFileStatus::kSetAside);
    EXPECT_EQ(loaded.stats, PracticeStats());
    EXPECT_EQ(loaded.set_aside, path.string() + suffix);
    EXPECT_EQ(ReadFile(loaded.set_aside), damaged);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_NE(loaded.message.find(path.string() + "' were damaged (line 2: the counts"),
              std::string::npos)
        << loaded.message;
    EXPECT_NE(loaded.message.find("kept as '" + loaded.set_aside.string() + "'"),
              std::string::npos)
        << loaded.message;
  }

  // What cannot be read is left where it is, and the caller is told not to save.
  std::filesystem::create_directory(path);
  loaded = LoadPracticeFile(path);
  EXPECT_EQ(loaded.status, PracticeFileStatus::kUnusable);
  EXPECT_NE(loaded.message.find("will not be saved"), std::string::npos) << loaded.message;
  EXPECT_TRUE(std::filesystem::is_directory(path));

  EXPECT_FALSE(SavePracticeFile(path, TwoSessions(), &error));
  EXPECT_NE(error.find(path.string()), std::string::npos) << error;
}

TEST(PracticeStatsTest, AFileTooLargeIsSetAsideNotRead) {
  TempDir dir;
  const auto path = dir / kPracticeFileName;
  std::string big = "Vellicord practice 1\n";
  big.resize(kMaxPracticeFileBytes + 1, '\n');
  WriteFile(path, big);
  const LoadedPractice loaded = LoadPracticeFile(path);
  EXPECT_EQ(loaded.status, PracticeFileStatus::kSetAside);
  EXPECT_NE(loaded.message.find("16 MiB"), std::string::npos) << loaded.message;
  EXPECT_EQ(std::filesystem::file_size(loaded.set_aside), big.size());
}

}  // namespace
}  // namespace vellicord
