// A serial port's modem lines, behind a small interface so that the serial
// key source runs against a fake in tests. The outputs (DTR, RTS) named as
// the supply are held high while the port is open; the inputs (CTS, DSR,
// DCD, RI) read high while a contact joins them to the supply.
//
// Threads: Open and Close on the owner's thread while no wait runs; Read,
// WaitChange and SleepUntil on one thread (the source's waiter); Interrupt
// from any thread, to end a wait in progress or the next one.
#pragma once

#include <memory>
#include <string>

namespace vellicord {

// The lines, as bits of a set.
enum SerialLine : unsigned {
  kLineCts = 1,
  kLineDsr = 2,
  kLineDcd = 4,
  kLineRi = 8,
  kLineDtr = 16,
  kLineRts = 32,
};
// "CTS", "DTR", ...; "" for none of them.
const char* SerialLineName(unsigned line);
// The line named (any case), or 0.
unsigned SerialLineNamed(const std::string& name);

class ModemInputs {
 public:
  virtual ~ModemInputs() = default;

  // Opens the port and raises the supply lines; false with *error naming
  // the port and the reason.
  virtual bool Open(unsigned supply, std::string* error) = 0;
  virtual void Close() = 0;
  // The device, for messages ("/dev/ttyUSB0").
  virtual std::string Device() const = 0;

  // The input lines now, as bits; false with *error when the port no
  // longer answers.
  virtual bool Read(unsigned* lines, std::string* error) = 0;

  enum class Wake { kChanged, kInterrupted, kFailed };
  // Waits until one of the watched input lines changes; kChanged with the
  // lines read at the wake-up and its time (MonotonicMs, or the fake's
  // clock), kFailed with *error when the port no longer answers.
  virtual Wake WaitChange(unsigned watched, unsigned* lines, double* t_ms, std::string* error) = 0;
  // Waits until t_ms on the same clock; false when interrupted.
  virtual bool SleepUntil(double t_ms) = 0;
  virtual double NowMs() = 0;
  virtual void Interrupt() = 0;
  // Clears an interrupt before the next run of waits (the owner's thread,
  // while none runs).
  virtual void ClearInterrupt() = 0;
};

// The real port: TIOCMIWAIT, woken for Interrupt by a signal to the
// waiting thread (an empty handler for SIGRTMIN + 4, installed once). A
// driver that cannot wait for its lines (TIOCMIWAIT refused) has them read
// every kPollMs instead.
class SerialModemInputs : public ModemInputs {
 public:
  explicit SerialModemInputs(std::string device);
  ~SerialModemInputs() override;

  bool Open(unsigned supply, std::string* error) override;
  void Close() override;
  std::string Device() const override { return device_; }
  bool Read(unsigned* lines, std::string* error) override;
  Wake WaitChange(unsigned watched, unsigned* lines, double* t_ms, std::string* error) override;
  bool SleepUntil(double t_ms) override;
  double NowMs() override;
  void Interrupt() override;
  void ClearInterrupt() override;

 private:
  struct Waiter;
  static constexpr double kPollMs = 1;

  std::string device_;
  int fd_ = -1;
  bool poll_ = false;        // the driver refused TIOCMIWAIT
  unsigned last_lines_ = 0;  // as last read
  std::unique_ptr<Waiter> waiter_;
};

}  // namespace vellicord
