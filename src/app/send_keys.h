// The keys the sending page keys with: which keyboard keys close the
// straight key, the dot paddle and the dash paddle. A key is a Qt key, or
// one side of a modifier ("Left Ctrl", told from "Right Ctrl" by the key's
// native key symbol, as USB paddle adapters that present themselves as a
// keyboard send them). Names are what the settings file and the page show:
// "Space", "[", "Left Ctrl"; a list is separated by commas.
// Plain values; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "sending/paddle_keyer.h"

namespace vellicord {

struct BoundKey {
  int qt_key = 0;
  std::uint32_t keysym = 0;  // one side of a modifier; 0: any key of qt_key
  bool operator==(const BoundKey&) const = default;
};

// "Left Ctrl", "Space", "[", "F1"; empty for no key.
QString KeyName(const BoundKey& key);
std::optional<BoundKey> KeyFromName(const QString& name);
// A key as an event gives it: its Qt key and its native virtual key (the X
// key symbol; 0 where the platform gives none, which any side matches).
BoundKey KeyOfEvent(int qt_key, std::uint32_t native_virtual_key);

QString KeysText(const std::vector<BoundKey>& keys);
// The keys of "Left Ctrl, [": false with *bad the first name that is no
// key, or with *bad empty when the text names none (an input with no key).
bool KeysFromText(const QString& text, std::vector<BoundKey>* keys, QString* bad);

struct SendKeys {
  std::vector<BoundKey> straight;
  std::vector<BoundKey> dot;
  std::vector<BoundKey> dash;
  static SendKeys Defaults();  // Space; Left Ctrl and [; Right Ctrl and ]

  // The input a key closes, if any (the straight key's first, then the dot's).
  std::optional<KeyInput> InputOf(int qt_key, std::uint32_t native_virtual_key) const;
};

}  // namespace vellicord
