#include "playback/sounding_log.h"

#include <gtest/gtest.h>

namespace vellicord {
namespace {

using std::chrono::milliseconds;

// Once more tokens than it keeps have been noted, the log still answers for
// every token it holds, across the seam of its ring.
TEST(SoundingLogTest, FindsTheLastTokenStartedAcrossTheRing) {
  SoundingLog log;
  const TimePoint t0 = TimePoint() + std::chrono::hours(1);
  const int n = SoundingLog::kCapacity + 44;
  for (int i = 0; i < n; ++i) {
    const TimePoint start = t0 + milliseconds(10 * i);
    log.Add({start, start + milliseconds(4)}, {i, i + 1, start});
  }
  const struct {
    milliseconds at;
    int first;  // -1: none
  } cases[] = {{milliseconds(10 * (n - 1)), n - 1}, {milliseconds(10 * n + 500), n - 1},
               {milliseconds(10 * 255 + 9), 255},   {milliseconds(10 * 256), 256},
               {milliseconds(10 * 44), 44},         {milliseconds(10 * 44 - 1), -1}};
  for (const auto& c : cases) {
    const auto got = log.TokenAt(t0 + c.at);
    if (c.first < 0) {
      EXPECT_FALSE(got) << c.at.count();
    } else {
      ASSERT_TRUE(got) << c.at.count();
      EXPECT_EQ(got->first_char, c.first) << c.at.count();
    }
  }
  // The next token is the first one starting after the moment, if noted.
  EXPECT_EQ(log.NextTokenAfter(t0 + milliseconds(10 * 100))->first_char, 101);
  EXPECT_EQ(log.NextTokenAfter(t0)->first_char, 44);
  EXPECT_FALSE(log.NextTokenAfter(t0 + milliseconds(10 * (n - 1))));
  // A tone sounds from its start to its end; between tones none does.
  EXPECT_TRUE(log.ToneAt(t0 + milliseconds(10 * 100)));
  EXPECT_TRUE(log.ToneAt(t0 + milliseconds(10 * 100 + 3)));
  EXPECT_FALSE(log.ToneAt(t0 + milliseconds(10 * 100 + 4)));
  log.Reset();
  EXPECT_FALSE(log.TokenAt(t0 + milliseconds(10 * n)));
  EXPECT_FALSE(log.ToneAt(t0 + milliseconds(10 * (n - 1))));
}

}  // namespace
}  // namespace vellicord
