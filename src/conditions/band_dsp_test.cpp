#include "conditions/band_dsp.h"

#include <gtest/gtest.h>

#include <cmath>

#include "conditions/band_conditions.h"
#include "conditions/random.h"
#include "model/tone.h"

namespace vellicord {
namespace {

double Db(double gain) { return 20 * std::log10(gain); }

TEST(ReceiverFilter, PassesTheBandAndRejectsTheRest) {
  struct Case {
    double tone_hz, bandwidth_hz, low_hz;
  };
  // The last two reach below 100 Hz and start there instead.
  for (const Case& k : {Case{800, 250, 675}, Case{800, 500, 550}, Case{2500, 3000, 1000},
                        Case{800, 2400, 100}, Case{150, 100, 100}}) {
    const ReceiverBand band = BandAround(k.tone_hz, k.bandwidth_hz);
    EXPECT_DOUBLE_EQ(band.low_hz, k.low_hz);
    EXPECT_DOUBLE_EQ(band.Width(), k.bandwidth_hz);
    const ReceiverFilter f(band, kFrameRate);
    const double mid = std::sqrt(band.low_hz * band.high_hz);
    EXPECT_NEAR(Db(f.Gain(mid)), 0, 0.2) << k.tone_hz << "/" << k.bandwidth_hz;
    EXPECT_NEAR(Db(f.Gain(band.low_hz)), -3, 0.3) << k.tone_hz << "/" << k.bandwidth_hz;
    EXPECT_NEAR(Db(f.Gain(band.high_hz)), -3, 0.3) << k.tone_hz << "/" << k.bandwidth_hz;
    EXPECT_GT(Db(f.Gain(k.tone_hz)), -3) << "the tone is inside";
    EXPECT_LT(Db(f.Gain(band.low_hz / 2)), -20);
    EXPECT_LT(Db(f.Gain(band.high_hz * 2)), -20);
  }
}

TEST(ReceiverFilter, RunsAsDesigned) {
  // A steady tone comes out at the designed gain; white noise with the
  // designed power gain.
  const ReceiverFilter design(BandAround(800, 500), kFrameRate);
  for (double hz : {700.0, 800.0, 1000.0, 1200.0}) {
    ReceiverFilter f = design;
    double sum = 0;
    int n = 0;
    for (int i = 0; i < kFrameRate; ++i) {
      const double y = f.Process(static_cast<float>(std::sin(2 * kPi * hz * i / kFrameRate)));
      if (i >= kFrameRate / 2) sum += y * y, ++n;
    }
    EXPECT_NEAR(Db(std::sqrt(2 * sum / n)), Db(design.Gain(hz)), 0.05) << hz;
  }
  ReceiverFilter f = design;
  Rng rng(1, 0);
  double sum = 0;
  const int n = 20 * kFrameRate;
  for (int i = 0; i < n; ++i) {
    const double y = f.Process(static_cast<float>(rng.Gaussian()));
    sum += y * y;
  }
  EXPECT_NEAR(10 * std::log10(sum / n / design.NoisePowerGain()), 0, 0.1);
  // And the power gain agrees with the response integrated over all
  // frequencies (white noise of unit variance has density 2 / rate).
  EXPECT_NEAR(design.PowerIntegral(1, kFrameRate / 2.0) * 2 / kFrameRate / design.NoisePowerGain(), 1,
              0.01);
}

TEST(Rng, GaussianHasTheNormalsMomentsAndTails) {
  Rng rng(42, 0);
  const int n = 10'000'000;
  double sum = 0, sum2 = 0, sum4 = 0;
  int beyond3 = 0, beyond4 = 0;
  for (int i = 0; i < n; ++i) {
    const double x = rng.Gaussian();
    sum += x;
    sum2 += x * x;
    sum4 += x * x * x * x;
    beyond3 += std::abs(x) > 3;
    beyond4 += std::abs(x) > 4;  // beyond the ziggurat's base strip
  }
  EXPECT_NEAR(sum / n, 0, 0.002);
  EXPECT_NEAR(sum2 / n, 1, 0.002);
  EXPECT_NEAR(sum4 / n, 3, 0.02);
  EXPECT_NEAR(beyond3, 26998, 4 * std::sqrt(26998.0));
  EXPECT_NEAR(beyond4, 633, 4 * std::sqrt(633.0));
}

TEST(RayleighFader, PowerIsExponentialAndFadesAtTheSetRate) {
  // Rayleigh: |h|² exponential with mean 1. With a Gaussian Doppler
  // spectrum of two-sigma width B, the envelope crosses its RMS level
  // upwards 2√π · (B/2) / e ≈ 0.652·B times a second.
  for (double fading_hz : {0.5, 5.0, 25.0}) {
    RayleighFader fader(fading_hz, kFrameRate, 9, 2);
    const double seconds = 400 / (0.652 * fading_hz);
    const auto n = static_cast<std::int64_t>(seconds * kFrameRate);
    double sum = 0;
    std::int64_t low = 0, high = 0, crossings = 0;
    bool above = true;
    for (std::int64_t i = 0; i < n; ++i) {
      const double p = std::norm(fader.Next());
      sum += p;
      low += p < 0.1;
      high += p > 2;
      if (!above && p > 1) ++crossings;
      above = p > 1;
    }
    EXPECT_NEAR(sum / n, 1, 0.1) << fading_hz;
    EXPECT_NEAR(static_cast<double>(low) / n, 0.095, 0.02) << fading_hz;
    EXPECT_NEAR(static_cast<double>(high) / n, 0.135, 0.025) << fading_hz;
    EXPECT_NEAR(crossings / seconds / (0.652 * fading_hz), 1, 0.15) << fading_hz;
  }
}

}  // namespace
}  // namespace vellicord

namespace vellicord {
namespace {

TEST(Limiter, KeepsWithinTheCeilingWithRampsAndOtherwiseOnlyDelays) {
  // A tone at half the ceiling, then four times the ceiling for 50 ms, then
  // half again.
  Limiter limiter(1000, 2, 0.05, kFrameRate);
  const int late = limiter.LatencyFrames();
  EXPECT_EQ(late, 88);  // 2 ms
  std::vector<double> in;
  for (int i = 0; i < kFrameRate / 2; ++i) {
    const bool loud = i >= kFrameRate / 10 && i < kFrameRate * 3 / 20;
    in.push_back((loud ? 4000 : 500) * std::sin(2 * kPi * 700 * i / kFrameRate + 0.3));
  }
  double worst_step = 0;  // gain change a frame
  double last_gain = 1;
  int last_frame = 0;
  for (int i = 0; i < static_cast<int>(in.size()); ++i) {
    const double out = limiter.Process(in[i]);
    EXPECT_LE(std::abs(out), 1000 + 1e-9) << i;
    const double x = i >= late ? in[i - late] : 0;
    if (i < kFrameRate / 10) {
      EXPECT_EQ(out, x) << "untouched below the ceiling, frame " << i;
    }
    if (std::abs(x) > 100) {  // where the gain can be read
      const double gain = out / x;
      worst_step = std::max(worst_step, std::abs(gain - last_gain) / (i - last_frame));
      last_gain = gain;
      last_frame = i;
    }
  }
  // Down to a quarter within 89 frames: steps of about 0.75 / 89, no jump.
  EXPECT_LT(worst_step, 0.012);
  EXPECT_GT(last_gain, 0.99) << "recovered after 0.35 s";
}

}  // namespace
}  // namespace vellicord
