// A MIDI note to the sidetone's onset, through the key source's whole path:
// a JACK client of this program sends each planned note-on (note 0, the
// USB adapter's straight key) at the moment planned, RtMidi's JACK back end
// hands it to the MIDI key source, the live keyer keys it and sets the
// tone's key. As in vellicord-sidetone-bench, a reference click goes into
// the sidetone stream's left channel at the frame that, by the output's
// report, sounds at the moment the note was sent, so that in the recording
// (bench/midi_latency_bench.sh runs this in the PulseAudio sandbox beside a
// dummy JACK server) the distance from each click to its tone is the note's
// time to the tone's onset (bench/sidetone_latency.py). Printed here: the
// note's time to the keyer's key-down, and the note's stamp as the source
// laid it on the monotonic clock, against the time it was sent.
//
//   vellicord-midi-latency-bench [PRESSES] [FRAMES_PER_CALLBACK] [LATENCY_MS]
//     defaults: 40 presses; the sidetone's own stream settings
#include <RtMidi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "keysource/live_keyer.h"
#include "keysource/midi_key_source.h"
#include "model/tone.h"
#include "playback/portaudio_sidetone.h"
#include "playback/realtime.h"

using namespace vellicord;

namespace {

using Steady = std::chrono::steady_clock;
constexpr int kClickFrames = 44;  // 1 ms
constexpr std::int16_t kClickLevel = 20000;

void WaitUntil(Steady::time_point when) {
  std::this_thread::sleep_until(when - std::chrono::milliseconds(2));
  while (Steady::now() < when) {
  }
}

double Ms(Steady::time_point t) {
  return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

void PrintFigures(const char* what, std::vector<double> v) {
  if (v.empty()) {
    std::printf("%s: none\n", what);
    return;
  }
  std::sort(v.begin(), v.end());
  std::printf("%s: %zu notes, median %.2f ms, worst %.2f ms, least %.2f ms\n", what, v.size(),
              v[v.size() / 2], v.back(), v.front());
}

}  // namespace

int main(int argc, char** argv) {
  const int presses = argc > 1 ? std::atoi(argv[1]) : 40;
  SidetoneStreamSettings settings;
  if (argc > 2) settings.frames_per_callback = std::strtoul(argv[2], nullptr, 10);
  if (argc > 3) settings.latency_s = std::atof(argv[3]) / 1000;
  std::atomic<std::int64_t> press_ns{0};
  int click_left = 0;
  SidetoneTone tone;
  tone.SetKeying(KeyingCopy{});
  PortAudioSidetone sidetone(settings);
  sidetone.SetAfterRender([&](std::int16_t* out, std::size_t frames, Steady::time_point first) {
    std::size_t from = 0;
    const std::int64_t press = press_ns.load(std::memory_order_acquire);
    if (press != 0 && click_left == 0) {
      const double ahead_frames =
          static_cast<double>(press - first.time_since_epoch().count()) * 1e-9 * kFrameRate;
      if (ahead_frames < static_cast<double>(frames)) {
        from = ahead_frames > 0 ? static_cast<std::size_t>(ahead_frames) : 0;
        click_left = kClickFrames;
        press_ns.store(0, std::memory_order_release);
      }
    }
    for (std::size_t i = from; i < frames && click_left > 0; ++i, --click_left) {
      out[2 * i] = static_cast<std::int16_t>(out[2 * i] / 2 + kClickLevel);
    }
  });
  std::string error;
  if (!sidetone.Start(&tone, &error)) {
    std::fprintf(stderr, "sidetone: %s\n", error.c_str());
    return 1;
  }

  std::unique_ptr<RtMidiOut> adapter;
  try {
    adapter = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "keybench");
    adapter->openVirtualPort("keyer");
  } catch (const RtMidiError& e) {
    std::fprintf(stderr, "JACK: %s\n", e.getMessage().c_str());
    return 1;
  }
  CodeTable table;
  KeyingParameters values;
  LiveKeyer keyer(table, values, PaddleSettings{KeyerMode::kStraight, false, false},
                  DecodeAlphabet::kLatin, &tone);
  MidiKeySource source("jack:keybench:keyer", *MidiAdapterNamed("usb"));
  if (!source.Start(keyer.Sink(), &error)) {
    std::fprintf(stderr, "MIDI: %s\n", error.c_str());
    return 1;
  }
  // The note's planned time, and what was seen of it.
  std::mutex mu;
  double planned_ms = 0;
  std::vector<double> to_keyer, stamp_error;
  std::atomic<bool> done{false};
  std::thread run([&] {
    LiveKeyer::Out out;
    out.keyed = [&](const KeyEdge& e) {
      if (!e.down) return;
      const double now = MonotonicMs();
      std::lock_guard<std::mutex> l(mu);
      to_keyer.push_back(now - planned_ms);
      stamp_error.push_back(e.t_ms - planned_ms);
    };
    keyer.Run([&] { return done.load(); }, out, 5);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // past the first callbacks
  TryRealtimePriority();

  std::mt19937 rng(7);
  std::uniform_int_distribution<int> spacing_ms(250, 450);
  const unsigned char on[] = {0x90, 0, 100};
  const unsigned char off[] = {0x80, 0, 0};
  for (int i = 0; i < presses; ++i) {
    const Steady::time_point press = Steady::now() + std::chrono::milliseconds(150);
    {
      std::lock_guard<std::mutex> l(mu);
      planned_ms = Ms(press);
    }
    press_ns.store(press.time_since_epoch().count(), std::memory_order_release);
    WaitUntil(press);
    adapter->sendMessage(on, sizeof on);
    WaitUntil(press + std::chrono::milliseconds(60));
    adapter->sendMessage(off, sizeof off);
    WaitUntil(press + std::chrono::milliseconds(spacing_ms(rng)));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  done = true;
  run.join();
  source.Stop();
  // As the test client: RtMidi 5.0's JACK output is closed and let settle
  // before it goes.
  adapter->closePort();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::printf("presses %d, frames per callback %lu, stream latency reported %.1f ms\n", presses,
              settings.frames_per_callback, sidetone.LatencyMs());
  PrintFigures("note sent to the keyer's key-down", to_keyer);
  PrintFigures("note's stamp on the clock less the time it was sent", stamp_error);
  sidetone.Stop();
  return 0;
}
