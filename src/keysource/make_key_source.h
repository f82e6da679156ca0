// The key source the settings choose: a MIDI adapter, a serial port's
// lines, or none (the window's own keys only).
// Pure function; the owner's thread.
#pragma once

#include <memory>
#include <string>

#include "keysource/key_source.h"
#include "keysource/key_source_settings.h"

namespace vellicord {

// None for kWindow; none with *error when the settings name no adapter
// of the table.
std::unique_ptr<KeySource> MakeKeySource(const KeySourceSettings& settings, std::string* error);

}  // namespace vellicord
