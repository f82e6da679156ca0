#include "conditions/band_stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "conditions/measure.h"
#include "conditions/random.h"
#include "model/code_table.h"

namespace vellicord {
namespace {

// The program's code table, for the other stations' texts.
const CodeTable& Table() {
  static const CodeTable table = [] {
    CodeTable t;
    t.LoadCodeTable(std::string(VELLICORD_SOURCE_DIR) + "/Vellicord.dat");
    return t;
  }();
  return table;
}

std::unique_ptr<BandStage> MakeStage(const BandConditions& c, double tone_hz = 800, double wpm = 20) {
  std::vector<std::string> problems;
  // KeyPattern's ramps are 4 ms.
  auto stage = BandStage::Make({c, tone_hz, wpm, kFrameRate, 4}, Table(), &problems);
  EXPECT_TRUE(stage) << (problems.empty() ? "" : problems.front());
  return stage;
}

std::vector<std::int16_t> Output(BandStage& stage, const std::vector<float>& key) {
  std::vector<std::int16_t> out(key.size());
  stage.Process(key, out);
  return out;
}

// Everything on at once, for the tests that must see every part.
BandConditions Busy(std::uint64_t seed) {
  BandConditions c;
  c.snr_db = 5;
  c.fading_hz = 2;
  c.static_level = 6;
  c.qrm_stations = 3;
  c.chirp_hz = 10;
  c.seed = seed;
  return c;
}

TEST(MeasureSnr, ReadsAKnownToneAndWhiteNoise) {
  // A tone of amplitude 1000 keyed by the pattern, plus white noise of
  // deviation 300 throughout: the tone's power is 500000, the noise's in a
  // band of 500 Hz is 300² · 500 / 22050.
  const std::vector<float> key = KeyPattern(1000, 1000, 20, kFrameRate);
  Rng rng(3, 0);
  std::vector<std::int16_t> out(key.size());
  for (std::size_t i = 0; i < key.size(); ++i) {
    const double tone = 1000 * key[i] * std::sin(2 * kPi * 800 * static_cast<double>(i) / kFrameRate);
    out[i] = static_cast<std::int16_t>(std::lrint(tone + 300 * rng.Gaussian()));
  }
  const SnrReading r = MeasureSnr(out, key, 800, {550, 1050}, kFrameRate);
  EXPECT_NEAR(10 * std::log10(r.tone_power / 500000), 0, 0.05);
  EXPECT_NEAR(10 * std::log10(r.noise_power / (300.0 * 300 * 500 / 22050)), 0, 0.1);
}

TEST(BandStage, TheToneIsAtTheTargetLessWhatTheNoisePeaksTake) {
  // The level's rule without fading: the tone (fitted at its pitch) at the
  // target where the noise leaves room, quieter only as far as the noise's
  // peaks force, never louder; nothing beyond the ceiling.
  const std::vector<float> key = KeyPattern(400, 400, 10, kFrameRate);
  const double target_rms = BandStage::kTargetAmplitude / std::sqrt(2.0);
  for (double bandwidth : {250.0, 3000.0}) {
    std::string tones;
    std::string totals;
    double quieter_before = -100;
    for (double snr : {-20.0, -10.0, 0.0, 10.0, 20.0, 30.0, 40.0}) {
      SCOPED_TRACE(testing::Message() << snr << " dB in " << bandwidth << " Hz");
      BandConditions c;
      c.bandwidth_hz = bandwidth;
      c.snr_db = SnrInReference(snr, bandwidth);  // the sweep is of the SNR as heard
      auto stage = MakeStage(c);
      const std::vector<std::int16_t> out = Output(*stage, key);
      std::vector<float> heard(out.size(), 0.0f);
      std::copy(key.begin(), key.end() - stage->LatencyFrames(), heard.begin() + stage->LatencyFrames());
      const SnrReading r = MeasureSnr(out, heard, 800, stage->Filter().Band(), kFrameRate);
      const double tone_db = 10 * std::log10(r.tone_power) - 20 * std::log10(target_rms);
      const double total_db = 20 * std::log10(KeyDownRms(out, heard, kFrameRate) / target_rms);
      EXPECT_LE(tone_db, 0.15) << "louder than the target";
      if (snr >= 10) {
        EXPECT_GE(tone_db, -0.15);
      }
      EXPECT_GE(tone_db, quieter_before - 0.2) << "quieter at better SNR";
      quieter_before = tone_db;
      int peak = 0;
      for (std::int16_t v : out) peak = std::max(peak, std::abs(static_cast<int>(v)));
      EXPECT_LE(peak, BandStage::kCeiling);
      char cell[32];
      std::snprintf(cell, sizeof cell, " %+.1f", tone_db);
      tones += cell;
      std::snprintf(cell, sizeof cell, " %+.1f", total_db);
      totals += cell;
    }
    std::printf("band %4.0f Hz, at SNR -20, -10, 0, 10, 20, 30, 40 dB, against the target (dB): "
                "tone%s; tone and noise%s\n", bandwidth, tones.c_str(), totals.c_str());
  }
}

TEST(BandStage, TheWantedToneKeepsItsLevelAcrossThePresets) {
  // What you listen to stays about as loud whatever the band: the wanted
  // tone's key-down RMS (fitted at its pitch, so noise and other stations
  // are left out) within 3 dB across the presets and no quieter than
  // -15 dBFS, and nothing clips. A minute of 180 ms marks and spaces, three
  // seeds (the fading differs with each).
  const std::vector<float> key = KeyPattern(180, 180, 340, kFrameRate);
  const auto dbfs = [](double rms) { return 20 * std::log10(rms / 32768); };
  for (std::uint64_t seed : {1, 2, 3}) {
    double loudest = -100;
    double quietest = 0;
    std::string row;
    for (const ConditionsPreset& preset : ConditionsPresets()) {
      if (!preset.conditions.ChangesSound()) continue;
      BandConditions c = preset.conditions;
      c.seed = seed;
      auto stage = MakeStage(c);
      const std::vector<std::int16_t> out = Output(*stage, key);
      // The sound of the key's frame n comes out LatencyFrames() later.
      std::vector<float> heard(out.size(), 0.0f);
      std::copy(key.begin(), key.end() - stage->LatencyFrames(), heard.begin() + stage->LatencyFrames());
      const SnrReading r = MeasureSnr(out, heard, 800, stage->Filter().Band(), kFrameRate);
      const double wanted = dbfs(std::sqrt(r.tone_power));
      int peak = 0;
      for (std::int16_t v : out) peak = std::max(peak, std::abs(static_cast<int>(v)));
      EXPECT_LE(peak, BandStage::kCeiling) << preset.name << ", seed " << seed;
      EXPECT_GE(wanted, -15) << preset.name << ", seed " << seed;
      loudest = std::max(loudest, wanted);
      quietest = std::min(quietest, wanted);
      char cell[96];
      std::snprintf(cell, sizeof cell, "  %s %.1f (all %.1f, peak %d)", std::string(preset.name).c_str(),
                    wanted, dbfs(KeyDownRms(out, heard, kFrameRate)), peak);
      row += cell;
    }
    EXPECT_LE(loudest - quietest, 3) << "seed " << seed;
    std::printf("seed %d: wanted tone at key-down, dBFS:%s; spread %.1f dB\n", static_cast<int>(seed),
                row.c_str(), loudest - quietest);
  }
}

TEST(BandStage, WithNoiseAndFilterAloneTheOutputIsAFixedScalingOfToneAndNoise) {
  // The same noise with and without the tone: the difference is the clean
  // tone times the ratio of the fixed gains, all through the run (no AGC
  // pumping with the key), to the rounding of the three samples.
  const std::vector<float> key = KeyPattern(300, 300, 10, kFrameRate);
  const std::vector<float> silent(key.size(), 0.0f);
  BandConditions clean;
  auto plain_stage = MakeStage(clean);
  const std::vector<std::int16_t> tone = Output(*plain_stage, key);
  for (double snr : {-20.0, 0.0, 20.0}) {
    BandConditions c;
    c.snr_db = snr;
    auto with_tone = MakeStage(c);
    auto without = MakeStage(c);
    const double ratio = with_tone->Gain() / plain_stage->Gain();
    const std::vector<std::int16_t> both = Output(*with_tone, key);
    const std::vector<std::int16_t> noise = Output(*without, silent);
    double worst = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
      worst = std::max(worst, std::abs((both[i] - noise[i]) - ratio * tone[i]));
    }
    EXPECT_LE(worst, 2.5) << snr << " dB";
  }
}

TEST(BandStage, NothingClipsAtTheWorstSetting) {
  // -20 dB in 3000 Hz, the most static, four other stations, fast fading:
  // Morse-like keying for half a minute, three seeds.
  std::vector<float> key;
  for (int i = 0; i < 3; ++i) {
    const std::vector<float> dots = KeyPattern(60, 60, 40, kFrameRate);
    const std::vector<float> dashes = KeyPattern(180, 60, 30, kFrameRate);
    key.insert(key.end(), dots.begin(), dots.end());
    key.insert(key.end(), dashes.begin(), dashes.end());
  }
  for (std::uint64_t seed : {1, 2, 3}) {
    BandConditions c;
    c.snr_db = -20;
    c.bandwidth_hz = 3000;
    c.static_level = 10;
    c.qrm_stations = 4;
    c.fading_hz = 10;
    c.chirp_hz = kMaxChirpHz;
    c.seed = seed;
    auto stage = MakeStage(c, 1500);
    const std::vector<std::int16_t> out = Output(*stage, key);
    int peak = 0;
    double sum = 0;
    for (std::int16_t s : out) {
      peak = std::max(peak, std::abs(static_cast<int>(s)));
      sum += static_cast<double>(s) * s;
    }
    EXPECT_LE(peak, BandStage::kCeiling) << "seed " << seed;
    EXPECT_GT(std::sqrt(sum / out.size()), 1000) << "not silenced: seed " << seed;
  }
}

TEST(BandStage, SameSeedSameSamplesWhateverTheBlocks) {
  const std::vector<float> key = KeyPattern(120, 80, 20, kFrameRate);
  const std::vector<std::int16_t> whole = Output(*MakeStage(Busy(11)), key);

  auto stage = MakeStage(Busy(11));
  std::vector<std::int16_t> pieces(key.size());
  const std::size_t sizes[] = {1, 7, 64, 1000, 4097, 333};
  for (std::size_t at = 0, i = 0; at < key.size(); ++i) {
    const std::size_t n = std::min(sizes[i % std::size(sizes)], key.size() - at);
    stage->Process(std::span(key).subspan(at, n), std::span(pieces).subspan(at, n));
    at += n;
  }
  EXPECT_EQ(whole, pieces);
  EXPECT_EQ(stage->FramesDone(), static_cast<std::int64_t>(key.size()));
  EXPECT_EQ(whole, Output(*MakeStage(Busy(11)), key));

  const std::vector<std::int16_t> other = Output(*MakeStage(Busy(12)), key);
  std::size_t same = 0;
  for (std::size_t i = 0; i < key.size(); ++i) same += whole[i] == other[i];
  EXPECT_LT(same, key.size() / 20);
}

TEST(BandStage, FadingDipsTheToneAndTheAgcHoldsItsPeaks) {
  // A tone held down for 200 s under 1 Hz fading, in 20 ms pieces. Without
  // the AGC their power would be exponential about its mean (9.5 % of the
  // pieces below a tenth of it, 13.5 % above twice it). The AGC takes the
  // fades' peaks down to the target at once and comes back up slowly, so
  // the dips are still heard and no piece is louder than the target.
  BandConditions c;
  c.fading_hz = 1;
  auto stage = MakeStage(c);
  const std::vector<float> key(200 * kFrameRate, 1.0f);
  const std::vector<std::int16_t> out = Output(*stage, key);
  const int piece = kFrameRate / 50;
  const double target = BandStage::kTargetAmplitude * BandStage::kTargetAmplitude / 2;
  std::vector<double> power;
  for (std::size_t a = 0; a + piece <= out.size(); a += piece) {
    double sum = 0;
    for (int i = 0; i < piece; ++i) sum += static_cast<double>(out[a + i]) * out[a + i];
    power.push_back(sum / piece / target);
  }
  const double n = static_cast<double>(power.size());
  const double deep = std::count_if(power.begin(), power.end(), [](double p) { return p < 0.1; }) / n;
  const double near_target = std::count_if(power.begin(), power.end(), [](double p) { return p > 0.8; }) / n;
  EXPECT_LE(*std::max_element(power.begin(), power.end()), 1.05);
  EXPECT_GT(deep, 0.02);
  EXPECT_GT(near_target, 0.3);
  std::printf("1 Hz fading under the AGC: %.1f %% of 20 ms pieces 10 dB or more below the target, "
              "%.1f %% within 1 dB of it\n", 100 * deep, 100 * near_target);
}

// The tone's frequency offset from tone_hz over [from_ms, to_ms) after the
// start of out, from the phase drift of the tone demodulated at tone_hz.
double OffsetHz(const std::vector<std::int16_t>& out, double tone_hz, double from_ms, double to_ms) {
  const auto at = [&](double ms) { return static_cast<std::size_t>(ms * kFrameRate / 1000); };
  const auto phase = [&](std::size_t a, std::size_t b) {
    std::complex<double> acc = 0;
    for (std::size_t i = a; i < b; ++i) {
      acc += static_cast<double>(out[i]) * std::polar(1.0, -2 * kPi * tone_hz * i / kFrameRate);
    }
    return std::arg(acc);
  };
  const double mid = (from_ms + to_ms) / 2;
  double d = phase(at(mid), at(to_ms)) - phase(at(from_ms), at(mid));
  d = std::remainder(d, 2 * kPi);
  return d / (2 * kPi * (mid - from_ms) / 1000);
}

TEST(BandStage, ChirpStartsOffAndSettles) {
  // One long mark after 100 ms of silence.
  std::vector<float> key(kFrameRate / 10, 0.0f);
  key.resize(kFrameRate, 1.0f);
  for (double chirp : {0.0, 20.0}) {
    BandConditions c;
    c.chirp_hz = chirp;
    auto stage = MakeStage(c);
    const std::vector<std::int16_t> out = Output(*stage, key);
    const double late_ms = stage->LatencyFrames() * 1000.0 / kFrameRate;
    // 20 Hz decaying with 15 ms: about 11 Hz on average over 3..17 ms.
    EXPECT_NEAR(OffsetHz(out, 800, 103 + late_ms, 117 + late_ms), chirp * 0.55, 2.5) << chirp;
    EXPECT_NEAR(OffsetHz(out, 800, 400, 600), 0, 0.5) << chirp;
  }
}

// The peak magnitude of each 10 ms piece of out.
std::vector<int> PiecePeaks(const std::vector<std::int16_t>& out) {
  const std::size_t piece = kFrameRate / 100;
  std::vector<int> peaks;
  for (std::size_t a = 0; a + piece <= out.size(); a += piece) {
    int peak = 0;
    for (std::size_t i = a; i < a + piece; ++i) peak = std::max(peak, std::abs(static_cast<int>(out[i])));
    peaks.push_back(peak);
  }
  return peaks;
}

TEST(BandStage, OtherStationsSitInAndAroundTheBandAtTheirOwnSpeedsAndLevels) {
  BandConditions c;
  c.qrm_stations = 4;
  c.seed = 5;
  auto stage = MakeStage(c, 700, 20);
  const ReceiverBand band = stage->Filter().Band();
  bool weaker = false;
  bool stronger = false;
  for (std::size_t i = 0; i < stage->Stations().size(); ++i) {
    const OtherStation& s = stage->Stations()[i];
    // The first two within the filter, the rest within 1000 Hz of it.
    EXPECT_GT(s.Setup().pitch_hz, i < 2 ? band.low_hz : 700 - 1000);
    EXPECT_LT(s.Setup().pitch_hz, i < 2 ? band.high_hz : 700 + 1000);
    EXPECT_FALSE(s.Setup().fading_hz) << "the band does not fade";
    EXPECT_GE(std::abs(s.Setup().pitch_hz - 700), 30);
    EXPECT_GE(s.Setup().speed_wpm, 0.6 * 20);
    EXPECT_LE(s.Setup().speed_wpm, 1.5 * 20);
    weaker |= s.Setup().level_db < 0;
    stronger |= s.Setup().level_db > 0;
  }
  EXPECT_TRUE(weaker && stronger);
  // With the wanted key up all along, they are heard, and keyed: the
  // output's 10 ms pieces are loud, and now and then all four pause.
  const std::vector<float> key(20 * kFrameRate, 0.0f);
  const std::vector<int> peaks = PiecePeaks(Output(*stage, key));
  EXPECT_GT(std::count_if(peaks.begin(), peaks.end(), [](int p) { return p > 1000; }), 200);
  EXPECT_GT(std::count_if(peaks.begin(), peaks.end(), [](int p) { return p < 10; }), 50);
}

TEST(BandStage, OtherStationsKeepApartFromEachOther) {
  // Two stations a few hertz apart sound, and show, as one. Among them the
  // README picture's draw (two stations, seed 7, around an 800 Hz tone).
  for (const auto& [stations, seed] : {std::pair{2, 7}, {2, 1}, {3, 11}, {4, 5}, {4, 23}}) {
    BandConditions c;
    c.qrm_stations = stations;
    c.seed = static_cast<std::uint64_t>(seed);
    auto stage = MakeStage(c, 800, 20);
    const std::vector<OtherStation>& all = stage->Stations();
    for (std::size_t i = 0; i < all.size(); ++i) {
      for (std::size_t j = i + 1; j < all.size(); ++j) {
        EXPECT_GE(std::abs(all[i].Setup().pitch_hz - all[j].Setup().pitch_hz), 30)
            << stations << " stations, seed " << seed << ": " << i << " and " << j;
      }
    }
  }
}

TEST(BandStage, TheFilterDecidesHowMuchOfTheBandIsHeard) {
  // Key up, without noise (so the AGC's gain is the same): static, a
  // wideband source, comes through a narrow filter weaker than through a
  // wide one, and so do the stations around the filter, at their pitches.
  const std::vector<float> key(30 * kFrameRate, 0.0f);
  auto render = [&](double bandwidth_hz, int static_level, int stations) {
    BandConditions c;
    c.bandwidth_hz = bandwidth_hz;
    c.static_level = static_level;
    c.qrm_stations = stations;
    c.seed = 4;
    auto stage = MakeStage(c);
    std::vector<double> pitches;
    for (const OtherStation& s : stage->Stations()) pitches.push_back(s.Setup().pitch_hz);
    return std::pair{Output(*stage, key), pitches};
  };
  const auto power_db = [](const std::vector<std::int16_t>& out) {
    double sum = 0;
    for (std::int16_t v : out) sum += static_cast<double>(v) * v;
    return 10 * std::log10(sum / static_cast<double>(out.size()) + 1e-9);
  };
  const double static_less = power_db(render(250, 2, 0).first) - power_db(render(2400, 2, 0).first);
  std::printf("static 2 heard through 250 Hz against 2400 Hz: %+.1f dB\n", static_less);
  EXPECT_LT(static_less, -6);

  // The stations beyond the first two are drawn alike whatever the filter
  // (unless one had to move away from the first two).
  const auto [narrow, stations] = render(250, 0, kMaxQrmStations);
  const auto [wide, same] = render(2400, 0, kMaxQrmStations);
  int outside = 0;
  for (std::size_t i = 2; i < stations.size(); ++i) {
    const double pitch = stations[i];
    if (pitch != same[i] || std::abs(pitch - 800) < 250) continue;
    const ReceiverBand around{pitch - 15, pitch + 15};
    const double less = 10 * std::log10(MeasureSnr(narrow, key, pitch, around, kFrameRate).noise_power /
                                        MeasureSnr(wide, key, pitch, around, kFrameRate).noise_power);
    std::printf("station at %.0f Hz heard through 250 Hz against 2400 Hz: %+.1f dB\n", pitch, less);
    EXPECT_LT(less, -20) << pitch << " Hz";
    ++outside;
  }
  EXPECT_GT(outside, 0);
}

TEST(BandStage, TuningMovesTheToneOffTheFilterCentre) {
  // Tuned 60 Hz off, the tone sounds 60 Hz higher, nearly as loud; tuned
  // 400 Hz off through 250 Hz, it is on the skirt, far down (the AGC makes
  // up 20 dB of the skirt's 35 at most).
  const std::vector<float> key = KeyPattern(400, 400, 10, kFrameRate);
  auto tone_db = [&](double rit_hz, double bandwidth_hz, double at_hz) {
    BandConditions c;
    c.rit_hz = rit_hz;
    c.bandwidth_hz = bandwidth_hz;
    auto stage = MakeStage(c);
    const std::vector<std::int16_t> out = Output(*stage, key);
    std::vector<float> heard(out.size(), 0.0f);
    std::copy(key.begin(), key.end() - stage->LatencyFrames(), heard.begin() + stage->LatencyFrames());
    return 10 * std::log10(MeasureSnr(out, heard, at_hz, stage->Filter().Band(), kFrameRate).tone_power + 1e-9);
  };
  const double centred = tone_db(0, 500, 800);
  EXPECT_NEAR(tone_db(60, 500, 860), centred, 1.0);
  EXPECT_LT(tone_db(60, 500, 800), centred - 20) << "nothing left at the old pitch";
  EXPECT_LT(tone_db(400, 250, 1200), centred - 10);
  // Tuned as far off as it goes through the narrowest filter, the band's
  // noise is heard no quieter than with the station centred: the key-down's
  // click on the skirt does not turn the AGC down.
  const std::vector<float> up(5 * kFrameRate, 0.0f);
  auto noise_db = [&](double rit_hz) {
    BandConditions c;
    c.snr_db = 0;
    c.bandwidth_hz = kMinBandwidthHz;
    c.rit_hz = rit_hz;
    const std::vector<std::int16_t> out = Output(*MakeStage(c), up);
    double sum = 0;
    for (std::int16_t v : out) sum += static_cast<double>(v) * v;
    return 10 * std::log10(sum / static_cast<double>(out.size()));
  };
  EXPECT_GE(noise_db(kMaxRitHz), noise_db(0));
}

TEST(BandStage, EachOtherStationFadesOnItsOwnPath) {
  // When the band fades, each station's rate is its own (some flutter)
  // and some have a direct part; over a few draws every kind turns up.
  std::vector<double> rates;
  int flutter = 0;
  int direct = 0;
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    BandConditions c;
    c.qrm_stations = kMaxQrmStations;
    c.fading_hz = 0.3;
    c.seed = seed;
    const auto stage = MakeStage(c);
    for (const OtherStation& s : stage->Stations()) {
      ASSERT_TRUE(s.Setup().fading_hz);
      const double rate = *s.Setup().fading_hz;
      if (rate >= 3) {
        ++flutter;
        EXPECT_LE(rate, 30);
      } else {
        EXPECT_GE(rate, 0.15);
        EXPECT_LE(rate, 0.6);
        rates.push_back(rate);
      }
      direct += s.Setup().direct_power > 0;
      EXPECT_LT(s.Setup().direct_power, 1);
    }
  }
  EXPECT_GT(flutter, 0);
  EXPECT_GT(direct, 0);
  EXPECT_GT(*std::max_element(rates.begin(), rates.end()), 1.5 * *std::min_element(rates.begin(), rates.end()));
}

TEST(BandStage, StaticCrashesComeAndGo) {
  // Key up: only static is heard, as loud crashes over silence, more of
  // them at a higher level.
  const std::vector<float> key(30 * kFrameRate, 0.0f);
  int previous = -1;
  for (int level : {2, 10}) {
    BandConditions c;
    c.static_level = level;
    c.seed = 3;
    const std::vector<int> peaks = PiecePeaks(Output(*MakeStage(c), key));
    int crashes = 0;
    for (std::size_t i = 1; i < peaks.size(); ++i) crashes += peaks[i - 1] < 100 && peaks[i] > 2000;
    EXPECT_GT(crashes, previous) << "level " << level;
    previous = crashes;
  }
  EXPECT_GT(previous, 20);
}

TEST(BandStage, MakeRefusesOutOfRangeSettings) {
  BandConditions c;
  c.snr_db = 51;
  std::vector<std::string> problems;
  EXPECT_FALSE(BandStage::Make({c, 800, 20, kFrameRate}, Table(), &problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("SNR"), std::string::npos);
  EXPECT_FALSE(BandStage::Make({BandConditions{}, 5000, 20, kFrameRate}, Table(), &problems));
}

}  // namespace
}  // namespace vellicord
