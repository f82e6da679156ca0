// Small pieces the windows' layouts share for the keyboard: a label whose
// mnemonic takes the focus to its control, and a key of a button's own
// beside its mnemonic.
#pragma once

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>

namespace vellicord::ui {

inline QLabel* BuddyLabel(const QString& text, QWidget* buddy) {
  auto* label = new QLabel(text);
  label->setBuddy(buddy);
  return label;
}

// Clicks the button on key, while the button is shown and enabled. Unlike
// QAbstractButton::setShortcut, it leaves the button's mnemonic working.
inline void AddButtonKey(QAbstractButton* button, const QKeySequence& key) {
  auto* shortcut = new QShortcut(key, button);
  QObject::connect(shortcut, &QShortcut::activated, button, &QAbstractButton::click);
}

}  // namespace vellicord::ui
