// Live sending under band conditions (all of them on) through the real
// sound output, and a render of the same text, keying, conditions and seed
// into a file: bench/play_bench.sh records the live sound in its sandbox and
// compares it with the file frame by frame (bench/same_sound.py). Prints how
// long the sender's worker took to key each block and how long the sound
// output's callback took, and the underruns.
//
//   vellicord-band-play-bench TABLE WPM TEXT FILE.wav
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "conditions/band_conditions.h"
#include "model/code_table.h"
#include "model/keying.h"
#include "render/cw_write.h"
#include "playback/cw_send.h"
#include "playback/portaudio_device.h"
#include "playback/text_feeder.h"

using namespace vellicord;

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: vellicord-band-play-bench TABLE WPM TEXT FILE.wav\n");
    return 2;
  }
  CodeTable table;
  std::string error;
  if (table.LoadCodeTable(argv[1], &error) != kTableOk) {
    std::fprintf(stderr, "vellicord-band-play-bench: %s\n", error.c_str());
    return 1;
  }
  KeyingParameters p;
  p.Speed = std::atof(argv[2]);
  if (!p.ComputeLengths()) return 2;
  const KeyingCopy keying = KeyingCopy::From(p);
  const std::string text = argv[3];

  BandConditions c;
  c.snr_db = 10;
  c.fading_hz = 0.3;
  c.static_level = 3;
  c.qrm_stations = 2;
  c.chirp_hz = 5;
  c.fist = {FistKind::kStraight, 10};
  c.seed = 9;

  TCWWrite writer(table);
  const TCWWrite::RenderResult r = writer.Render(argv[4], text, keying, {}, {}, nullptr, c);
  if (r.outcome != TCWWrite::RenderOutcome::kDone) {
    std::fprintf(stderr, "vellicord-band-play-bench: %s\n", r.error.c_str());
    return 1;
  }

  auto owned = std::make_unique<PortAudioDevice>();
  PortAudioDevice* device = owned.get();
  bool failed = false;
  TCWSend sender(table, std::move(owned), [&](const std::string& m) {
    std::fprintf(stderr, "device: %s\n", m.c_str());
    failed = true;
  });
  sender.OpenDevice(0, keying, c);
  TextFeeder feeder(sender, text);
  constexpr auto kTick = std::chrono::milliseconds(10);
  for (auto next = std::chrono::steady_clock::now(); !feeder.Tick() && !failed; next += kTick) {
    std::this_thread::sleep_until(next);
  }
  sender.Drain();
  const WorkTimes blocks = sender.BlockTimes();
  const WorkTimes callbacks = device->CallbackTimes();
  std::printf("%s WPM under all conditions: %llu blocks of %zu frames (%.1f ms), worker's keying "
              "per block mean %.1f us, max %.1f us; %llu callbacks, each mean %.1f us, max %.1f us; "
              "underruns %llu\n",
              argv[2], static_cast<unsigned long long>(blocks.count), TCWSend::kStreamBlockFrames,
              1000.0 * TCWSend::kStreamBlockFrames / kFrameRate, blocks.mean_us, blocks.max_us,
              static_cast<unsigned long long>(callbacks.count), callbacks.mean_us, callbacks.max_us,
              static_cast<unsigned long long>(sender.Underruns()));
  return failed ? 1 : 0;
}
