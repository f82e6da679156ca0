// Band conditions on the two paths that sound: a render into a file and
// the live sender (on the virtual device, which keeps every sample it is
// given). Both key through BandKeying, so the samples must be the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>
#include <tuple>

#include "conditions/band_keying.h"
#include "conditions/measure.h"
#include "render/cw_write.h"
#include "render/frame_sink.h"
#include "playback/cw_send.h"
#include "playback/text_feeder.h"
#include "playback/virtual_device.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::TempDir;

constexpr std::size_t kHeaderBytes = 44;

// The left channel of a WAV file the renderer wrote (both are equal).
std::vector<std::int16_t> RenderedSamples(const CodeTable& table, std::string_view text,
                                          const KeyingCopy& keying, const BandConditions& c,
                                          std::int64_t* frames = nullptr) {
  TempDir dir;
  TCWWrite writer(table);
  const TCWWrite::RenderResult r = writer.Render(dir / "out.wav", text, keying, {}, {}, nullptr, c);
  EXPECT_EQ(r.outcome, TCWWrite::RenderOutcome::kDone) << r.error;
  if (frames) *frames = writer.FrameCount();
  const std::string bytes = ReadFile(dir / "out.wav");
  std::vector<std::int16_t> out((bytes.size() - kHeaderBytes) / 4);
  for (std::size_t i = 0; i < out.size(); ++i) {
    std::int16_t left, right;
    std::memcpy(&left, bytes.data() + kHeaderBytes + 4 * i, 2);
    std::memcpy(&right, bytes.data() + kHeaderBytes + 4 * i + 2, 2);
    EXPECT_EQ(left, right);
    out[i] = left;
  }
  return out;
}

struct LivePlay {
  std::vector<std::int16_t> samples;  // the left channel of every write, in order
  bool contiguous = true;             // each write starts where the one before ended
  std::vector<SoundingToken> tokens;  // as the sender reports them, in order
  TimePoint first_start{};
};

// Plays text on the virtual device as the window does (a feeder, then a
// drain) and collects what was written.
LivePlay PlayLive(const CodeTable& table, std::string_view text, const KeyingCopy& keying,
                  const BandConditions& c, std::vector<SnrChange> snr_changes = {}) {
  auto owned = std::make_unique<VirtualDevice>();
  VirtualDevice* device = owned.get();
  std::vector<std::string> reports;
  TCWSend sender(table, std::move(owned), [&](const std::string& m) { reports.push_back(m); });
  EXPECT_EQ(sender.OpenDevice(0, keying, c, std::move(snr_changes)), SendResult::kDone);
  TextFeeder feeder(sender, std::string(text));
  while (!feeder.Tick()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(sender.Drain(), SendResult::kDone);
  EXPECT_TRUE(reports.empty()) << reports.front();
  LivePlay live;
  const std::vector<VirtualDevice::Play> plays = device->Plays();
  if (plays.empty()) return live;
  live.first_start = plays.front().start;
  TimePoint expected = plays.front().start;
  for (const VirtualDevice::Play& p : plays) {
    // A frame's worth of rounding at most between two block times.
    if (std::chrono::abs(p.start - expected) > std::chrono::microseconds(1)) live.contiguous = false;
    expected = p.start + FramesToDuration(p.frames);
    for (std::size_t i = 0; i < p.frames; ++i) live.samples.push_back(p.data[2 * i]);
  }
  for (auto t = sender.NextSoundingAfter(plays.front().start - std::chrono::seconds(1)); t;
       t = sender.NextSoundingAfter(t->start)) {
    live.tokens.push_back(*t);
  }
  return live;
}

BandConditions Noisy() {
  BandConditions c;
  c.snr_db = 3;
  c.bandwidth_hz = 400;
  return c;
}

BandConditions Everything() {
  BandConditions c = Noisy();
  c.fading_hz = 0.5;
  c.static_level = 4;
  c.qrm_stations = 2;
  c.chirp_hz = 8;
  c.fist = {FistKind::kStraight, 12};
  c.seed = 77;
  return c;
}

BandConditions FistAlone() {
  BandConditions c;
  c.fist = {FistKind::kBug, 20};
  c.seed = 5;
  return c;
}

TEST(BandPaths, FileAndLiveGiveTheSameSamplesInEveryRun) {
  const CodeTable table = testing::ShippedCodeTable();
  KeyingParameters p;
  p.Speed = 30;
  ASSERT_TRUE(p.ComputeLengths());
  const KeyingCopy keying = KeyingCopy::From(p);
  const std::string text = "CQ DE JA1XYZ [AR]\n5NN";
  const struct {
    const char* name;
    BandConditions conditions;
  } cases[] = {{"noise and filter", Noisy()}, {"everything", Everything()}, {"a fist alone", FistAlone()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::int16_t> file = RenderedSamples(table, text, keying, c.conditions);
    EXPECT_EQ(RenderedSamples(table, text, keying, c.conditions), file) << "a second render";
    const LivePlay live = PlayLive(table, text, keying, c.conditions);
    EXPECT_TRUE(live.contiguous) << "the live sound has a gap or an overlap";
    ASSERT_EQ(live.samples.size(), file.size());
    EXPECT_TRUE(live.samples == file) << "live and file differ";
  }
  // Another seed is another sound.
  BandConditions other = Noisy();
  other.seed = 2;
  EXPECT_NE(RenderedSamples(table, text, keying, other), RenderedSamples(table, text, keying, Noisy()));
}

// RMS of out over [from, to).
double Rms(const std::vector<std::int16_t>& out, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(out[i]) * out[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(BandPaths, TheBandFadesInBeforeTheTextAndOutAfterIt) {
  // A render under noise: the band is heard before the first tone (rising
  // from silence, not starting at full noise), and runs on after the last
  // one, falling to silence rather than stopping mid-noise.
  const CodeTable table = testing::ShippedCodeTable();
  const KeyingCopy keying;
  const std::string text = "TE ST";
  const std::vector<std::int16_t> plain = RenderedSamples(table, text, keying, {});
  const auto first_tone = static_cast<std::size_t>(
      std::find_if(plain.begin(), plain.end(), [](std::int16_t v) { return v != 0; }) - plain.begin());
  const auto last_tone = static_cast<std::size_t>(
      plain.rend() - std::find_if(plain.rbegin(), plain.rend(), [](std::int16_t v) { return v != 0; }));
  const std::size_t ms = kFrameRate / 1000;
  BandConditions busy = Everything();
  busy.fist = {};  // the tones where the plain render has them
  for (const BandConditions& c : {Noisy(), busy}) {
    SCOPED_TRACE(c.static_level ? "everything" : "noise and filter");
    const std::vector<std::int16_t> out = RenderedSamples(table, text, keying, c);
    // The text's frames come after the lead-in; its tones a latency later.
    const std::size_t shift = out.size() - plain.size() -
                              static_cast<std::size_t>(BandKeying::TailFrames(c)) +
                              static_cast<std::size_t>(BandStage::LatencyFramesAt(kFrameRate));
    // The band as heard in the text's longest gap, between its words.
    std::size_t gap = first_tone;
    std::size_t gap_end = first_tone;
    for (std::size_t i = first_tone; i < last_tone;) {
      std::size_t j = i;
      while (j < last_tone && plain[j] == 0) ++j;
      if (j - i > gap_end - gap) std::tie(gap, gap_end) = std::pair(i, j);
      i = j + 1;
    }
    const double band = Rms(out, shift + gap + 60 * ms, shift + gap_end);
    ASSERT_GT(band, 300);
    // Noise alone is steady enough to compare stretches with; with static
    // and other stations only the whole sound is.
    const bool steady = c.static_level == 0;
    const double level = steady ? band : Rms(out, 0, out.size());
    EXPECT_LT(Rms(out, 0, 5 * ms), 0.05 * level) << "the band starts at full level";
    EXPECT_LT(Rms(out, out.size() - 5 * ms, out.size()), 0.05 * level) << "stops mid-noise";
    if (steady) {
      EXPECT_GT(Rms(out, shift + first_tone - 150 * ms, shift + first_tone), 0.7 * band)
          << "no band before the first tone";
      EXPECT_GT(Rms(out, shift + last_tone + 20 * ms, shift + last_tone + 150 * ms), 0.7 * band)
          << "no band after the last tone";
    }
    EXPECT_LE(std::abs(out.back()), 2);
  }
}

TEST(BandPaths, TheNoiseMovesWithinOnePlaybackWhereItIsTold) {
  // From +10 dB to -10 dB at the second word: the same samples as without
  // the change up to where that word's first tone begins, louder noise
  // after it, and the sound unbroken.
  const CodeTable table = testing::ShippedCodeTable();
  KeyingCopy keying;
  const std::string text = "EEEEE EEEEE";
  BandConditions c = Noisy();
  c.snr_db = 10;
  const LivePlay steady = PlayLive(table, text, keying, c);
  const LivePlay moved = PlayLive(table, text, keying, c, {{6, -10}});
  ASSERT_TRUE(moved.contiguous);
  ASSERT_EQ(moved.samples.size(), steady.samples.size());
  ASSERT_EQ(moved.tokens.size(), 10u);
  const auto change = static_cast<std::size_t>(
      std::chrono::duration<double>(moved.tokens[5].start - moved.first_start).count() * kFrameRate -
      BandStage::LatencyFramesAt(kFrameRate));
  const auto differs = static_cast<std::size_t>(
      std::mismatch(moved.samples.begin(), moved.samples.end(), steady.samples.begin()).first -
      moved.samples.begin());
  EXPECT_GE(differs, change);
  EXPECT_LE(differs, change + static_cast<std::size_t>(BandStage::LatencyFramesAt(kFrameRate)) + 10);
  // The AGC keeps the sound's level; the noise against the tone is what
  // moves: the gaps of the second word against its dots.
  const auto noise_to_tone = [&](const LivePlay& play) {
    const std::size_t ms = kFrameRate / 1000;
    double gaps = 0;
    double dots = 0;
    for (std::size_t t = 5; t + 1 < play.tokens.size(); ++t) {
      const auto at = [&](const SoundingToken& token) {
        return static_cast<std::size_t>(
            std::chrono::duration<double>(token.start - play.first_start).count() * kFrameRate);
      };
      dots += Rms(play.samples, at(play.tokens[t]) + 20 * ms, at(play.tokens[t]) + 90 * ms);
      gaps += Rms(play.samples, at(play.tokens[t]) + 130 * ms, at(play.tokens[t + 1]) - 10 * ms);
    }
    return gaps / dots;
  };
  EXPECT_GT(noise_to_tone(moved), 2 * noise_to_tone(steady));
}

TEST(BandPaths, FramesAreTheCountedOnesAndEachTokenSoundsAtItsFrame) {
  // The fist changes the lengths, the band adds its lead-in before the
  // text and its tail after it; the count made before a render knows them,
  // and the live sender reports each token where its first tone is in the
  // sound. Every token follows a blank, so it starts where the text before
  // it ends (the stage's latency after it).
  const CodeTable table = testing::ShippedCodeTable();
  const KeyingCopy keying;  // 12 WPM
  const std::string text = "T E 5 [AR] M";
  for (const BandConditions& c : {Everything(), FistAlone()}) {
    SCOPED_TRACE(c.ChangesSound() ? "everything" : "a fist alone");
    std::int64_t frames = 0;
    RenderedSamples(table, text, keying, c, &frames);
    EXPECT_EQ(frames, CountTextFrames(table, keying, text, kMaxWaveFrames, c));
    EXPECT_NE(frames, CountTextFrames(table, keying, text)) << "the fist keyed every length exactly";
    const std::int64_t latency = c.ChangesSound() ? BandStage::LatencyFramesAt(kFrameRate) : 0;
    const std::int64_t lead_in = BandKeying::LeadInFrames(c);
    const std::int64_t tail = BandKeying::TailFrames(c);

    const LivePlay live = PlayLive(table, text, keying, c);
    std::vector<TextToken> keyed;
    for (const TextToken& t : SplitTokens(text)) {
      if (t.token != " ") keyed.push_back(t);
    }
    ASSERT_EQ(live.tokens.size(), keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i) {
      SCOPED_TRACE(keyed[i].token);
      EXPECT_EQ(live.tokens[i].first_char, keyed[i].first_char);
      EXPECT_EQ(live.tokens[i].end_char, keyed[i].end_char);
      const std::string before = text.substr(0, static_cast<std::size_t>(keyed[i].first_char));
      const std::int64_t at =
          (before.empty() ? lead_in : CountTextFrames(table, keying, before, kMaxWaveFrames, c) - tail) + latency;
      const double frame =
          std::chrono::duration<double>(live.tokens[i].start - live.first_start).count() * kFrameRate;
      EXPECT_NEAR(frame, static_cast<double>(at), 0.01);
    }
  }
}

// A compressed format's encoder as the renderer sees it: it keeps the
// frames it is given, up to its limit.
class CaptureSink : public FrameSink {
 public:
  explicit CaptureSink(std::int64_t limit) : limit_(limit) {}
  std::int64_t FrameLimit() const override { return limit_; }
  std::string TooLongMessage(const std::string& file) const override { return "too long: " + file; }
  bool Begin(const std::filesystem::path&) override {
    begun = true;
    return true;
  }
  bool TakeFrames(const std::int16_t* samples, std::size_t count) override {
    frames.insert(frames.end(), samples, samples + count);
    return true;
  }
  bool Finish() override { return true; }
  void Abandon() override {}
  std::string SinkError() const override { return "failed"; }

  bool begun = false;
  std::vector<std::int16_t> frames;

 private:
  std::int64_t limit_;
};

TEST(BandPaths, EveryFormatGetsTheSameFramesAndTheLimitCountsThemAll) {
  // A sink whose limit is exactly the frames under conditions takes them
  // all, the same as the WAV file's; one frame less is refused before the
  // file is begun.
  const CodeTable table = testing::ShippedCodeTable();
  const KeyingCopy keying;
  const std::string text = "VVV [KA]";
  for (const BandConditions& c : {Everything(), FistAlone()}) {
    const std::vector<std::int16_t> wav = RenderedSamples(table, text, keying, c);
    const auto counted = static_cast<std::int64_t>(wav.size());
    for (const std::int64_t limit : {counted, counted - 1}) {
      CaptureSink sink(limit);
      TCWWrite writer(table);
      const TCWWrite::RenderResult r = writer.Render("out.x", text, keying, {}, {}, &sink, c);
      if (limit == counted) {
        EXPECT_EQ(r.outcome, TCWWrite::RenderOutcome::kDone) << r.error;
        EXPECT_TRUE(sink.frames == wav);
      } else {
        EXPECT_EQ(r.outcome, TCWWrite::RenderOutcome::kFailed);
        EXPECT_EQ(r.error, "too long: out.x");
        EXPECT_FALSE(sink.begun);
      }
    }
  }
  // Keyed call by call, a file one frame short of the stage's latency after
  // the text fails at the close, as too long, and is not written.
  const BandConditions c = Everything();
  const auto counted = static_cast<std::int32_t>(RenderedSamples(table, text, keying, c).size());
  TempDir dir;
  TCWWrite writer(table, counted - 1);
  writer.Keying = keying;
  writer.SetConditions(c);
  ASSERT_EQ(writer.OpenFile(dir / "out.wav"), 0);
  EXPECT_EQ(writer.WriteText(text), 0);
  EXPECT_EQ(writer.CloseFile(), 1);
  EXPECT_TRUE(writer.TooLong());
  EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
}

TEST(BandPaths, RenderedSnrIn500HzIsTheSetOneWhateverTheFilter) {
  // A render of long dots and spaces (1 s each, ramps of 4 ms), measured
  // from the file as a listener's instruments would: the noise's density
  // within the filter's band (its power there over the filter's ∫|H|²)
  // states the SNR in 500 Hz, and the noise heard (over the whole
  // spectrum, against the tone) is what the filter lets through.
  const CodeTable table = testing::ShippedCodeTable();
  KeyingCopy keying;
  keying.DotLen = keying.MarkSpaceLen = keying.CharSpaceLen = keying.WordSpaceLen = 1000;
  keying.RiseTime = keying.FallTime = 4;
  struct Case {
    double tone_hz;
    double bandwidth_hz;
  };
  // The last case's band would reach below 100 Hz and is moved up.
  const double snrs[] = {-10.0, 0.0, 10.0, 20.0, 30.0};
  double heard_noise_db[2][std::size(snrs)] = {};  // 250 and 500 Hz at 800 Hz: noise over tone
  for (const Case& k : {Case{800, 250}, Case{800, 500}, Case{800, 2400}, Case{400, 2400}}) {
    keying.Tone = k.tone_hz;
    const ReceiverBand band = BandAround(k.tone_hz, k.bandwidth_hz);
    const ReceiverFilter filter(band, kFrameRate);
    std::string row;
    for (std::size_t s = 0; s < std::size(snrs); ++s) {
      const double snr = snrs[s];
      // The fitted tone power carries the noise within 1/T of the tone:
      // its relative error is √(2·N0 / (P_tone·T)) for T seconds of key-down,
      // N0 the noise density at the tone (P_noise in 500 Hz over 500 Hz).
      // Key down long enough for that to be 0.15 dB (3.5 %), at least 10 s.
      const double density = std::pow(10, -snr / 10) / kSnrReferenceHz;
      const int seconds = std::max(10, static_cast<int>(std::ceil(2 * density / (0.035 * 0.035))));
      const std::string text(static_cast<std::size_t>(seconds), 'E');
      BandConditions c;
      c.snr_db = snr;
      c.bandwidth_hz = k.bandwidth_hz;
      c.seed = 7;
      const std::vector<std::int16_t> out = RenderedSamples(table, text, keying, c);
      // Where the key is down: where the plain render sounds, after the
      // lead-in and the stage's latency. The band's fades before and after
      // the text are left out (neither key up nor down).
      const std::vector<std::int16_t> plain = RenderedSamples(table, text, keying, {});
      const auto lead_in = static_cast<std::size_t>(BandKeying::LeadInFrames(c));
      const auto tail = static_cast<std::size_t>(BandKeying::TailFrames(c));
      const std::size_t latency = static_cast<std::size_t>(BandStage::LatencyFramesAt(kFrameRate));
      ASSERT_EQ(out.size(), lead_in + plain.size() + tail);
      std::vector<float> key(out.size(), 0.0f);
      std::fill_n(key.begin(), lead_in, 0.5f);
      std::fill(key.end() - static_cast<std::ptrdiff_t>(tail - latency), key.end(), 0.5f);
      for (std::size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] == 0) continue;
        const std::size_t heard = lead_in + i + latency;
        for (std::size_t d = 0; d < 3 && heard + d < key.size(); ++d) key[heard + d] = 1;
      }
      const SnrReading r = MeasureSnr(out, key, k.tone_hz, band, kFrameRate);
      // Both back before the filter: the tone by its gain, the noise by
      // the share of a white density the filter passes in the band.
      const double tone_gain = filter.Gain(k.tone_hz);
      const double density_in = r.noise_power / filter.PowerIntegral(band.low_hz, band.high_hz);
      const double measured =
          10 * std::log10(r.tone_power / (tone_gain * tone_gain) / (density_in * kSnrReferenceHz));
      EXPECT_NEAR(measured, snr, 0.5) << k.tone_hz << " Hz tone, " << k.bandwidth_hz << " Hz filter";
      if (k.tone_hz == 800 && (k.bandwidth_hz == 250 || k.bandwidth_hz == 500)) {
        const SnrReading all = MeasureSnr(out, key, k.tone_hz, {0, kFrameRate / 2.0}, kFrameRate);
        heard_noise_db[k.bandwidth_hz == 250 ? 0 : 1][s] = 10 * std::log10(all.noise_power / all.tone_power);
      }
      char cell[32];
      std::snprintf(cell, sizeof cell, " %+.2f", measured - snr);
      row += cell;
    }
    std::printf("rendered, tone %4.0f Hz, filter %4.0f Hz: SNR in 500 Hz measured - set at -10, 0, "
                "10, 20, 30 dB:%s\n", k.tone_hz, k.bandwidth_hz, row.c_str());
  }
  // The same density through half the filter: half the noise heard.
  std::string row;
  for (std::size_t s = 0; s < std::size(snrs); ++s) {
    const double less = heard_noise_db[0][s] - heard_noise_db[1][s];
    EXPECT_NEAR(less, -3.0, 0.3) << "at " << snrs[s] << " dB";
    char cell[32];
    std::snprintf(cell, sizeof cell, " %+.2f", less);
    row += cell;
  }
  std::printf("rendered, tone 800 Hz: noise heard through 250 Hz against 500 Hz at -10, 0, 10, 20, "
              "30 dB (dB):%s\n", row.c_str());
}

}  // namespace
}  // namespace vellicord
