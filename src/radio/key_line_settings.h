// The window's key line, as the settings file keeps it ([KEYLINE]): the
// port and its lines, and which of the window's keyings key it. A file
// without the section keys no transmitter. User-interface thread.
#pragma once

#include "model/profile.h"
#include "radio/serial_key_line.h"

namespace vellicord {

struct WindowKeyLine {
  KeyLineSettings line;     // line.port empty: none
  bool for_play = false;    // Play keys it
  bool for_cwdaemon = false;  // the cwdaemon server keys it
  bool for_sending = false;   // the sending page passes the learner's keying through

  // The lead and tail held to their range.
  WindowKeyLine Clamped() const;
  bool operator==(const WindowKeyLine&) const;
};

bool operator==(const KeyLineSettings& a, const KeyLineSettings& b);

// The settings' key line; the defaults for what is missing or unreadable.
WindowKeyLine ReadWindowKeyLine(const ProfileFile& settings);
// False when a key could not be written (the settings file says why to its
// listeners).
bool WriteWindowKeyLine(ProfileFile& settings, const WindowKeyLine& key_line);

// The port the window's cwdaemon server listens on: the settings', else
// cwdaemon's own.
int ReadCwdaemonPort(const ProfileFile& settings);

}  // namespace vellicord
