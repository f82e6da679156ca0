// The serial key line against the element times: a text keyed at 40 WPM on
// a device that keeps real time (no sound card), its DTR changes made on a
// port that notes the device's clock at each change. Prints how late each
// change was made after the element's start or end (the time the key line
// was told, which is the tone's time as it sounds), and the PTT's lead
// before the first key down.
//
//   vellicord-key-line-bench [TABLE] [SECONDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/code_table.h"
#include "model/keying.h"
#include "playback/cw_send.h"
#include "playback/text_feeder.h"
#include "radio/serial_key_line.h"
#include "random_words.h"
#include "realtime_device.h"

using namespace vellicord;

namespace {

// The port: each change with the device's clock.
class TimedLines : public ModemLines {
 public:
  struct Change {
    ModemLine line;
    bool high;
    TimePoint at;
  };
  TimedLines(const AudioDevice& device, std::vector<Change>& changes, std::mutex& mu)
      : device_(device), changes_(changes), mu_(mu) {}
  std::string Set(ModemLine line, bool high) override {
    const TimePoint now = device_.Now();
    std::lock_guard<std::mutex> l(mu_);
    changes_.push_back({line, high, now});
    return {};
  }
  std::string Name() const override { return "bench"; }

 private:
  const AudioDevice& device_;
  std::vector<Change>& changes_;
  std::mutex& mu_;
};

// What the key line was told: the element times.
class Told : public KeyLine {
 public:
  explicit Told(SerialKeyLine& line) : line_(line) {}
  void KeyDown(TimePoint at) override {
    times.push_back(at);
    line_.KeyDown(at);
  }
  void KeyUp(TimePoint at) override {
    times.push_back(at);
    line_.KeyUp(at);
  }
  PttTiming Ptt() const override { return line_.Ptt(); }
  void PttOn(TimePoint at) override {
    ptt_on = at;
    line_.PttOn(at);
  }
  void PttOff(TimePoint at) override { line_.PttOff(at); }
  std::vector<TimePoint> times;  // the follower's thread; read after the playback
  TimePoint ptt_on{};

 private:
  SerialKeyLine& line_;
};

double Ms(DeviceClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p / 100 * static_cast<double>(v.size())));
  return v[i];
}

}  // namespace

int main(int argc, char** argv) {
  const char* table_path = argc > 1 ? argv[1] : "Vellicord.dat";
  const double seconds = argc > 2 ? std::atof(argv[2]) : 30;
  CodeTable table;
  std::string error;
  if (table.LoadCodeTable(table_path, &error) != kTableOk) {
    std::fprintf(stderr, "vellicord-key-line-bench: %s\n", error.c_str());
    return 1;
  }
  KeyingParameters p;
  p.Speed = 40;
  p.ComputeLengths();
  const KeyingCopy keying = KeyingCopy::From(p);
  // About `seconds` of text at 40 WPM: 50 dots a word of five characters.
  const int chars = std::max(1, static_cast<int>(seconds * 1000 / (10 * keying.DotLen)));
  Rng rng(7, 1);
  const std::string text = bench::RandomWords(
      bench::TableCharacters(table, {Category::Letter, Category::Figure}), chars, rng);

  std::vector<TimedLines::Change> changes;
  std::mutex mu;
  auto device = std::make_unique<RealTimeDevice>();
  const AudioDevice& clock = *device;
  TCWSend sender(table, std::move(device), [](const std::string& m) {
    std::fprintf(stderr, "vellicord-key-line-bench: %s\n", m.c_str());
  });
  KeyLineSettings settings;
  SerialKeyLine line(std::make_unique<TimedLines>(clock, changes, mu), settings);
  Told told(line);
  sender.SetKeyLine(&told);
  sender.OpenDevice(0, keying);
  TextFeeder feeder(sender, text);
  while (!feeder.Tick() && !feeder.HandedOver()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  sender.Drain();

  std::vector<double> late_ms;
  std::vector<TimePoint> dtr;
  for (const auto& c : changes) {
    if (c.line == ModemLine::kDtr) dtr.push_back(c.at);
  }
  if (dtr.size() != told.times.size() || dtr.empty()) {
    std::fprintf(stderr, "vellicord-key-line-bench: %zu DTR changes for %zu element times\n",
                 dtr.size(), told.times.size());
    return 1;
  }
  for (std::size_t i = 0; i < dtr.size(); ++i) late_ms.push_back(Ms(dtr[i] - told.times[i]));
  TimePoint rts_on{};
  for (const auto& c : changes) {
    if (c.line == ModemLine::kRts && c.high) {
      rts_on = c.at;
      break;
    }
  }
  std::printf("key line at %.0f WPM (dot %.1f ms): %zu DTR changes over %.1f s\n", p.Speed,
              keying.DotLen, dtr.size(), Ms(told.times.back() - told.times.front()) / 1000);
  std::printf("  DTR change after the element time: median %.3f ms, 99th percentile %.3f ms, "
              "worst %.3f ms, earliest %.3f ms\n",
              Percentile(late_ms, 50), Percentile(late_ms, 99), Percentile(late_ms, 100),
              Percentile(late_ms, 0));
  std::printf("  PTT (RTS) on %.3f ms before the first key down (lead %lld ms)\n",
              Ms(dtr.front() - rts_on), static_cast<long long>(settings.ptt_lead.count()));
  return 0;
}
