// A serial port's modem lines for the tests: it notes each change with the
// device's clock when it was made, and can fail as an unplugged port does.
// Any thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "playback/audio_device.h"
#include "radio/modem_lines.h"

namespace vellicord::testing {

class FakeModemLines : public ModemLines {
 public:
  struct Change {
    ModemLine line;
    bool high;
    TimePoint at;  // the device's clock when it was made
  };
  // The record outlives the lines (the key line owns them).
  struct Record {
    std::mutex mu;
    std::vector<Change> changes;
    bool dtr = false, rts = false;
    std::atomic<bool> unplugged{false};
    // The clock the changes are noted by; cleared before the device goes.
    const AudioDevice* device = nullptr;

    std::vector<Change> Changes() {
      std::lock_guard<std::mutex> l(mu);
      return changes;
    }
    bool High(ModemLine line) {
      std::lock_guard<std::mutex> l(mu);
      return line == ModemLine::kDtr ? dtr : rts;
    }
  };

  // Without a clock: the changes are noted at time zero.
  explicit FakeModemLines(Record& record) : record_(record) {}
  FakeModemLines(const AudioDevice& device, Record& record) : record_(record) {
    std::lock_guard<std::mutex> l(record_.mu);
    record_.device = &device;
  }
  std::string Set(ModemLine line, bool high) override {
    if (record_.unplugged) return "Input/output error";
    std::lock_guard<std::mutex> l(record_.mu);
    (line == ModemLine::kDtr ? record_.dtr : record_.rts) = high;
    record_.changes.push_back({line, high, record_.device ? record_.device->Now() : TimePoint{}});
    return {};
  }
  std::string Name() const override { return "/dev/ttyFAKE0"; }

 private:
  Record& record_;
};

}  // namespace vellicord::testing
