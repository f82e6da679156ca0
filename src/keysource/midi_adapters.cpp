/*
 * Holds the adapters as constant tables and looks them up: a stored word finds an adapter, and
 * that adapter's notes then decide which contact a raw message moves. The spans and pointers
 * handed out refer to static data and stay valid for the whole run.
 */
#include "keysource/midi_adapters.h"

namespace vellicord {
namespace {

constexpr MidiNote kUsbAdapterNotes[] = {
    {0, KeyInput::kStraight}, {1, KeyInput::kDot}, {2, KeyInput::kDash}};
// Controller 0 to 127: MIDI in place of the keyboard; program 0: the
// paddles passed through as they move, for our keyer to time.
constexpr std::uint8_t kUsbAdapterStart[] = {0xB0, 0x00, 0x7F, 0xC0, 0x00};

constexpr MidiNote kSmallAdapterNotes[] = {{20, KeyInput::kDot}, {21, KeyInput::kDash}};

constexpr MidiAdapter kAdapters[] = {
    {"usb", "USB key adapter (notes 0, 1, 2)", kUsbAdapterNotes, kUsbAdapterStart},
    {"small", "Small paddle adapter (notes 20, 21)", kSmallAdapterNotes, {}},
};

}  // namespace

std::span<const MidiAdapter> MidiAdapters() { return kAdapters; }

const MidiAdapter* MidiAdapterNamed(std::string_view stored) {
  for (const MidiAdapter& a : kAdapters) {
    if (stored == a.stored) return &a;
  }
  return nullptr;
}

std::optional<MidiMove> MidiMessageMove(const MidiAdapter& adapter,
                                        std::span<const std::uint8_t> message) {
  // Comes before any byte is read: an empty message has no status, and a two-byte one has no
  // velocity for message[2].
  if (message.size() < 3) return std::nullopt;
  // The low four bits are the channel: 0x91 becomes 0x90.
  const std::uint8_t kind = message[0] & 0xF0;
  if (kind != 0x90 && kind != 0x80) return std::nullopt;
  const bool down = kind == 0x90 && message[2] != 0;
  for (const MidiNote& n : adapter.notes) {
    if (n.note == message[1]) return MidiMove{n.input, down};
  }
  return std::nullopt;
}

}  // namespace vellicord
