// Listening live through the real sound input: how long after its
// character space has passed each character is handed on, on the system's
// steady clock, capture and buffering included. Run by
// bench/listen_bench.sh in the sound sandbox, beside vellicord-cli play.
//
// The input's frames are placed on the steady clock by the earliest any
// block arrived: a frame at audio time t was captured at t + the smallest
// (arrival time - audio time) seen, the delivery that waited least.
//
// Usage: vellicord-listen-bench TABLE SECONDS
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "model/code_table.h"
#include "receive/live_listener.h"
#include "receive/portaudio_input.h"

using namespace vellicord;

namespace {

// The input, noting how far each block's arrival lies behind its audio.
class Timed : public AudioSource {
 public:
  explicit Timed(AudioSource& in) : in_(in) {}
  int SampleRate() const override { return in_.SampleRate(); }
  SourceRead Read(std::span<float> out, int wait_ms) override {
    SourceRead r = in_.Read(out, wait_ms);
    frames_ += r.frames;
    if (r.frames > 0) behind_ms_ = std::min(behind_ms_, in_.NowMs() - 1000.0 * static_cast<double>(frames_) / SampleRate());
    return r;
  }
  double NowMs() const override { return in_.NowMs(); }
  double BehindMs() const { return behind_ms_; }

 private:
  AudioSource& in_;
  std::size_t frames_ = 0;
  double behind_ms_ = std::numeric_limits<double>::infinity();
};

double Quantile(std::vector<double> v, double share) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(share * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vellicord-listen-bench TABLE SECONDS\n");
    return 2;
  }
  CodeTable table;
  std::string error;
  if (table.LoadCodeTable(argv[1], &error) != kTableOk) {
    std::fprintf(stderr, "vellicord-listen-bench: %s\n", error.c_str());
    return 1;
  }
  PortAudioInput input;
  if (!input.Open("", &error)) {
    std::fprintf(stderr, "vellicord-listen-bench: %s\n", error.c_str());
    return 1;
  }
  Timed timed(input);
  std::atomic<bool> stop{false};
  std::thread timer([&] {
    std::this_thread::sleep_for(std::chrono::duration<double>(std::atof(argv[2])));
    stop = true;
  });
  struct Shown {
    double shown_ms, space_passed_ms;
  };
  std::vector<Shown> shown;
  std::string text;
  LiveListener listener(table, DecodeAlphabet::kLatin);
  error = listener.Run(timed, stop, {[&](const HeardChars& h) {
                                       for (const DecodedChar& c : h.chars) {
                                         text += c.text;
                                         if (c.IsWordSpace() || c.marks.empty() || c.dot_ms <= 0) continue;
                                         shown.push_back({h.shown_ms, c.marks.back().up_ms + 3 * c.dot_ms});
                                       }
                                     },
                                     {}});
  timer.join();
  if (!error.empty()) std::fprintf(stderr, "vellicord-listen-bench: %s\n", error.c_str());
  std::vector<double> lags;
  for (const Shown& s : shown) lags.push_back(s.shown_ms - (s.space_passed_ms + timed.BehindMs()));
  std::printf("heard: %s\n", text.c_str());
  std::printf("input '%s' at %d Hz, its blocks at least %.1f ms behind the audio\n", input.Name().c_str(),
              input.SampleRate(), timed.BehindMs());
  std::printf("each character handed on after its character space had passed: median %.0f ms, "
              "90 %% within %.0f ms, at most %.0f ms (%zu characters)\n",
              Quantile(lags, 0.5), Quantile(lags, 0.9), Quantile(lags, 1.0), lags.size());
  return 0;
}
