/*
 * Translates between bound keys, their names and the inputs they close. KeyFromName and KeyName
 * are the two directions for one key, KeysFromText and KeysText for a list. A pressed key goes
 * through KeyOfEvent, which gives it the form the bound keys have, and InputOf then looks it up in
 * the three lists.
 */
#include "app/send_keys.h"

#include <QKeySequence>
#include <QStringList>

namespace vellicord {
namespace {

// The sides of the modifiers, by their X key symbols.
struct SideKey {
  const char* name;
  int qt_key;
  std::uint32_t keysym;
};
constexpr SideKey kSideKeys[] = {
    {"Left Ctrl", Qt::Key_Control, 0xffe3}, {"Right Ctrl", Qt::Key_Control, 0xffe4},
    {"Left Shift", Qt::Key_Shift, 0xffe1},  {"Right Shift", Qt::Key_Shift, 0xffe2},
    {"Left Alt", Qt::Key_Alt, 0xffe9},      {"Right Alt", Qt::Key_Alt, 0xffea},
    {"Left Meta", Qt::Key_Meta, 0xffeb},    {"Right Meta", Qt::Key_Meta, 0xffec},
};

// A symbol of 0 on either side matches any. Left Ctrl (0xffe3) does not match a press of 0xffe4,
// but does match a Ctrl that came without a symbol.
bool Matches(const BoundKey& bound, const BoundKey& pressed) {
  if (bound.qt_key != pressed.qt_key) return false;
  return bound.keysym == 0 || pressed.keysym == 0 || bound.keysym == pressed.keysym;
}

bool AnyMatches(const std::vector<BoundKey>& keys, const BoundKey& pressed) {
  for (const BoundKey& k : keys) {
    if (Matches(k, pressed)) return true;
  }
  return false;
}

}  // namespace

QString KeyName(const BoundKey& key) {
  for (const SideKey& s : kSideKeys) {
    if (s.qt_key == key.qt_key && s.keysym == key.keysym) return s.name;
  }
  if (key.qt_key == 0) return {};
  // A comma would part the list: it has a name.
  if (key.qt_key == Qt::Key_Comma) return "Comma";
  return QKeySequence(key.qt_key).toString(QKeySequence::PortableText);
}

std::optional<BoundKey> KeyFromName(const QString& name) {
  const QString n = name.trimmed();
  if (n.isEmpty()) return std::nullopt;
  // The sides come first, since a key sequence has no names for them.
  for (const SideKey& s : kSideKeys) {
    if (n.compare(s.name, Qt::CaseInsensitive) == 0) return BoundKey{s.qt_key, s.keysym};
  }
  if (n.compare("Comma", Qt::CaseInsensitive) == 0) return BoundKey{Qt::Key_Comma, 0};
  const QKeySequence seq = QKeySequence::fromString(n, QKeySequence::PortableText);
  // One key without modifiers.
  if (seq.count() != 1 || seq[0].keyboardModifiers() != Qt::NoModifier) return std::nullopt;
  const int key = seq[0].key();
  if (key == 0 || key == Qt::Key_unknown) return std::nullopt;
  return BoundKey{key, 0};
}

// The native symbol is kept only for a side of a modifier. Any other key gets 0, so that it equals
// the same key read from its name.
BoundKey KeyOfEvent(int qt_key, std::uint32_t native_virtual_key) {
  for (const SideKey& s : kSideKeys) {
    if (s.qt_key == qt_key && s.keysym == native_virtual_key) return {qt_key, s.keysym};
  }
  return {qt_key, 0};
}

QString KeysText(const std::vector<BoundKey>& keys) {
  QStringList names;
  for (const BoundKey& k : keys) names << KeyName(k);
  return names.join(", ");
}

// *keys is written only when the whole list is good: "Left Ctrl, Ctrl+A" fails with *bad "Ctrl+A"
// and leaves the old keys. Empty entries, as in "[,,]", are passed over.
bool KeysFromText(const QString& text, std::vector<BoundKey>* keys, QString* bad) {
  std::vector<BoundKey> parsed;
  for (const QString& name : text.split(',', Qt::SkipEmptyParts)) {
    if (name.trimmed().isEmpty()) continue;
    const std::optional<BoundKey> key = KeyFromName(name);
    if (!key) {
      *bad = name.trimmed();
      return false;
    }
    parsed.push_back(*key);
  }
  if (parsed.empty()) {
    bad->clear();
    return false;
  }
  *keys = std::move(parsed);
  return true;
}

SendKeys SendKeys::Defaults() {
  return {{{Qt::Key_Space, 0}},
          {{Qt::Key_Control, 0xffe3}, {Qt::Key_BracketLeft, 0}},
          {{Qt::Key_Control, 0xffe4}, {Qt::Key_BracketRight, 0}}};
}

// The order of the tests decides for a key that stands in several lists.
std::optional<KeyInput> SendKeys::InputOf(int qt_key, std::uint32_t native_virtual_key) const {
  const BoundKey pressed = KeyOfEvent(qt_key, native_virtual_key);
  if (AnyMatches(straight, pressed)) return KeyInput::kStraight;
  if (AnyMatches(dot, pressed)) return KeyInput::kDot;
  if (AnyMatches(dash, pressed)) return KeyInput::kDash;
  return std::nullopt;
}

}  // namespace vellicord
