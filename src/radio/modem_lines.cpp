#include "radio/modem_lines.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vellicord {
namespace {

int Bit(ModemLine line) { return line == ModemLine::kDtr ? TIOCM_DTR : TIOCM_RTS; }

std::string Reason(int error) { return std::strerror(error); }

}  // namespace

const char* ModemLineWord(ModemLine line) { return line == ModemLine::kDtr ? "dtr" : "rts"; }

std::optional<ModemLine> ModemLineFromWord(std::string_view word) {
  if (word == "dtr" || word == "DTR") return ModemLine::kDtr;
  if (word == "rts" || word == "RTS") return ModemLine::kRts;
  return std::nullopt;
}

std::unique_ptr<SerialPort> SerialPort::Open(const std::string& path, std::string* error) {
  const std::string named = "the serial port '" + path + "'";
  // Not blocking on the carrier, and never the program's controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = named + " cannot be opened: " + Reason(errno);
    return nullptr;
  }
  termios t{};
  if (tcgetattr(fd, &t) != 0) {
    *error = named + " is not a serial port: " + Reason(errno);
    ::close(fd);
    return nullptr;
  }
  // The lines drop on the last close, however the program ends; the
  // carrier is ignored.
  t.c_cflag |= HUPCL | CLOCAL;
  tcsetattr(fd, TCSANOW, &t);
  // The system raises both lines when a port opens: down at once.
  const int both = TIOCM_DTR | TIOCM_RTS;
  if (ioctl(fd, TIOCMBIC, &both) != 0) {
    *error = named + " has no modem lines to key with: " + Reason(errno);
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<SerialPort>(new SerialPort(fd, path));
}

SerialPort::~SerialPort() {
  const int both = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd_, TIOCMBIC, &both);
  ::close(fd_);
}

std::string SerialPort::Set(ModemLine line, bool high) {
  const int bit = Bit(line);
  if (ioctl(fd_, high ? TIOCMBIS : TIOCMBIC, &bit) == 0) return {};
  return Reason(errno);
}

}  // namespace vellicord
