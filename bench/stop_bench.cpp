// Live sending through the real sound output: the time from Play (OpenDevice)
// to the first tone, and where Stop (CloseDevice) ends the sound, against the
// element that sounded when Stop was asked (the sender says which, by the
// sound card's clock). Run it against a sound server (bench/play_bench.sh
// does, in a private PulseAudio sandbox, and compares the events it writes
// with the recording: bench/stop_sound.py).
//
//   vellicord-play-bench [EVENTS.json]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "model/code_table.h"
#include "playback/cw_send.h"
#include "playback/portaudio_device.h"

using namespace vellicord;

namespace {

double Ms(DeviceClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double Seconds(TimePoint t) { return std::chrono::duration<double>(t.time_since_epoch()).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double Max(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

}  // namespace

int main(int argc, char** argv) {
  CodeTable table;
  table.AddEntry(Category::Letter, {"T", "-"});
  std::atomic<bool> failed{false};
  TCWSend sender(table, std::make_unique<PortAudioDevice>(), [&](const std::string& m) {
    std::fprintf(stderr, "device: %s\n", m.c_str());
    failed = true;
  });
  const KeyingCopy keying;  // 12 WPM
  const double dash_ms = keying.DushLen, gap_ms = keying.CharSpaceLen;

  struct Trial {
    TimePoint play, first_tone, asked, stop_point, returned;
  };
  std::vector<Trial> trials;
  std::mt19937 rng(12345);
  for (int trial = 0; trial < 20 && !failed; ++trial) {
    Trial t;
    t.play = sender.DeviceNow();
    sender.OpenDevice(0, keying);
    for (int i = 0; i < 8; ++i) sender.SendChar("T");
    std::optional<SoundingToken> first;
    while (!(first = sender.SoundingNow()) && !failed) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!first) break;
    t.first_tone = first->start;

    // Stop at a random moment of the first dash or of the character space
    // after it; the moment counts as it comes, however late this thread wakes.
    const double into = std::uniform_real_distribution<double>(0, dash_ms + gap_ms - 1)(rng);
    std::this_thread::sleep_for(t.first_tone + SecondsToDuration(into / 1000) - sender.DeviceNow());
    t.asked = sender.DeviceNow();
    t.stop_point = sender.StopPoint(t.asked);
    sender.CloseDevice();
    t.returned = sender.DeviceNow();
    trials.push_back(t);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // apart in the recording
  }
  if (failed || trials.empty()) {
    std::fprintf(stderr, "vellicord-play-bench: no sound device\n");
    return 1;
  }
  std::vector<double> first, returned;
  for (const Trial& t : trials) {
    first.push_back(Ms(t.first_tone - t.play));
    returned.push_back(Ms(t.returned - t.stop_point));
  }
  std::printf("first tone after Play, by the card's clock: median %.1f ms, max %.1f ms (target <= 60)\n",
              Median(first), Max(first));
  std::printf("Stop returns after the element in play: median %.1f ms, max %.1f ms\n",
              Median(returned), Max(returned));
  if (argc > 1) {
    FILE* f = std::fopen(argv[1], "w");
    if (!f) return 1;
    std::fprintf(f, "[\n");
    for (std::size_t i = 0; i < trials.size(); ++i) {
      const Trial& t = trials[i];
      std::fprintf(f, "  {\"play\": %.6f, \"first_tone\": %.6f, \"asked\": %.6f, \"stop_point\": %.6f}%s\n",
                   Seconds(t.play), Seconds(t.first_tone), Seconds(t.asked), Seconds(t.stop_point),
                   i + 1 < trials.size() ? "," : "");
    }
    std::fprintf(f, "]\n");
    std::fclose(f);
  }
  return 0;
}
