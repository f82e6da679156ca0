// TDialogMorseCode: the code table editor, five tabs of two-column grids
// over the one CodeTable that the renderer, the sender and the generator
// read; every keystroke in a cell reaches the table at once. OK saves the
// table to its file (a failed save says why and keeps the dialog open);
// Cancel, Esc and the close box read the file again, dropping the edits.
// After the dialog closes, the caller looks at TableChanged.
// User-interface thread only.
#pragma once

#include <array>
#include <filesystem>

#include <QDialog>

#include "model/code_table.h"

class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;

namespace vellicord {

class CodeTableModel;

class TDialogMorseCode : public QDialog {
  Q_OBJECT

 public:
  TDialogMorseCode(CodeTable& table, std::filesystem::path file, QWidget* parent = nullptr);
  ~TDialogMorseCode() override;

  CodeTable& Table() { return table_; }
  bool TableChanged() const { return table_.TableChanged(); }

  QTableView* Grid(Category c) const { return grids_[static_cast<int>(c)]; }
  CodeTableModel* GridModel(Category c) const { return models_[static_cast<int>(c)]; }

  // Cancel: reads the file again (a failure is shown) and closes.
  void reject() override;

 private:
  void ButtonOKClick();
  // Reads the table file into the grids; false after a failure, shown.
  bool Reload();
  void ShowRefusal(const QString& reason);

  CodeTable& table_;
  std::filesystem::path file_;
  QTabWidget* page_control_ = nullptr;
  std::array<QTableView*, kCategoryCount> grids_{};
  std::array<CodeTableModel*, kCategoryCount> models_{};
  QLabel* refusal_ = nullptr;
  QPushButton* button_ok_ = nullptr;
  QPushButton* button_cancel_ = nullptr;
};

}  // namespace vellicord
