/*
 * Builds the source the settings name, without calling its Start; a serial source is given
 * ownership of the inputs made for its port.
 */
#include "keysource/make_key_source.h"

#include "keysource/midi_key_source.h"
#include "keysource/serial_key_source.h"

namespace vellicord {

std::unique_ptr<KeySource> MakeKeySource(const KeySourceSettings& settings, std::string* error) {
  switch (settings.kind) {
    case KeySourceKind::kWindow:
      // *error is left untouched here, so a caller can tell this null from a failure only if it
      // cleared the text first.
      return nullptr;
    case KeySourceKind::kMidi: {
      const MidiAdapter* adapter = MidiAdapterNamed(settings.midi_adapter);
      if (!adapter) {
        *error = "there is no MIDI adapter \"" + settings.midi_adapter + "\"";
        return nullptr;
      }
      return std::make_unique<MidiKeySource>(settings.midi_port, *adapter);
    }
    case KeySourceKind::kSerial:
      return std::make_unique<SerialKeySource>(
          std::make_unique<SerialModemInputs>(settings.serial_port), settings.serial);
  }
  return nullptr;
}

}  // namespace vellicord
