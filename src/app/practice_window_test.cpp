#include "app/practice_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include "app/main_window.h"
#include "charts/accuracy_chart.h"
#include "charts/chart_style.h"
#include "charts/session_chart.h"
#include "practice/lessons.h"
#include "app/window_placement.h"
#include "app/window_test_util.h"
#include "conditions/condition_values.h"
#include "charts/ladder_chart.h"
#include "dialogs/prompts.h"
#include "model/data_folder.h"
#include "model/keyer.h"
#include "model/settings_names.h"
#include "playback/virtual_device.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::Soon;
using testing::WriteFile;

// The colours of the result's rows, character by character: "r" green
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
      const char mark = colour == "#1a7f37"   ? 'r'
                        : colour == "#cf222e" ? 'w'
                        : colour == "#8c959f" ? 'g'
                                              : '?';
      for (const QChar c : f.text()) {
        if (!c.isSpace()) out += mark;
      }
    }
    if (!out.empty()) rows.push_back(out);
  }
  return rows;
}

class PracticeTest : public testing::WindowFixture {
 protected:
  void SetUp() override { CopyTable(); }
  // Opens the practice window over a fresh workspace; with no_delay, its
  // start delay set to none.
  void Start(bool no_delay = true) {
    MakeWorkspaceAndWindow();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    // Sound > Practice... by its shortcut.
    QTest::keyClick(window_.get(), Qt::Key_R, Qt::ControlModifier);
    practice_ = &window_->Practice();
    ASSERT_TRUE(practice_->isVisible());
    ASSERT_TRUE(Soon([&] { return QApplication::activeWindow() == practice_; }));
    practice_->SetClock([] { return QDateTime(QDate(2026, 12, 16), QTime(10, 0)); });
    if (no_delay) Find<QSpinBox>("PracticeStartDelay")->setValue(0);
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

  EXPECT_EQ(Find<QLabel>("PracticeAccuracy")->text(),
            "Accuracy 80.0 % (2 errors in 10 characters; in groups 1 and 2)");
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
  // Taken, the next lesson is not offered again until it is passed.
  EXPECT_FALSE(Find<QPushButton>("PracticeNext")->isEnabled());
  QTest::keyClick(practice_, Qt::Key_N, Qt::AltModifier);
  QTest::qWait(50);
  EXPECT_EQ(Find<QSpinBox>("PracticeLesson")->value(), 3);
  EXPECT_EQ(practice_->Stats().sessions.size(), 2u);
  EXPECT_EQ(practice_->Stats().chars.at(copy[0] == 'K' ? "M" : "K").taken_for.size(), 1u);
}

// A check's result is read where it is: the focus goes to the result view,
// its caret at the start and moved line by line by the arrow keys, and the
// score and the verdict are announced.
TEST_F(PracticeTest, ACheckTakesTheFocusToTheResultAndAnnouncesIt) {
  Start();
  Type(Find<QSpinBox>("PracticeGroups"), "2");
  PressStart();
  ASSERT_TRUE(Soon([&] { return Idle(); }));
  QTest::keyClicks(Find<QPlainTextEdit>("PracticeCopy"),
                   QString::fromStdString(practice_->SentText()));
  testing::HeardAnnouncements heard;
  PressCheck();
  auto* result = Find<QTextEdit>("PracticeResult");
  ASSERT_TRUE(Soon([&] { return result->hasFocus(); }));
  EXPECT_EQ(result->textCursor().position(), 0);
  QTest::keyClick(result, Qt::Key_Down);
  EXPECT_EQ(result->textCursor().blockNumber(), 1);
  ASSERT_FALSE(heard.said.empty());
  EXPECT_EQ(heard.said.back(), Find<QLabel>("PracticeAccuracy")->text() + " " + Status());
  EXPECT_TRUE(Status().contains("90 % or more")) << Status().toStdString();
}

std::size_t FramesPlayed(const VirtualDevice& device) {
  std::size_t frames = 0;
  for (const VirtualDevice::Play& play : device.Plays()) frames += play.frames;
  return frames;
}

// The result shows the text by its groups, each row named by the number of
// its first group and the errors placed by group; Replay (Alt+R) plays the
// same text again without scoring it; Practise my misses (Alt+M) plays the
// characters the check missed.
TEST_F(PracticeTest, TheResultIsByGroupAndCanBeReplayedAndItsMissesPractised) {
  Start();
  Type(Find<QSpinBox>("PracticeLesson"), "4");
  Type(Find<QSpinBox>("PracticeGroups"), "10");
  EXPECT_FALSE(Find<QPushButton>("PracticeReplay")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("PracticeMisses")->isEnabled());
  practice_->SetNextSeed(5);
  PressStart();
  const std::string sent = practice_->SentText();
  ASSERT_EQ(sent.size(), 59u) << sent;
  ASSERT_TRUE(Soon([&] { return Idle(); }));
  const std::size_t frames = FramesPlayed(*device_);
  // Groups 3 and 9 each with a character taken for another.
  std::string copy = sent;
  for (std::size_t at : {2 * 6 + 1, 8 * 6 + 3}) copy[at] = copy[at] == 'K' ? 'M' : 'K';
  QTest::keyClicks(Find<QPlainTextEdit>("PracticeCopy"), QString::fromStdString(copy));
  PressCheck();
  EXPECT_EQ(Find<QLabel>("PracticeAccuracy")->text(),
            "Accuracy 96.0 % (2 errors in 50 characters; in groups 3 and 9)");
  // Rows of at most 40 characters: groups 1 to 6, then 7 to 10, as sent.
  const QStringList lines = Find<QTextEdit>("PracticeResult")->toPlainText().split('\n');
  ASSERT_GE(lines.size(), 5);
  EXPECT_EQ(lines[0].trimmed().toStdString(), "1 Sent  " + sent.substr(0, 35));
  EXPECT_EQ(lines[1].trimmed().toStdString(), "Copy  " + copy.substr(0, 35));
  EXPECT_EQ(lines[3].trimmed().toStdString(), "7 Sent  " + sent.substr(36));

  auto* replay = Find<QPushButton>("PracticeReplay");
  ASSERT_TRUE(replay->isEnabled());
  Press(Qt::Key_R);
  EXPECT_EQ(Status(), "Replaying the text you checked...");
  EXPECT_FALSE(Find<QPushButton>("PracticeStart")->isEnabled());
  ASSERT_TRUE(Soon([&] { return Idle() && Find<QPushButton>("PracticeStart")->isEnabled(); }));
  EXPECT_EQ(FramesPlayed(*device_), 2 * frames);  // the same text, keyed alike
  EXPECT_EQ(Status(), "Replayed. Start plays a new text.");
  EXPECT_FALSE(Find<QPushButton>("PracticeCheck")->isEnabled());  // nothing more to score
  EXPECT_EQ(practice_->Stats().sessions.size(), 1u);
  EXPECT_TRUE(replay->isEnabled());  // and again, as often as wished

  Press(Qt::Key_M);
  EXPECT_EQ(Find<QComboBox>("PracticeMode")->currentIndex(), static_cast<int>(PracticeMode::kMisses));
  const std::string misses = practice_->SentText();
  ASSERT_FALSE(misses.empty()) << Status().toStdString();
  // The two characters missed, and the ones they were taken for.
  std::string drilled = " ";
  for (std::size_t at : {2 * 6 + 1, 8 * 6 + 3}) drilled += {sent[at], copy[at]};
  EXPECT_EQ(misses.find_first_not_of(drilled), std::string::npos) << misses;
  EXPECT_NE(misses.find(sent[2 * 6 + 1]), std::string::npos) << misses;
  ASSERT_TRUE(Soon([&] { return Idle(); }));
}

// A QSO's result is by line: each line's first row named L1, L2, ..., and
// so is a QSO of one line.
TEST_F(PracticeTest, AQsoResultIsByLine) {
  Start();
  Find<QComboBox>("PracticeMode")->setCurrentIndex(static_cast<int>(PracticeMode::kQso));
  const struct {
    const char* overs;
    bool second_line;  // where a line's first character is missed
    const char* where;
    QStringList named;
  } cases[] = {{"2", true, "; in line 2)", {"L1", "L2"}}, {"1", false, "; in line 1)", {"L1"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.overs);
    Type(Find<QSpinBox>("PracticeGroups"), c.overs);
    practice_->SetNextSeed(3);
    PressStart();
    ASSERT_TRUE(Soon([&] { return Idle() && Find<QPushButton>("PracticeCheck")->isEnabled(); }));
    const std::string sent = practice_->SentText();
    const std::size_t missed = c.second_line ? sent.find('\n') + 1 : 0;
    // Scoring leaves out blanks and line breaks: were the character missed
    // also the one before it, the miss could be placed on either.
    const std::size_t before = sent.find_last_not_of(" \r\n", missed == 0 ? 0 : missed - 1);
    ASSERT_TRUE(missed == 0 || sent[before] != sent[missed]) << sent;
    std::string copy = sent;
    copy.erase(missed, 1);
    Find<QPlainTextEdit>("PracticeCopy")->setPlainText(QString::fromStdString(copy));
    PressCheck();
    EXPECT_TRUE(Find<QLabel>("PracticeAccuracy")->text().endsWith(c.where))
        << Find<QLabel>("PracticeAccuracy")->text().toStdString();
    QStringList named;
    for (const QString& line : Find<QTextEdit>("PracticeResult")->toPlainText().split('\n')) {
      if (line.contains(" Sent ")) named << line.left(3).trimmed();
    }
    named.removeAll("");  // the further rows of a long line
    EXPECT_EQ(named, c.named);
  }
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
  EXPECT_FALSE(Find<QSpinBox>("PracticeSpeed")->isEnabled());
  QTest::keyClick(window_.get(), Qt::Key_F6);  // Stop
  device_->ReleaseCompletions();
  ASSERT_TRUE(Soon([&] { return Idle() && Find<QPushButton>("PracticeStart")->isEnabled(); }));
  EXPECT_TRUE(Find<QSpinBox>("PracticeSpeed")->isEnabled());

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
  WriteFile(dir_ / kSettingsFileName, "[KEYING]\nEffectiveSpeed=0\n");  // plain, chosen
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
  WriteFile(dir_ / kSettingsFileName, "[KEYING]\nEffectiveSpeed=0\n");  // plain, chosen
  Start();
  const struct {
    const char* box;
    const char* typed;
    const char* shown;
    int (KeyingSettings::*value)() const;
    int stored;
  } cases[] = {
      {"PracticeSpeed", "45", "40", &KeyingSettings::SpeedWpm, 40},
      {"PracticeEffective", "45", "40 (plain)", &KeyingSettings::EffectiveSpeedWpm, 40},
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

// The lesson and the start delay read what was typed whole: a number beyond
// the range becomes its nearest end (stored so), and the box says so.
TEST_F(PracticeTest, LessonAndStartDelayBoxesTakeTheNearestValueAndSaySo) {
  Start();
  auto* lesson = Find<QSpinBox>("PracticeLesson");
  auto* delay = Find<QSpinBox>("PracticeStartDelay");
  const QString last_lesson = QString::number(lesson->maximum());
  const struct {
    QSpinBox* box;
    const char* typed;
    QString shown;
    QString note;
  } cases[] = {
      {lesson, "99999", last_lesson,
       "99999 is above " + last_lesson + ", the most this box takes."},
      {lesson, "1", "2", "1 is below 2, the least this box takes."},
      {delay, "99", "5 s", "99 is above 5 s, the most this box takes."},
      {delay, "3", "3 s", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    QSignalSpy notes(c.box, SIGNAL(Corrected(QString)));
    Type(c.box, c.typed);
    Find<QPlainTextEdit>("PracticeCopy")->setFocus();
    EXPECT_EQ(c.box->text().toStdString(), c.shown.toStdString());
    ASSERT_TRUE(Soon([&] { return notes.size() == (c.note.isEmpty() ? 0 : 1); }));
    if (!c.note.isEmpty()) {
      EXPECT_EQ(notes[0][0].toString().toStdString(), c.note.toStdString());
    }
  }
  EXPECT_EQ(workspace_->Settings().GetString(kPracticeStartSection, kStartDelayKey), "3");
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

// A statistics file that cannot be read is left alone all run; a sending
// score then says which file was not written.
TEST_F(PracticeTest, AnUnreadableStatisticsFileIsNamedWhenAScoreIsNotSaved) {
  std::filesystem::create_directory(dir_ / kPracticeFileName);
  Start();
  ASSERT_TRUE(Soon([&] { return !prompts_.messages.empty(); }));
  CopyScore score;
  ASSERT_TRUE(ScoreCopy("KM", "KM", &score, nullptr));
  std::string error;
  EXPECT_FALSE(workspace_->Practice().RecordKeyed(score, &error));
  const QString said = QString::fromStdString(error);
  const QString path = QString::fromStdString((dir_ / kPracticeFileName).string());
  EXPECT_TRUE(said.contains(path)) << said.toStdString();
  EXPECT_EQ(Find<QLabel>("PracticeStatsFile")->text(), said);
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / kPracticeFileName));
}

TEST_F(PracticeTest, TheStatisticsShowTheMostFrequentConfusions) {
  // Words, callsigns and QSOs (T lines) are not the character lessons'.
  WriteFile(dir_ / kPracticeFileName,
            "Vellicord practice 2\n"
            "C\tK\t10\t8\tR\t2\n"
            "C\tM\t40\t10\tN\t12\tT\t3\n"
            "C\tN\t30\t20\tM\t3\n"
            "T\tE\t50\t0\tI\t50\n");
  Start();
  EXPECT_EQ(Find<QLabel>("PracticeConfusions")->text(),
            "Most frequent confusions (sent → taken for, times): M → N 12, M → T 3, N → M 3, "
            "K → R 2");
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
    Type(Find<QSpinBox>("PracticeGroups"), "3");  // each mode keeps a length of its own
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
  Type(Find<QSpinBox>("PracticeGroups"), "3");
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

// A number typed into a keying box and not yet applied when Start is
// pressed is what the text plays with; while it plays the boxes are locked,
// not open to typing that goes nowhere.
TEST_F(PracticeTest, KeyingBoxesAreLockedWhileATextPlaysAndATypedSpeedPlays) {
  Start();
  Type(Find<QSpinBox>("PracticeSpeed"), "45");  // out of range: 40 once the box is left
  device_->HoldCompletions();
  PressStart();
  ASSERT_TRUE(Soon([&] { return !device_->Plays().empty(); }));
  EXPECT_EQ(workspace_->Keying().SpeedWpm(), 40);
  // The first tone: a dot or a dash at 40 WPM (30 or 90 ms), not at 12
  // (100 or 300 ms) at 44.1 kHz.
  EXPECT_LT(device_->Plays()[0].frames, 0.095 * 44100);
  for (const char* box : {"PracticeSpeed", "PracticeEffective", "PracticeTone"}) {
    EXPECT_FALSE(Find<QSpinBox>(box)->isEnabled()) << box;
  }
  device_->ReleaseCompletions();
  ASSERT_TRUE(Soon([&] { return Idle(); }));
  for (const char* box : {"PracticeSpeed", "PracticeEffective", "PracticeTone"}) {
    EXPECT_TRUE(Find<QSpinBox>(box)->isEnabled()) << box;
  }
}

// What the status line, the Next lesson button and the boxes say is true of
// the mode and lesson shown, after a check and after the choice changes.
TEST_F(PracticeTest, EachMessageSaysWhatIsTrueOfTheModeShown) {
  std::filesystem::copy_file(std::filesystem::path(VELLICORD_SOURCE_DIR) / "data" / kWordListFileName,
                             dir_ / kWordListFileName);
  Start();
  auto* mode = Find<QComboBox>("PracticeMode");
  auto* lesson = Find<QSpinBox>("PracticeLesson");
  auto* groups = Find<QSpinBox>("PracticeGroups");
  auto* next = Find<QPushButton>("PracticeNext");
  const struct {
    PracticeMode mode;
    int lesson;
    bool right;  // the copy is the text, or one wrong character
    const char* says;
    bool next;
  } checks[] = {
      {PracticeMode::kKoch, 2, false, "Below 90 %: practise lesson 2 again.", false},
      {PracticeMode::kKoch, 44, true,
       "90 % or more in lesson 44, the last one: to go further, raise the speed or lower the "
       "effective speed.",
       false},
      {PracticeMode::kWords, 0, false, "Scored.", false},
      {PracticeMode::kQso, 0, true, "Scored.", false},
      {PracticeMode::kKoch, 2, true, "90 % or more: lesson 3 is open (Next lesson).", true},
  };
  for (const auto& c : checks) {
    SCOPED_TRACE(c.says);
    mode->setCurrentIndex(static_cast<int>(c.mode));
    if (c.lesson) lesson->setValue(c.lesson);
    if (c.mode != PracticeMode::kQso) groups->setValue(2);
    PressStart();
    ASSERT_TRUE(Soon([&] { return Idle() && Find<QPushButton>("PracticeCheck")->isEnabled(); }));
    EXPECT_EQ(Find<QPlainTextEdit>("PracticeCopy")->hasFocus(), true);
    Find<QPlainTextEdit>("PracticeCopy")
        ->insertPlainText(c.right ? QString::fromStdString(practice_->SentText()) : "Q");
    PressCheck();
    EXPECT_EQ(Status().toStdString(), c.says);
    EXPECT_EQ(next->isEnabled(), c.next);
  }

  // Lesson 2 passed: the offer is for it alone, and the status line follows
  // the choice shown.
  const struct {
    PracticeMode mode;
    int lesson;
    const char* says;
    bool next;
  } changes[] = {
      {PracticeMode::kChosen, 0, "Chosen characters: Start when ready.", false},
      {PracticeMode::kWords, 0, "Words: Start when ready.", false},
      {PracticeMode::kKoch, 0, "Lesson 2: Start when ready.", true},
      {PracticeMode::kKoch, 3, "Lesson 3: Start when ready.", false},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.says);
    mode->setCurrentIndex(static_cast<int>(c.mode));
    if (c.lesson) lesson->setValue(c.lesson);
    EXPECT_EQ(Status().toStdString(), c.says);
    EXPECT_EQ(next->isEnabled(), c.next);
  }
  lesson->setValue(2);
  Press(Qt::Key_N);
  EXPECT_EQ(Status().toStdString(), "Lesson 3: Start when ready.");
  EXPECT_EQ(lesson->value(), 3);
  EXPECT_FALSE(next->isEnabled());

  // The length's unit agrees with its count.
  const struct {
    PracticeMode mode;
    int minutes;
    int count;
    const char* shown;
  } lengths[] = {
      {PracticeMode::kKoch, 0, 1, "1 group"},   {PracticeMode::kKoch, 0, 12, "12 groups"},
      {PracticeMode::kCallsigns, 0, 1, "1 call"}, {PracticeMode::kWords, 0, 1, "1 word"},
      {PracticeMode::kQso, 0, 1, "1 over"},     {PracticeMode::kQso, 0, 3, "3 overs"},
      {PracticeMode::kWords, 1, 1, "1 min"},
  };
  for (const auto& c : lengths) {
    SCOPED_TRACE(c.shown);
    mode->setCurrentIndex(static_cast<int>(c.mode));
    Find<QComboBox>("PracticeLengthUnit")->setCurrentIndex(c.minutes);
    Type(groups, QString::number(c.count));
    EXPECT_EQ(groups->text().toStdString(), c.shown);
  }

  // An effective speed not below the speed keys plainly, and says so; 0 is
  // plain at once.
  auto* effective = Find<QSpinBox>("PracticeEffective");
  Type(effective, "20");
  EXPECT_EQ(effective->text().toStdString(), "20 (plain)");
  Type(effective, "10");
  EXPECT_EQ(effective->text().toStdString(), "10");
  Type(effective, "0");
  EXPECT_EQ(workspace_->Keying().EffectiveSpeedWpm(), 0);
  Find<QPlainTextEdit>("PracticeCopy")->setFocus();
  EXPECT_EQ(effective->text().toStdString(), "plain");
}

// A copy of nothing is not a session of 0 %: Check says so, records nothing
// and waits for the copy.
TEST_F(PracticeTest, AnEmptyCopyIsNotScored) {
  Start();
  PressStart();
  ASSERT_TRUE(Soon([&] { return Idle() && Find<QPushButton>("PracticeCheck")->isEnabled(); }));
  QTest::keyClicks(Find<QPlainTextEdit>("PracticeCopy"), "  ");
  PressCheck();
  EXPECT_EQ(Status(), "Cannot score: nothing is copied; type what you heard first.");
  EXPECT_TRUE(Find<QPushButton>("PracticeCheck")->isEnabled());
  EXPECT_TRUE(Find<QLabel>("PracticeAccuracy")->text().isEmpty());
  EXPECT_TRUE(practice_->Stats().sessions.empty());
  EXPECT_FALSE(std::filesystem::exists(dir_ / kPracticeFileName));
}

// Start counts the delay down, second by second, before the first tone;
// Stop in the countdown gives the output back. The delay is kept.
TEST_F(PracticeTest, TheStartDelayCountsDownBeforeTheFirstTone) {
  Start(false);
  auto* delay = Find<QSpinBox>("PracticeStartDelay");
  EXPECT_EQ(delay->text(), "1 s");  // without a stored delay
  Type(delay, "2");
  practice_->DriveCountdown();
  PressStart();
  EXPECT_EQ(Status(), "Starting in 2 s... get ready to copy.");
  EXPECT_FALSE(window_->findChild<QAction*>("Play")->isEnabled());
  EXPECT_FALSE(delay->isEnabled());
  practice_->CountdownTick();
  EXPECT_EQ(Status(), "Starting in 1 s... get ready to copy.");
  QTest::qWait(50);
  EXPECT_TRUE(device_->Plays().empty());
  EXPECT_FALSE(window_->Playback().Busy());
  practice_->CountdownTick();
  EXPECT_EQ(Status(), "Listening... type what you hear.");
  ASSERT_TRUE(Soon([&] { return Idle() && Find<QPushButton>("PracticeCheck")->isEnabled(); }));
  EXPECT_FALSE(device_->Plays().empty());

  // Stopped in the countdown: nothing plays, nothing to check.
  const std::size_t played = device_->Plays().size();
  PressStart();
  EXPECT_TRUE(Find<QPushButton>("PracticeStop")->isEnabled());
  Press(Qt::Key_Escape, Qt::NoModifier);
  EXPECT_TRUE(Find<QPushButton>("PracticeStart")->isEnabled());
  EXPECT_FALSE(Find<QPushButton>("PracticeCheck")->isEnabled());
  EXPECT_TRUE(window_->findChild<QAction*>("Play")->isEnabled());
  practice_->CountdownTick();
  QTest::qWait(50);
  EXPECT_EQ(device_->Plays().size(), played);

  EXPECT_EQ(workspace_->Settings().GetString(kPracticeStartSection, kStartDelayKey), "2");
  MakeWindow();
  EXPECT_EQ(window_->Practice().findChild<QSpinBox*>("PracticeStartDelay")->value(), 2);
}

TEST(PracticePlacementTest, BesideTheMainWindowAndOnTheScreen) {
  const QRect screen(0, 0, 1920, 1080);
  const struct {
    QRect main;
    QSize size;
    QPoint at;
  } cases[] = {
      {{100, 100, 400, 400}, {600, 500}, {500, 100}},     // to the right
      {{1200, 100, 400, 400}, {600, 500}, {600, 100}},    // to the left: no room on the right
      {{500, 100, 1000, 400}, {600, 500}, {1320, 100}},   // no room beside: at the screen's right
      {{100, 900, 400, 150}, {600, 500}, {500, 580}},     // kept above the screen's bottom
      {{100, -50, 400, 400}, {600, 500}, {500, 0}},       // and below its top
      {{100, 100, 400, 400}, {2500, 1500}, {0, 0}},       // larger than the screen
  };
  for (const auto& c : cases) {
    const QPoint at = PlaceBeside(c.main, c.size, screen);
    EXPECT_EQ(at, c.at) << c.main.x() << "," << c.main.y() << ": " << at.x() << "," << at.y();
  }
  // On a screen that does not start at the origin.
  EXPECT_EQ(PlaceBeside({1920, 0, 400, 400}, {600, 500}, {1920, 0, 1280, 1024}), QPoint(2320, 0));
}

// The window opens on the screen, not over the corner of it, and where it
// was closed last time, unless that is off every screen.
TEST_F(PracticeTest, OpensOnScreenAndWhereItWasLeft) {
  Start();
  const QRect screen = practice_->screen()->availableGeometry();
  EXPECT_TRUE(screen.contains(practice_->pos()))
      << practice_->pos().x() << "," << practice_->pos().y();
  EXPECT_NE(practice_->pos(), screen.topLeft());
  // The screen holds all of it: nothing to scroll.
  EXPECT_FALSE(Find<QScrollArea>("PracticeScroll")->verticalScrollBar()->isVisible());
  practice_->move(37, 21);
  practice_->close();
  EXPECT_EQ(workspace_->Settings().GetString(kPracticeDisplaySection, kLeftKey), "37");
  EXPECT_EQ(workspace_->Settings().GetString(kPracticeDisplaySection, kTopKey), "21");

  MakeWindow();
  window_->show();
  window_->Practice().Open();
  EXPECT_EQ(window_->Practice().pos(), QPoint(37, 21));
  window_->Practice().close();

  workspace_->Settings().WriteString(kPracticeDisplaySection, kLeftKey, "50000");
  MakeWindow();
  window_->show();
  window_->Practice().Open();
  EXPECT_TRUE(screen.contains(window_->Practice().pos()));
}

// On a screen smaller than the window's contents (1366x768 at 200 % holds
// 683x384), the window opens within it and its pages scroll; each control
// taking the focus comes into sight, the status line under the buttons too.
// SmallScreenEndToEnd runs it on such a screen.
class PracticeSmallScreenTest : public PracticeTest {};

TEST_F(PracticeSmallScreenTest, TheWindowFitsTheScreenAndTheFocusComesIntoSight) {
  Start();
  const QRect area = practice_->screen()->availableGeometry();
  EXPECT_TRUE(area.contains(practice_->frameGeometry()));
  auto* scroll = Find<QScrollArea>("PracticeScroll");
  ASSERT_NE(scroll, nullptr);
  ASSERT_LT(area.height(), scroll->widget()->minimumSizeHint().height())
      << "needs a screen smaller than the window's contents";
  EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
  // Its left edge and its height: a box wider than the view cannot be all in
  // sight.
  const auto in_sight = [&](const QWidget* w) {
    const QPoint at = w->mapTo(scroll->viewport(), QPoint(0, 0));
    const QRect view = scroll->viewport()->rect();
    return at.x() >= 0 && at.x() < view.width() && at.y() >= 0 &&
           at.y() + w->height() <= view.height();
  };
  struct Step {
    const char* name;
    std::vector<const char*> in_sight;
  };
  const Step steps[] = {
      {"PracticeResult", {"PracticeResult"}},
      {"PracticeMode", {"PracticeMode"}},
      {"PracticeStart", {"PracticeStart", "PracticeStatus"}},
      {"PracticeCopy", {"PracticeCopy"}},
      {"PracticeMode", {"PracticeMode"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Find<QWidget>(step.name)->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    for (const char* name : step.in_sight) {
      const QWidget* w = Find<QWidget>(name);
      EXPECT_TRUE(in_sight(w)) << name << " at " << w->mapTo(scroll->viewport(), QPoint(0, 0)).y()
                               << ", " << w->height() << " px tall, in a view "
                               << scroll->viewport()->height() << " px tall";
    }
  }
}

// The SNR ladder plays its steps one after another, each under its own
// SNR and the conditions set, shows the accuracy per step and the
// threshold, and records it; the window says which conditions apply.
TEST_F(PracticeTest, TheSnrLadderPlaysItsStepsAndShowsTheThreshold) {
  Start();
  BandConditions set;
  set.fading_hz = 0.3;
  std::string error;
  ASSERT_TRUE(workspace_->Conditions().Set(set, &error)) << error;
  auto* conditions = Find<QLabel>("PracticeConditions");
  EXPECT_TRUE(conditions->text().contains(QString::fromStdString(DescribeConditions(set))))
      << conditions->text().toStdString();
  Find<QComboBox>("PracticeMode")->setCurrentIndex(static_cast<int>(PracticeMode::kSnrLadder));
  EXPECT_TRUE(conditions->text().contains("the ladder sets the noise, from +10 dB down to -10 dB"))
      << conditions->text().toStdString();
  EXPECT_EQ(Find<QSpinBox>("PracticeGroups")->suffix(), " group a step");
  EXPECT_TRUE(Find<QSpinBox>("PracticeLesson")->isEnabled());

  const int opens = device_->open_count();
  const std::size_t plays_before = device_->Plays().size();
  practice_->SetNextSeed(5);
  PressStart();
  ASSERT_TRUE(Soon([&] { return Status().contains("step 2 of 11 (+8 dB)"); }))
      << Status().toStdString();
  ASSERT_TRUE(Soon([&] { return Idle() && Find<QPushButton>("PracticeCheck")->isEnabled(); }))
      << Status().toStdString();
  // The steps play as one sound, so the band runs on between them: one
  // opening, each write where the one before ended, and no 10 ms of
  // silence from the band's lead-in to its fade at the end.
  EXPECT_EQ(device_->open_count() - opens, 1);
  {
    const std::vector<VirtualDevice::Play> plays = device_->Plays();
    std::vector<std::int16_t> sound;
    for (std::size_t i = plays_before; i < plays.size(); ++i) {
      if (i > plays_before) {
        const VirtualDevice::Play& before = plays[i - 1];
        EXPECT_LE(std::chrono::abs(plays[i].start - before.start - FramesToDuration(before.frames)),
                  std::chrono::microseconds(1));
      }
      for (std::size_t f = 0; f < plays[i].frames; ++f) sound.push_back(plays[i].data[2 * f]);
    }
    const std::size_t ms = kFrameRate / 1000;
    ASSERT_GT(sound.size(), 1000 * ms);
    std::size_t zeros = 0;
    std::size_t longest = 0;
    for (std::size_t f = 100 * ms; f + 300 * ms < sound.size(); ++f) {
      zeros = sound[f] == 0 ? zeros + 1 : 0;
      longest = std::max(longest, zeros);
    }
    EXPECT_LT(longest, 10 * ms) << "the band stops between the steps";
  }

  // Copied right down to 0 dB, nothing below.
  const std::vector<PracticePart> parts = practice_->Session().Parts();
  ASSERT_EQ(parts.size(), static_cast<std::size_t>(kLadderSteps));
  QString copy;
  for (int i = 0; i <= 5; ++i) copy += QString::fromStdString(parts[i].text) + " ";
  QTest::keyClicks(Find<QPlainTextEdit>("PracticeCopy"), copy);
  PressCheck();
  EXPECT_TRUE(Status().startsWith("Threshold -0.2 dB: your copy crosses 90 % there"))
      << Status().toStdString();
  auto* curve = practice_->findChild<LadderChart*>("LadderChart");
  ASSERT_TRUE(curve->isVisible());
  ASSERT_TRUE(curve->Result());
  EXPECT_EQ(curve->Result()->steps.size(), static_cast<std::size_t>(kLadderSteps));
  EXPECT_FALSE(Find<QPushButton>("PracticeNext")->isEnabled());
  // The steps the noise took are not misses to practise.
  EXPECT_FALSE(Find<QPushButton>("PracticeMisses")->isEnabled());
  EXPECT_NE(ReadFile(dir_ / kPracticeFileName).find("\tFading=0.3\t"), std::string::npos);
  EXPECT_NE(ReadFile(dir_ / kPracticeFileName).find("\tThreshold=-0.2\n"), std::string::npos);
  EXPECT_EQ(practice_->findChild<ThresholdChart*>("ThresholdChart")->Shown().size(), 1u);

  // Replay plays the steps again, each under its SNR.
  const int replayed_at = device_->open_count();
  Press(Qt::Key_R);
  ASSERT_TRUE(Soon([&] { return Status().contains("step 2 of 11 (+8 dB)"); }))
      << Status().toStdString();
  ASSERT_TRUE(Soon([&] { return Idle() && Status().startsWith("Replayed"); }))
      << Status().toStdString();
  EXPECT_EQ(device_->open_count() - replayed_at, 1);

  // Stopped within a step, the ladder plays no further step and is not scored.
  const int stopped_at = device_->open_count();
  device_->HoldCompletions();
  PressStart();
  ASSERT_TRUE(Soon([&] { return device_->open_count() == stopped_at + 1; }));
  Press(Qt::Key_Escape, Qt::NoModifier);
  device_->ReleaseCompletions();
  ASSERT_TRUE(Soon([&] { return Idle() && Find<QPushButton>("PracticeStart")->isEnabled(); }));
  QTest::qWait(50);
  EXPECT_EQ(device_->open_count(), stopped_at + 1);
  EXPECT_FALSE(Find<QPushButton>("PracticeCheck")->isEnabled());
  EXPECT_EQ(practice_->Stats().sessions.size(), 1u);

  // Another lesson hides the curve when it starts.
  Find<QComboBox>("PracticeMode")->setCurrentIndex(static_cast<int>(PracticeMode::kKoch));
  EXPECT_FALSE(conditions->text().contains("ladder"));
  PressStart();
  EXPECT_FALSE(curve->isVisible());
}

// The mode chosen and what each mode had come back at the next start.
TEST_F(PracticeTest, EachModesChoiceIsThereAtTheNextStart) {
  Start();
  auto* mode = Find<QComboBox>("PracticeMode");
  mode->setCurrentIndex(static_cast<int>(PracticeMode::kWords));
  Type(Find<QSpinBox>("PracticeGroups"), "7");
  mode->setCurrentIndex(static_cast<int>(PracticeMode::kKoch));
  Type(Find<QSpinBox>("PracticeLesson"), "6");
  Find<QSpinBox>("PracticeGroupSize")->setValue(3);
  Find<QCheckBox>("PracticeAdvance")->setChecked(true);
  Find<QComboBox>("PracticeLengthUnit")->setCurrentIndex(1);
  Find<QPushButton>("PracticeStart")->setFocus();  // the lesson typed is taken
  practice_->close();

  MakeWindow();
  window_->show();
  PracticeWindow& again = window_->Practice();
  again.Open();
  auto find = [&](const char* name) { return again.findChild<QWidget*>(name); };
  auto* koch = static_cast<QComboBox*>(find("PracticeMode"));
  EXPECT_EQ(koch->currentIndex(), static_cast<int>(PracticeMode::kKoch));
  EXPECT_EQ(static_cast<QSpinBox*>(find("PracticeLesson"))->value(), 6);
  EXPECT_EQ(static_cast<QSpinBox*>(find("PracticeGroupSize"))->value(), 3);
  EXPECT_TRUE(static_cast<QCheckBox*>(find("PracticeAdvance"))->isChecked());
  EXPECT_EQ(static_cast<QComboBox*>(find("PracticeLengthUnit"))->currentIndex(), 1);
  EXPECT_EQ(static_cast<QSpinBox*>(find("PracticeGroups"))->value(), kDefaultMinutes);
  EXPECT_EQ(static_cast<QLabel*>(find("PracticeLessonChars"))->text(), "Characters: K M U R E S");
  koch->setCurrentIndex(static_cast<int>(PracticeMode::kWords));
  EXPECT_EQ(static_cast<QSpinBox*>(find("PracticeGroups"))->value(), 7);
  EXPECT_EQ(static_cast<QComboBox*>(find("PracticeLengthUnit"))->currentIndex(), 0);
  EXPECT_FALSE(static_cast<QCheckBox*>(find("PracticeAdvance"))->isChecked());
}

// "Lesson 3 is open" holds after a restart, and the window says so: Next
// lesson takes it.
TEST_F(PracticeTest, APassedLessonIsOpenAtTheNextStart) {
  Start();
  Type(Find<QSpinBox>("PracticeGroups"), "2");
  Find<QPushButton>("PracticeStart")->setFocus();
  PressStart();
  ASSERT_TRUE(Soon([&] { return Idle() && Find<QPushButton>("PracticeCheck")->isEnabled(); }));
  QTest::keyClicks(Find<QPlainTextEdit>("PracticeCopy"),
                   QString::fromStdString(practice_->SentText()));
  PressCheck();
  ASSERT_EQ(Status(), "90 % or more: lesson 3 is open (Next lesson).");
  practice_->close();

  MakeWindow();
  window_->show();
  PracticeWindow& again = window_->Practice();
  again.Open();
  auto* next = again.findChild<QPushButton*>("PracticeNext");
  EXPECT_EQ(again.findChild<QSpinBox*>("PracticeLesson")->value(), 2);
  ASSERT_TRUE(next->isEnabled());
  // The status line says why.
  EXPECT_EQ(again.findChild<QLabel*>("PracticeStatus")->text().toStdString(),
            "Lesson 2 was passed on 2026-12-16: Next lesson opens lesson 3.");
  next->click();
  EXPECT_EQ(again.findChild<QSpinBox*>("PracticeLesson")->value(), 3);
  EXPECT_FALSE(next->isEnabled());
}

// Every Start draws a new band unless the same one is ticked; the tick is
// there at the next start.
TEST_F(PracticeTest, EachSessionSoundsANewBandUnlessTheSameIsTicked) {
  Start();
  BandConditions set;
  set.snr_db = 3;
  set.seed = 9;
  std::string error;
  ASSERT_TRUE(workspace_->Conditions().Set(set, &error)) << error;
  Type(Find<QSpinBox>("PracticeGroups"), "1");
  auto* same = Find<QCheckBox>("PracticeSameBand");
  EXPECT_FALSE(same->isChecked());
  std::vector<std::uint64_t> seeds;
  const auto start = [&] {
    Find<QPushButton>("PracticeStart")->setFocus();
    PressStart();
    seeds.push_back(practice_->Session().Conditions().seed);
    EXPECT_EQ(practice_->Session().Conditions().snr_db, 3);
    Press(Qt::Key_Escape, Qt::NoModifier);
    ASSERT_TRUE(Soon([&] { return Idle(); }));
  };
  start();
  start();
  EXPECT_NE(seeds[0], seeds[1]);
  QTest::keyClick(practice_, Qt::Key_B, Qt::AltModifier);
  ASSERT_TRUE(Soon([&] { return same->isChecked(); }));
  start();
  start();
  EXPECT_EQ(seeds[2], 9u);
  EXPECT_EQ(seeds[3], 9u);
  practice_->close();

  MakeWindow();
  window_->show();
  window_->Practice().Open();
  EXPECT_TRUE(window_->Practice().findChild<QCheckBox*>("PracticeSameBand")->isChecked());
}

// A lesson heard at 3 dB says so beside its score and stands apart in the
// statistics: no bar moves, and its history line names the conditions.
TEST_F(PracticeTest, ALessonUnderBandConditionsIsShownAndCountedApart) {
  Start();
  Type(Find<QSpinBox>("PracticeGroups"), "2");
  const auto lesson = [&](bool noisy, bool right) {
    BandConditions set;
    if (noisy) set.snr_db = 3;
    std::string error;
    ASSERT_TRUE(workspace_->Conditions().Set(set, &error)) << error;
    Find<QPushButton>("PracticeStart")->setFocus();
    PressStart();
    ASSERT_TRUE(Soon([&] { return Idle() && Find<QPushButton>("PracticeCheck")->isEnabled(); }));
    std::string copy = practice_->SentText();
    if (!right) copy[0] = copy[0] == 'K' ? 'M' : 'K';
    QTest::keyClicks(Find<QPlainTextEdit>("PracticeCopy"), QString::fromStdString(copy));
    PressCheck();
  };
  lesson(true, false);
  EXPECT_EQ(Find<QLabel>("PracticeAccuracy")->text(),
            "Accuracy 90.0 % (1 error in 10 characters; in group 1), under band conditions: "
            "SNR 3 dB in 500 Hz; counted apart from the lessons copied clean");
  EXPECT_TRUE(practice_->Stats().chars.empty());
  lesson(false, true);
  EXPECT_EQ(Find<QLabel>("PracticeAccuracy")->text(), "Accuracy 100.0 % (0 errors in 10 characters)");
  EXPECT_EQ(practice_->Stats().chars.at("K").right, practice_->Stats().chars.at("K").sent);
  auto* history = Find<QListWidget>("PracticeHistory");
  ASSERT_EQ(history->count(), 2);
  EXPECT_EQ(history->item(0)->text(), "Koch lesson 2: 100 %");
  EXPECT_EQ(history->item(1)->text(),
            "Koch lesson 2 under band conditions: 90 % (SNR 3 dB in 500 Hz)");
  EXPECT_EQ(SessionChart::Describe(practice_->Stats().sessions[0]),
            "2026-12-16 10:00, Koch 2: 90.0 %, under band conditions: SNR 3 dB in 500 Hz");
}

// A first lesson takes the Koch method's speeds, characters at 20 WPM
// spaced as at 10, unless a speed was chosen and stored; then, and for
// later lessons, the keying stays as it was.
TEST_F(PracticeTest, TheFirstLessonTakesKochSpeedsUnlessASpeedIsStored) {
  const struct {
    const char* settings;
    int lesson;
    int speed, effective;
  } cases[] = {
      {"", 2, kFirstLessonSpeedWpm, kFirstLessonEffectiveWpm},
      {"[WAIGHT]\nSpeed=1500\n", 2, 15, 0},
      {"[KEYING]\nEffectiveSpeed=0\n", 2, 12, 0},
      {"[PRACTICECHOICE]\nKochLesson=5\n", 5, 12, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    WriteFile(dir_ / kSettingsFileName, c.settings);
    Start();
    EXPECT_EQ(Find<QSpinBox>("PracticeLesson")->value(), c.lesson);
    EXPECT_EQ(workspace_->Keying().SpeedWpm(), c.speed);
    EXPECT_EQ(workspace_->Keying().EffectiveSpeedWpm(), c.effective);
    EXPECT_EQ(Find<QSpinBox>("PracticeSpeed")->value(), c.speed);
    EXPECT_EQ(window_->CSpinEditSpeed().value(), c.speed);
    practice_->close();
  }
  // Once taken they are stored: the learner's own from then on.
  WriteFile(dir_ / kSettingsFileName, "");
  Start();
  Type(Find<QSpinBox>("PracticeSpeed"), "18");
  Find<QPlainTextEdit>("PracticeCopy")->setFocus();
  practice_->close();
  Start();
  EXPECT_EQ(workspace_->Keying().SpeedWpm(), 18);
  EXPECT_EQ(workspace_->Keying().EffectiveSpeedWpm(), kFirstLessonEffectiveWpm);
}

// A settings file that cannot be written keeps no speed: the first lesson's
// speeds are taken once all the same, and a speed the learner then sets is
// not put back to them when the window opens again or the lesson is chosen
// again.
TEST_F(PracticeTest, TheFirstLessonsSpeedsAreTakenOnceWhenTheSettingsCannotBeWritten) {
  Start();
  ASSERT_EQ(workspace_->Keying().SpeedWpm(), kFirstLessonSpeedWpm);
  // The settings file turns into something that is neither read nor written.
  std::filesystem::remove(dir_ / kSettingsFileName);
  std::filesystem::create_directory(dir_ / kSettingsFileName);
  Type(Find<QSpinBox>("PracticeSpeed"), "15");
  Find<QPlainTextEdit>("PracticeCopy")->setFocus();
  auto* mode = Find<QComboBox>("PracticeMode");
  mode->setCurrentIndex(static_cast<int>(PracticeMode::kWords));
  mode->setCurrentIndex(static_cast<int>(PracticeMode::kKoch));
  practice_->close();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QTest::keyClick(window_.get(), Qt::Key_R, Qt::ControlModifier);
  ASSERT_TRUE(practice_->isVisible());
  EXPECT_EQ(workspace_->Keying().SpeedWpm(), 15);
  EXPECT_EQ(Find<QSpinBox>("PracticeSpeed")->value(), 15);
  EXPECT_EQ(window_->CSpinEditSpeed().value(), 15);
}

// With 45 characters practised, every one is labelled readably under its
// bar (the chart scrolls rather than crowd them), one never copied right
// shows a stub, and the lessons' history and the sessions' runs are named.
TEST_F(PracticeTest, TheStatisticsShowFortyFiveCharactersAndEachLessonsHistory) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  std::vector<std::string> chars = LessonOrder(LessonKind::kKoch, table);
  chars.push_back("ｲ");
  std::string file = "Vellicord practice 4\n";
  for (std::size_t i = 0; i < chars.size(); ++i) {
    file += "C\t" + chars[i] + "\t10\t" + std::to_string(i == 3 ? 0 : 5 + i % 6) + "\n";
  }
  // Sending practice over every character of the table.
  std::vector<std::string> keyed;
  for (int c = 0; c < kCategoryCount; ++c) {
    for (int i = 0; i < table.EntryCount(static_cast<Category>(c)); ++i) {
      const std::string& token = table.Entry(static_cast<Category>(c), i).token;
      if (token.empty() || token == " " || std::count(keyed.begin(), keyed.end(), token)) continue;
      keyed.push_back(token);
      file += "K\t" + token + "\t10\t7\n";
    }
  }
  file += "S\t2026-12-15 09:00\tKoch 4\t82.5\t40\t7\n"
          "S\t2026-12-15 09:10\tKoch 4\t91.0\t40\t4\n"
          "S\t2026-12-15 09:20\tKoch 5\t89.9\t40\t4\n"
          "S\t2026-12-16 09:00\tWords\t70.0\t40\t12\n";
  WriteFile(dir_ / kPracticeFileName, file);
  Start();
  Find<QTabWidget>("PracticeTabs")->setCurrentIndex(1);
  // As it opens and as narrow as the tab's own labels allow (narrower, on a
  // small screen, the tab scrolls sideways as a whole).
  for (int width : {practice_->width(), 520}) {
    SCOPED_TRACE(width);
    practice_->resize(width, practice_->height());
    QApplication::processEvents();
    // A chart of many characters scrolls on its own; the tab keeps the
    // window's width.
    const auto* tab = Find<QScrollArea>("PracticeStatsScroll");
    EXPECT_LE(tab->widget()->width(), tab->viewport()->width());
    for (const auto& [name, bars] : {std::pair{"KeyedChart", keyed.size()},
                                     std::pair{"AccuracyChart", std::size_t{45}}}) {
      SCOPED_TRACE(name);
      const auto* chart = practice_->findChild<AccuracyChart*>(name);
      const AccuracyChartLayout layout = chart->Layout();
      ASSERT_EQ(layout.bars.size(), bars);
      EXPECT_GE(chart->width(), chart->minimumSizeHint().width());
      for (std::size_t i = 0; i < layout.labels.size(); ++i) {
        const LabelPlace& label = layout.labels[i];
        EXPECT_TRUE(label.shown) << layout.bars[i].token;
        EXPECT_GE(label.x, 0);
        EXPECT_LE(label.x + chart->Metrics().label_width(layout.bars[i].token), chart->width());
      }
    }
    auto* chart = practice_->findChild<AccuracyChart*>("AccuracyChart");
    const AccuracyChartLayout layout = chart->Layout();
    EXPECT_EQ(layout.bars[3].token, "R");
    EXPECT_GE(layout.bars[3].rect.h, chart->Metrics().stub);
    EXPECT_GT(chart->Metrics().stub, 0);
    // Below the pass mark in a colour of its own and hatched, the stub too.
    const QImage painted = chart->grab().toImage();
    auto colours_in = [&](std::size_t bar) {
      const QRect r = ToQRectF(layout.bars[bar].rect).toAlignedRect().adjusted(1, 1, -1, -1);
      std::set<QRgb> seen;
      for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) seen.insert(painted.pixel(x, y));
      }
      return seen;
    };
    const QRgb hatch = chart->palette().color(QPalette::Base).rgb();
    ASSERT_EQ(layout.bars[5].accuracy, 100);
    ASSERT_EQ(layout.bars[0].accuracy, 50);
    EXPECT_EQ(colours_in(5), (std::set<QRgb>{kRightColour.rgb()}));
    EXPECT_EQ(colours_in(0), (std::set<QRgb>{kBelowPassColour.rgb(), hatch}));
    EXPECT_TRUE(colours_in(3).count(kBelowPassColour.rgb()));
  }
  // However many charts the tab holds, each plot keeps room to be read (the
  // tab scrolls instead).
  practice_->resize(760, 620);
  QApplication::processEvents();
  const auto* sessions = practice_->findChild<SessionChart*>("SessionChart");
  const int line = sessions->fontMetrics().height();
  EXPECT_GE(sessions->PlotArea().h, 4 * line);
  for (const auto* chart : practice_->findChildren<AccuracyChart*>()) {
    EXPECT_GE(chart->Layout().area.h, 4 * line) << chart->objectName().toStdString();
  }

  QStringList history;
  const auto* list = Find<QListWidget>("PracticeHistory");
  for (int i = 0; i < list->count(); ++i) history << list->item(i)->text();
  EXPECT_EQ(history, (QStringList{"Koch lesson 4: 82 %, 91 %", "Koch lesson 5: 89 %"}));
  QStringList runs;
  for (const SessionChart::SpanLabel& label : sessions->SpanLabels()) runs << label.text;
  EXPECT_EQ(runs, (QStringList{"Koch 4", "Koch 5", "Words"}));
  EXPECT_EQ(SessionChart::Describe(sessions->Shown()[1]), "2026-12-15 09:10, Koch 4: 91.0 %");
}

}  // namespace
}  // namespace vellicord
