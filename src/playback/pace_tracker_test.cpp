#include "playback/pace_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace vellicord {
namespace {

constexpr double kCallbackS = 256.0 / 44100;  // one callback's frames, s

// An output that asks for five callbacks at a time and sounds frame f at
// sound_s(f) + f; a burst may run late (a busy machine) by late_s(burst).
struct Output {
  PaceTracker tracker;
  std::vector<PaceTracker::Change> changes;
  double steps_s = 0;
  double drift_s = 0;

  template <typename Sound, typename Late>
  void Play(int bursts, Sound sound_s, Late late_s, int first_burst = 0) {
    constexpr double kAheadS = 0.16;  // how far ahead a burst fills the buffer
    for (int b = first_burst; b < first_burst + bursts; ++b) {
      const double asked = sound_s(b) + (5 * b) * kCallbackS - kAheadS + late_s(b);
      for (int i = 0; i < 5; ++i) {
        const double frame_s = (5 * b + i) * kCallbackS;
        const PaceTracker::Change c = tracker.Add(asked - frame_s);
        steps_s += c.step_s;
        drift_s += c.drift_s;
        if (c.step_s != 0) changes.push_back(c);
      }
    }
  }
};

TEST(PaceTrackerTest, BurstsAndLateCallbacksMoveNothing) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> late(0, 0.12);
  std::bernoulli_distribution busy(0.2);
  Output out;
  out.Play(4000, [](int) { return 1.5; }, [&](int b) { return b > 50 && busy(rng) ? late(rng) : 0.0; });
  EXPECT_EQ(out.steps_s, 0);
  EXPECT_EQ(out.drift_s, 0);
}

TEST(PaceTrackerTest, AnUnderrunIsReportedOnceItHasSettled) {
  Output out;
  out.Play(400, [](int) { return 1.5; }, [](int) { return 0.0; });
  // The output stalls for 120 ms and sounds 20 ms later from then on; the
  // bursts that catch up run late.
  out.tracker.Stalled();
  out.Play(
      400, [](int) { return 1.52; }, [](int b) { return b < 410 ? 0.1 : 0.0; }, 400);
  ASSERT_EQ(out.changes.size(), 1u);
  EXPECT_NEAR(out.steps_s, 0.020, 1e-9);
  EXPECT_EQ(out.drift_s, 0);
}

TEST(PaceTrackerTest, ALaterPaceWithoutAStallIsNoStep) {
  // A server that plays in 20 ms blocks asks, at the end of a block, for
  // twelve callbacks' frames once its buffer has room for them. They last
  // 69.7 ms, so where a request falls within a block beats slowly against
  // the blocks, and the least pace wanders by milliseconds with nothing lost.
  PaceTracker tracker;
  constexpr double kBufferS = 0.26;
  constexpr long kBurstFrames = 12 * 256;
  double steps_s = 0, drift_s = 0;
  long frames = 0;  // written; frame f sounds at f / 44100 s
  for (int block = 1; block < 5000; ++block) {
    const double now_s = block * (882 / 44100.0);
    if (frames / 44100.0 - now_s > kBufferS - kBurstFrames / 44100.0) continue;  // no room
    for (int i = 0; i < 12; ++i) {
      const PaceTracker::Change c = tracker.Add(now_s - frames / 44100.0);
      steps_s += c.step_s;
      drift_s += c.drift_s;
      frames += 256;
    }
  }
  EXPECT_EQ(steps_s, 0);
  EXPECT_LT(std::abs(drift_s), 0.001);
}

TEST(PaceTrackerTest, CallbacksThatComeEarlierForAWhileMoveNothing) {
  Output out;
  out.Play(400, [](int) { return 1.5; }, [](int) { return 0.0; });
  // For about a second the server asks 3 ms earlier than before; the sound
  // stays where it was.
  out.Play(
      600, [](int) { return 1.5; }, [](int b) { return b < 440 ? -0.003 : 0.0; }, 400);
  EXPECT_TRUE(out.changes.empty());  // not a step there and one back
  EXPECT_LT(std::abs(out.drift_s), 0.0005);
}

TEST(PaceTrackerTest, DriftIsFollowedSlowlyAndNeverAsAStep) {
  Output out;
  // The card's clock runs 50 ppm slow against the system's: over 60 s its
  // frames come 3 ms later.
  const int bursts = static_cast<int>(60 / (5 * kCallbackS));
  out.Play(bursts, [](int b) { return 1.5 + 50e-6 * (5 * b) * kCallbackS; }, [](int) { return 0.0; });
  EXPECT_EQ(out.steps_s, 0);
  EXPECT_GT(out.drift_s, 0.003 - PaceTracker::kDeadBandS - 2e-4);
  EXPECT_LE(out.drift_s, 0.003);
}

}  // namespace
}  // namespace vellicord
