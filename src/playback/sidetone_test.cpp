#include "playback/sidetone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "model/tone.h"

namespace vellicord {
namespace {

KeyingCopy Keying(double tone_hz, double rise_ms, double fall_ms) {
  KeyingCopy k;
  k.Tone = tone_hz;
  k.RiseTime = rise_ms;
  k.FallTime = fall_ms;
  return k;
}

// The left channel of what the output played.
std::vector<int> Left(const VirtualSidetoneOutput& out) {
  std::vector<int> left;
  for (std::size_t i = 0; i < out.Samples().size(); i += 2) {
    EXPECT_EQ(out.Samples()[i], out.Samples()[i + 1]);
    left.push_back(out.Samples()[i]);
  }
  return left;
}

// The largest step between neighbouring samples: a full-amplitude sine of
// tone_hz never steps more than 2π f / 44100 of its peak; a click does.
int LargestStep(const std::vector<int>& s) {
  int largest = 0;
  for (std::size_t i = 1; i < s.size(); ++i) largest = std::max(largest, std::abs(s[i] - s[i - 1]));
  return largest;
}

double SineStep(double tone_hz) { return 2 * kPi * tone_hz / kFrameRate * kPeakAmplitude; }

TEST(SidetoneTest, ToneFollowsTheKeyWithItsRampsAndPitch) {
  SidetoneTone tone;
  tone.SetKeying(Keying(600, 5, 8));
  VirtualSidetoneOutput out;
  std::string error;
  ASSERT_TRUE(out.Start(&tone, &error));
  out.Pull(100);  // key up: silence
  tone.SetKeyDown(true);
  out.Pull(4410);  // 100 ms held
  tone.SetKeyDown(false);
  out.Pull(4410);
  const std::vector<int> s = Left(out);
  EXPECT_TRUE(std::all_of(s.begin(), s.begin() + 100, [](int v) { return v == 0; }));
  // The wave starts at phase 0 with the key-down and is the renderer's once risen.
  for (int i = 400; i < 4000; i += 97) {
    EXPECT_EQ(s[100 + i], static_cast<std::int16_t>(ToneWave(600, i))) << i;
  }
  // The rise takes 5 ms: a quarter of the way, about a quarter of the peak.
  const int rise_frames = static_cast<int>(5 / kFramePeriodMs);
  int early = 0;
  for (int i = 0; i < rise_frames / 4; ++i) early = std::max(early, std::abs(s[100 + i]));
  EXPECT_LT(early, kPeakAmplitude * 0.3);
  // The fall takes 8 ms, then silence.
  const int up = 100 + 4410;
  const int fall_frames = static_cast<int>(8 / kFramePeriodMs);
  EXPECT_GT(*std::max_element(s.begin() + up, s.begin() + up + fall_frames / 4), kPeakAmplitude / 2);
  EXPECT_TRUE(std::all_of(s.begin() + up + fall_frames + 2, s.end(), [](int v) { return v == 0; }));
  EXPECT_LE(LargestStep(s), SineStep(600) + 2);
}

// However the key moves, the tone never steps: a tap shorter than the rise,
// a key-down in the middle of a fall, ramps of no length, a new pitch.
TEST(SidetoneTest, NoClickAtAnyEdge) {
  struct Case {
    const char* name;
    KeyingCopy keying;
    std::vector<int> frames_per_state;  // down, up, down, up, ... frames each
  };
  const Case cases[] = {
      {"tap shorter than the rise", Keying(700, 10, 4), {50, 1000}},
      {"down again while falling", Keying(700, 2, 20), {2000, 300, 2000, 1500}},
      {"ramps of no length", Keying(700, 0, 0), {500, 500, 1, 500}},
      {"high pitch, short ramps", Keying(2000, 1, 1), {300, 7, 300, 300}},
  };
  for (const Case& c : cases) {
    SidetoneTone tone;
    tone.SetKeying(c.keying);
    VirtualSidetoneOutput out;
    std::string error;
    ASSERT_TRUE(out.Start(&tone, &error));
    bool down = true;
    for (int frames : c.frames_per_state) {
      tone.SetKeyDown(down);
      // Short callbacks, as the stream makes them.
      for (int left = frames; left > 0; left -= 64) out.Pull(std::min(left, 64));
      down = !down;
    }
    const std::vector<int> s = Left(out);
    // A ramp of no length still takes a frame: a step of a sine's peak at worst.
    const double allowed = c.keying.RiseTime == 0 ? kPeakAmplitude : SineStep(c.keying.Tone) + 2;
    EXPECT_LE(LargestStep(s), allowed) << c.name;
    EXPECT_EQ(s.back(), 0) << c.name;
  }
}

TEST(SidetoneTest, AStoppedOutputRendersNothing) {
  SidetoneTone tone;
  VirtualSidetoneOutput out;
  std::string error;
  out.FailNextStart("no output");
  EXPECT_FALSE(out.Start(&tone, &error));
  EXPECT_EQ(error, "no output");
  ASSERT_TRUE(out.Start(&tone, &error));
  tone.SetKeyDown(true);
  out.Stop();
  out.Pull(100);
  EXPECT_TRUE(out.Samples().empty());
}

}  // namespace
}  // namespace vellicord
