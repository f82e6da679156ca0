// The receiver's stages, each alone: the pitch search, the channel, the
// detection filter, the envelope's levels and the sequence decision.
#include <gtest/gtest.h>

// Before liquid.h, so that its complex type is std::complex<float>.
#include <complex>
#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "receive/channel.h"
#include "receive/envelope.h"
#include "receive/mark_sequencer.h"
#include "receive/pitch_finder.h"

namespace vellicord {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// A tone keyed on for on_ms and off for off_ms in turn, in white noise of
// the given standard deviation.
std::vector<float> KeyedTone(double pitch_hz, int rate, double seconds, double on_ms, double off_ms,
                             double amplitude, double noise_sigma, unsigned seed = 1) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> noise(0, noise_sigma);
  std::vector<float> out(static_cast<std::size_t>(seconds * rate));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t_ms = 1000.0 * static_cast<double>(i) / rate;
    const bool on = std::fmod(t_ms, on_ms + off_ms) < on_ms;
    const double tone = on ? amplitude * std::sin(kTwoPi * pitch_hz * static_cast<double>(i) / rate) : 0;
    out[i] = static_cast<float>(tone + (noise_sigma > 0 ? noise(gen) : 0));
  }
  return out;
}

// The audio through a band-pass of width_hz around centre_hz, as a
// receiver's filter: liquid's Kaiser low-pass moved up to the centre.
std::vector<float> BandPassed(const std::vector<float>& audio, int rate, double centre_hz,
                              double width_hz) {
  constexpr unsigned kTaps = 801;
  std::vector<float> taps(kTaps);
  liquid_firdes_kaiser(kTaps, static_cast<float>(0.5 * width_hz / rate), 60, 0, taps.data());
  for (unsigned i = 0; i < kTaps; ++i) {
    taps[i] *= static_cast<float>(2 * std::cos(kTwoPi * centre_hz * (i - 0.5 * (kTaps - 1)) / rate));
  }
  firfilt_rrrf q = firfilt_rrrf_create(taps.data(), kTaps);
  std::vector<float> out(audio.size());
  firfilt_rrrf_execute_block(q, const_cast<float*>(audio.data()), static_cast<unsigned>(audio.size()), out.data());
  firfilt_rrrf_destroy(q);
  return out;
}

TEST(FindPitch, FindsAKeyedToneInNoiseAtAnyRate) {
  struct Case {
    double pitch_hz;
    int rate;
  };
  for (const Case c : {Case{400, 8000}, Case{713.3, 44100}, Case{1000, 48000}, Case{2500, 192000}}) {
    // About 0 dB in 500 Hz: the noise's power over the whole band is
    // (rate / 2) / 500 times the tone's.
    const double sigma = std::sqrt(0.5 * (c.rate / 2.0) / 500);
    const auto audio = KeyedTone(c.pitch_hz, c.rate, 3, 60, 60, 1, sigma);
    const auto pitch = FindPitch(audio, c.rate);
    ASSERT_TRUE(pitch) << c.rate;
    EXPECT_NEAR(*pitch, c.pitch_hz, 2) << c.rate;
  }
}

TEST(FindPitch, NoiseAloneGivesNoPitch) {
  // White noise, and noise through a receiver's narrow passband (its
  // largest bin stands far above the quiet bins outside): nothing, however
  // long the stretch; with a tone at -6 dB in 500 Hz, its pitch.
  struct Case {
    int rate;
    double seconds;
    bool narrow;
  };
  for (const Case c : {Case{8000, 0.6, false}, Case{44100, 2, false}, Case{44100, 2, true},
                       Case{48000, 10, true}}) {
    for (unsigned seed = 1; seed <= 5; ++seed) {
      auto noise = KeyedTone(700, c.rate, c.seconds, 60, 60, 0, 1, seed);
      if (c.narrow) noise = BandPassed(noise, c.rate, 700, 500);
      EXPECT_FALSE(FindPitch(noise, c.rate)) << c.rate << " Hz, " << c.seconds << " s, seed " << seed;
    }
    const double sigma = std::sqrt(0.5 * (c.rate / 2.0) / 500 * std::pow(10, 0.6));
    auto audio = KeyedTone(640, c.rate, std::max(c.seconds, 2.0), 60, 60, 1, sigma, 9);
    if (c.narrow) audio = BandPassed(audio, c.rate, 700, 500);
    const auto pitch = FindPitch(audio, c.rate);
    ASSERT_TRUE(pitch) << c.rate;
    EXPECT_NEAR(*pitch, 640, 2) << c.rate;
  }
}

TEST(FindPitch, NothingFromSilenceOrTooLittleAudio) {
  EXPECT_FALSE(FindPitch(std::vector<float>(44100, 0.0f), 44100));
  EXPECT_FALSE(FindPitch(KeyedTone(700, 44100, 0.05, 60, 60, 1, 0), 44100));
  EXPECT_FALSE(FindPitch({}, 44100));
}

TEST(Channel, MixesThePitchToZeroAndKeepsItsRate) {
  const int rate = 44100;
  Channel channel(700, rate);
  std::vector<ChannelFrame> frames;
  // A steady tone 10 Hz above the pitch turns at +10 Hz, in blocks of any size.
  const auto audio = KeyedTone(710, rate, 2, 1000, 0, 1, 0);
  for (std::size_t i = 0; i < audio.size(); i += 777) {
    channel.Process(std::span<const float>(audio).subspan(i, std::min<std::size_t>(777, audio.size() - i)),
                    &frames);
  }
  EXPECT_NEAR(static_cast<double>(frames.size()), 2.0 * kChannelRate, 2);
  // Past the filter's start, the phase turns 2π · 10 Hz / kChannelRate a frame.
  for (std::size_t i = 200; i + 1 < frames.size(); i += 50) {
    EXPECT_NEAR(std::abs(frames[i]), 0.5, 0.01);
    EXPECT_NEAR(std::arg(frames[i + 1] / frames[i]), kTwoPi * 10 / kChannelRate, 1e-3);
  }
}

TEST(Channel, LeavesOutToneFarFromThePitch) {
  Channel channel(700, 44100);
  std::vector<ChannelFrame> frames;
  channel.Process(KeyedTone(1100, 44100, 2, 1000, 0, 1, 0), &frames);
  double power = 0;
  for (std::size_t i = 200; i < frames.size(); ++i) power += std::norm(frames[i]);
  power /= static_cast<double>(frames.size() - 200);
  EXPECT_LT(10 * std::log10(power / 0.25), -50);
}

TEST(DetectionFilter, KeepsAMarksLengthHalfADotLate) {
  // A mark of 3 dots: above half its level for 3 dots, from half a dot in.
  const double dot_ms = 60;
  DetectionFilter filter(dot_ms);
  std::vector<ChannelFrame> frames(400, ChannelFrame(0, 0));
  const int start = 100;
  const int length = 3 * filter.LengthFrames();
  for (int i = start; i < start + length; ++i) frames[i] = ChannelFrame(0.6f, 0.8f);
  std::vector<DetectedFrame> out;
  filter.Process(frames, &out);
  std::vector<float> power;
  for (const DetectedFrame& d : out) power.push_back(d.power);
  const float peak = *std::max_element(power.begin(), power.end());
  int first = -1, last = -1;
  for (int i = 0; i < static_cast<int>(power.size()); ++i) {
    if (power[i] > peak / 4) {  // half the amplitude
      if (first < 0) first = i;
      last = i;
    }
  }
  const double delay_frames = filter.DelayMs() / kChannelFrameMs;
  EXPECT_NEAR(first, start + delay_frames, 1.5);
  EXPECT_NEAR(last + 1 - first, length, 1.5);
}

// Filter output powers of a keyed tone: complex Gaussian noise of power
// noise, and a tone of power signal (times gain) keyed as Morse is (a dot,
// a dot's gap, a dash, a character space, a dot, a word space, over and
// over), through a DetectionFilter of the dot.
std::vector<DetectedFrame> FilteredPowers(double dot_ms, double signal, double noise, int frames,
                                  std::mt19937* gen, double gain = 1) {
  DetectionFilter filter(dot_ms);
  const int n = filter.LengthFrames();
  std::normal_distribution<double> g(0, std::sqrt(noise / n / 2));
  std::vector<ChannelFrame> in(frames);
  for (int i = 0; i < frames; ++i) {
    constexpr bool kPattern[] = {1, 0, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    const bool on = kPattern[(i / n) % std::size(kPattern)];
    const double a = on ? std::sqrt(signal * gain) / n : 0;
    in[i] = ChannelFrame(static_cast<float>(a + g(*gen)), static_cast<float>(g(*gen)));
  }
  std::vector<DetectedFrame> out;
  filter.Process(in, &out);
  return out;
}

TEST(EnvelopeTracker, FindsTheNoiseFloorAndTheToneAtEverySnr) {
  // The noise floor must not take the filter's rising and falling frames
  // around each mark for noise, strong as the tone may be.
  for (const double snr_db : {8.0, 12.0, 20.0}) {
    std::mt19937 gen(3);
    const double signal = std::pow(10, snr_db / 10);
    const auto powers = FilteredPowers(50, signal, 1, 5000, &gen);
    EnvelopeTracker tracker(50);
    tracker.Prime(std::span<const DetectedFrame>(powers).first(1500));
    std::vector<float> llr;
    tracker.Process(powers, &llr);
    EXPECT_NEAR(tracker.NoisePower(), 1, 0.15) << snr_db;
    // A mark's peak is taken with the noise on it: a little high when weak.
    EXPECT_NEAR(tracker.OutputSnrDb(), snr_db, snr_db < 10 ? 2.5 : 1.5) << snr_db;
  }
  // Far above the noise, the hard keying's own sidebands reach the
  // references, and set a ceiling to what is measured; still far above.
  std::mt19937 gen(3);
  const auto powers = FilteredPowers(50, std::pow(10, 3.5), 1, 5000, &gen);
  EnvelopeTracker tracker(50);
  tracker.Prime(std::span<const DetectedFrame>(powers).first(1500));
  std::vector<float> llr;
  tracker.Process(powers, &llr);
  EXPECT_GT(tracker.OutputSnrDb(), 28);
}

TEST(EnvelopeTracker, FollowsAFadeAndGivesTheRatioItsSign) {
  std::mt19937 gen(5);
  EnvelopeTracker tracker(50);
  const auto strong = FilteredPowers(50, 1000, 1, 3000, &gen);
  tracker.Prime(strong);
  std::vector<float> llr;
  tracker.Process(strong, &llr);
  // 10 dB down: within a few seconds the key-down level is the faded one's.
  const auto faded = FilteredPowers(50, 100, 1, 2000, &gen);
  tracker.Process(faded, &llr);
  EXPECT_NEAR(tracker.OutputSnrDb(), 20, 1.5);
  EXPECT_GT(tracker.FrameLlr(100), 0);
  EXPECT_LT(tracker.FrameLlr(1), 0);
}

TEST(EnvelopeTracker, AClickFarLouderThanTheToneLeavesItsLevels) {
  std::mt19937 gen(7);
  EnvelopeTracker tracker(50);
  const auto tone = FilteredPowers(50, 1000, 1, 3000, &gen);
  tracker.Prime(tone);
  std::vector<float> llr;
  tracker.Process(tone, &llr);
  // A dot's worth of a crash 60 dB over the tone, on tone and references.
  std::vector<DetectedFrame> click(25, DetectedFrame{1e9f, 1e9f, 1e9f});
  tracker.Process(click, &llr);
  tracker.Process(FilteredPowers(50, 1000, 1, 1000, &gen), &llr);
  EXPECT_NEAR(tracker.NoisePower(), 1, 0.5);
  EXPECT_NEAR(tracker.OutputSnrDb(), 30, 3);
  EXPECT_GT(tracker.FrameLlr(1000), 0);
}

// Ratios for marks and gaps given in dots (positive a mark), with Gaussian
// noise on each frame.
std::vector<float> Evidence(const std::vector<double>& dots, double dot_frames, double level,
                            double noise, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> g(0, noise);
  std::vector<float> out;
  for (const double d : dots) {
    const int n = static_cast<int>(std::lround(std::abs(d) * dot_frames));
    for (int i = 0; i < n; ++i) out.push_back(static_cast<float>((d > 0 ? level : -level) + g(gen)));
  }
  return out;
}

std::vector<FrameSpan> Sequence(const std::vector<float>& llr, double dot_ms, std::size_t block) {
  MarkSequencer sequencer(dot_ms);
  std::vector<FrameSpan> marks;
  for (std::size_t i = 0; i < llr.size(); i += block) {
    sequencer.Process(std::span<const float>(llr).subspan(i, std::min(block, llr.size() - i)), &marks);
  }
  sequencer.Flush(&marks);
  return marks;
}

TEST(MarkSequencer, FindsTheMarksThroughNoiseWhateverTheBlocks) {
  // "PARIS " twice at a dot of 30 frames, the evidence of each frame
  // noisier than its mean (a threshold would cut marks into pieces), about
  // ±12 a dot as a tone some 11 dB over the noise in the filter gives.
  const std::vector<double> paris = {-7, 1, -1, 3, -1, 3, -1, 1, -3, 1, -1, 3, -3, 3, -1, 1, -1, 1,
                                     -3, 1, -1, 1, -3, 1, -1, 1, -1, 1, -7};
  std::vector<double> dots = paris;
  dots.insert(dots.end(), paris.begin(), paris.end());
  const double dot_frames = 30;
  const auto llr = Evidence(dots, dot_frames, 0.4, 0.8, 9);
  const double dot_ms = dot_frames * kChannelFrameMs;
  const auto marks = Sequence(llr, dot_ms, 100000);
  std::vector<FrameSpan> expected;
  double t = 0;
  for (const double d : dots) {
    const double n = std::abs(d) * dot_frames;
    if (d > 0) expected.push_back({std::lround(t), std::lround(t + n)});
    t += n;
  }
  ASSERT_EQ(marks.size(), expected.size());
  for (std::size_t i = 0; i < marks.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(marks[i].begin), static_cast<double>(expected[i].begin), dot_frames / 3) << i;
    EXPECT_NEAR(static_cast<double>(marks[i].end), static_cast<double>(expected[i].end), dot_frames / 3) << i;
  }
  // Fed frame by frame or in odd blocks, the same marks.
  EXPECT_EQ(Sequence(llr, dot_ms, 1), marks);
  EXPECT_EQ(Sequence(llr, dot_ms, 333), marks);
}

TEST(MarkSequencer, LeavesASpikeInAGapAndADipInADash) {
  const double dot_frames = 20;
  const double dot_ms = dot_frames * kChannelFrameMs;
  // A dash, a long gap with a spike of a tenth of a dot, a dash with a dip.
  auto llr = Evidence({-5, 3, -7, 3, -5}, dot_frames, 0.3, 0, 1);
  for (int i = 0; i < 2; ++i) llr[static_cast<std::size_t>(dot_frames * 10.5) + i] = 0.9f;
  for (int i = 0; i < 3; ++i) llr[static_cast<std::size_t>(dot_frames * 16.5) + i] = -0.9f;
  const auto marks = Sequence(llr, dot_ms, 64);
  // The search's frames are a sixth of a dot or less: edges within one.
  ASSERT_EQ(marks.size(), 2u);
  const FrameSpan expected[] = {{100, 160}, {300, 360}};
  for (int i = 0; i < 2; ++i) {
    EXPECT_NEAR(static_cast<double>(marks[i].begin), static_cast<double>(expected[i].begin), 4);
    EXPECT_NEAR(static_cast<double>(marks[i].end), static_cast<double>(expected[i].end), 4);
  }
}

TEST(MarkSequencer, SilenceOfAnyLengthGivesNoMark) {
  const std::vector<float> llr(50000, -0.2f);
  EXPECT_TRUE(Sequence(llr, 40, 512).empty());
  EXPECT_TRUE(Sequence({}, 40, 512).empty());
}

}  // namespace
}  // namespace vellicord
