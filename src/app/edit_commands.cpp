/*
 * Builds the text commands in a menu and routes their shortcuts to one text area through an
 * application-wide event filter. Opening the menu or pressing a shortcut first runs EditClick,
 * which sets the enabled states from the selection, the clipboard and the read-only flag. A key
 * press then passes through ActionFor, which finds its command by shortcut.
 */
#include "app/edit_commands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>

#include "app/icons.h"

namespace vellicord {
namespace {

QAction* AddCommand(QMenu& menu, const char* name, const QString& text, const QKeySequence& keys,
                    std::optional<Picture> picture) {
  QAction* action = menu.addAction(text);
  action->setObjectName(name);
  action->setShortcut(keys);
  if (picture) action->setIcon(PictureIcon(*picture));
  return action;
}

}  // namespace

EditCommands::EditCommands(QPlainTextEdit& memo, QMenu& menu, QWidget& window)
    : QObject(&menu), memo_(memo), window_(window) {
  cut_ = AddCommand(menu, "Cut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), Picture::Cut);
  copy_ = AddCommand(menu, "Copy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), Picture::Copy);
  paste_ = AddCommand(menu, "Paste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), Picture::Paste);
  delete_ = AddCommand(menu, "Delete", "&Delete", QKeySequence(Qt::CTRL | Qt::Key_Delete),
                       Picture::Delete);
  select_all_ = AddCommand(menu, "SelectAll", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A),
                           std::nullopt);
  // Nothing has run EditClick yet, so these start disabled. Select All stays enabled, and
  // EditClick leaves it alone.
  for (QAction* a : {cut_, copy_, paste_, delete_}) a->setEnabled(false);

  connect(cut_, &QAction::triggered, &memo_, &QPlainTextEdit::cut);
  connect(copy_, &QAction::triggered, &memo_, &QPlainTextEdit::copy);
  connect(paste_, &QAction::triggered, &memo_, &QPlainTextEdit::paste);
  connect(delete_, &QAction::triggered, this, [this] {
    // Edits through a text cursor ignore the widget's read-only flag, so it is tested here.
    // textCursor() returns a copy, but removing its selection changes the shared document.
    if (!memo_.isReadOnly()) memo_.textCursor().removeSelectedText();
  });
  connect(select_all_, &QAction::triggered, &memo_, &QPlainTextEdit::selectAll);
  connect(&menu, &QMenu::aboutToShow, this, &EditCommands::EditClick);
  qApp->installEventFilter(this);
}

void EditCommands::EditClick() {
  const QMimeData* clip = QApplication::clipboard()->mimeData();
  const bool selection = memo_.textCursor().hasSelection();
  const bool editable = !memo_.isReadOnly();
  cut_->setEnabled(selection && editable);
  copy_->setEnabled(selection);
  delete_->setEnabled(selection && editable);
  paste_->setEnabled(editable && clip && clip->hasText());
}

// The cast needs a key event, so eventFilter must sort out the event types first. Modifiers count
// in the match: Ctrl+Shift+C does not find Copy.
QAction* EditCommands::ActionFor(QEvent* event) const {
  const auto* key = static_cast<QKeyEvent*>(event);
  const QKeySequence pressed(key->keyCombination());
  for (QAction* a : {cut_, copy_, paste_, delete_, select_all_}) {
    if (a->shortcut() == pressed) return a;
  }
  return nullptr;
}

bool EditCommands::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) {
    return false;
  }
  auto* widget = qobject_cast<QWidget*>(watched);
  // The filter sees events of the whole application, including objects that are not widgets. A
  // dialog is its own window, so its keys keep their usual effect.
  if (!widget || widget->window() != &window_) return false;
  QAction* action = ActionFor(event);
  if (!action) return false;
  // Take the key from the focused control (it would act on its own text);
  // run the rule, then the command if it is enabled, and swallow the key.
  event->accept();
  // One key press can arrive twice, as ShortcutOverride and then as KeyPress. Only the first runs
  // the command; the second is just swallowed, otherwise Ctrl+V would paste twice.
  if (event->type() == QEvent::ShortcutOverride) {
    EditClick();
    if (action->isEnabled()) action->trigger();
  }
  return true;
}

}  // namespace vellicord
