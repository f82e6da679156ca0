// The skimmer: stations keyed at their own pitches and speeds, mixed, in
// white noise; each found and decoded apart.
#include "receive/skimmer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "receive/keyed_stations.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::AmplitudeFor;
using testing::Keyed;
using testing::Mix;
using testing::Station;

struct Heard {
  SkimmedSignal signal;
  std::string text;
  std::vector<DecodedChar> chars;
};

// The audio through a skimmer in blocks, each signal's text without the
// word spaces at its ends.
std::vector<Heard> Skim(const std::vector<float>& audio, int rate, std::size_t block = 4096) {
  Skimmer skimmer(testing::ShippedCodeTable(), rate);
  std::map<int, std::vector<DecodedChar>> chars;
  const auto take = [&](std::vector<SkimmedChars> got) {
    for (SkimmedChars& s : got) {
      for (DecodedChar& c : s.chars) chars[s.id].push_back(std::move(c));
    }
  };
  for (std::size_t i = 0; i < audio.size(); i += block) {
    skimmer.Feed(std::span<const float>(audio).subspan(i, std::min(block, audio.size() - i)));
    take(skimmer.Poll());
  }
  take(skimmer.Finish());
  std::vector<Heard> out;
  for (const SkimmedSignal& s : skimmer.Signals()) {
    Heard h{s, "", chars[s.id]};
    for (const DecodedChar& c : h.chars) h.text += c.text;
    const auto first = h.text.find_first_not_of(' ');
    h.text = first == std::string::npos ? "" : h.text.substr(first, h.text.find_last_not_of(' ') - first + 1);
    out.push_back(std::move(h));
  }
  return out;
}

// The signals that decoded any text.
std::vector<Heard> WithText(std::vector<Heard> heard) {
  std::erase_if(heard, [](const Heard& h) { return h.text.empty(); });
  return heard;
}

TEST(SkimmerTest, TwoSignals100HzApartAreDecodedApart) {
  const Keyed keyed = Mix({{"CQ CQ DE DL1ABC DL1ABC K", 20, 700, 0.3, 1},
                           {"QRZ TEST K7XY K7XY", 28, 800, 0.3, 1.5}},
                          8000, -30);
  const std::vector<Heard> heard = WithText(Skim(keyed.audio, 8000));
  ASSERT_EQ(heard.size(), 2u);
  std::vector<Heard> by_pitch = heard;
  std::sort(by_pitch.begin(), by_pitch.end(), [](const Heard& a, const Heard& b) { return a.signal.pitch_hz < b.signal.pitch_hz; });
  EXPECT_NEAR(by_pitch[0].signal.pitch_hz, 700, 3);
  EXPECT_EQ(by_pitch[0].text, "CQ CQ DE DL1ABC DL1ABC K");
  EXPECT_NEAR(by_pitch[1].signal.pitch_hz, 800, 3);
  EXPECT_EQ(by_pitch[1].text, "QRZ TEST K7XY K7XY");
  ASSERT_TRUE(by_pitch[0].signal.wpm && by_pitch[1].signal.wpm);
  EXPECT_NEAR(*by_pitch[0].signal.wpm, 20, 2);
  EXPECT_NEAR(*by_pitch[1].signal.wpm, 28, 2.8);
}

// Any rate the input may have: the pitch found, the text, and the
// characters' times on the audio's own clock.
TEST(SkimmerTest, EveryRateGivesThePitchTextAndTimes) {
  for (const int rate : {8000, 11025, 22050, 44100, 48000, 96000, 192000}) {
    SCOPED_TRACE(rate);
    const Keyed keyed = Mix({{"VVV DE JA1ZZZ", 25, 1234.5, 0.3, 0.7}}, rate, -30);
    const std::vector<Heard> heard = WithText(Skim(keyed.audio, rate));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NEAR(heard[0].signal.pitch_hz, 1234.5, 3);
    EXPECT_EQ(heard[0].text, "VVV DE JA1ZZZ");
    std::vector<KeySpan> got;
    for (const DecodedChar& c : heard[0].chars) got.insert(got.end(), c.marks.begin(), c.marks.end());
    ASSERT_EQ(got.size(), keyed.marks[0].size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].down_ms, keyed.marks[0][i].down_ms, 12) << i;
      EXPECT_NEAR(got[i].up_ms, keyed.marks[0][i].up_ms, 12) << i;
    }
  }
}

// 200 and 3000 Hz are the band's own; beyond them no signal is taken.
TEST(SkimmerTest, TheBandEndsAt200And3000Hz) {
  for (const double pitch : {190.0, 200.0, 3000.0, 3010.0}) {
    SCOPED_TRACE(pitch);
    const std::vector<Heard> heard = WithText(Skim(Mix({{"CQ DE W1AW K", 20, pitch, 0.3, 1}}, 8000, -40).audio, 8000));
    if (pitch < 200 || pitch > 3000) {
      EXPECT_TRUE(heard.empty());
      continue;
    }
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NEAR(heard[0].signal.pitch_hz, pitch, 1);
    EXPECT_EQ(heard[0].text, "CQ DE W1AW K");
  }
}

TEST(SkimmerTest, NoiseAloneIsNoSignal) {
  const Keyed keyed = Mix({}, 8000, -20, 40);
  EXPECT_TRUE(WithText(Skim(keyed.audio, 8000)).empty());
}

// A strong station's keying spreads its power over other channels, the
// farther the cleaner and stronger it is; that is no station of its own,
// while a real one 6 dB weaker 300 Hz away is.
TEST(SkimmerTest, AStrongStationsSidebandsAreNoStation) {
  struct Case {
    double snr_db, wpm;
    bool second;
  };
  for (const Case& c : {Case{30, 40, false}, Case{55, 25, false}, Case{20, 30, true}}) {
    SCOPED_TRACE(c.snr_db);
    std::vector<Station> stations = {{"CQ TEST DE OH2XX OH2XX TEST", c.wpm, 900, AmplitudeFor(c.snr_db, -60), 1}};
    if (c.second) stations.push_back({"5NN 599 TU", 24, 1200, AmplitudeFor(c.snr_db - 6, -60), 2});
    const std::vector<Heard> heard = Skim(Mix(stations, 8000, -60).audio, 8000);
    ASSERT_EQ(heard.size(), stations.size());
    EXPECT_EQ(heard[0].text, "CQ TEST DE OH2XX OH2XX TEST");
    if (c.second) {
      EXPECT_EQ(heard[1].text, "5NN 599 TU");
    }
  }
}

TEST(SkimmerTest, FollowsADriftingStation) {
  // 1.5 Hz a second: 45 Hz over the transmission.
  const Keyed keyed = Mix({{"CQ CQ CQ DE SM5ABC SM5ABC SM5ABC PSE K CQ CQ DE SM5ABC K", 18, 600, 0.3, 1, 1.5}},
                          8000, -30);
  const std::vector<Heard> heard = WithText(Skim(keyed.audio, 8000));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].text, "CQ CQ CQ DE SM5ABC SM5ABC SM5ABC PSE K CQ CQ DE SM5ABC K");
  EXPECT_GT(heard[0].signal.pitch_hz, 630);
}

// Its SNR in 500 Hz, as the band conditions state it.
TEST(SkimmerTest, StatesTheSignalOverTheNoise) {
  for (const double snr : {3.0, 10.0, 20.0}) {
    SCOPED_TRACE(snr);
    const Keyed keyed = Mix({{"TEST DE G4ABC G4ABC TEST", 22, 650, AmplitudeFor(snr, -40), 1}}, 8000, -40);
    const std::vector<Heard> heard = WithText(Skim(keyed.audio, 8000));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NEAR(heard[0].signal.snr_db, snr, 2);
  }
}

// A sample that is no number (a broken file, a driver's glitch) is a
// moment lost, not the rest of the recording.
TEST(SkimmerTest, SamplesThatAreNoNumberLoseNothingAfterThem) {
  Keyed keyed = Mix({{"CQ CQ DE PA3ABC PA3ABC K", 22, 750, 0.3, 1}}, 8000, -40);
  keyed.audio[800] = std::numeric_limits<float>::quiet_NaN();
  keyed.audio[1600] = std::numeric_limits<float>::infinity();
  keyed.audio[2400] = -std::numeric_limits<float>::infinity();
  const std::vector<Heard> heard = WithText(Skim(keyed.audio, 8000));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].text, "CQ CQ DE PA3ABC PA3ABC K");
}

// Audio too short for a signal to stand a second is still heard at its end.
TEST(SkimmerTest, AShortRecordingIsDecoded) {
  const Keyed keyed = Mix({{"TNX", 30, 700, 0.3, 0.2}}, 44100, -40);
  const std::vector<Heard> heard = WithText(Skim(keyed.audio, 44100));
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].text, "TNX");
}

}  // namespace
}  // namespace vellicord
