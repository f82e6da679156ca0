// TDialogMorseCode: the code table editor, five tabs of two-column grids
// over the one CodeTable that the renderer, the sender and the generator
// read. OK saves the table to its file; Cancel reads the file again. After
// the dialog closes, the caller looks at TableChanged.
// User-interface thread only.
#pragma once

#include <filesystem>

#include <QDialog>

#include "model/code_table.h"

namespace vellicord {

class TDialogMorseCode : public QDialog {
  Q_OBJECT

 public:
  TDialogMorseCode(CodeTable& table, std::filesystem::path file, QWidget* parent = nullptr);

  CodeTable& Table() { return table_; }
  bool TableChanged() const { return table_.TableChanged(); }

 private:
  CodeTable& table_;
  std::filesystem::path file_;
};

}  // namespace vellicord
