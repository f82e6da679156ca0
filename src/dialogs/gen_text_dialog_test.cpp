/*
 * Drives the real dialog through its child widgets, found by object name, against the shipped code
 * table and a plain memo. The fixture fixes the clock, and with it the seed, so that generated
 * text can be compared with a direct GenerateText call. Messages go to the scripted prompts, where
 * the tests count and read them. The cases cover the linked count boxes, the enabling of boxes,
 * the single undo step, keyboard use, refusals and cancelling.
 */
#include "dialogs/gen_text_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include "dialogs/prompts.h"
#include "model/text.h"
#include "test_util.h"

namespace vellicord {
namespace {

class GenTextDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(table_.LoadCodeTable(testing::ShippedTable()), kTableOk);
    memo_.setPlainText("CQ CQ DE JA1");
    dialog_.SetSecondsClock([] { return 1700000000; });
    dialog_.show();
  }
  QCheckBox* Box(int n) { return dialog_.findChild<QCheckBox*>(QString("CheckBox%1").arg(n)); }
  QSpinBox* Words() { return dialog_.findChild<QSpinBox*>("CSpinEdit1"); }
  QSpinBox* Chars() { return dialog_.findChild<QSpinBox*>("CSpinEdit2"); }
  void ClickOk() { dialog_.findChild<QPushButton*>("OKBtn")->click(); }

  ui::ScriptedPrompts prompts_;
  CodeTable table_;
  QPlainTextEdit memo_;
  // Declared last because it refers to table_ and memo_: it is built after them and destroyed
  // before them.
  TDialogGenText dialog_{table_, memo_};
};

TEST_F(GenTextDialogTest, CountBoxesFollowEachOther) {
  EXPECT_EQ(Words()->value(), 100);
  EXPECT_EQ(Chars()->value(), 500);
  struct Step {
    bool set_words;  // else the character count
    int value, words, chars;
  };
  // The steps run on one dialog, each from the state the last one left. 503 must survive although
  // 100 words would make 500, and 3 characters show 1 word, the box's minimum, without becoming 5.
  // The last step reaches both maxima.
  const Step steps[] = {
      {true, 7, 7, 35},   {false, 503, 100, 503},    {false, 3, 1, 3},
      {true, 101, 101, 505}, {true, 1000, 1000, 5000},
  };
  for (const Step& s : steps) {
    (s.set_words ? Words() : Chars())->setValue(s.value);
    EXPECT_EQ(Words()->value(), s.words) << s.value;
    EXPECT_EQ(Chars()->value(), s.chars) << s.value;
  }
}

TEST_F(GenTextDialogTest, WabunStandsAloneAndRandomGroupsDisableTheWordCount) {
  Box(2)->setChecked(true);
  Box(5)->setChecked(true);
  for (int n = 1; n <= 4; ++n) EXPECT_FALSE(Box(n)->isEnabled()) << n;
  EXPECT_TRUE(Box(1)->isChecked());  // ticks stay as they were
  Chars()->setValue(60);
  ClickOk();
  const QString text = memo_.toPlainText();
  ASSERT_FALSE(text.isEmpty());
  // Halfwidth kana such as ｲ (U+FF72) lie above 0x3000 and Latin letters and digits below it, so
  // the ticks still standing on boxes 1 and 2 must have added nothing.
  for (QChar ch : text) EXPECT_TRUE(ch == ' ' || ch == '\n' || ch.unicode() >= 0x3000) << text.toStdString();

  Box(5)->setChecked(false);
  for (int n = 1; n <= 4; ++n) EXPECT_TRUE(Box(n)->isEnabled()) << n;
  EXPECT_TRUE(Box(2)->isChecked());

  Box(6)->setChecked(false);
  EXPECT_FALSE(Words()->isEnabled());
  Box(6)->setChecked(true);
  EXPECT_TRUE(Words()->isEnabled());
}

TEST_F(GenTextDialogTest, OkReplacesTheTextInOneUndoableStep) {
  int changes = 0;
  QObject::connect(&memo_, &QPlainTextEdit::textChanged, [&] { ++changes; });
  ClickOk();
  EXPECT_EQ(dialog_.result(), QDialog::Accepted);
  EXPECT_EQ(changes, 1);
  const QStringList lines = memo_.toPlainText().split('\n');
  // Five letters and a space make 6 characters, and five such groups make a line of 30 holding 25
  // letters; 500 / 25 gives 20 lines.
  ASSERT_EQ(lines.size(), 20);  // the defaults: 500 letters
  for (const QString& line : lines) EXPECT_EQ(line.size(), 30) << line.toStdString();

  // The text is the core's for the clock's second.
  const auto expected = GenerateText(table_, GenChoices{}, 500, 1700000000);
  EXPECT_EQ(lines.first().toStdString(), expected.lines.front());

  memo_.undo();
  EXPECT_EQ(memo_.toPlainText(), "CQ CQ DE JA1");
}

TEST_F(GenTextDialogTest, EnterInTheCountBoxGenerates) {
  Chars()->setFocus();
  Chars()->selectAll();
  // The first key makes the value 3 and sets the word box to 1. If that wrote 5 back, the second
  // key would not give 30.
  QTest::keyClicks(Chars(), "30");
  QTest::keyClick(Chars(), Qt::Key_Return);
  EXPECT_FALSE(dialog_.isVisible());
  const QStringList lines = memo_.toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_EQ(lines[0].size(), 30);  // 25 tokens in five groups
  EXPECT_EQ(lines[1].size(), 6);   // 5 tokens and their space
}

TEST_F(GenTextDialogTest, NothingToDrawLeavesTheTextAndSaysWhy) {
  Box(1)->setChecked(false);
  ClickOk();
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_TRUE(dialog_.isVisible());  // the user can tick a category and try again
  EXPECT_EQ(memo_.toPlainText(), "CQ CQ DE JA1");

  // Letters is ticked here as well and has an entry, so a refusal naming Wabun shows that Letters
  // does not stand in for it.
  CodeTable no_wabun;
  no_wabun.AddEntry(Category::Letter, {"E", "."});
  TDialogGenText dialog(no_wabun, memo_);
  dialog.show();
  dialog.findChild<QCheckBox*>("CheckBox5")->setChecked(true);
  dialog.findChild<QPushButton*>("OKBtn")->click();
  ASSERT_EQ(prompts_.messages.size(), 2u);
  EXPECT_TRUE(prompts_.messages[1].text.contains("Wabun"));
  EXPECT_EQ(memo_.toPlainText(), "CQ CQ DE JA1");
}

TEST_F(GenTextDialogTest, CancelAndEscLeaveTheText) {
  dialog_.findChild<QPushButton*>("CancelBtn")->click();
  EXPECT_FALSE(dialog_.isVisible());
  dialog_.show();
  QTest::keyClick(&dialog_, Qt::Key_Escape);
  EXPECT_FALSE(dialog_.isVisible());
  EXPECT_EQ(memo_.toPlainText(), "CQ CQ DE JA1");
}

}  // namespace
}  // namespace vellicord
