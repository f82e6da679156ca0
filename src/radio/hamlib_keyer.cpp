/*
 * Keys text through a rig's own keyer by way of Hamlib. Open builds a handle, names the rig and
 * opens it; speed, text, wait and stop requests then go through that one handle to the rig's
 * current VFO. Their result codes pass through Said, which turns success into an empty string and
 * a failure into a message that starts with the rig's name.
 */
#include "radio/hamlib_keyer.h"

#include <hamlib/rig.h>

#include <cstring>
#include <mutex>

namespace vellicord {
namespace {

// Hamlib's text of an error, to its first line (it may add its debug lines).
std::string ErrorText(int rc) {
  std::string text = rigerror(rc);
  if (const std::size_t end = text.find_first_of("\r\n"); end != std::string::npos) text.resize(end);
  return text;
}

}  // namespace

struct HamlibKeyer::Rig {
  RIG* rig = nullptr;
  ~Rig() {
    if (rig) {
      rig_close(rig);
      rig_cleanup(rig);
    }
  }
};

// A name without a colon gets the default port: "localhost" becomes "localhost:4532", while
// "localhost:4600" is kept as it is.
HamlibSettings RigctldAt(const std::string& host_port) {
  HamlibSettings s;
  s.model = kHamlibNetworkModel;
  s.port = host_port.find(':') == std::string::npos ? host_port + ":" + std::to_string(kRigctldPort)
                                                    : host_port;
  return s;
}

std::unique_ptr<HamlibKeyer> HamlibKeyer::Open(const HamlibSettings& settings, std::string* error) {
  static std::once_flag quiet;
  // Hamlib's debug level holds for the whole process, so it is set once, before the first
  // rig_init.
  std::call_once(quiet, [] { rig_set_debug(RIG_DEBUG_NONE); });
  const std::string name =
      "the rig (Hamlib model " + std::to_string(settings.model) + " on " + settings.port + ")";
  auto rig = std::make_unique<Rig>();
  rig->rig = rig_init(static_cast<rig_model_t>(settings.model));
  if (!rig->rig) {
    *error = name + " cannot be opened: Hamlib has no such model";
    return nullptr;
  }
  if (settings.port.size() >= HAMLIB_FILPATHLEN) {
    *error = name + " cannot be opened: the port's name is too long";
    return nullptr;
  }
  std::strncpy(rig->rig->state.rigport.pathname, settings.port.c_str(), HAMLIB_FILPATHLEN - 1);
  if (const int rc = rig_open(rig->rig); rc != RIG_OK) {
    *error = name + " cannot be opened: " + ErrorText(rc);
    rig_cleanup(rig->rig);
    // The rig never opened, so it is cleaned up here and the pointer cleared; otherwise ~Rig would
    // close it and free it a second time.
    rig->rig = nullptr;
    return nullptr;
  }
  return std::unique_ptr<HamlibKeyer>(new HamlibKeyer(std::move(rig), name));
}

HamlibKeyer::HamlibKeyer(std::unique_ptr<Rig> rig, std::string name)
    : rig_(std::move(rig)), name_(std::move(name)) {}

// Runs before rig_ is destroyed, so the stop request still has an open rig; its error is dropped.
HamlibKeyer::~HamlibKeyer() { Stop(); }

std::string HamlibKeyer::Said(const char* what, int rc) const {
  if (rc == RIG_OK) return {};
  return name_ + " " + what + ": " + ErrorText(rc);
}

std::string HamlibKeyer::SetSpeed(int wpm) {
  value_t v{};
  v.i = wpm;
  return Said("refused the speed", rig_set_level(rig_->rig, RIG_VFO_CURR, RIG_LEVEL_KEYSPD, v));
}

std::string HamlibKeyer::Send(std::string_view text) {
  // A string_view need not end in a null, which the C call needs.
  const std::string copy(text);
  return Said("refused the text", rig_send_morse(rig_->rig, RIG_VFO_CURR, copy.c_str()));
}

std::string HamlibKeyer::Wait() {
  const int rc = rig_wait_morse(rig_->rig, RIG_VFO_CURR);
  // A rig that cannot tell has keyed it as far as we can know.
  if (rc == -RIG_ENIMPL || rc == -RIG_ENAVAIL) return {};
  return Said("did not finish the text", rc);
}

std::string HamlibKeyer::Stop() {
  const int rc = rig_stop_morse(rig_->rig, RIG_VFO_CURR);
  // A rig without a stop request is no error to the caller.
  if (rc == -RIG_ENIMPL || rc == -RIG_ENAVAIL) return {};
  return Said("did not stop", rc);
}

}  // namespace vellicord
