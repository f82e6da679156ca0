// render --speak measured from the audio alone, as a listener would time it:
// the tones are found by their pitch, the voice as the sound that is not
// the tone; each answer must begin its delay after the last tone of its
// code, and no voice may sound with a tone. Prints what it measured.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/tone.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

int RunCliIn(const TempDir& dir, const std::string& args) {
  const std::string cmd = "cd '" + dir.path().string() +
                          "' && XDG_DATA_HOME=/nonexistent/vellicord-test '" VELLICORD_CLI
                          "' </dev/null " + args + " >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::int16_t> LeftChannel(const std::string& wav) {
  std::vector<std::int16_t> out;
  for (std::size_t at = 44; at + 4 <= wav.size(); at += 4) {
    std::int16_t left;
    std::memcpy(&left, wav.data() + at, 2);
    out.push_back(left);
  }
  return out;
}

// A stretch of sound: [begin, end) in frames, and whether it is the tone.
struct Sound {
  std::size_t begin, end;
  bool tone;
};

constexpr int kLoud = 200;                            // above: sound
constexpr std::size_t kBlock = kFrameRate / 1000;     // 1 ms
constexpr std::size_t kBridge = 20;                   // blocks: a pause inside a sound

// Cuts the audio into sounds: runs of 1 ms blocks with sound in them, a
// pause of less than kBridge ms going with the sound around it; a run whose
// power lies almost all at the tone's pitch is a tone.
std::vector<Sound> Sounds(const std::vector<std::int16_t>& s, double tone_hz) {
  std::vector<Sound> sounds;
  const std::size_t blocks = s.size() / kBlock;
  const auto loud = [&](std::size_t b) {
    for (std::size_t i = b * kBlock; i < (b + 1) * kBlock; ++i) {
      if (std::abs(s[i]) >= kLoud) return true;
    }
    return false;
  };
  for (std::size_t b = 0; b < blocks;) {
    if (!loud(b)) {
      ++b;
      continue;
    }
    std::size_t e = b + 1, quiet = 0;
    for (; e < blocks && quiet < kBridge; ++e) quiet = loud(e) ? 0 : quiet + 1;
    e -= quiet;
    // Exact ends: the first and last loud sample.
    std::size_t first = b * kBlock, last = e * kBlock;
    while (std::abs(s[first]) < kLoud) ++first;
    while (std::abs(s[last - 1]) < kLoud) --last;
    // Power at the pitch against the whole (a Goertzel filter).
    const double w = 2 * kPi * tone_hz / kFrameRate;
    double s1 = 0, s2 = 0, total = 0;
    for (std::size_t i = first; i < last; ++i) {
      const double x = s[i];
      const double s0 = x + 2 * std::cos(w) * s1 - s2;
      s2 = s1;
      s1 = s0;
      total += x * x;
    }
    const double at_pitch = (s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2) * 2 /
                            static_cast<double>(last - first);
    sounds.push_back({first, last, at_pitch > 0.9 * total});
    b = e;
  }
  return sounds;
}

double Ms(std::size_t frames) { return 1000.0 * static_cast<double>(frames) / kFrameRate; }

TEST(SpeakRenderTest, EachAnswerBeginsItsDelayAfterItsCodeAndNoVoiceSoundsWithATone) {
  TempDir dir;
  WriteFile(dir / "Vellicord.dat", ReadFile(testing::ShippedTable()));
  const struct {
    const char* text;
    const char* args;
    const char* keying;
    double delay_ms;
    std::size_t answers;
  } cases[] = {
      {"KM5 [AR] ?/", "--speak-delay 150", "", 150, 6},
      {"CQ DE JA1ABC\r\nｱｲｳ", "--speak-unit group --speak-delay 600", "--tone 600", 600, 4},
      {"paris morse", "--speak-unit word", "--wpm 30", 300, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteFile(dir / "in.txt", c.text);
    const std::string keying = c.keying;
    ASSERT_EQ(RunCliIn(dir, "render --speak " + std::string(c.args) + " " + keying + " in.txt out.wav"), 0);
    ASSERT_EQ(RunCliIn(dir, "render " + keying + " in.txt plain.wav"), 0);
    const double pitch_hz = keying == "--tone 600" ? 600 : 800;
    const std::vector<Sound> sounds = Sounds(LeftChannel(ReadFile(dir / "out.wav")), pitch_hz);
    const std::vector<Sound> plain = Sounds(LeftChannel(ReadFile(dir / "plain.wav")), pitch_hz);
    std::size_t plain_tones = 0;
    for (const Sound& p : plain) plain_tones += p.tone;

    // An answer: the sounds that are not the tone between two tones.
    std::size_t answers = 0, tones = 0;
    double least = 1e9, most = -1e9, least_after = 1e9;
    for (std::size_t i = 0; i < sounds.size(); ++i) {
      if (sounds[i].tone) {
        ++tones;
        continue;
      }
      ASSERT_GT(i, 0u) << "a voice before any tone";
      if (sounds[i - 1].tone) {
        ++answers;
        const double delay = Ms(sounds[i].begin - sounds[i - 1].end);
        least = std::min(least, delay);
        most = std::max(most, delay);
      }
      if (i + 1 < sounds.size() && sounds[i + 1].tone) {
        least_after = std::min(least_after, Ms(sounds[i + 1].begin - sounds[i].end));
      }
    }
    std::printf("render --speak %s: %zu answers after %zu tones; voice began %.1f to %.1f ms "
                "after its code (delay %.0f ms); the next tone %.1f ms after the voice at the least\n",
                c.args, answers, tones, least, most, c.delay_ms,
                least_after < 1e9 ? least_after : 0.0);
    EXPECT_EQ(answers, c.answers);
    // Every tone of the plain render is there, none merged with a voice.
    EXPECT_EQ(tones, plain_tones);
    EXPECT_NEAR(least, c.delay_ms, 10);
    EXPECT_NEAR(most, c.delay_ms, 10);
    // The next code keeps at least its character space after the voice.
    EXPECT_GT(least_after, 20.0);
  }
}

}  // namespace
}  // namespace vellicord
