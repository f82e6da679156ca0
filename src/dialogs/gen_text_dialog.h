// TDialogGenText: generates random practice groups from the code table's
// categories and puts them into the main window's text area, replacing its
// text as one edit (which the text area can undo). When the chosen
// categories have no entries, the text stays as it was, the user is told
// why, and the dialog stays open.
// User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QDialog>

#include "model/code_table.h"
#include "model/text_generator.h"

class QCheckBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace vellicord {

class TDialogGenText : public QDialog {
  Q_OBJECT

 public:
  // memo: the text area whose text a generation replaces.
  TDialogGenText(const CodeTable& table, QPlainTextEdit& memo, QWidget* parent = nullptr);
  ~TDialogGenText() override;

  // The choices as the boxes stand.
  GenChoices Choices() const;
  // Whole seconds of the calendar time that seed a generation; tests set it.
  void SetSecondsClock(std::function<std::int64_t()> clock) { seconds_ = std::move(clock); }

 private:
  // The handlers keep the names the dialog's controls have always had.
  void CheckBox5Click(bool ticked);       // Wabun: the four Latin boxes off or on
  void CheckBox6Click(bool ticked);       // groups of five: the word count on or off
  void CSpinEdit1Change(int words);       // the character count follows, 1 : 5
  void CSpinEdit2Change(int characters);  // the word count follows, 5 : 1
  void OKBtnClick();                      // generates into the text area

  const CodeTable& table_;
  QPlainTextEdit& memo_;
  std::function<std::int64_t()> seconds_;
  std::array<QCheckBox*, kCategoryCount> category_boxes_{};
  QCheckBox* check_box6_ = nullptr;
  QSpinBox* spin_words_ = nullptr;
  QSpinBox* spin_chars_ = nullptr;
  // Set except while one count box sets the other; a change of a count box
  // while it is clear is no change by the user.
  bool spin_sync_ = true;
};

}  // namespace vellicord
