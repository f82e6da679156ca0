// The key source's settings, in one table: each row a key of the settings
// file's [KEYSOURCE] section, as the sending page's settings are kept. A file
// without a key (or with a value it cannot take) keeps the default: the
// window's own keys only.
// Constant data and pure functions; any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "keysource/serial_key_source.h"
#include "model/profile.h"

namespace vellicord {

enum class KeySourceKind : std::int8_t { kWindow, kMidi, kSerial };

struct KeySourceName {
  KeySourceKind kind;
  const char* stored;
  const char* title;
};
// In the order of KeySourceKind.
inline constexpr KeySourceName kKeySourceNames[] = {
    {KeySourceKind::kWindow, "window", "This window's keys only"},
    {KeySourceKind::kMidi, "midi", "MIDI adapter"},
    {KeySourceKind::kSerial, "serial", "Serial port's lines"},
};

struct KeySourceSettings {
  KeySourceKind kind = KeySourceKind::kWindow;
  std::string midi_port;           // "[alsa:|jack:]PORT"; empty: the first port
  std::string midi_adapter = "usb";  // a row of MidiAdapters()
  std::string serial_port = "/dev/ttyUSB0";
  SerialKeyLines serial;
  bool operator==(const KeySourceSettings&) const = default;
};

// The lines as the file writes them: "DTR,RTS"; "none" for no line.
std::string LinesText(unsigned lines);
// false when a name is no line.
bool LinesFromText(std::string_view text, unsigned* lines);

KeySourceSettings ReadKeySourceSettings(const ProfileFile& file);
// Writes the keys whose values differ between was and now; false with
// *error when the file could not be written.
bool WriteKeySourceSettings(ProfileFile& file, const KeySourceSettings& was,
                            const KeySourceSettings& now, std::string* error);

}  // namespace vellicord
