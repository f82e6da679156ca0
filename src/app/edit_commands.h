// The Edit menu's five text commands, acting on the text area whichever
// control has the focus.
//
// EditClick is their one enable rule: Cut, Copy and Delete need a selection
// of at least one character, Paste text on the clipboard; Cut, Paste and
// Delete also need an editable text area. It runs when the Edit menu opens
// and before each of the five shortcuts, which act only when their command
// is enabled and are never passed on to the control that has the focus
// (Ctrl+C in the speed box copies the text area's selection).
// User-interface thread only.
#pragma once

#include <QObject>

class QAction;
class QMenu;
class QPlainTextEdit;
class QWidget;

namespace vellicord {

class EditCommands : public QObject {
  Q_OBJECT

 public:
  // Adds the commands to menu; shortcuts are taken over in every widget of
  // window.
  EditCommands(QPlainTextEdit& memo, QMenu& menu, QWidget& window);

  QAction* Cut() const { return cut_; }
  QAction* Copy() const { return copy_; }
  QAction* Paste() const { return paste_; }
  QAction* Delete() const { return delete_; }
  QAction* SelectAll() const { return select_all_; }

  void EditClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAction* ActionFor(QEvent* event) const;

  QPlainTextEdit& memo_;
  QWidget& window_;
  QAction* cut_;
  QAction* copy_;
  QAction* paste_;
  QAction* delete_;
  QAction* select_all_;
};

}  // namespace vellicord
