/*
 * Serves cells straight from the CodeTable, with no copy of its own. An edit in setData passes the
 * refusal check, then the test for unchanged text, and then PreviewCell, which foretells whether a
 * row will come or go. That must be known before SetCell runs, because Qt wants the begin call
 * ahead of a row change.
 */
#include "dialogs/code_table_model.h"

#include <QBrush>
#include <QColor>

namespace vellicord {

namespace {
constexpr int kColumns = 2;  // token, code
}

CodeTableModel::CodeTableModel(CodeTable& table, Category category, QObject* parent)
    : QAbstractTableModel(parent), table_(table), category_(category) {}

int CodeTableModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return shown_rows_ >= 0 ? shown_rows_ : table_.RowCount(category_);
}

int CodeTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

bool CodeTableModel::HasUnkeyedCharacters(const std::string& code) {
  // For ".-x" the search stops at position 2, so the code is marked. An empty code gives npos,
  // which leaves the trailing row unmarked.
  return code.find_first_not_of(".-") != std::string::npos;
}

QVariant CodeTableModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
  const CodeEntry& row = table_.Row(category_, index.row());
  const std::string& cell = index.column() == 0 ? row.token : row.code;
  const bool marked = index.column() == 1 && HasUnkeyedCharacters(cell);
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      return QString::fromStdString(cell);
    case Qt::BackgroundRole:
      return marked ? QVariant(QBrush(QColor(255, 214, 204))) : QVariant();
    case Qt::ForegroundRole:
      return marked ? QVariant(QBrush(QColor(128, 0, 0))) : QVariant();
    case Qt::ToolTipRole:
      return marked ? QVariant(tr("Only \".\" and \"-\" are keyed: the other characters of "
                                  "this code are skipped."))
                    : QVariant();
    default:
      return {};
  }
}

Qt::ItemFlags CodeTableModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool CodeTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid)) return false;
  std::string text = value.toString().toStdString();
  const int row = index.row();
  const int column = index.column();
  if (const std::string refusal = CellRefusal(column, text); !refusal.empty()) {
    emit CellRefused(QString::fromStdString(refusal));
    return false;
  }
  // Sent before the comparison below, so that going back to the held text also counts as accepted:
  // with "~" held and "~1" refused, erasing the "1" changes nothing in the table but still ends
  // the refusal.
  emit CellAccepted();
  const CodeEntry& current = table_.Row(category_, row);
  if (text == (column == 0 ? current.token : current.code)) return true;

  switch (table_.PreviewCell(category_, row, column, text)) {
    case CodeTable::CellEdit::kRowAdded: {
      // The table takes the cell and the new trailing row in one step; the
      // views see the cell change first and the new row after it.
      const int trailing = rowCount();
      // Holds rowCount at the old figure while the table is already one row longer. With 2 rows
      // before, views handling dataChanged still see 2; the hold ends before endInsertRows, so
      // they then count 3.
      shown_rows_ = trailing;
      table_.SetCell(category_, row, column, std::move(text));
      emit dataChanged(index, index);
      beginInsertRows({}, trailing, trailing);
      shown_rows_ = -1;
      endInsertRows();
      break;
    }
    case CodeTable::CellEdit::kRowRemoved:
      // Both calls take the row number from before the removal, so SetCell has to stand between
      // them.
      beginRemoveRows({}, row, row);
      table_.SetCell(category_, row, column, std::move(text));
      endRemoveRows();
      break;
    case CodeTable::CellEdit::kCellOnly:
      table_.SetCell(category_, row, column, std::move(text));
      emit dataChanged(index, index);
      break;
  }
  return true;
}

}  // namespace vellicord
