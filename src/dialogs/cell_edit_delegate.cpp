/*
 * Commits a line editor's text to the model at each edit and marks the editor when the model
 * refuses it. Typing emits commitData, on which the view calls setModelData; the editor itself
 * carries its opening text and whether it was last refused, as one delegate serves many cells.
 */
#include "dialogs/cell_edit_delegate.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace vellicord {

namespace {
// Not set until a text is first refused; until then it reads as false.
constexpr char kRefusedProperty[] = "refused";
constexpr char kOriginalProperty[] = "original";  // the cell's text when the editor opened
}

QWidget* CellEditDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    line->setProperty(kOriginalProperty, index.data(Qt::EditRole));
    // textEdited comes from the user's edits and not from setText, so filling the editor commits
    // nothing. The cast is needed because createEditor is const and the signal is not.
    connect(line, &QLineEdit::textEdited, this,
            [this, line] { emit const_cast<CellEditDelegate*>(this)->commitData(line); });
  }
  return editor;
}

void CellEditDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (line && line->text() == index.data(Qt::EditRole).toString()) return;
  QStyledItemDelegate::setEditorData(editor, index);
}

void CellEditDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
  auto* line = qobject_cast<QLineEdit*>(editor);
  if (!line) {
    QStyledItemDelegate::setModelData(editor, model, index);
    return;
  }
  const bool refused = !model->setData(index, line->text(), Qt::EditRole);
  // The style sheet is touched only when the verdict changes, not at each keystroke.
  if (line->property(kRefusedProperty).toBool() == refused) return;
  line->setProperty(kRefusedProperty, refused);
  line->setStyleSheet(refused ? "QLineEdit { color: #b00000; }" : QString());
}

bool CellEditDelegate::eventFilter(QObject* object, QEvent* event) {
  auto* line = qobject_cast<QLineEdit*>(object);
  if (line && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Nothing typed in this cell: the key is the dialog's.
    if (line->text() == line->property(kOriginalProperty).toString()) return false;
    line->setText(line->property(kOriginalProperty).toString());
    // setText does not emit textEdited, so the restored text is committed by hand.
    emit commitData(line);
    // Putting back an empty text may have removed the row, and the editor
    // with it.
    if (!line->isVisible()) return true;
  }
  // For Esc the base class now closes the editor; other keys and events get its usual handling.
  return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace vellicord
