#include "keysource/midi_key_source.h"

#include <RtMidi.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <thread>
#include <optional>
#include <span>

namespace vellicord {
namespace {

constexpr const char* kClientName = "Vellicord";

struct PortName {
  RtMidi::Api api = RtMidi::LINUX_ALSA;
  std::string port;  // a number or part of a name
};

PortName ParsePort(const std::string& name) {
  if (name.rfind("jack:", 0) == 0) return {RtMidi::UNIX_JACK, name.substr(5)};
  if (name.rfind("alsa:", 0) == 0) return {RtMidi::LINUX_ALSA, name.substr(5)};
  return {RtMidi::LINUX_ALSA, name};
}

const char* Prefix(RtMidi::Api api) { return api == RtMidi::UNIX_JACK ? "jack:" : "alsa:"; }

// RtMidi prints its warnings unless an error callback takes them.
void Quiet(RtMidiError::Type, const std::string&, void*) {}

// The back ends' libraries (ALSA's, JACK's) and RtMidi's constructors print
// what they fail at on standard error, before a callback can be set; what
// failed is said by the error thrown. Runs f with standard error closed.
template <typename F>
auto Quietly(F&& f) -> decltype(f()) {
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
  struct Restore {
    int saved, null;
    ~Restore() {
      std::fflush(stderr);
      if (saved >= 0) {
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
      }
      if (null >= 0) ::close(null);
    }
  } restore{saved, null};
  return f();
}

void OnError(RtMidiError::Type type, const std::string& text, void* self) {
  if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
  static_cast<MidiKeySource*>(self)->Failed(text);
}

void OnMessage(double since_last_s, std::vector<unsigned char>* message, void* self) {
  if (message) static_cast<MidiKeySource*>(self)->Message(since_last_s, *message);
}

// The port's number among ports, by number or by a part of its name; the
// first adapter's when none is named.
std::optional<unsigned> FindPort(RtMidi& midi, const std::string& port) {
  const unsigned count = midi.getPortCount();
  char* end = nullptr;
  const unsigned long n = std::strtoul(port.c_str(), &end, 10);
  if (!port.empty() && end && *end == '\0' && n < count) return static_cast<unsigned>(n);
  for (unsigned i = 0; i < count; ++i) {
    const std::string name = midi.getPortName(i);
    // No port named: the first adapter's, not the sequencer's own loop back.
    if (port.empty() && name.rfind("Midi Through", 0) == 0) continue;
    if (name.find(port) != std::string::npos) return i;
  }
  return std::nullopt;
}

// RtMidi 5.0's JACK output frees its buffer before it closes its client,
// while JACK's process thread may still read it: closed first, its port
// gone, the process thread reads nothing; a cycle begun before is let end
// (JACK's cycles are at most a few tens of ms).
void CloseJackOutput(RtMidi::Api api, RtMidiOut& out) {
  out.closePort();
  if (api == RtMidi::UNIX_JACK) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// Sends the adapter's start command to its output port of the same name,
// where there is one.
void SendStartCommand(RtMidi::Api api, const std::string& name,
                      std::span<const std::uint8_t> command) {
  if (command.empty()) return;
  try {
    auto out = std::make_unique<RtMidiOut>(api, kClientName);
    out->setErrorCallback(Quiet);
    // The device's client name: the port's name up to its port part.
    const std::string device = name.substr(0, name.find(':'));
    for (unsigned i = 0; i < out->getPortCount(); ++i) {
      if (out->getPortName(i).rfind(device, 0) != 0) continue;
      out->openPort(i, "keys out");
      out->sendMessage(command.data(), command.size());
      CloseJackOutput(api, *out);
      return;
    }
  } catch (const RtMidiError&) {
    // An adapter that takes no command keys as it is.
  }
}

std::vector<std::string> InputPorts(const std::string& back_end) {
  std::vector<std::string> ports;
  const PortName p = ParsePort(back_end + ":");
  try {
    auto in = std::make_unique<RtMidiIn>(p.api, kClientName);
    in->setErrorCallback(Quiet);
    for (unsigned i = 0; i < in->getPortCount(); ++i) {
      const std::string name = in->getPortName(i);
      // Our own ports are no key.
      if (name.rfind(kClientName, 0) == 0) continue;
      ports.push_back(Prefix(p.api) + name);
    }
  } catch (const RtMidiError&) {
  }
  return ports;
}

}  // namespace

std::vector<std::string> MidiInputPorts(const std::string& back_end) {
  return Quietly([&] { return InputPorts(back_end); });
}

bool MidiKeySource::Start(KeySourceSink sink, std::string* error) {
  Stop();
  return Quietly([&] { return Open(std::move(sink), error); });
}

MidiKeySource::MidiKeySource(std::string port, const MidiAdapter& adapter)
    : port_(std::move(port)), adapter_(adapter) {}

MidiKeySource::~MidiKeySource() { Stop(); }

bool MidiKeySource::Open(KeySourceSink sink, std::string* error) {
  const PortName p = ParsePort(port_);
  try {
    auto in = std::make_unique<RtMidiIn>(p.api, kClientName);
    in->setErrorCallback(Quiet);
    const std::optional<unsigned> index = FindPort(*in, p.port);
    if (!index) {
      *error = "there is no MIDI port \"" + port_ + "\"" +
               (in->getPortCount() == 0
                    ? std::string(" (no MIDI input at all: is the adapter plugged in, or JACK running?)")
                    : "");
      return false;
    }
    const std::string name = in->getPortName(*index);
    sink_ = std::move(sink);
    first_ = true;
    mapper_.Reset();
    held_[0] = held_[1] = held_[2] = false;
    failed_ = false;
    in->ignoreTypes(true, true, true);
    in->setCallback(OnMessage, this);
    in->setErrorCallback(OnError, this);
    in->openPort(*index, "keys");
    SendStartCommand(p.api, name, adapter_.start_command);
    in_ = std::move(in);
    return true;
  } catch (const RtMidiError& e) {
    *error = "the MIDI port \"" + port_ + "\" cannot be opened: " + e.getMessage();
    sink_ = {};
    return false;
  }
}

void MidiKeySource::Stop() {
  if (!in_) return;
  try {
    in_->closePort();
    in_->cancelCallback();
  } catch (const RtMidiError&) {
  }
  in_.reset();
  sink_ = {};
}

void MidiKeySource::Message(double since_last_s, const std::vector<unsigned char>& message) {
  const double arrived = MonotonicMs();
  // The first message starts the adapter's clock; each after it moves it on.
  if (!first_) stamp_ms_ += since_last_s * 1000;
  first_ = false;
  const double t = mapper_.Map(stamp_ms_, arrived);
  const std::optional<MidiMove> move = MidiMessageMove(adapter_, message);
  if (!move || failed_) return;
  bool& held = held_[static_cast<int>(move->input)];
  if (held == move->down) return;
  held = move->down;
  if (sink_.moved) sink_.moved({move->input, move->down, t});
}

void MidiKeySource::Failed(const std::string& text) {
  if (failed_) return;
  failed_ = true;
  const double now = MonotonicMs();
  for (KeyInput input : {KeyInput::kStraight, KeyInput::kDot, KeyInput::kDash}) {
    bool& held = held_[static_cast<int>(input)];
    if (held && sink_.moved) sink_.moved({input, false, now});
    held = false;
  }
  if (sink_.failed) {
    sink_.failed(Name() + " failed: " + text + "; the key is released.");
  }
}

}  // namespace vellicord
