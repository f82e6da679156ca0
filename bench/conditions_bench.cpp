// The band stage's speed, as a multiple of real time on one core, for
// several sets of conditions: noise and filter alone, then fading, two
// other stations (the set the renderer must run 300 times faster than real
// time), and the heaviest settings. The key envelope is Morse keyed from
// text at 20 WPM, fed in blocks of 512 frames as the live sender would.
// Times are the thread's processor time (the stage runs on one thread),
// the best of three runs.
//
// Usage: vellicord-conditions-bench [TABLE] [SECONDS]
//        (defaults: ./Vellicord.dat, 600 seconds of sound per set)
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "conditions/band_stage.h"
#include "model/code_table.h"
#include "model/keyer.h"
#include "model/keying.h"
#include "model/tone.h"

using namespace vellicord;

namespace {

// The processor time this thread has used: on a shared machine, the time
// one core spent on the stage, whatever else ran beside it.
// The key envelope of text at the given keying: linear rise and fall
// inside each mark, as the renderer keys it.
std::vector<float> KeyText(const CodeTable& table, const KeyingCopy& k, const std::string& text) {
  std::vector<float> key;
  Keyer keyer(table, BlankCode::kExactlyBlank);
  double t = 0;  // ms into the element, carried over as the renderer does
  keyer.Feed(text, [&](Element e, const TextToken&) {
    const double length = ElementLength(k, e);
    for (; t < length; t += kFramePeriodMs) {
      if (!IsMark(e)) {
        key.push_back(0);
      } else {
        const double rise = k.RiseTime > 0 ? t / k.RiseTime : 1;
        const double fall = k.FallTime > 0 ? (length - t) / k.FallTime : 1;
        key.push_back(static_cast<float>(std::clamp(std::min(rise, fall), 0.0, 1.0)));
      }
    }
    t -= length;
    return true;
  });
  return key;
}

}  // namespace

int main(int argc, char** argv) {
  const char* table_path = argc > 1 ? argv[1] : "Vellicord.dat";
  const double seconds = argc > 2 ? std::atof(argv[2]) : 600;
  CodeTable table;
  std::string error;
  if (table.LoadCodeTable(table_path, &error) != kTableOk) {
    std::fprintf(stderr, "vellicord-conditions-bench: %s\n", error.c_str());
    return 1;
  }
  KeyingParameters p;
  p.Speed = 20;
  p.ComputeLengths();
  const KeyingCopy keying = KeyingCopy::From(p);
  std::string text;
  while (text.size() < 2000) text += "CQ CQ DE JA1XYZ JA1XYZ K 599 73 TU PARIS ";
  const std::vector<float> key = KeyText(table, keying, text);
  const auto frames = static_cast<std::int64_t>(seconds * kFrameRate);

  struct Set {
    const char* name;
    BandConditions c;
  };
  std::vector<Set> sets;
  BandConditions c;
  c.snr_db = 6;
  sets.push_back({"noise + filter", c});
  c.fading_hz = 0.5;
  sets.push_back({"noise + filter + fading", c});
  c.qrm_stations = 2;
  sets.push_back({"noise + filter + fading + 2 stations", c});
  c.snr_db = -20;
  c.bandwidth_hz = 3000;
  c.static_level = 10;
  c.qrm_stations = 4;
  c.chirp_hz = 20;
  sets.push_back({"heaviest: -20 dB in 3000 Hz, static 10, 4 stations, chirp", c});

  std::printf("band stage, %.0f s of sound per set, blocks of 512 frames, processor time of one thread, best of 3 runs\n",
              seconds);
  std::vector<std::int16_t> out(512);
  for (const Set& set : sets) {
    double best = 0;
    for (int run = 0; run < 3; ++run) {
      auto stage = BandStage::Make({set.c, 700, p.Speed, kFrameRate}, table);
      if (!stage) return 1;
      const double start = bench::ThreadCpuSeconds();
      for (std::int64_t done = 0; done < frames;) {
        const std::int64_t at = done % static_cast<std::int64_t>(key.size());
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>({512, frames - done, static_cast<std::int64_t>(key.size()) - at}));
        stage->Process(std::span(key).subspan(static_cast<std::size_t>(at), n), std::span(out).first(n));
        done += static_cast<std::int64_t>(n);
      }
      const double elapsed = bench::ThreadCpuSeconds() - start;
      best = run == 0 ? elapsed : std::min(best, elapsed);
    }
    std::printf("  %-58s %6.0f x real time  (%5.1f ns a frame)\n", set.name, seconds / best,
                best / static_cast<double>(frames) * 1e9);
  }
  return 0;
}
