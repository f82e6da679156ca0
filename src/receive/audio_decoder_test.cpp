// The receiver whole: rendered Morse audio in, the text out.
#include "receive/audio_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "conditions/band_keying.h"
#include "model/keyer.h"
#include "receive/keyed_audio.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::KeyedText;
using testing::KeyingAt;

// The text under band conditions, as the renderer keys it (44,100 frames a second).
std::vector<float> BandText(const CodeTable& table, const std::string& text, const KeyingCopy& k,
                            const BandConditions& c, double lead_seconds = 1) {
  auto band = BandKeying::Make(k, c, table);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(lead_seconds * 44100)), block(4096);
  band->WriteIdle(samples);
  Keyer keyer(table, BlankCode::kExactlyBlank);
  keyer.Feed(text, [&](Element e, const TextToken&) {
    band->Begin(e);
    while (!band->ElementDone()) {
      const std::size_t n = band->Write(block);
      samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return true;
  });
  std::vector<std::int16_t> tail(44100);
  band->WriteIdle(tail);
  samples.insert(samples.end(), tail.begin(), tail.end());
  std::vector<float> out;
  for (const std::int16_t s : samples) out.push_back(s / 32768.0f);
  return out;
}

// The text decoded, without the word space that the silence after the
// last character decides.
std::string Decode(AudioDecoder* decoder, const std::vector<float>& audio, std::size_t block = 4096) {
  std::string text;
  for (std::size_t i = 0; i < audio.size(); i += block) {
    decoder->Feed(std::span<const float>(audio).subspan(i, std::min(block, audio.size() - i)));
    for (const DecodedChar& c : decoder->Poll()) text += c.text;
  }
  for (const DecodedChar& c : decoder->Finish()) text += c.text;
  if (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TEST(AudioDecoder, DecodesAtEverySpeedRateAndPitchUnknownInAdvance) {
  const CodeTable table = testing::ShippedCodeTable();
  struct Case {
    double wpm;
    double pitch_hz;
    int rate;
  };
  const std::string text = "CQ CQ DE W1AW K5ZD PSE K";
  for (const Case c : {Case{5, 600, 8000}, Case{12, 450, 44100}, Case{25, 950, 48000},
                       Case{40, 700, 22050}, Case{60, 800, 96000}}) {
    AudioDecoder decoder(table, {c.rate, std::nullopt, DecodeAlphabet::kLatin});
    const std::string copied = Decode(&decoder, KeyedText(table, text, KeyingAt(c.wpm, c.pitch_hz), c.rate, 0.05));
    EXPECT_EQ(copied, text) << c.wpm << " WPM";
    ASSERT_TRUE(decoder.PitchHz());
    EXPECT_NEAR(*decoder.PitchHz(), c.pitch_hz, 3);
    ASSERT_TRUE(decoder.DotMs());
    EXPECT_NEAR(*decoder.DotMs(), 1200 / c.wpm, 0.15 * 1200 / c.wpm) << c.wpm << " WPM";
  }
}

TEST(AudioDecoder, CopiesAnImperfectFistThroughNoise) {
  // The band's noise and filter and a fist ±25 % off, as the renderer
  // makes them; the SNR as the receiver measures it.
  const CodeTable table = testing::ShippedCodeTable();
  const std::string text = "VVV DE DL1ABC TEST 599 5NN TU 73 GL";
  for (const std::uint64_t seed : {4u, 5u}) {
    BandConditions conditions;
    conditions.snr_db = 6;
    conditions.fist = {FistKind::kPercent, 8};
    conditions.seed = seed;
    AudioDecoder decoder(table, {});
    EXPECT_EQ(Decode(&decoder, BandText(table, text, KeyingAt(22, 650), conditions)), text) << seed;
    ASSERT_TRUE(decoder.SnrDb());
    EXPECT_NEAR(*decoder.SnrDb(), 6, 1.5);
  }
}

TEST(AudioDecoder, KeepsTheSpeedWhereNoiseTakesDots) {
  // Near the edge of copy the marks the noise leaves are fewer and the
  // gaps longer: the speed followed stays the hand's all the same (a dot
  // followed 15 % long, the filter matched to it, loses more marks still).
  const CodeTable table = testing::ShippedCodeTable();
  std::string text;
  for (int i = 0; i < 6; ++i) text += "PSE QSL VIA BURO 73 DE DL1ABC 599 ";
  for (const std::uint64_t seed : {1u, 2u}) {
    BandConditions conditions;
    conditions.snr_db = -1.5;
    conditions.fist = {FistKind::kPercent, 8};
    conditions.seed = seed;
    AudioDecoder decoder(table, {44100, 700.0, DecodeAlphabet::kLatin});
    Decode(&decoder, BandText(table, text, KeyingAt(20, 700), conditions));
    ASSERT_TRUE(decoder.DotMs());
    EXPECT_NEAR(*decoder.DotMs(), 60, 5) << seed;
  }
}

TEST(AudioDecoder, WaitsThroughNoiseForTheSignalsPitch) {
  // Seconds of the band's noise alone (through the receiver's filter)
  // before the signal: the pitch is the signal's, not the noise's largest
  // bin, and the text is copied from its start.
  const CodeTable table = testing::ShippedCodeTable();
  const std::string text = "CQ CQ DE W1AW W1AW K";
  for (const double lead_seconds : {2.5, 7.0}) {
    BandConditions conditions;
    conditions.snr_db = 10;
    conditions.seed = 3;
    AudioDecoder decoder(table, {});
    EXPECT_EQ(Decode(&decoder, BandText(table, text, KeyingAt(20, 620), conditions, lead_seconds)), text)
        << lead_seconds;
    ASSERT_TRUE(decoder.PitchHz());
    EXPECT_NEAR(*decoder.PitchHz(), 620, 4) << lead_seconds;
  }
  // The characters' times stay those of the audio, the noise searched in
  // vain counted: the C starts after the lead.
  BandConditions conditions;
  conditions.snr_db = 10;
  conditions.seed = 3;
  const auto audio = BandText(table, text, KeyingAt(20, 620), conditions, 7);
  AudioDecoder decoder(table, {});
  decoder.Feed(audio);
  std::vector<DecodedChar> chars = decoder.Poll();
  for (const DecodedChar& c : decoder.Finish()) chars.push_back(c);
  ASSERT_FALSE(chars.empty());
  ASSERT_FALSE(chars[0].marks.empty());
  EXPECT_NEAR(chars[0].marks[0].down_ms, 7000, 30);
}

TEST(AudioDecoder, GivenPitchFollowsAJumpOfSpeedAndTimesTheCharacters) {
  // From 15 WPM to 35 at once: a filter matched to the slow dot merges the
  // fast marks, so the jump is found afresh from the audio; the words
  // before it is taken are lost, the rest copied.
  const CodeTable table = testing::ShippedCodeTable();
  const std::string slow = "PARIS PARIS PARIS PARIS";
  const std::string fast = "MORSE MORSE MORSE MORSE MORSE MORSE MORSE";
  auto audio = KeyedText(table, slow, KeyingAt(15, 700), 44100);
  const auto second = KeyedText(table, fast, KeyingAt(35, 700), 44100);
  audio.insert(audio.end(), second.begin(), second.end());
  AudioDecoder decoder(table, {44100, 700.0, DecodeAlphabet::kLatin});
  std::vector<DecodedChar> chars;
  for (std::size_t i = 0; i < audio.size(); i += 1000) {
    decoder.Feed(std::span<const float>(audio).subspan(i, std::min<std::size_t>(1000, audio.size() - i)));
    for (auto& c : decoder.Poll()) chars.push_back(c);
  }
  for (auto& c : decoder.Finish()) chars.push_back(c);
  std::string text;
  for (const auto& c : chars) text += c.text;
  EXPECT_TRUE(text.starts_with(slow + " ")) << text;
  EXPECT_TRUE(text.ends_with(" MORSE MORSE MORSE ")) << text;
  EXPECT_NEAR(*decoder.DotMs(), 1200 / 35.0, 6);
  // The first P's first dot starts a second in.
  ASSERT_FALSE(chars.empty());
  ASSERT_FALSE(chars[0].marks.empty());
  EXPECT_NEAR(chars[0].marks[0].down_ms, 1000, 10);
  EXPECT_NEAR(chars[0].marks[0].Length(), 80, 10);
}

TEST(AudioDecoder, NonFiniteSamplesNeitherStallNorSpoilTheRest) {
  // A damaged file's NaNs and infinities in the middle of a text (once in
  // the levels, a NaN never left them, and the search never decided
  // again): what lies around them is still copied.
  const CodeTable table = testing::ShippedCodeTable();
  const std::string text = "TEST DE K1ABC";
  auto audio = KeyedText(table, text, KeyingAt(20, 700), 8000, 0.01);
  auto after = KeyedText(table, text, KeyingAt(20, 700), 8000, 0.01);
  std::vector<float> bad(8000 * 2);
  for (std::size_t i = 0; i < bad.size(); ++i) bad[i] = i % 2 == 0 ? NAN : -INFINITY;
  audio.insert(audio.end(), bad.begin(), bad.end());
  audio.insert(audio.end(), after.begin(), after.end());
  AudioDecoder decoder(table, {8000, 700.0, DecodeAlphabet::kLatin});
  const std::string copied = Decode(&decoder, audio);
  EXPECT_EQ(copied, text + " " + text);
}

TEST(AudioDecoder, SilenceNoiseAndTooLittleAudioGiveNothing) {
  const CodeTable table = testing::ShippedCodeTable();
  {
    AudioDecoder decoder(table, {});
    EXPECT_EQ(Decode(&decoder, std::vector<float>(44100 * 6, 0.0f)), "");
  }
  {
    AudioDecoder decoder(table, {});
    EXPECT_EQ(Decode(&decoder, std::vector<float>(100, 0.1f)), "");
    EXPECT_FALSE(decoder.DotMs());
  }
  {
    AudioDecoder decoder(table, {});
    EXPECT_EQ(Decode(&decoder, {}), "");
  }
}

}  // namespace
}  // namespace vellicord
