// A serial port's modem control lines, DTR and RTS, as a key line drives
// them: one keys the transmitter, the other its PTT. ModemLines is the small
// interface the key line uses, so that the tests drive a fake; SerialPort is
// the real port (ioctl TIOCMBIS and TIOCMBIC).
//
// Threads: one thread at a time calls Set (the key line's follower, or the
// thread that owns the line); construction and destruction on the thread
// that owns it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vellicord {

enum class ModemLine { kDtr, kRts };

// "dtr", "rts" (as the command line and the settings name them).
const char* ModemLineWord(ModemLine line);
std::optional<ModemLine> ModemLineFromWord(std::string_view word);
// The line that is not `line`.
inline ModemLine OtherLine(ModemLine line) {
  return line == ModemLine::kDtr ? ModemLine::kRts : ModemLine::kDtr;
}

class ModemLines {
 public:
  virtual ~ModemLines() = default;
  // Raises (high) or lowers a line. Empty, or why the port refused (a port
  // unplugged: "Input/output error").
  virtual std::string Set(ModemLine line, bool high) = 0;
  // The port's name, for messages ("/dev/ttyUSB0").
  virtual std::string Name() const = 0;
};

class SerialPort : public ModemLines {
 public:
  // Opens the port and lowers both lines at once. The port is set to lower
  // them by itself when it is closed, which the system does even for a
  // program that is killed. Nullptr with *error naming the port and the
  // reason when it cannot be opened or has no modem lines.
  static std::unique_ptr<SerialPort> Open(const std::string& path, std::string* error);
  ~SerialPort() override;  // lowers both lines and closes the port
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  std::string Set(ModemLine line, bool high) override;
  std::string Name() const override { return path_; }

 private:
  SerialPort(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

}  // namespace vellicord
