// The sidetone's latency through the real sound output. Each of a series of
// key presses is planned ahead: a reference click goes into the sidetone
// stream's left channel at the frame that, by the output's report, sounds at
// the moment of the press, and at that moment the press sets the tone's key
// down as a key event would. Recorded from the sound server's sink
// (bench/sidetone_bench.sh runs this in the private PulseAudio sandbox), the
// distance from each click (left less right) to its tone's onset (right) is
// the time from key press to tone onset (bench/sidetone_latency.py).
//
//   vellicord-sidetone-bench [PRESSES] [FRAMES_PER_CALLBACK] [LATENCY_MS]
//     defaults: 40 presses; the sidetone's own settings (64 frames, the
//     output's low latency)
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "model/tone.h"
#include "playback/portaudio_sidetone.h"
#include "playback/realtime.h"

using namespace vellicord;

namespace {

using Steady = std::chrono::steady_clock;
constexpr int kClickFrames = 44;  // 1 ms
constexpr std::int16_t kClickLevel = 20000;

// Waits until when, the last 2 ms spinning.
void WaitUntil(Steady::time_point when) {
  std::this_thread::sleep_until(when - std::chrono::milliseconds(2));
  while (Steady::now() < when) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int presses = argc > 1 ? std::atoi(argv[1]) : 40;
  SidetoneStreamSettings settings;
  if (argc > 2) settings.frames_per_callback = std::strtoul(argv[2], nullptr, 10);
  if (argc > 3) settings.latency_s = std::atof(argv[3]) / 1000;

  // The next press, steady-clock ns (0: none planned), and the click frames
  // still to write (a click may straddle two buffers). The callback's own.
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
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // past the first callbacks
  TryRealtimePriority();

  std::mt19937 rng(7);
  std::uniform_int_distribution<int> spacing_ms(250, 450);  // presses fall at every phase
  for (int i = 0; i < presses; ++i) {
    // Planned further ahead than the output renders.
    const Steady::time_point press = Steady::now() + std::chrono::milliseconds(150);
    press_ns.store(press.time_since_epoch().count(), std::memory_order_release);
    WaitUntil(press);
    tone.SetKeyDown(true);
    WaitUntil(press + std::chrono::milliseconds(60));
    tone.SetKeyDown(false);
    WaitUntil(press + std::chrono::milliseconds(spacing_ms(rng)));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::printf("presses %d, frames per callback %lu, stream latency reported %.1f ms\n", presses,
              settings.frames_per_callback, sidetone.LatencyMs());
  sidetone.Stop();
  return 0;
}
