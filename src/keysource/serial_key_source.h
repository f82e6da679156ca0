// A straight key or paddles on a serial port's modem lines: the supply
// lines (DTR and RTS by default) are held high, and each contact joins the
// supply to an input line (CTS, DSR, DCD or RI) chosen for it. A thread of
// its own waits for the lines to change (TIOCMIWAIT) and stamps each change
// with the monotonic time of its wake-up.
//
// A contact's first change is given at once; changes within the debounce
// time after it are the contact's bounce and are not given, and once that
// time has passed the line is read again: a contact then found otherwise
// than given moves at the time its line was last seen to change, so a
// closing shorter than the debounce time keeps its length. A line already
// closed as the port opens (a wiring fault, or a key held) keys nothing
// until it has opened once; the notice says so. When the port stops
// answering (an adapter unplugged), every contact closed is opened, the
// source stops, and the failure says so, naming the port.
//
// Threads: as KeySource; the sink runs on the source's waiter thread.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "keysource/key_source.h"
#include "keysource/modem_inputs.h"

namespace vellicord {

struct SerialKeyLines {
  unsigned supply = kLineDtr | kLineRts;
  // The input line of each contact (KeyInput's order), 0 for none.
  unsigned input[3] = {kLineDcd, kLineCts, kLineDsr};
  double debounce_ms = 5;
  bool operator==(const SerialKeyLines&) const = default;
};

class SerialKeySource : public KeySource {
 public:
  SerialKeySource(std::unique_ptr<ModemInputs> lines, SerialKeyLines wiring);
  ~SerialKeySource() override;
  SerialKeySource(const SerialKeySource&) = delete;
  SerialKeySource& operator=(const SerialKeySource&) = delete;

  bool Start(KeySourceSink sink, std::string* error) override;
  void Stop() override;
  std::string Name() const override { return lines_->Device(); }

 private:
  struct Contact {
    bool armed = true;       // false: closed at the start, not yet opened
    bool given = false;      // as last given
    double hold_until_ms = 0;  // bounce until then
    bool seen = false;       // as last read
    double seen_ms = 0;      // when it was last seen to change
    bool pending = false;    // read otherwise than given within the hold
  };
  void Run();
  // The lines read at t_ms: the contacts' changes given or held.
  void Take(unsigned lines, double t_ms);
  void Give(KeyInput input, bool down, double t_ms);
  void Fail(const std::string& reason);

  std::unique_ptr<ModemInputs> lines_;
  SerialKeyLines wiring_;
  KeySourceSink sink_;
  std::thread thread_;
  std::atomic<bool> done_{false};
  Contact contacts_[3];  // the thread's own while it runs
};

}  // namespace vellicord
