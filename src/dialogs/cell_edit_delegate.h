// CellEditDelegate: a line editor for the code table's cells that hands
// every keystroke, deletion or paste to the model at once, so that the
// editing rule runs while the user types. A text the model refuses stays in
// the editor, shown in red, and the cell keeps its last accepted text.
// Esc puts back the text the cell had when its editor opened (the editing
// rule runs on that too) and closes the editor; in a cell where nothing was
// typed, Esc is left to the dialog.
// User-interface thread only.
#pragma once

#include <QStyledItemDelegate>

namespace vellicord {

class CellEditDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  // Leaves the editor alone when it already shows the cell's text, so that a
  // keystroke handed to the model does not move the caret.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override;
};

}  // namespace vellicord
