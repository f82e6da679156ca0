#include "dialogs/code_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "dialogs/code_table_model.h"
#include "dialogs/prompts.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::WriteFile;

// LF line ends and a title line: loads fine, but is not the layout OK writes.
constexpr char kFile[] =
    "Vellicord code table\n~1\nA\n.-\nB\n-...\n~2\n1\n.----\n~3\n/\n-..-.\n~4\n[AR]\n.-.-.\n~5\n"
    "ｲ\n.-\n~6\n";

class CodeDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(file_, kFile);
    ASSERT_EQ(table_.LoadCodeTable(file_), kTableOk);
    canonical_ = table_.Serialize();
  }

  // Shows the dialog and opens the editor of a cell; returns the editor.
  QLineEdit* EditCell(TDialogMorseCode& dialog, Category c, int row, int column) {
    if (!dialog.isVisible()) dialog.show();
    QApplication::setActiveWindow(&dialog);
    QTableView* grid = dialog.Grid(c);
    dialog.findChild<QTabWidget*>("PageControlMorseCode")->setCurrentWidget(grid);
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, column));
    grid->edit(grid->currentIndex());
    QApplication::processEvents();
    return qobject_cast<QLineEdit*>(QApplication::focusWidget());
  }
  static QWidget* Focus() { return QApplication::focusWidget(); }

  ui::ScriptedPrompts prompts_;
  testing::TempDir dir_;
  std::filesystem::path file_ = dir_ / "Vellicord.dat";
  CodeTable table_;
  std::string canonical_;
};

TEST_F(CodeDialogTest, KeystrokesReachTheTableAtOnce) {
  TDialogMorseCode dialog(table_, file_);
  QLineEdit* editor = EditCell(dialog, Category::Figure, 1, 0);  // the trailing row
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "7");
  EXPECT_EQ(table_.RowCount(Category::Figure), 3);  // a new trailing row at once
  EXPECT_TRUE(dialog.TableChanged());

  QTest::keyClick(Focus(), Qt::Key_Tab);  // on to the code cell
  QTest::keyClicks(Focus(), "-.");
  QTest::keyClick(Focus(), Qt::Key_Home);
  QTest::keyClicks(Focus(), "-.");  // the caret stays where the user put it
  EXPECT_EQ(table_.FindCode("7"), "-.-.");
  EXPECT_EQ(ReadFile(file_), kFile);  // nothing saved yet

  // Typing into the trailing row and erasing again removes the row at once.
  QTest::keyClicks(EditCell(dialog, Category::Figure, 2, 0), "8");
  EXPECT_EQ(table_.RowCount(Category::Figure), 4);
  QTest::keyClick(Focus(), Qt::Key_Backspace);
  EXPECT_EQ(table_.RowCount(Category::Figure), 3);
  EXPECT_EQ(dialog.GridModel(Category::Figure)->rowCount(), 3);

  // Esc puts back what the cell held when its editor opened.
  QTest::keyClicks(EditCell(dialog, Category::Letter, 0, 1), "xx");
  EXPECT_EQ(table_.FindCode("A"), "xx");
  QTest::keyClick(Focus(), Qt::Key_Escape);
  EXPECT_EQ(table_.FindCode("A"), ".-");
  EXPECT_TRUE(dialog.isVisible());  // the first Esc only leaves the cell
}

TEST_F(CodeDialogTest, RefusesWhatTheFileCannotHoldAndSaysWhy) {
  TDialogMorseCode dialog(table_, file_);
  CodeTableModel* model = dialog.GridModel(Category::Special);
  QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
  auto* reason = dialog.findChild<QLabel*>("LabelRefusal");

  // Typed: the token cell keeps "~", the editor shows "~1", the dialog why.
  QLineEdit* editor = EditCell(dialog, Category::Special, 1, 0);
  QTest::keyClicks(editor, "~1");
  EXPECT_EQ(table_.Row(Category::Special, 1).token, "~");
  EXPECT_EQ(editor->text(), "~1");
  EXPECT_TRUE(reason->isVisible());
  EXPECT_TRUE(reason->text().contains("~1")) << reason->text().toStdString();
  QTest::keyClick(editor, Qt::Key_2);
  EXPECT_EQ(table_.Row(Category::Special, 1).token, "~12");
  EXPECT_FALSE(reason->isVisible());

  // Pasted: a line break is kept by the editor but refused by the cell.
  QApplication::clipboard()->setText("[HH]\n........");
  editor = EditCell(dialog, Category::Special, 2, 0);
  editor->paste();
  EXPECT_EQ(table_.RowCount(Category::Special), 3);  // the trailing row stays empty
  EXPECT_TRUE(reason->isVisible());
  EXPECT_TRUE(reason->text().contains("line break")) << reason->text().toStdString();

  const std::pair<int, QString> refused[] = {
      {0, "~6"}, {0, "A\nB"}, {1, ".-\r"}, {0, QString("A") + QChar(0)}};
  for (const auto& [column, text] : refused) {
    reason->hide();
    EXPECT_FALSE(model->setData(model->index(0, column), text)) << text.toStdString();
    EXPECT_TRUE(reason->isVisibleTo(&dialog));
  }
  EXPECT_EQ(table_.Row(Category::Special, 0), (CodeEntry{"[AR]", ".-.-."}));
  EXPECT_TRUE(model->setData(model->index(0, 1), "~1"));  // a code line is never a marker

  // A code with other characters than "." and "-" is kept and marked.
  EXPECT_TRUE(model->setData(model->index(0, 1), ".-x"));
  EXPECT_EQ(table_.FindCode("[AR]"), ".-x");
  EXPECT_TRUE(model->index(0, 1).data(Qt::BackgroundRole).isValid());
  EXPECT_FALSE(model->index(0, 1).data(Qt::ToolTipRole).toString().isEmpty());
  EXPECT_FALSE(model->index(0, 0).data(Qt::BackgroundRole).isValid());
  EXPECT_FALSE(dialog.GridModel(Category::Letter)->index(0, 1).data(Qt::BackgroundRole).isValid());

  // The editing rule through the model: rows come and go as the views expect.
  EXPECT_TRUE(model->setData(model->index(0, 0), ""));
  EXPECT_TRUE(model->setData(model->index(0, 1), ""));  // entry emptied: gone
  EXPECT_EQ(model->rowCount(), 2);
  EXPECT_EQ(model->index(0, 0).data().toString(), "~12");
}

TEST_F(CodeDialogTest, OkWritesTheTableAsSerializeGivesIt) {
  TDialogMorseCode dialog(table_, file_);
  dialog.show();
  dialog.findChild<QPushButton*>("ButtonOK")->click();  // no edits: still rewritten
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(ReadFile(file_), canonical_);

  CodeTableModel* model = dialog.GridModel(Category::Wabun);
  model->setData(model->index(1, 0), "ﾛ");
  model->setData(model->index(1, 1), ".-.-");
  dialog.show();
  dialog.findChild<QPushButton*>("ButtonOK")->click();
  EXPECT_EQ(ReadFile(file_), table_.Serialize());
  EXPECT_NE(ReadFile(file_).find("ﾛ\r\n.-.-\r\n~6"), std::string::npos);
  EXPECT_TRUE(dialog.TableChanged());  // only a load clears it
}

TEST_F(CodeDialogTest, FailedSaveSaysWhyAndKeepsTheDialogWithItsEdits) {
  TDialogMorseCode dialog(table_, dir_ / "no-such-folder" / "Vellicord.dat");
  dialog.show();
  CodeTableModel* model = dialog.GridModel(Category::Letter);
  model->setData(model->index(0, 1), "-");
  dialog.findChild<QPushButton*>("ButtonOK")->click();
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_TRUE(prompts_.messages[0].text.contains("no-such-folder"))
      << prompts_.messages[0].text.toStdString();
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(table_.FindCode("A"), "-");
}

// Cancel, Esc and the close box all drop the edits by reading the file again.
TEST_F(CodeDialogTest, CancelEscAndCloseBoxReadTheFileAgain) {
  const std::function<void(TDialogMorseCode&)> ways[] = {
      [](TDialogMorseCode& d) { d.findChild<QPushButton*>("ButtonCancel")->click(); },
      [](TDialogMorseCode& d) { QTest::keyClick(&d, Qt::Key_Escape); },
      [](TDialogMorseCode& d) { d.close(); },
  };
  for (const auto& close : ways) {
    TDialogMorseCode dialog(table_, file_);
    dialog.show();
    CodeTableModel* model = dialog.GridModel(Category::Letter);
    model->setData(model->index(2, 0), "C");
    model->setData(model->index(0, 0), "");
    model->setData(model->index(0, 1), "");
    ASSERT_EQ(table_.FindCode("A"), "");
    close(dialog);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(table_.Serialize(), canonical_);
    EXPECT_FALSE(dialog.TableChanged());
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(model->index(0, 0).data().toString(), "A");
  }
  EXPECT_TRUE(prompts_.messages.empty());
  EXPECT_EQ(ReadFile(file_), kFile);
}

TEST_F(CodeDialogTest, CancelWithTheFileGoneNamesItAndKeepsTheTable) {
  TDialogMorseCode dialog(table_, file_);
  dialog.show();
  CodeTableModel* model = dialog.GridModel(Category::Letter);
  model->setData(model->index(0, 1), "-");
  std::filesystem::remove(file_);
  dialog.findChild<QPushButton*>("ButtonCancel")->click();
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_TRUE(prompts_.messages[0].text.contains("Vellicord.dat"));
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(table_.FindCode("A"), "-");
  EXPECT_TRUE(dialog.TableChanged());
}

// The dialog opens with the first cell current and no editor open: Enter
// there is OK and Esc Cancel. Typing opens the cell's editor; Enter then only
// ends the cell, and the next Enter is OK.
TEST_F(CodeDialogTest, OpensOnTheFirstCellWithNoEditorOpen) {
  struct Case {
    const char* typed;
    std::vector<Qt::Key> keys;  // after the typing; the last one closes
    QDialog::DialogCode result;
    const char* token_of_first;  // in the table once closed
  };
  const Case cases[] = {
      {"", {Qt::Key_Return}, QDialog::Accepted, "A"},
      {"", {Qt::Key_Enter}, QDialog::Accepted, "A"},
      {"", {Qt::Key_Escape}, QDialog::Rejected, "A"},
      {"x", {Qt::Key_Return, Qt::Key_Return}, QDialog::Accepted, "x"},
      {"x", {Qt::Key_Escape, Qt::Key_Escape}, QDialog::Rejected, "A"},
      {"x", {Qt::Key_Return, Qt::Key_Escape}, QDialog::Rejected, "A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.typed) + " then " + std::to_string(c.keys.size()) + " keys");
    WriteFile(file_, kFile);
    ASSERT_EQ(table_.LoadCodeTable(file_), kTableOk);
    TDialogMorseCode dialog(table_, file_);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QApplication::processEvents();
    QTableView* grid = dialog.Grid(Category::Letter);
    ASSERT_EQ(Focus(), grid);  // the grid itself: no cell editor
    EXPECT_EQ(grid->currentIndex(), grid->model()->index(0, 0));
    if (*c.typed) {
      QTest::keyClicks(grid, c.typed);
      ASSERT_NE(qobject_cast<QLineEdit*>(Focus()), nullptr);
    }
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      EXPECT_TRUE(dialog.isVisible()) << "before key " << i;
      QTest::keyClick(Focus(), c.keys[i]);
      QApplication::processEvents();  // an editor closes on the next turn of the loop
    }
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), c.result);
    EXPECT_EQ(table_.Row(Category::Letter, 0).token, c.token_of_first);
  }
}

TEST_F(CodeDialogTest, EnterEndsTheCellThenPressesOkAndTabLeavesTheGrid) {
  TDialogMorseCode dialog(table_, file_);
  QTest::keyClicks(EditCell(dialog, Category::Letter, 2, 0), "C");
  QTest::keyClick(Focus(), Qt::Key_Tab);
  QTest::keyClicks(Focus(), "-.-.");
  QTest::keyClick(Focus(), Qt::Key_Tab);  // into the new trailing row
  QTest::keyClick(Focus(), Qt::Key_Tab);
  QTest::keyClick(Focus(), Qt::Key_Tab);  // past the last cell
  QTest::keyClick(Focus(), Qt::Key_Tab);
  EXPECT_EQ(Focus()->objectName(), "ButtonOK");
  EXPECT_EQ(table_.RowCount(Category::Letter), 4);

  QTest::keyClicks(EditCell(dialog, Category::Letter, 0, 1), ".-.-");
  QTest::keyClick(Focus(), Qt::Key_Return);
  QApplication::processEvents();  // the editor closes on the next turn of the loop
  EXPECT_TRUE(dialog.isVisible());  // the first Enter ends the cell
  QTest::keyClick(Focus(), Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(ReadFile(file_), table_.Serialize());
  EXPECT_NE(ReadFile(file_).find("A\r\n.-.-\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vellicord
