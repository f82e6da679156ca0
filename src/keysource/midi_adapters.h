// MIDI paddle adapters: which note of which adapter closes which contact,
// in one table, so that another adapter is a row. A note-on closes its
// contact, a note-off (or a note-on of velocity 0) opens it, on any
// channel; other messages and notes no row names are ignored.
//
// The common USB adapter sends note 0 for its straight-key input (or for
// an element it timed itself, in its own keyer modes), notes 1 and 2 for
// the dot and dash paddles; it starts as a keyboard (Left and Right Ctrl)
// and the host switches it to MIDI with a control change (controller 0 to
// 127), and to passing the paddles through untimed with program 0. The
// small adapters send notes 20 and 21 for the two paddles and need no
// command.
//
// Constant data and pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "sending/paddle_keyer.h"

namespace vellicord {

struct MidiNote {
  std::uint8_t note;
  KeyInput input;
};

struct MidiAdapter {
  const char* stored;  // the settings file's and the command line's word
  const char* title;   // the page's
  std::span<const MidiNote> notes;
  // Sent to the adapter once its port is open (empty: none).
  std::span<const std::uint8_t> start_command;
};

// Every row; the first is the default.
std::span<const MidiAdapter> MidiAdapters();
const MidiAdapter* MidiAdapterNamed(std::string_view stored);

// The contact a message moves and whether it closes it, if the message is
// a note the adapter names.
struct MidiMove {
  KeyInput input;
  bool down;
  bool operator==(const MidiMove&) const = default;
};
std::optional<MidiMove> MidiMessageMove(const MidiAdapter& adapter,
                                        std::span<const std::uint8_t> message);

}  // namespace vellicord
