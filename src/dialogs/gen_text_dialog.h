// TDialogGenText: generates random practice groups from the code table's
// categories and puts them into the main window's text area.
// User-interface thread only.
#pragma once

#include <QDialog>

#include "model/code_table.h"

class QPlainTextEdit;

namespace vellicord {

class TDialogGenText : public QDialog {
  Q_OBJECT

 public:
  // memo: the text area whose text a generation replaces.
  TDialogGenText(const CodeTable& table, QPlainTextEdit& memo, QWidget* parent = nullptr);

 private:
  const CodeTable& table_;
  QPlainTextEdit& memo_;
};

}  // namespace vellicord
