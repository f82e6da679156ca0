// CodeTableModel: one category of the CodeTable as a two-column table model
// (column 0 the token, column 1 the code), working on the table itself, so
// that an edit is seen by every reader of the table at once. Every row is
// shown, the empty trailing row included; setData applies the table's
// editing rule and reports added and removed rows to the views.
// User-interface thread only.
#pragma once

#include <QAbstractTableModel>

#include "model/code_table.h"

namespace vellicord {

class CodeTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  CodeTableModel(CodeTable& table, Category category, QObject* parent = nullptr);

  Category category() const { return category_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // Refuses, with CellRefused, what the table's file cannot hold; a text equal
  // to the cell's is no edit.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // Bracket a change of the whole table made behind the model (a reload).
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }

  // Whether a code holds characters other than "." and "-" (which the keyers
  // skip).
  static bool HasUnkeyedCharacters(const std::string& code);

 signals:
  void CellRefused(const QString& reason);
  void CellAccepted();

 private:
  CodeTable& table_;
  const Category category_;
  int shown_rows_ = -1;  // the row count the views know, while a new row is on its way
};

}  // namespace vellicord
