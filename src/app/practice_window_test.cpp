#include "app/practice_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "app/main_window.h"
#include "app/window_test_util.h"
#include "dialogs/prompts.h"
#include "model/data_folder.h"
#include "model/keyer.h"
#include "send/virtual_device.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::Soon;
using testing::WriteFile;

// The colours of the result's rows, fragment by fragment: "r" green
// (right), "w" red (wrong, missed or extra), "g" grey (a gap); blanks and
// the rows' names left out.
std::vector<std::string> Colours(const QTextEdit& result) {
  std::vector<std::string> rows;
  for (QTextBlock b = result.document()->begin(); b.isValid(); b = b.next()) {
    std::string out;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      if (f.text().trimmed().isEmpty() || !f.charFormat().hasProperty(QTextFormat::ForegroundBrush)) {
        continue;
      }
      const QString colour = f.charFormat().foreground().color().name();
      out += colour == "#1a7f37" ? 'r' : colour == "#cf222e" ? 'w' : colour == "#8c959f" ? 'g' : '?';
    }
    if (!out.empty()) rows.push_back(out);
  }
  return rows;
}

class PracticeTest : public testing::WindowFixture {
 protected:
  void SetUp() override { CopyTable(); }
  void Start() {
    MakeWorkspaceAndWindow();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    // Sound > Practice... by its shortcut.
    QTest::keyClick(window_.get(), Qt::Key_R, Qt::ControlModifier);
    practice_ = &window_->Practice();
    ASSERT_TRUE(practice_->isVisible());
    ASSERT_TRUE(Soon([&] { return QApplication::activeWindow() == practice_; }));
    practice_->SetClock([] { return QDateTime(QDate(2026, 12, 16), QTime(10, 0)); });
  }
  template <typename T>
  T* Find(const char* name) {
    return practice_->findChild<T*>(name);
  }
  // Types into a box as a user would: select all, type, Tab away.
  void Type(QWidget* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
  }
  QString Status() { return Find<QLabel>("PracticeStatus")->text(); }
  // A button's shortcut clicks it a moment later, as a click shows: waits
  // until the status line says something new.
  void Press(int key, Qt::KeyboardModifiers modifiers = Qt::AltModifier) {
    const QString before = Status();
    QTest::keyClick(practice_, static_cast<Qt::Key>(key), modifiers);
    ASSERT_TRUE(Soon([&] { return Status() != before; })) << before.toStdString();
  }
  void PressStart() { Press(Qt::Key_S); }
  void PressCheck() { Press(Qt::Key_Return, Qt::ControlModifier); }

  PracticeWindow* practice_ = nullptr;
};

TEST_F(PracticeTest, ALessonPlaysHiddenAndACopyWithTwoErrorsScoresEighty) {
  Start();
  Type(Find<QSpinBox>("PracticeGroups"), "2");
  EXPECT_EQ(Find<QLabel>("PracticeLessonChars")->text(), "Characters: K M");
  practice_->SetNextSeed(17);
  PressStart();

  // The text plays into the device, hidden; the main window stays usable
  // but does not play over it.
  const std::string sent = practice_->SentText();
  ASSERT_EQ(sent.size(), 11u);
  ASSERT_TRUE(Soon([&] { return !device_->Plays().empty(); }));
  EXPECT_FALSE(window_->findChild<QAction*>("Play")->isEnabled());
  EXPECT_TRUE(Find<QPlainTextEdit>("PracticeCopy")->hasFocus());
  for (QLabel* label : practice_->findChildren<QLabel*>()) {
    EXPECT_FALSE(label->text().contains(QString::fromStdString(sent))) << label->objectName().toStdString();
  }
  EXPECT_TRUE(Find<QTextEdit>("PracticeResult")->toPlainText().isEmpty());
  ASSERT_TRUE(Soon([&] { return Idle(); }));
  EXPECT_TRUE(window_->findChild<QAction*>("Play")->isEnabled());

  // The copy: the first character taken for the other, the last one missed.
  std::string copy = sent.substr(0, sent.size() - 1);
  copy[0] = copy[0] == 'K' ? 'M' : 'K';
  QTest::keyClicks(Find<QPlainTextEdit>("PracticeCopy"), QString::fromStdString(copy));
  PressCheck();

  EXPECT_EQ(Find<QLabel>("PracticeAccuracy")->text(), "Accuracy 80.0 % (2 errors in 10 characters)");
  // Sent row: the first wrong, one missed (which of equal neighbours is
  // the alignment's choice), eight right; the copy row: the first wrong, a
  // gap under the missed one.
  const auto rows = Colours(*Find<QTextEdit>("PracticeResult"));
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].size(), 10u);
  ASSERT_EQ(rows[1].size(), 10u);
  EXPECT_EQ(rows[0][0], 'w');
  EXPECT_EQ(rows[1][0], 'w');
  EXPECT_EQ(std::count(rows[0].begin(), rows[0].end(), 'r'), 8) << rows[0];
  const auto gap = rows[1].find('g');
  ASSERT_NE(gap, std::string::npos) << rows[1];
  EXPECT_EQ(rows[0][gap], 'w');
  EXPECT_EQ(std::count(rows[1].begin(), rows[1].end(), 'r'), 8) << rows[1];
  EXPECT_TRUE(Status().contains("Below 90 %")) << Status().toStdString();
  EXPECT_FALSE(Find<QPushButton>("PracticeNext")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("PracticeCheck")->isEnabled());  // scored once

  const std::string stats = ReadFile(dir_ / kPracticeFileName);
  EXPECT_NE(stats.find("S\t2026-12-16 10:00\tKoch 2\t80.0\t10\t2\n"), std::string::npos) << stats;
  EXPECT_TRUE(prompts_.messages.empty());

  // A perfect copy with "go on" ticked takes the next lesson.
  Find<QCheckBox>("PracticeAdvance")->setChecked(true);
  Find<QPushButton>("PracticeStart")->setFocus();
  PressStart();
  ASSERT_TRUE(Soon([&] { return Idle() && Find<QPushButton>("PracticeCheck")->isEnabled(); }));
  QTest::keyClicks(Find<QPlainTextEdit>("PracticeCopy"),
                   QString::fromStdString(practice_->SentText()));
  PressCheck();
  EXPECT_EQ(Find<QLabel>("PracticeAccuracy")->text(), "Accuracy 100.0 % (0 errors in 10 characters)");
  EXPECT_EQ(Find<QSpinBox>("PracticeLesson")->value(), 3);
  EXPECT_EQ(practice_->Stats().sessions.size(), 2u);
  EXPECT_EQ(practice_->Stats().chars.at(copy[0] == 'K' ? "M" : "K").taken_for.size(), 1u);
}

TEST_F(PracticeTest, StoppedTextIsNotScoredAndTheCopyWaits) {
  Start();
  device_->HoldCompletions();
  PressStart();
  ASSERT_TRUE(Soon([&] { return !device_->Plays().empty(); }));
  EXPECT_FALSE(Find<QPushButton>("PracticeStart")->isEnabled());
  EXPECT_FALSE(Find<QComboBox>("PracticeMode")->isEnabled());
  Press(Qt::Key_Escape, Qt::NoModifier);  // Stop
  device_->ReleaseCompletions();
  ASSERT_TRUE(Soon([&] { return Idle(); }));
  EXPECT_FALSE(Find<QPushButton>("PracticeCheck")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>("PracticeStart")->isEnabled());
  EXPECT_TRUE(Find<QComboBox>("PracticeMode")->isEnabled());
  EXPECT_FALSE(std::filesystem::exists(dir_ / kPracticeFileName));
}

// One holder of the sound output at a time, each window following it: the
// main window's playing locks the practice window, and the practice text
// is the practice window's to stop.
TEST_F(PracticeTest, EachWindowFollowsWhoHoldsTheSoundOutput) {
  Start();
  device_->HoldCompletions();
  window_->PlayClick();
  ASSERT_TRUE(Soon([&] { return !device_->Plays().empty(); }));
  EXPECT_FALSE(Find<QPushButton>("PracticeStart")->isEnabled());
  EXPECT_TRUE(Find<QSpinBox>("PracticeSpeed")->isReadOnly());
  QTest::keyClick(window_.get(), Qt::Key_F6);  // Stop
  device_->ReleaseCompletions();
  ASSERT_TRUE(Soon([&] { return Idle() && Find<QPushButton>("PracticeStart")->isEnabled(); }));
  EXPECT_FALSE(Find<QSpinBox>("PracticeSpeed")->isReadOnly());

  device_->HoldCompletions();
  PressStart();
  ASSERT_TRUE(Soon([&] { return window_->Playback().CanStop(); }));
  EXPECT_FALSE(window_->findChild<QAction*>("Stop")->isEnabled());
  EXPECT_TRUE(Find<QPushButton>("PracticeStop")->isEnabled());
  device_->ReleaseCompletions();
  ASSERT_TRUE(Soon([&] { return Idle(); }));
  EXPECT_TRUE(Find<QPushButton>("PracticeCheck")->isEnabled());
  EXPECT_TRUE(window_->findChild<QAction*>("Play")->isEnabled());
}

TEST_F(PracticeTest, SpeedBoxesSetTheOneKeyingOwner) {
  Start();
  auto* speed = Find<QSpinBox>("PracticeSpeed");
  Type(speed, "20");
  Find<QSpinBox>("PracticeTone")->setFocus();
  EXPECT_EQ(workspace_->Keying().SpeedWpm(), 20);
  EXPECT_EQ(window_->CSpinEditSpeed().value(), 20);

  // One step up from plain timing is the slowest effective speed, and one
  // step down from it plain again.
  auto* effective = Find<QSpinBox>("PracticeEffective");
  EXPECT_EQ(effective->text(), "plain");
  effective->setFocus();
  QTest::keyClick(effective, Qt::Key_Up);
  EXPECT_EQ(workspace_->Keying().EffectiveSpeedWpm(), 5);
  EXPECT_EQ(effective->value(), 5);
  QTest::keyClick(effective, Qt::Key_Down);
  EXPECT_EQ(workspace_->Keying().EffectiveSpeedWpm(), 0);
  EXPECT_EQ(effective->text(), "plain");
  workspace_->Keying().SetEffectiveSpeed(10);
  EXPECT_EQ(effective->value(), 10);
}

// As in the main window: digits beyond the range stay as typed until the
// box is left, then the nearest value of the range applies.
TEST_F(PracticeTest, KeyingBoxesBringTypedNumbersIntoRange) {
  Start();
  const struct {
    const char* box;
    const char* typed;
    const char* shown;
    int (KeyingSettings::*value)() const;
    int stored;
  } cases[] = {
      {"PracticeSpeed", "45", "40", &KeyingSettings::SpeedWpm, 40},
      {"PracticeEffective", "45", "40", &KeyingSettings::EffectiveSpeedWpm, 40},
      {"PracticeEffective", "3", "plain", &KeyingSettings::EffectiveSpeedWpm, 0},
      {"PracticeTone", "9000", "3000", &KeyingSettings::ToneHz, 3000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " " + c.typed);
    auto* box = Find<QSpinBox>(c.box);
    Type(box, c.typed);
    Find<QPlainTextEdit>("PracticeCopy")->setFocus();
    EXPECT_EQ(box->text().toStdString(), c.shown);
    EXPECT_EQ((workspace_->Keying().*c.value)(), c.stored);
  }
  EXPECT_EQ(window_->CSpinEditSpeed().value(), 40);
}

TEST_F(PracticeTest, ADamagedStatisticsFileIsSetAsideAndSaid) {
  WriteFile(dir_ / kPracticeFileName, "not ours\n");
  Start();
  ASSERT_TRUE(Soon([&] { return !prompts_.messages.empty(); }));
  const QString text = prompts_.messages[0].text;
  EXPECT_TRUE(text.contains(QString::fromStdString((dir_ / kPracticeFileName).string()))) << text.toStdString();
  EXPECT_TRUE(text.contains("Vellicord-practice.tsv.damaged")) << text.toStdString();
  EXPECT_EQ(ReadFile(dir_ / "Vellicord-practice.tsv.damaged"), "not ours\n");
}

TEST_F(PracticeTest, EachModeMakesItsText) {
  std::filesystem::copy_file(std::filesystem::path(VELLICORD_SOURCE_DIR) / "data" / kWordListFileName,
                             dir_ / kWordListFileName);
  Start();
  Type(Find<QSpinBox>("PracticeGroups"), "3");
  auto* mode = Find<QComboBox>("PracticeMode");
  struct Case {
    PracticeMode mode;
    const char* contains;
  };
  for (const Case& c : {Case{PracticeMode::kWabun, "ｲ"}, Case{PracticeMode::kCallsigns, ""},
                        Case{PracticeMode::kWords, ""}, Case{PracticeMode::kQso, "CQ CQ CQ DE"}}) {
    mode->setCurrentIndex(static_cast<int>(c.mode));
    PressStart();
    ASSERT_TRUE(Soon([&] { return Idle() && Find<QPushButton>("PracticeCheck")->isEnabled(); }))
        << Status().toStdString();
    EXPECT_NE(practice_->SentText().find(c.contains), std::string::npos) << practice_->SentText();
  }
  // A length in minutes: a minute of callsigns at 12 WPM (60 characters) is
  // about eight.
  mode->setCurrentIndex(static_cast<int>(PracticeMode::kCallsigns));
  Find<QComboBox>("PracticeLengthUnit")->setCurrentIndex(1);
  Type(Find<QSpinBox>("PracticeGroups"), "1");
  PressStart();
  const std::string calls = practice_->SentText();
  const auto count = std::count(calls.begin(), calls.end(), ' ') + 1;
  EXPECT_GE(count, 5) << calls;
  EXPECT_LE(count, 12) << calls;
  ASSERT_TRUE(Soon([&] { return Idle(); }));
  Find<QComboBox>("PracticeLengthUnit")->setCurrentIndex(0);
  Type(Find<QSpinBox>("PracticeGroups"), "3");

  // Chosen characters: nothing ticked says so; one ticked plays only it.
  mode->setCurrentIndex(static_cast<int>(PracticeMode::kChosen));
  PressStart();
  EXPECT_EQ(Status(), "Nothing to play: no character is ticked.");
  auto* list = Find<QListWidget>("PracticeChosen");
  const auto found = list->findItems("[AR]", Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1);
  found[0]->setCheckState(Qt::Checked);
  PressStart();
  ASSERT_TRUE(Soon([&] { return Idle() && Find<QPushButton>("PracticeCheck")->isEnabled(); }));
  for (const TextToken& t : SplitTokens(practice_->SentText())) {
    EXPECT_TRUE(t.token == "[AR]" || t.token == " ") << t.token;
  }
}

// Ticked characters that the table keys alike are named under the list;
// the line goes when they are no longer ticked together.
TEST_F(PracticeTest, ChosenCharactersSayWhichSoundAlike) {
  Start();
  Find<QComboBox>("PracticeMode")->setCurrentIndex(static_cast<int>(PracticeMode::kChosen));
  auto* list = Find<QListWidget>("PracticeChosen");
  auto* alike = Find<QLabel>("PracticeChosenAlike");
  auto tick = [&](const char* token, bool on) {
    const auto found = list->findItems(QString::fromUtf8(token), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << token;
    found[0]->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  };
  for (const char* token : {"[SK]", "K", "[VA]", "M", "ﾖ"}) tick(token, true);
  EXPECT_TRUE(alike->isVisible());
  EXPECT_EQ(alike->text().toStdString(),
            "M and ﾖ sound alike: either copy counts.\n"
            "[SK] and [VA] sound alike: either copy counts.");
  tick("[VA]", false);
  tick("ﾖ", false);
  EXPECT_FALSE(alike->isVisible());
  tick("ﾖ", true);
  EXPECT_TRUE(alike->isVisible());
  Find<QComboBox>("PracticeMode")->setCurrentIndex(static_cast<int>(PracticeMode::kKoch));
  EXPECT_FALSE(alike->isVisible());
}

}  // namespace
}  // namespace vellicord
