/*
 * Stops the cursor at the grid's two corners and leaves the remaining steps to QTableView.
 */
#include "dialogs/code_grid.h"

namespace vellicord {

QModelIndex CodeGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  const QModelIndex current = currentIndex();
  if (model() && current.isValid()) {
    const int rows = model()->rowCount(rootIndex());
    const int columns = model()->columnCount(rootIndex());
    const bool at_end = current.row() == rows - 1 && current.column() == columns - 1;
    const bool at_start = current.row() == 0 && current.column() == 0;
    // An invalid index leaves the view no cell to move to, so Tab passes to the focus chain.
    if ((action == MoveNext && at_end) || (action == MovePrevious && at_start)) return {};
  }
  return QTableView::moveCursor(action, modifiers);
}

}  // namespace vellicord
