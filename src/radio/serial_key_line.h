// A key line on a serial port's modem lines: one line (DTR by default) keys
// the transmitter, the other switches its PTT, with the PTT's lead and tail
// times. The key line follows a playback's tones as they sound (given to
// TCWSend::SetKeyLine); a caller may also key it or hold its PTT directly,
// between playbacks (a tune, a PTT asked for by a logger).
//
// Its destruction leaves both lines down, key off and PTT off, whatever
// was in progress; so does the port's closing when the program is killed
// (see SerialPort).
//
// A failed line change (the port unplugged) is kept as the line's failure,
// said once, with the port's name; the line then stops changing the lines.
//
// Threads: any thread; the line changes take a short lock of their own.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "playback/key_line.h"
#include "radio/modem_lines.h"

namespace vellicord {

inline constexpr int kDefaultPttLeadMs = 20;
inline constexpr int kDefaultPttTailMs = 200;
inline constexpr int kMaxPttMs = 1000;

struct KeyLineSettings {
  std::string port;  // empty: no key line
  ModemLine key = ModemLine::kDtr;  // the other line switches the PTT
  bool ptt = true;
  std::chrono::milliseconds ptt_lead{kDefaultPttLeadMs};
  std::chrono::milliseconds ptt_tail{kDefaultPttTailMs};
};

class SerialKeyLine : public KeyLine {
 public:
  SerialKeyLine(std::unique_ptr<ModemLines> lines, const KeyLineSettings& settings);
  ~SerialKeyLine() override;
  SerialKeyLine(const SerialKeyLine&) = delete;
  SerialKeyLine& operator=(const SerialKeyLine&) = delete;

  void KeyDown(TimePoint at) override;
  void KeyUp(TimePoint at) override;
  PttTiming Ptt() const override;
  void PttOn(TimePoint at) override;
  void PttOff(TimePoint at) override;

  // Direct keying, between playbacks.
  void SetKey(bool down);
  // The PTT held on whatever the playbacks do, until released.
  void HoldPtt(bool on);
  // The PTT's lead from the next transmission on (a logger's PTT delay).
  void SetPttLead(std::chrono::milliseconds lead);

  // "the serial port '/dev/ttyUSB0' failed: reason", once a change failed.
  std::optional<std::string> Failure() const;
  std::string PortName() const { return lines_->Name(); }

 private:
  void SetLocked(ModemLine line, bool high);  // needs mu_
  void ApplyPttLocked();                      // needs mu_

  const std::unique_ptr<ModemLines> lines_;
  const ModemLine key_;
  const bool ptt_used_;
  mutable std::mutex mu_;
  std::chrono::milliseconds lead_;  // guarded by mu_
  const std::chrono::milliseconds tail_;
  bool ptt_playing_ = false;  // the follower's PTT
  bool ptt_held_ = false;     // HoldPtt's
  bool ptt_high_ = false;     // the line as last set
  std::optional<std::string> failure_;
};

}  // namespace vellicord
