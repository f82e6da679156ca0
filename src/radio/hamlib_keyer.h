// Keying by the radio's own keyer, through Hamlib: the text goes to the rig
// (rig_send_morse) at the speed set on it (its KEYSPD level), and the rig
// keys it. A rig is chosen by its Hamlib model and port, or a running
// rigctld by host and port (Hamlib's network rig, model 2).
//
// Errors are values: an empty string, or what Hamlib said, with the rig.
// Threads: one thread at a time; Stop may also come from another thread
// while Wait waits (Hamlib's network rig takes one request at a time, so
// Stop then follows the Wait's end).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace vellicord {

inline constexpr int kHamlibNetworkModel = 2;  // rigctld, by host:port
inline constexpr int kRigctldPort = 4532;

struct HamlibSettings {
  int model = kHamlibNetworkModel;
  // The rig's port (/dev/ttyUSB0), or rigctld's host:port.
  std::string port = "localhost:" + std::to_string(kRigctldPort);
};

// The settings for a rigctld at host:port (the port may be left out).
HamlibSettings RigctldAt(const std::string& host_port);

class HamlibKeyer {
 public:
  // Opens the rig. Nullptr with *error ("the rig (Hamlib model 2 on
  // localhost:4532) cannot be opened: ...") when it cannot.
  static std::unique_ptr<HamlibKeyer> Open(const HamlibSettings& settings, std::string* error);
  ~HamlibKeyer();  // stops what the rig keys, and closes it
  HamlibKeyer(const HamlibKeyer&) = delete;
  HamlibKeyer& operator=(const HamlibKeyer&) = delete;

  std::string SetSpeed(int wpm);
  // Hands the text to the rig's keyer (the rig keys it as it can: its own
  // character set).
  std::string Send(std::string_view text);
  // Waits until the rig has keyed what it was given, where the rig can tell.
  std::string Wait();
  std::string Stop();
  const std::string& Name() const { return name_; }

 private:
  struct Rig;
  HamlibKeyer(std::unique_ptr<Rig> rig, std::string name);
  std::string Said(const char* what, int rc) const;
  std::unique_ptr<Rig> rig_;
  std::string name_;  // "the rig (Hamlib model 2 on localhost:4532)"
};

}  // namespace vellicord
