// CodeGrid: the table view of one code table category. Tab and Shift+Tab
// move from cell to cell and, past the last or before the first cell, on to
// the next or previous control, instead of wrapping around inside the grid.
// User-interface thread only.
#pragma once

#include <QTableView>

namespace vellicord {

class CodeGrid : public QTableView {
  Q_OBJECT

 public:
  using QTableView::QTableView;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

}  // namespace vellicord
