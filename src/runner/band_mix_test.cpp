#include "runner/band_mix.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <map>
#include <thread>

#include "conditions/measure.h"
#include "runner/live_run.h"
#include "runner/run_session.h"
#include "playback/virtual_device.h"
#include "test_util.h"

namespace vellicord {
namespace {

constexpr double kTone = 600;

RunSessionSetup Session(std::uint64_t seed, std::optional<double> snr_db, bool qsk = false) {
  RunSessionSetup s;
  s.run.seed = seed;
  s.run.qsk = qsk;
  s.run.mode = RunMode::kSingle;
  s.sound.band.snr_db = snr_db;
  s.sound.band.bandwidth_hz = 500;
  s.sound.band.seed = seed;
  s.sound.tone_hz = kTone;
  s.sound.sidetone_hz = 800;
  s.operator_wpm = 20;
  return s;
}

std::unique_ptr<RunSession> Make(const RunSessionSetup& s) {
  std::vector<std::string> problems;
  auto made = RunSession::Make(s, testing::ShippedCodeTable(), &problems);
  EXPECT_TRUE(made) << (problems.empty() ? "" : problems.front());
  return made;
}

// Renders the session up to until_ms, appending to out.
void RenderUntil(RunSession& s, double until_ms, std::vector<std::int16_t>& out) {
  const auto until = static_cast<std::int64_t>(std::llround(until_ms * kFrameRate / 1000));
  std::vector<std::int16_t> block(1000);
  while (s.FramesDone() < until) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(1000, until - s.FramesDone()));
    s.Render(std::span<std::int16_t>(block).first(n));
    out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

std::size_t FrameAt(double ms) { return static_cast<std::size_t>(std::llround(ms * kFrameRate / 1000)); }

double Rms(const std::vector<std::int16_t>& out, double from_ms, double to_ms) {
  double sum = 0;
  const std::size_t a = FrameAt(from_ms), b = FrameAt(to_ms);
  EXPECT_LE(b, out.size());
  if (b > out.size()) return 0;
  for (std::size_t i = a; i < b; ++i) sum += static_cast<double>(out[i]) * out[i];
  return std::sqrt(sum / static_cast<double>(b - a));
}

TEST(BandMix, TheOperatorHearsTheSidetoneAndTheBandOnlyWhereBreakInLetsIt) {
  // "EEE" at 20 WPM: three 60 ms dots 240 ms apart. Without break-in the
  // band is muted for the whole over and only the sidetone sounds; with it
  // the band's noise is heard between the elements. After the over the
  // band is back either way.
  struct Case {
    bool qsk;
    bool band_between_elements;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.qsk ? "break-in" : "no break-in");
    auto s = Make(Session(3, 0.0, c.qsk));
    std::vector<std::int16_t> out;
    RenderUntil(*s, 500, out);
    const BandMix::Keyed keyed = s->SendText("EEE", 500);
    EXPECT_DOUBLE_EQ(keyed.start_ms, 500);
    EXPECT_NEAR(keyed.end_ms, 500 + 540, 0.05);
    RenderUntil(*s, 1400, out);
    const double noise = Rms(out, 100, 450);
    ASSERT_GT(noise, 500);
    const double sidetone = s->Setup().sound.sidetone_amplitude / std::sqrt(2.0);
    for (double mark : {500.0, 740.0, 980.0}) {
      EXPECT_NEAR(Rms(out, mark + 10, mark + 50), sidetone, 0.03 * sidetone) << "dot at " << mark;
      const double between = Rms(out, mark + 80, mark + 220);
      if (mark == 980) continue;
      if (c.band_between_elements) {
        EXPECT_NEAR(between, noise, 0.25 * noise) << "after the dot at " << mark;
      } else {
        EXPECT_LT(between, 0.01 * noise) << "after the dot at " << mark;
      }
    }
    EXPECT_NEAR(Rms(out, keyed.end_ms + 50, keyed.end_ms + 350), noise, 0.25 * noise);
  }
}

TEST(RunSession, SendingStoppedEndsAfterTheCharacterSoundingAndTheRunHearsWhatWasKeyed) {
  // "CQ TEST N0CALL" at 20 WPM from 500 ms, stopped at stop_ms: the run is
  // told what was keyed (nothing when stopped before the first element),
  // the sidetone ends with the character sounding, and the band's noise
  // is back after it.
  struct Case {
    double stop_ms;
    const char* heard;  // empty: the run hears nothing
  };
  // C 500 to 1160 ms, Q 1340 to 2120, T 2540 to 2720, E from 2900.
  const Case cases[] = {{300, ""}, {2300, "CQ"}, {2600, "CQ T"}, {2900, "CQ TE"}, {20000, "CQ TEST N0CALL"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stop_ms);
    auto s = Make(Session(3, 0.0));
    std::vector<std::int16_t> out;
    RenderUntil(*s, c.stop_ms < 500 ? c.stop_ms : 500, out);
    s->SendText("CQ TEST N0CALL", 500);
    RenderUntil(*s, c.stop_ms, out);
    s->StopSending(c.stop_ms);
    RenderUntil(*s, c.stop_ms + 1000, out);
    std::string heard;
    double end_ms = c.stop_ms;
    for (const RunnerEvent& e : s->Run().Events()) {
      if (e.kind == RunnerEvent::Kind::kSent && e.station == kOperator) heard = e.text;
    }
    for (const Transmission& t : s->Keyed()) {
      if (t.station == kOperator) end_ms = t.end_ms;
    }
    EXPECT_EQ(heard, c.heard);
    EXPECT_FALSE(s->Sending());
    // Past the kept end (or the stop, in a gap): noise only, nothing of the
    // sidetone's level.
    const double noise = Rms(out, 100, 450);
    const double back_ms = std::max(end_ms, c.stop_ms);
    EXPECT_NEAR(Rms(out, back_ms + 60, back_ms + 260), noise, 0.25 * noise) << "the band is back";
  }
}

TEST(BandMix, EachCallerFadesOnItsOwnPathAsTheBandsFadingDoes) {
  // A caller sending dashes for two minutes on a fading band, once with
  // QSB of 0.1 Hz and once 0.6 Hz: its level (the power of 20 ms within
  // the dashes) goes below a tenth of its mean about as often as Rayleigh
  // fading does (1 - e^-0.1, 9.5 % of the time, within what a minute of
  // its path shows), and the faster path crosses its median more often.
  BandMixSetup setup;
  setup.band.fading_hz = 0.3;
  setup.band.bandwidth_hz = 500;
  setup.tone_hz = kTone;
  std::vector<std::string> problems;
  struct Path {
    double qsb_hz;
    double deep_share = 0;
    int crossings = 0;
  };
  Path paths[] = {{0.1}, {0.6}};
  for (Path& path : paths) {
    auto mix = BandMix::Make(setup, testing::ShippedCodeTable(), &problems);
    ASSERT_TRUE(mix);
    Transmission t;
    t.station = 0;
    t.text = std::string(170, 'T');
    t.wpm = 5;  // dashes of 720 ms, 720 ms apart
    t.snr_db = 10;
    t.fading.qsb_hz = path.qsb_hz;
    t.sound_seed = 77;
    mix->Add(t);
    std::vector<std::int16_t> out(static_cast<std::size_t>(125 * kFrameRate));
    mix->Process(out);
    std::vector<double> power;
    const std::size_t window = FrameAt(20), on = FrameAt(720), period = FrameAt(1440);
    for (std::size_t start = FrameAt(40); start + period < out.size(); start += period) {
      for (std::size_t w = start; w + window <= start + on - FrameAt(40); w += window) {
        double sum = 0;
        for (std::size_t i = w; i < w + window; ++i) sum += static_cast<double>(out[i]) * out[i];
        power.push_back(sum / static_cast<double>(window));
      }
    }
    ASSERT_GT(power.size(), 1000u);
    double mean = 0;
    for (double p : power) mean += p / static_cast<double>(power.size());
    std::vector<double> sorted = power;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    for (std::size_t i = 0; i < power.size(); ++i) {
      path.deep_share += power[i] < 0.1 * mean ? 1.0 / static_cast<double>(power.size()) : 0;
      if (i > 0 && (power[i] > median) != (power[i - 1] > median)) ++path.crossings;
    }
    std::printf("a caller with QSB of %.1f Hz: %.1f %% of the time 10 dB under its mean power, "
                "%d crossings of its median\n", path.qsb_hz, 100 * path.deep_share, path.crossings);
    EXPECT_GT(path.deep_share, 0.03);
    EXPECT_LT(path.deep_share, 0.2);
  }
  EXPECT_GT(paths[1].crossings, 2 * paths[0].crossings);
}

TEST(BandMix, TextSentWhileTheLastIsKeyedFollowsIt) {
  auto s = Make(Session(3, std::nullopt));
  const BandMix::Keyed first = s->SendText("EEE", 0);
  const BandMix::Keyed second = s->SendText("E", 0);
  EXPECT_NEAR(second.start_ms, first.end_ms + 7 * 60, 0.05);  // a word space at 20 WPM
}

// Where a noise-free render sounds: 1 where a tone is at its steady level,
// 0 where all is quiet, and 0.5 (neither) around each tone's edges.
std::vector<float> KeyOf(const std::vector<std::int16_t>& quiet) {
  const std::size_t n = quiet.size();
  // Loud: a sample near a peak of the tone's cycle within the next 80.
  std::vector<bool> loud(n, false);
  std::size_t next_peak = n;
  for (std::size_t i = n; i-- > 0;) {
    if (std::abs(quiet[i]) > 1000) next_peak = i;
    loud[i] = next_peak < n && next_peak - i < 80;
  }
  // How far each frame is from the nearest change of loud, both ways.
  const std::size_t edge = FrameAt(10);
  std::vector<std::size_t> from_change(n, n);
  for (std::size_t i = 1, last = n; i < n; ++i) {
    if (loud[i] != loud[i - 1]) last = i;
    if (last < n) from_change[i] = i - last;
  }
  for (std::size_t i = n - 1, next = n; i-- > 0;) {
    if (loud[i] != loud[i + 1]) next = i + 1;
    if (next < n) from_change[i] = std::min(from_change[i], next - i);
  }
  std::vector<float> key(n, 0.0f);
  for (std::size_t i = 0; i < n; ++i) key[i] = from_change[i] <= edge ? 0.5f : (loud[i] ? 1.0f : 0.0f);
  return key;
}

TEST(BandMix, EachCallerIsHeardAtItsSnrIn500HzWhateverTheFilter) {
  // A run of single calls at 10 WPM on a steady band, the caller alone:
  // its SNR measured as a listener's instruments would (the tone's power
  // fitted at its pitch, the noise's density there from the quiet
  // stretches, both taken back before the filter) is the one it was drawn
  // with, within 0.5 dB, through any filter; and through 250 Hz the noise
  // heard is 3 dB under 500 Hz's. Where it keys is read from the same run
  // rendered without noise.
  std::string rows;
  std::map<double, double> heard_noise_db;  // by filter, seed 4: the noise heard over the tone
  for (double bandwidth : {250.0, 500.0, 2400.0}) {
    for (std::uint64_t seed : {4, 5}) {
      SCOPED_TRACE(::testing::Message() << bandwidth << " Hz, seed " << seed);
      auto setup = [&](std::optional<double> snr) {
        RunSessionSetup s = Session(seed, snr);
        s.run.callers.wpm = 10;
        s.run.callers.snr_db = 10;
        s.run.callers.bandwidth_hz = bandwidth;
        s.sound.band.bandwidth_hz = bandwidth;
        return s;
      };
      std::vector<std::int16_t> noisy, quiet;
      auto s = Make(setup(10.0));
      auto q = Make(setup(std::nullopt));
      double cq_end_ms = 0;
      for (RunSession* run : {s.get(), q.get()}) cq_end_ms = run->SendText("CQ TEST N0CALL", 0).end_ms;
      RenderUntil(*s, 25000, noisy);
      RenderUntil(*q, 25000, quiet);
      ASSERT_EQ(s->Run().Events(), q->Run().Events());
      int station = -1;
      for (const RunnerEvent& e : s->Run().Events()) {
        if (e.kind == RunnerEvent::Kind::kSent && e.station >= 0) {
          EXPECT_TRUE(station < 0 || station == e.station) << "not alone";
          station = e.station;
        }
      }
      ASSERT_GE(station, 0) << "nobody called";
      const Caller& caller = s->Run().Callers()[static_cast<std::size_t>(station)];
      const double pitch = kTone + caller.pitch_offset_hz;
      const std::vector<float> key = KeyOf(quiet);
      // The operator's CQ is left out.
      const std::size_t from = FrameAt(cq_end_ms + 100);
      const std::span<const std::int16_t> heard(noisy.data() + from, noisy.size() - from);
      const std::span<const float> keyed(key.data() + from, key.size() - from);
      const ReceiverBand narrow{pitch - 25, pitch + 25};
      const SnrReading r = MeasureSnr(heard, keyed, pitch, narrow, kFrameRate);
      const ReceiverFilter& filter = s->Mix().Stage().Filter();
      const double gain = filter.Gain(pitch);
      const double density = r.noise_power / filter.PowerIntegral(narrow.low_hz, narrow.high_hz);
      const double measured = 10 * std::log10(r.tone_power / (gain * gain) / (density * kSnrReferenceHz));
      if (seed == 4) {
        const SnrReading all = MeasureSnr(heard, keyed, pitch, {0, kFrameRate / 2.0}, kFrameRate);
        heard_noise_db[bandwidth] = 10 * std::log10(all.noise_power / (all.tone_power / (gain * gain)));
      }
      EXPECT_NEAR(measured, caller.snr_db, 0.5) << "caller at " << caller.pitch_offset_hz << " Hz";
      char cell[96];
      std::snprintf(cell, sizeof cell, " [%4.0f Hz filter, %+4.0f Hz off: set %.2f, measured %.2f]", bandwidth,
                    caller.pitch_offset_hz, caller.snr_db, measured);
      rows += cell;
    }
  }
  std::printf("a caller alone, SNR in 500 Hz:%s\n", rows.c_str());
  // The same density through half the filter: half the noise heard.
  const double less = heard_noise_db[250] - heard_noise_db[500];
  std::printf("a caller alone: the noise heard through 250 Hz against 500 Hz: %+.2f dB\n", less);
  EXPECT_NEAR(less, -3.0, 0.3);
}

TEST(RunSession, TheSameSeedAndSendingGiveTheSameSoundAndEvents) {
  RunSessionSetup setup = Session(11, 5.0);
  setup.run.mode = RunMode::kPileUp;
  setup.run.activity = 6;
  setup.sound.band.fading_hz = 0.3;
  setup.sound.band.static_level = 3;
  setup.sound.band.qrm_stations = 2;
  auto play = [&](std::size_t block) {
    auto s = Make(setup);
    std::vector<std::int16_t> out, chunk(block);
    // A CQ, and another at 14 s if nobody has come by 13 s.
    bool again = false;
    while (s->NowMs() < 30000) {
      if (s->FramesDone() == 0) s->SendText("CQ TEST N0CALL", 200);
      if (!again && s->NowMs() >= 13000 && s->Run().Callers().empty()) {
        s->SendText("CQ TEST N0CALL", 14000);
        again = true;
      }
      s->Render(chunk);
      out.insert(out.end(), chunk.begin(), chunk.end());
    }
    return std::pair{out, s->Run().Events()};
  };
  const auto [a, a_events] = play(1000);
  const auto [b, b_events] = play(1000);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a_events, b_events);
  // Cut into other blocks, the sound is the same too.
  const auto [c, c_events] = play(250);
  ASSERT_GE(c.size(), a.size());
  EXPECT_TRUE(std::equal(a.begin(), a.end(), c.begin()));
  EXPECT_EQ(a_events, c_events);
  EXPECT_GT(std::count_if(a_events.begin(), a_events.end(),
                          [](const RunnerEvent& e) { return e.station >= 0; }),
            0);
}

TEST(LiveRun, ACallersFirstToneComesItsReactionTimeAfterTheOperatorsLastElement) {
  // Live on the virtual device, whose clock moves as the stream's blocks
  // complete: the operator's CQ and the first caller's answer, found in the
  // samples the device was given, timed by its clock.
  VirtualDevice device;
  auto session = Make(Session(21, std::nullopt));
  std::vector<std::string> messages;
  auto live = LiveRun::Start(device, std::move(session), &messages);
  ASSERT_TRUE(live) << (messages.empty() ? "" : messages.front());
  const BandMix::Keyed cq = live->SendText("CQ TEST N0CALL");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::optional<RunnerEvent> answer;
  while (!answer && std::chrono::steady_clock::now() < until) {
    for (const RunnerEvent& e : live->EventsSince(0)) {
      if (e.kind == RunnerEvent::Kind::kSent && e.station >= 0) answer = e;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(answer) << "nobody called";
  while (live->NowMs() < answer->time_ms + 500 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double reaction = live->Read([&](const RunSession& s) {
    return s.Run().Callers()[static_cast<std::size_t>(answer->station)].reaction_ms;
  });
  EXPECT_TRUE(live->Stop().empty());
  // The run plans the answer at the caller's reaction time after the
  // operator's end, with a spread of its own.
  const double planned = answer->time_ms - cq.end_ms;
  EXPECT_GE(planned, reaction);

  // Every sample above a tenth of the sidetone's amplitude, on the device's clock.
  const TimePoint epoch = device.Epoch();
  std::optional<double> first_ms, op_end_ms;
  double last_loud_ms = -1;
  for (const VirtualDevice::Play& p : device.Plays()) {
    for (std::size_t i = 0; i < p.frames; ++i) {
      if (std::abs(p.data[2 * i]) < 800) continue;
      const double t = std::chrono::duration<double, std::milli>(p.start - epoch).count() +
                       static_cast<double>(i) * 1000 / kFrameRate;
      if (!first_ms) first_ms = t;
      if (!op_end_ms && last_loud_ms >= 0 && t - last_loud_ms > 100 &&
          last_loud_ms - *first_ms >= cq.end_ms - cq.start_ms - 10) {
        op_end_ms = last_loud_ms;
        const double lag = t - *op_end_ms;
        std::printf("live: the operator's last element ended, the caller's first tone began %.1f ms later; "
                    "the run answered %.1f ms after it (%+.1f ms), the caller's reaction time %.1f ms\n",
                    lag, planned, lag - planned, reaction);
        EXPECT_NEAR(lag, planned, 5);
      }
      last_loud_ms = t;
    }
  }
  ASSERT_TRUE(op_end_ms) << "no caller was heard after the operator";
  EXPECT_NEAR(*op_end_ms - *first_ms, cq.end_ms - cq.start_ms, 2);
}

TEST(LiveRun, AReplayPlaysItsStretchOnceAndEnds) {
  // A run's first seconds rendered, then played again live from 1 s to
  // 4 s: the device is given exactly what the replay renders, and the
  // replay ends by itself.
  const CodeTable table = testing::ShippedCodeTable();
  const RunSessionSetup setup = Session(21, 10.0);
  auto s = Make(setup);
  s->SendText("CQ TEST N0CALL", 500);
  std::vector<std::int16_t> out;
  RenderUntil(*s, 9000, out);
  std::vector<std::int16_t> expected;
  ASSERT_TRUE(ReplaySpan(setup, table, s->Keyed(), s->HandKeys(), 1000, 4000, [&](std::span<const std::int16_t> f) {
    expected.insert(expected.end(), f.begin(), f.end());
    return true;
  }));
  ASSERT_EQ(expected.size(), FrameAt(3000));
  VirtualDevice device;
  auto live = LiveRun::Replay(device, setup, table, s->Keyed(), s->HandKeys(), 1000, 4000);
  ASSERT_TRUE(live);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (live->Playing() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(live->Playing());
  EXPECT_TRUE(live->Stop().empty());
  std::vector<std::int16_t> played;
  for (const VirtualDevice::Play& p : device.Plays()) {
    for (std::size_t i = 0; i < p.frames; ++i) played.push_back(p.data[2 * i]);
  }
  ASSERT_GE(played.size(), expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), played.begin()));
  EXPECT_LT(played.size(), expected.size() + LiveRun::kBlockFrames);
}

}  // namespace
}  // namespace vellicord
