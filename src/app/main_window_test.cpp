#include "app/main_window.h"

#include <gtest/gtest.h>

#include <deque>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/application.h"
#include "app/memo_text.h"
#include "app/practice_window.h"
#include "app/window_test_util.h"
#include "dialogs/band_conditions_dialog.h"
#include "dialogs/prompts.h"
#include "dialogs/weight_control_dialog.h"
#include "model/atomic_file.h"
#include "model/startup.h"
#include "playback/virtual_device.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::Soon;
using testing::WriteFile;

// A window over a fresh folder holding the shipped table and, if given, a
// settings file; sound goes to a virtual device.
class WindowTest : public testing::WindowFixture {
 protected:
  void Start(const std::string& ini = {}, bool with_table = true) {
    if (with_table) CopyTable();
    if (!ini.empty()) WriteFile(dir_ / "Vellicord.ini", "[WAIGHT]\r\n" + ini);
    MakeWorkspaceAndWindow();
  }

  QAction* Action(const char* name) { return window_->findChild<QAction*>(name); }
  QWidget* Widget(const char* name) { return window_->findChild<QWidget*>(name); }
  std::string Ini() { return ReadFile(dir_ / "Vellicord.ini"); }
  std::optional<std::string> Key(const char* key) {
    return workspace_->Settings().GetString(kWeightSection, key);
  }
  QString Counter() { return window_->StatusCounter().text(); }

  // Which controls are locked: enabled states of the commands and buttons,
  // read-only states of the text area and the two boxes.
  void ExpectLocked(bool locked, bool playing = true) {
    for (const char* name :
         {"Play", "Opentextfile", "Ganaratetext", "MorseCode", "Weightcontrol", "BandConditions"}) {
      EXPECT_EQ(Action(name)->isEnabled(), !locked) << name;
    }
    EXPECT_EQ(Action("Stop")->isEnabled(), locked && playing);
    EXPECT_EQ(Widget("ToolButtonPlay")->isEnabled(), !locked);
    EXPECT_EQ(Widget("ToolButtonStop")->isEnabled(), locked && playing);
    EXPECT_EQ(Widget("ToolButtonOpen")->isEnabled(), !locked);
    if (locked) {
      EXPECT_FALSE(Widget("ToolButtonSave")->isEnabled());
    }
    EXPECT_EQ(window_->MemoMain().isReadOnly(), locked);
    EXPECT_EQ(window_->CSpinEditSpeed().isReadOnly(), locked);
    EXPECT_EQ(window_->CSpinEditTone().isReadOnly(), locked);
  }
};

TEST_F(WindowTest, StartsWithoutSettingsFileAndWritesOnlyThePositionOnClose) {
  Start();
  EXPECT_EQ(window_->CSpinEditSpeed().value(), 12);
  EXPECT_EQ(window_->CSpinEditTone().value(), 800);
  EXPECT_EQ(window_->LabelCPM().text(), "WPM[60CPM]");
  EXPECT_EQ(window_->windowTitle(), "Vellicord 2.01");
  EXPECT_TRUE(Action("Savewavefile")->isEnabled());
  EXPECT_TRUE(Widget("ToolButtonSave")->isEnabled());
  EXPECT_FALSE(Action("Stop")->isEnabled());
  // Sample: 36 characters and a line break, then 34 and a line break.
  EXPECT_EQ(Counter(), "Chars: 0 / 74");
  EXPECT_EQ(workspace_->Keying().Snapshot().DotLen, 100);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Vellicord.ini"));
  EXPECT_TRUE(prompts_.messages.empty());

  window_->close();
  EXPECT_EQ(workspace_->Settings().GetString(kDisplaySection, "Top"),
            std::to_string(window_->pos().y()));
  EXPECT_EQ(workspace_->Settings().GetString(kDisplaySection, "Left"),
            std::to_string(window_->pos().x()));
  EXPECT_EQ(Ini().find("WAIGHT"), std::string::npos);
}

TEST_F(WindowTest, SpeedTypedOutOfRangeTakesTheNearestValueWhenTheBoxIsLeft) {
  Start();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QSpinBox& speed = window_->CSpinEditSpeed();
  speed.setFocus();
  speed.selectAll();
  QTest::keyClicks(&speed, "2");
  EXPECT_EQ(speed.value(), 12);  // "2" is not yet a speed
  window_->MemoMain().setFocus();
  EXPECT_EQ(speed.value(), 5);
  EXPECT_EQ(window_->LabelCPM().text(), " WPM[25CPM]");
  EXPECT_EQ(Key("Speed"), "500");
  speed.setFocus();
  speed.selectAll();
  QTest::keyClicks(&speed, "25");
  EXPECT_EQ(Key("Speed"), "2500");
  EXPECT_DOUBLE_EQ(workspace_->Keying().Snapshot().DotLen, 60000.0 / 25 / 50);
}

// Digits typed beyond the range stay in the box until it is left (Tab) or
// Enter is pressed; then the nearest value of the range applies and is stored.
TEST_F(WindowTest, NumbersTypedBeyondTheRangeAreClampedNotCut) {
  struct Case {
    const char* box;
    const char* typed;
    Qt::Key leave;
    int value;
    const char* key;
    const char* stored;
  };
  const Case cases[] = {
      {"CSpinEditSpeed", "45", Qt::Key_Tab, 40, "Speed", "4000"},
      {"CSpinEditSpeed", "99", Qt::Key_Return, 40, "Speed", "4000"},
      {"CSpinEditSpeed", "3", Qt::Key_Tab, 5, "Speed", "500"},
      {"CSpinEditSpeed", "0", Qt::Key_Return, 5, "Speed", "500"},
      {"CSpinEditSpeed", "25", Qt::Key_Tab, 25, "Speed", "2500"},
      {"CSpinEditTone", "3500", Qt::Key_Tab, 3000, "Tone", "3000"},
      {"CSpinEditTone", "50", Qt::Key_Return, 100, "Tone", "100"},
      {"CSpinEditTone", "99999999999999999999", Qt::Key_Tab, 3000, "Tone", "3000"},
      {"CSpinEditTone", "1234", Qt::Key_Return, 1234, "Tone", "1234"},
  };
  Start();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.box) + " " + c.typed);
    auto* box = window_->findChild<QSpinBox*>(c.box);
    window_->MemoMain().setFocus();
    box->setFocus(Qt::TabFocusReason);  // as Tab brings it: the text selected
    QTest::keyClicks(box, c.typed);
    EXPECT_EQ(box->text(), c.typed);  // every digit kept while typing
    QTest::keyClick(box, c.leave);
    EXPECT_EQ(box->value(), c.value);
    EXPECT_EQ(box->text(), QString::number(c.value));
    EXPECT_EQ(Key(c.key), c.stored);
  }
  EXPECT_EQ(window_->LabelCPM().text(), " WPM[125CPM]");
  EXPECT_EQ(workspace_->Keying().Snapshot().Tone, 1234);
}

// Three digits typed into the speed box (of 5 to 40) are all in view while
// typing: the line does not scroll the first one away.
TEST_F(WindowTest, TheSpeedBoxShowsThreeTypedDigits) {
  Start();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QSpinBox& speed = window_->CSpinEditSpeed();
  speed.setFocus(Qt::TabFocusReason);
  QTest::keyClicks(&speed, "100");
  auto* line = speed.findChild<QLineEdit*>();
  ASSERT_EQ(line->text(), "100");
  // Scrolled, the caret at the end would sit nearer the start than the
  // text is wide. The line works its scrolling out as it paints.
  const auto caret_x = [&] {
    line->grab();
    return line->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
  };
  const int end = caret_x();
  QTest::keyClick(line, Qt::Key_Home);
  EXPECT_GE(end - caret_x(), line->fontMetrics().horizontalAdvance("100") - 1);
}

// A window closed where it opened stores the position it opened at, so
// restarts do not creep by a frame's width. Needs a display with a window
// manager (src/app/placement_e2e_test.sh runs it under some).
TEST_F(WindowTest, TheStoredPositionIsWhereTheWindowOpensAgain) {
  if (QGuiApplication::platformName() == "offscreen") {
    GTEST_SKIP() << "no window manager offscreen";
  }
  Start();
  std::vector<std::string> stored;
  for (int run = 0; run < 3; ++run) {
    MakeWindow();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    if (!QTest::qWaitFor([&] { return window_->frameGeometry() != window_->geometry(); }, 3000)) {
      GTEST_SKIP() << "no window manager frames the window";
    }
    QTest::qWait(300);  // for a correction to land
    window_->close();
    stored.push_back(*workspace_->Settings().GetString(kDisplaySection, kLeftKey) + "," +
                     *workspace_->Settings().GetString(kDisplaySection, kTopKey));
  }
  EXPECT_EQ(stored, std::vector<std::string>(3, "100,100"));
}

TEST_F(WindowTest, SettingsThatCannotBeWrittenAreReportedOnce) {
  Start();
  std::filesystem::create_directory(dir_ / "Vellicord.ini");  // not a file: every write fails
  window_->CSpinEditSpeed().setValue(20);
  window_->CSpinEditTone().setValue(900);
  window_->CSpinEditSpeed().setValue(21);
  ASSERT_TRUE(Soon([&] { return !prompts_.messages.empty(); }));
  QTest::qWait(20);
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_TRUE(prompts_.messages[0].text.contains("Vellicord.ini")) << prompts_.messages[0].text.toStdString();
  EXPECT_EQ(workspace_->Keying().Snapshot().Tone, 900);  // the values still apply
}

// A data folder that cannot be written: start-up says nothing of the value
// it could not write back (the user changed nothing); the first change that
// cannot be kept, in whichever window, says so once, naming the file and
// the folder, and every change still applies.
TEST_F(WindowTest, AFolderThatCannotBeWrittenIsSaidOnceAtTheFirstChange) {
  CopyTable();
  WriteFile(dir_ / "Vellicord.ini", "[WAIGHT]\r\nSpeed=4500\r\n");  // written back as 4000
  InjectFileFault(FileOp::kCreate, 1, EROFS);
  MakeWorkspaceAndWindow();
  ASSERT_GE(FileOpCalls(FileOp::kCreate), 1);  // start-up wrote the speed back, and failed
  InjectFileFault(FileOp::kCreate, 0, 0);
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  QTest::qWait(100);
  EXPECT_TRUE(prompts_.messages.empty()) << prompts_.messages[0].text.toStdString();
  EXPECT_EQ(window_->CSpinEditSpeed().value(), 40);

  std::filesystem::remove(dir_ / "Vellicord.ini");
  std::filesystem::create_directory(dir_ / "Vellicord.ini");  // every write fails from now on
  window_->Practice().Open();
  window_->Practice().findChild<QSpinBox*>("PracticeStartDelay")->setValue(4);
  ASSERT_TRUE(Soon([&] { return !prompts_.messages.empty(); }));
  const QString text = prompts_.messages[0].text;
  EXPECT_TRUE(text.contains((dir_ / "Vellicord.ini").c_str())) << text.toStdString();
  EXPECT_TRUE(text.contains("make the folder " + QString((dir_.path()).c_str()) + " writable"))
      << text.toStdString();
  window_->Practice().findChild<QSpinBox*>("PracticeStartDelay")->setValue(2);
  window_->CSpinEditTone().setValue(900);
  Action("MarkSounding")->toggle();
  QTest::qWait(100);
  EXPECT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(workspace_->Keying().Snapshot().Tone, 900);  // the values still apply
  EXPECT_TRUE(Action("Play")->isEnabled());
}

TEST_F(WindowTest, CodeTableThatFailsToLoadIsReportedOnceAndTheWindowWorks) {
  WriteFile(dir_ / "Vellicord.dat", "~1\r\nA\r\n.-\r\n~2\r\n");  // ends early
  Start({}, false);
  ASSERT_TRUE(Soon([&] { return !prompts_.messages.empty(); }));
  QTest::qWait(20);
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_TRUE(prompts_.messages[0].text.contains("Vellicord.dat"));
  EXPECT_EQ(prompts_.messages[0].title, "Vellicord");
  EXPECT_EQ(workspace_->Table().FindCode("A"), ".-");  // what could be read
  EXPECT_TRUE(Action("Play")->isEnabled());
}

TEST_F(WindowTest, StoredValuesOutOfRangeAreBroughtIntoRangeAndWrittenBack) {
  struct Case {
    const char* ini;
    int speed, tone;
    const char* label;
    std::optional<std::string> speed_key, tone_key;
    double dush_ratio;
  };
  const Case cases[] = {
      {"Speed=1500\r\n", 15, 800, " WPM[75CPM]", "1500", std::nullopt, 3.0},
      {"Speed=4500\r\n", 40, 800, " WPM[200CPM]", "4000", std::nullopt, 3.0},
      {"Tone=20\r\n", 12, 100, "WPM[60CPM]", std::nullopt, "100", 3.0},
      {"Tone=850\r\n", 12, 850, "WPM[60CPM]", std::nullopt, "850", 3.0},
      {"RetioOfDush=306\r\n", 12, 800, "WPM[60CPM]", std::nullopt, std::nullopt, 3.1},
      {"RetioOfDush=600\r\n", 12, 800, "WPM[60CPM]", std::nullopt, std::nullopt, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    window_.reset();
    workspace_.reset();
    std::filesystem::remove(dir_ / "Vellicord.ini");
    std::filesystem::remove(dir_ / "Vellicord.dat");
    Start(c.ini);
    EXPECT_EQ(window_->CSpinEditSpeed().value(), c.speed);
    EXPECT_EQ(window_->CSpinEditTone().value(), c.tone);
    EXPECT_EQ(window_->LabelCPM().text(), c.label);
    EXPECT_EQ(Key("Speed"), c.speed_key);
    EXPECT_EQ(Key("Tone"), c.tone_key);
    EXPECT_NEAR(workspace_->Keying().Values().DushRatio, c.dush_ratio, 1e-9);
    // Renders and playbacks key what the boxes and the weight model say.
    const KeyingParameters& p = workspace_->Keying().Values();
    const KeyingCopy k = workspace_->Keying().Snapshot();
    EXPECT_EQ(k.Tone, c.tone);
    EXPECT_EQ(k.DotLen, p.DotLen);
    EXPECT_EQ(k.DushLen, p.DushLen);
    EXPECT_DOUBLE_EQ(p.DotLen, 60000.0 / c.speed / p.ParisUnits());
  }
}

// Runs vellicord-cli render on text with the window's table and settings.
std::string CliRender(const std::filesystem::path& dir, const std::string& text) {
  WriteFile(dir / "cli-input.txt", text);
  const std::string command = std::string("cd '") + dir.string() + "' && '" VELLICORD_CLI
                              "' render cli-input.txt cli.wav >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return ReadFile(dir / "cli.wav");
}

TEST_F(WindowTest, SaveWritesTheBytesOfTheCommandLineAndThenOffersNoSecondSave) {
  Start("Speed=2500\r\nTone=650\r\nRetioOfDush=340\r\nRiseTime=50\r\n"
        "[KEYING]\r\nEffectiveSpeed=15\r\n");
  EXPECT_EQ(window_->findChild<QLabel*>("StatusPanel1")->text(), "Effective 15 WPM");
  // Kana typed as the user would (keyClicks refuses non-ASCII).
  window_->MemoMain().setPlainText("cq [AR] de n0call\nE5 ");
  window_->MemoMain().moveCursor(QTextCursor::End);
  QTest::sendKeyEvent(QTest::Click, &window_->MemoMain(), Qt::Key_unknown, QString("ｲﾛﾊ"),
                      Qt::NoModifier);
  EXPECT_EQ(Counter(), "Chars: 0 / 25");
  prompts_.file_names = {QString::fromStdString((dir_ / "window").string())};  // gets ".wav"
  window_->SavewavefileClick();
  EXPECT_TRUE(window_->Saver().Busy());
  ExpectLocked(true, false);
  ASSERT_TRUE(Soon([&] { return Idle(); }));
  EXPECT_EQ(Counter(), "done.");
  EXPECT_FALSE(window_->Changed());
  EXPECT_FALSE(Action("Savewavefile")->isEnabled());
  EXPECT_TRUE(Action("Play")->isEnabled());
  EXPECT_TRUE(prompts_.messages.empty());

  const std::string window_bytes = ReadFile(dir_ / "window.wav");
  EXPECT_GT(window_bytes.size(), 44u);
  const std::string cli_bytes = CliRender(dir_.path(), "cq [AR] de n0call\r\nE5 ｲﾛﾊ");
  EXPECT_EQ(window_bytes.size(), cli_bytes.size());
  EXPECT_TRUE(window_bytes == cli_bytes);

  window_->CSpinEditTone().setValue(700);
  EXPECT_EQ(Key("Tone"), "700");
  EXPECT_TRUE(Action("Savewavefile")->isEnabled());
  EXPECT_EQ(Counter(), "Chars: 0 / 25");
}

TEST_F(WindowTest, FailedOrCancelledSaveLeavesTheFileAndChangedAsTheyWere) {
  Start();
  // Cannot create: the message names the file, nothing says "done.".
  const auto missing = dir_ / "no such folder" / "out.wav";
  prompts_.file_names = {QString::fromStdString(missing.string())};
  window_->SavewavefileClick();
  ASSERT_TRUE(Soon([&] { return Idle(); }));
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_EQ(prompts_.messages[0].title, "Vellicord");
  EXPECT_TRUE(prompts_.messages[0].text.contains(QString::fromStdString(missing.string())))
      << prompts_.messages[0].text.toStdString();
  EXPECT_TRUE(window_->Changed());
  EXPECT_TRUE(Action("Savewavefile")->isEnabled());
  EXPECT_EQ(Counter(), "Chars: 0 / 74");

  // A text longer than one WAV file can hold is refused before the file exists.
  window_->MemoMain().setPlainText(QString("E ").repeated(31000));
  prompts_.file_names = {QString::fromStdString((dir_ / "long.wav").string())};
  window_->SavewavefileClick();
  ASSERT_TRUE(Soon([&] { return Idle(); }));
  ASSERT_EQ(prompts_.messages.size(), 2u);
  EXPECT_TRUE(prompts_.messages[1].text.contains("too long")) << prompts_.messages[1].text.toStdString();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "long.wav"));
  EXPECT_TRUE(window_->Changed());

  // Esc abandons a long save; the existing file stays.
  WriteFile(dir_ / "keep.wav", "old");
  window_->MemoMain().setPlainText(QString("PARIS PARIS\n").repeated(1000));
  prompts_.file_names = {QString::fromStdString((dir_ / "keep.wav").string())};
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  window_->SavewavefileClick();
  EXPECT_TRUE(Widget("ButtonCancelSave")->isVisible());
  QTest::keyClick(window_->focusWidget(), Qt::Key_Escape);
  ASSERT_TRUE(Soon([&] { return Idle(); }));
  EXPECT_EQ(ReadFile(dir_ / "keep.wav"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 2);  // no leftovers
  EXPECT_TRUE(window_->Changed());
  EXPECT_EQ(Counter(), "Chars: 0 / 13000");
  EXPECT_FALSE(Widget("ButtonCancelSave")->isVisibleTo(window_.get()));
  EXPECT_EQ(prompts_.messages.size(), 2u);
}

// A name typed without ".wav" is a file the save dialog did not ask about:
// the window asks before replacing it, and No leaves it untouched.
TEST_F(WindowTest, ExistingWaveFileIsReplacedOnlyAfterAYes) {
  struct Case {
    const char* typed;
    const char* written;
    bool exists;
    std::deque<bool> answers;
    bool asked, replaced;
  };
  const Case cases[] = {
      {"out", "out.wav", true, {false}, true, false},
      {"out", "out.wav", true, {true}, true, true},
      {"out", "out.wav", true, {}, true, false},  // the question closed: no
      {"fresh", "fresh.wav", false, {}, false, true},
      {"out.wav", "out.wav", true, {}, false, true},  // typed in full: the dialog asked
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto written = dir_ / c.written;
    std::filesystem::remove(written);
    if (c.exists) WriteFile(written, "old");
    window_->MemoMain().setPlainText("E");
    prompts_.questions.clear();
    prompts_.answers = c.answers;
    prompts_.file_names = {QString::fromStdString((dir_ / c.typed).string())};
    window_->SavewavefileClick();
    ASSERT_TRUE(Soon([&] { return Idle(); }));
    ASSERT_EQ(prompts_.questions.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_TRUE(prompts_.questions[0].contains(c.written));
    }
    ASSERT_TRUE(std::filesystem::exists(written));
    EXPECT_EQ(ReadFile(written) != "old", c.replaced);
    EXPECT_EQ(window_->Changed(), !c.replaced);
    EXPECT_TRUE(prompts_.messages.empty());
  }
}

// While a save runs, the Cancel button sits beside the counter, which stays
// wide enough for the longest text it will show.
TEST_F(WindowTest, CounterStaysWholeBesideTheCancelButton) {
  struct Case {
    int width;  // of the window; 0: as narrow as it goes
    int lines;  // of 13 characters each
  };
  const Case cases[] = {{0, 1000}, {0, 10000}, {600, 10000}};
  Start();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QLabel& counter = window_->StatusCounter();
  QWidget* cancel = Widget("ButtonCancelSave");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " wide, " + std::to_string(c.lines) + " lines");
    window_->resize(c.width ? c.width : window_->minimumWidth(), window_->height());
    window_->MemoMain().setPlainText(QString("PARIS PARIS\n").repeated(c.lines));
    prompts_.file_names = {QString::fromStdString((dir_ / "wide.wav").string())};
    window_->SavewavefileClick();
    QTest::qWait(20);  // the status bar lays itself out again
    ASSERT_TRUE(window_->Saver().Busy());
    ASSERT_TRUE(cancel->isVisible());
    const int widest = counter.fontMetrics().horizontalAdvance(
        CounterText(13 * c.lines, 13 * c.lines));
    EXPECT_GE(counter.contentsRect().width(), widest);
    EXPECT_FALSE(counter.geometry().intersects(cancel->geometry()));
    EXPECT_LE(cancel->geometry().right(), window_->statusBar()->contentsRect().right());
    window_->Saver().Cancel();
    ASSERT_TRUE(Soon([&] { return Idle(); }));
    EXPECT_TRUE(Widget("StatusPanel1")->isVisible());
    EXPECT_TRUE(Widget("StatusPanel3")->isVisible());
  }
}

TEST_F(WindowTest, PlayLocksTheControlsAndCountsSoundedCharacters) {
  Start();
  window_->MemoMain().setPlainText("E\n");
  QSignalSpy progress(&window_->Playback(), &PlaybackDriver::Progress);
  device_->HoldCompletions();  // the dot stays in play
  Action("Play")->trigger();
  ExpectLocked(true);
  ASSERT_TRUE(Soon([&] { return !device_->Plays().empty(); }));
  // The counter follows the sound, not the queue: the line break has been
  // queued, but only the dot sounds.
  ASSERT_TRUE(Soon([&] { return progress.count() == 1; }));
  EXPECT_EQ(progress[0][0].toString(), "Chars: 1 / 3");
  QTest::qWait(30);
  EXPECT_EQ(progress.count(), 1);
  ExpectLocked(true);  // the dot still sounds
  device_->ReleaseCompletions();
  ASSERT_TRUE(Soon([&] { return Idle(); }));
  EXPECT_EQ(progress.back()[0].toString(), "Chars: 3 / 3");  // all of it has sounded
  ExpectLocked(false);
  EXPECT_EQ(Counter(), "Chars: 0 / 3");
  EXPECT_TRUE(Action("Savewavefile")->isEnabled());
  EXPECT_TRUE(prompts_.messages.empty());

  // Stop: nothing more is taken, and the window comes back.
  window_->MemoMain().setPlainText("PARIS PARIS PARIS");
  progress.clear();
  Action("Play")->trigger();
  ASSERT_TRUE(Soon([&] { return !progress.empty(); }));
  Action("Stop")->trigger();
  EXPECT_FALSE(Action("Stop")->isEnabled());
  EXPECT_FALSE(Action("Play")->isEnabled());
  ASSERT_TRUE(Soon([&] { return Idle(); }));
  ExpectLocked(false);
  const auto taken = progress.count();
  QTest::qWait(50);
  EXPECT_EQ(progress.count(), taken);
  EXPECT_LT(taken, 17);
}

// Play keys the selection, or from the caret to the end, or the whole text
// when the caret is at the start or at the very end; the counter reads over
// what is played.
TEST_F(WindowTest, PlayFromTheCaretOrTheSelection) {
  Start();
  QPlainTextEdit& memo = window_->MemoMain();
  memo.setPlainText("E T\nI");  // dot, dash, dot dot; the line break counts two
  const struct {
    int anchor, position;
    std::vector<std::size_t> frames;  // the tones played
    const char* counter;
  } cases[] = {
      {0, 0, {4410, 13229, 4410, 4410}, "Chars: 0 / 6"},  // the start: the whole text
      {5, 5, {4410, 13229, 4410, 4410}, "Chars: 0 / 6"},  // the very end: the whole text
      {2, 2, {13229, 4410, 4410}, "Chars: 0 / 4"},        // from the caret
      {3, 2, {13229}, "Chars: 0 / 1"},                    // a selection, made backwards
      {1, 4, {13229}, "Chars: 0 / 4"},                    // blank, T, line break
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.anchor) + "-" + std::to_string(c.position));
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(c.anchor);
    cursor.setPosition(c.position, QTextCursor::KeepAnchor);
    memo.setTextCursor(cursor);
    const std::size_t before = device_->Plays().size();
    window_->PlayClick();
    EXPECT_EQ(Counter(), c.counter);
    ASSERT_TRUE(Soon([&] { return Idle(); }));
    std::vector<std::size_t> frames;
    const auto plays = device_->Plays();
    for (std::size_t i = before; i < plays.size(); ++i) frames.push_back(plays[i].frames);
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(memo.textCursor().anchor(), c.anchor);  // the caret stays where it was
  }
}

// A stretch of the text as keyed, and where its characters lie: a line
// break is two characters at one position, a character outside the Basic
// Multilingual Plane one character over two positions.
TEST(KeyingPartTest, MapsCharactersToDocumentPositions) {
  QPlainTextEdit memo;
  memo.setPlainText(QStringLiteral("A\U0001F600\nB"));
  const struct {
    int from, to;
    std::string text;
    std::vector<int> positions;
  } cases[] = {
      {0, 5, "A\xF0\x9F\x98\x80\r\nB", {0, 1, 3, 3, 4, 5}},
      {1, 3, "\xF0\x9F\x98\x80", {1, 3}},
      {3, 9, "\r\nB", {3, 3, 4, 5}},  // clipped to the text
      {5, 5, "", {5}},
  };
  for (const auto& c : cases) {
    const KeyingPart part = KeyingPartOf(memo, c.from, c.to);
    EXPECT_EQ(part.text, c.text) << c.from;
    EXPECT_EQ(part.positions, c.positions) << c.from;
  }
}

// During Play the sounding token is marked (a whole prosign, a kana), as an
// extra selection: no undo step, the caret untouched; the setting turns it
// off and is stored; after the end the mark goes.
TEST_F(WindowTest, MarksTheSoundingToken) {
  Start();
  QPlainTextEdit& memo = window_->MemoMain();
  memo.setPlainText(QStringLiteral("E [AR] \uFF72\n") + QString(30, 'E'));
  ASSERT_FALSE(workspace_->Table().FindCode("\uFF72").empty());  // a kana of the table
  std::vector<qint64> moves;
  window_->SetMarkObserver([&](qint64 first, TimePoint) { moves.push_back(first); });
  auto marked = [&] {
    const auto marks = memo.extraSelections();
    if (marks.size() != 1) return std::pair(-1, -1);
    return std::pair(marks[0].cursor.selectionStart(), marks[0].cursor.selectionEnd());
  };
  const struct {
    int from;
    std::pair<int, int> mark;
    const char* counter;
  } cases[] = {{2, {2, 6}, "Chars: 4 / 38"}, {7, {7, 8}, "Chars: 1 / 33"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    QTextCursor cursor = memo.textCursor();
    cursor.setPosition(c.from);
    memo.setTextCursor(cursor);
    device_->HoldCompletions();  // the token's first tone stays in play
    window_->PlayClick();
    ASSERT_TRUE(Soon([&] { return marked() == c.mark; }));
    EXPECT_EQ(Counter(), c.counter);
    EXPECT_EQ(memo.textCursor().position(), c.from);
    EXPECT_FALSE(memo.document()->isUndoAvailable());
    device_->ReleaseCompletions();
    ASSERT_TRUE(Soon([&] { return Idle(); }));
    EXPECT_EQ(marked(), std::pair(-1, -1));
  }
  EXPECT_FALSE(moves.empty());

  // Turned off: nothing is marked, and the choice is kept.
  EXPECT_TRUE(Action("MarkSounding")->isChecked());
  Action("MarkSounding")->trigger();
  EXPECT_EQ(workspace_->Settings().GetString("LIVE", "MarkSounding"), "0");
  device_->HoldCompletions();
  window_->PlayClick();
  ASSERT_TRUE(Soon([&] { return Counter() == "Chars: 1 / 33"; }));
  EXPECT_EQ(marked(), std::pair(-1, -1));
  device_->ReleaseCompletions();
  ASSERT_TRUE(Soon([&] { return Idle(); }));
  MakeWindow();
  EXPECT_FALSE(Action("MarkSounding")->isChecked());
}

TEST_F(WindowTest, DeviceFailuresShowTheFirstMessageOfEachPlay) {
  Start();
  window_->MemoMain().setPlainText("EE");
  device_->fail_open = true;
  device_->fail_prepare = true;
  for (std::size_t play = 1; play <= 2; ++play) {
    Action("Play")->trigger();
    ASSERT_TRUE(Soon([&] { return Idle(); }));
    QTest::qWait(50);  // late reports of this play would arrive now
    ASSERT_EQ(prompts_.messages.size(), play);
    EXPECT_TRUE(prompts_.messages.back().text.contains(": Open ")) << prompts_.messages.back().text.toStdString();
    ExpectLocked(false);
  }
}

// A failing sound output says which output and what to try, and the play
// ends: the counter does not run on through characters nobody hears.
TEST_F(WindowTest, SoundFailureNamesTheOutputAndEndsThePlay) {
  struct Case {
    const char* what;
    std::atomic<bool> VirtualDevice::*fail;
    const char* library_text;
  };
  const Case cases[] = {
      {"open", &VirtualDevice::fail_open, "Open "},
      {"write", &VirtualDevice::fail_write, "DotWrite "},
  };
  Start();
  const QString text = QString("E").repeated(40);
  window_->MemoMain().setPlainText(text);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    prompts_.messages.clear();
    (device_->*c.fail).store(true);
    QSignalSpy progress(&window_->Playback(), &PlaybackDriver::Progress);
    Action("Play")->trigger();
    ASSERT_TRUE(Soon([&] { return !prompts_.messages.empty() && Idle(); }));
    EXPECT_LT(progress.count(), 10);  // taken before the report came, if any
    EXPECT_EQ(Counter(), "Chars: 0 / 40");
    ExpectLocked(false);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    const QString& said = prompts_.messages[0].text;
    for (const char* part : {"default sound output", "PulseAudio", "vellicord-cli play",
                             c.library_text}) {
      EXPECT_TRUE(said.contains(part)) << part << " not in " << said.toStdString();
    }
    (device_->*c.fail).store(false);
  }
}

TEST_F(WindowTest, TabGoesRoundTextSpeedAndToneAndTypesNoTab) {
  Start();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QWidget* memo = &window_->MemoMain();
  QWidget* speed = &window_->CSpinEditSpeed();
  QWidget* tone = &window_->CSpinEditTone();
  const QString text = window_->MemoMain().toPlainText();
  memo->setFocus();
  const std::pair<Qt::Key, QWidget*> steps[] = {
      {Qt::Key_Tab, speed},     {Qt::Key_Tab, tone},      {Qt::Key_Tab, memo},
      {Qt::Key_Backtab, tone},  {Qt::Key_Backtab, speed}, {Qt::Key_Backtab, memo},
  };
  for (const auto& [key, next] : steps) {
    QTest::keyClick(QApplication::focusWidget(), key,
                    key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_TRUE(next->hasFocus()) << next->objectName().toStdString() << " expected, "
                                  << QApplication::focusWidget()->objectName().toStdString();
  }
  EXPECT_EQ(window_->MemoMain().toPlainText(), text);
}

TEST_F(WindowTest, F5PlaysAndF6StopsFromAnyControl) {
  Start();
  window_->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  EXPECT_EQ(Action("Play")->shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_EQ(Action("Stop")->shortcut(), QKeySequence(Qt::Key_F6));
  window_->MemoMain().setPlainText("PARIS PARIS PARIS PARIS");
  for (QWidget* focus : {static_cast<QWidget*>(&window_->MemoMain()),
                         static_cast<QWidget*>(&window_->CSpinEditTone())}) {
    focus->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    ASSERT_TRUE(Soon([&] { return window_->Playback().state() == PlaybackDriver::State::Playing; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    ASSERT_TRUE(Soon([&] { return Idle(); }));
    EXPECT_EQ(Counter(), "Chars: 0 / 23");
  }
}

TEST_F(WindowTest, EditMenuFollowsSelectionClipboardAndLocking) {
  Start();
  QApplication::clipboard()->clear();
  QMenu* edit = window_->findChild<QMenu*>("Edit");
  auto enabled = [&] {
    emit edit->aboutToShow();
    std::string s;
    for (const char* name : {"Cut", "Copy", "Paste", "Delete", "SelectAll"}) {
      s += Action(name)->isEnabled() ? '1' : '0';
    }
    return s;
  };
  EXPECT_EQ(enabled(), "00001");
  QPlainTextEdit& memo = window_->MemoMain();
  QTextCursor cursor = memo.textCursor();
  cursor.setPosition(0);
  cursor.setPosition(5, QTextCursor::KeepAnchor);
  memo.setTextCursor(cursor);
  EXPECT_EQ(enabled(), "11011");

  // Ctrl+C in the speed box copies the text area's selection.
  window_->show();
  window_->activateWindow();
  window_->CSpinEditSpeed().setFocus();
  QTest::keyClick(&window_->CSpinEditSpeed(), Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "PARIS");
  EXPECT_EQ(enabled(), "11111");

  // Ctrl+Del removes the selection, not the word after the caret.
  memo.setFocus();
  QTest::keyClick(&memo, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_TRUE(memo.toPlainText().startsWith(" PARIS PARIS"));
  EXPECT_EQ(enabled(), "00101");

  // A read-only text area offers no command that would change it.
  memo.selectAll();
  Action("Play")->trigger();
  EXPECT_EQ(enabled(), "01001");
  Action("Stop")->trigger();
  ASSERT_TRUE(Soon([&] { return Idle(); }));
}

TEST_F(WindowTest, OpenTextFileReplacesTheTextOrSaysWhyNot) {
  Start();
  const QString sample = window_->MemoMain().toPlainText();
  WriteFile(dir_ / "binary.txt", std::string("AB\0CD", 5));
  WriteFile(dir_ / "good.txt", "cq de n0call\nｲﾛﾊ");
  prompts_.file_names = {QString::fromStdString((dir_ / "binary.txt").string()),
                         QString::fromStdString((dir_ / "missing.txt").string()),
                         QString::fromStdString((dir_ / "good.txt").string())};
  window_->OpentextfileClick();
  window_->OpentextfileClick();
  ASSERT_EQ(prompts_.messages.size(), 2u);
  EXPECT_TRUE(prompts_.messages[0].text.contains("binary.txt"));
  EXPECT_TRUE(prompts_.messages[1].text.contains("missing.txt"));
  EXPECT_EQ(window_->MemoMain().toPlainText(), sample);
  window_->OpentextfileClick();
  EXPECT_EQ(window_->MemoMain().toPlainText(), "cq de n0call\nｲﾛﾊ");
  EXPECT_EQ(Counter(), "Chars: 0 / 17");
}

// A file neither UTF-8 nor Shift-JIS opens with what could be read, and a
// message names it and says how many characters could not be read.
TEST_F(WindowTest, OpeningAFileWithUnreadableCharactersSaysHowMany) {
  struct Case {
    std::string bytes;
    const char* shown;
    const char* said;  // nullptr: nothing to say
  };
  const Case cases[] = {
      {"caf\xE9 na\xEFve", "caf\uFFFD na\uFFFDve", "2 characters could not be read"},
      {"\xEF\xBD\xB2 caf\xE9", "\uFF72 caf\uFFFD", "1 character could not be read"},
      {"caf\xC3\xA9", "caf\u00E9", nullptr},          // UTF-8
      {"\xB2\xDB\xCA", "\uFF72\uFF9B\uFF8A", nullptr},  // Shift-JIS
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    prompts_.messages.clear();
    const auto file = dir_ / "latin 1.txt";
    WriteFile(file, c.bytes);
    prompts_.file_names = {QString::fromStdString(file.string())};
    window_->OpentextfileClick();
    EXPECT_EQ(window_->MemoMain().toPlainText(), QString(c.shown));
    if (!c.said) {
      EXPECT_TRUE(prompts_.messages.empty());
      continue;
    }
    ASSERT_EQ(prompts_.messages.size(), 1u);
    const QString& text = prompts_.messages[0].text;
    EXPECT_TRUE(text.contains(QString::fromStdString(file.string()))) << text.toStdString();
    EXPECT_TRUE(text.contains(c.said)) << text.toStdString();
  }
}

TEST_F(WindowTest, OpeningATextFileIsOneStepOfUndo) {
  Start();
  QPlainTextEdit& memo = window_->MemoMain();
  memo.setPlainText("typed");
  WriteFile(dir_ / "one.txt", "first file\r\nline two");
  WriteFile(dir_ / "two.txt", "second");
  prompts_.file_names = {QString::fromStdString((dir_ / "one.txt").string()),
                         QString::fromStdString((dir_ / "two.txt").string())};
  window_->OpentextfileClick();
  window_->OpentextfileClick();
  ASSERT_EQ(memo.toPlainText(), "second");
  struct Step {
    Qt::Key key;
    const char* text;
    const char* counter;
  };
  const Step steps[] = {
      {Qt::Key_Z, "first file\nline two", "Chars: 0 / 20"},
      {Qt::Key_Z, "typed", "Chars: 0 / 5"},
      {Qt::Key_Y, "first file\nline two", "Chars: 0 / 20"},
  };
  for (const Step& step : steps) {
    QTest::keyClick(&memo, step.key, Qt::ControlModifier);
    EXPECT_EQ(memo.toPlainText(), step.text);
    EXPECT_EQ(Counter(), step.counter);
  }
  EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(WindowTest, WeightDialogClosedWithItsFlagSetAppliesAndStoresTheSevenValues) {
  Start("RetioOfDush=306\r\n");
  QTimer::singleShot(0, &window_->DialogWeightControl(), &QDialog::accept);
  window_->WeightcontrolClick();  // untouched: the flag is set since start-up
  EXPECT_EQ(Key("Speed"), "1200");
  EXPECT_EQ(Key("RetioOfDush"), "310");
  EXPECT_EQ(Key("RetioOfMarkSpace"), "100");
  EXPECT_EQ(Key("RetioOfCharSpace"), "300");
  EXPECT_EQ(Key("RetioOfWordSpace"), "700");
  EXPECT_EQ(Key("RiseTime"), "200");
  EXPECT_EQ(Key("FallTime"), "400");
  EXPECT_EQ(Key("Tone"), std::nullopt);
  EXPECT_EQ(window_->LabelCPM().text(), " WPM[60CPM]");

  // After Cancel the flag is clear: nothing is applied or written.
  workspace_->Keying().CancelEdit();
  std::filesystem::remove(dir_ / "Vellicord.ini");
  QTimer::singleShot(0, &window_->DialogWeightControl(), &QDialog::reject);
  window_->WeightcontrolClick();
  EXPECT_FALSE(std::filesystem::exists(dir_ / "Vellicord.ini"));
}

// The status bar says when band conditions apply; Save and Play sound under
// them, Save exactly as the command line renders under the same settings,
// and a change of them offers Save again.
TEST_F(WindowTest, BandConditionsShowInTheStatusBarAndPlayAndSaveUseThem) {
  CopyTable();
  WriteFile(dir_ / "Vellicord.ini", "[CONDITIONS]\r\nSnr=3\r\nFading=0.4\r\nStatic=2\r\n");
  MakeWorkspaceAndWindow();
  QLabel* panel = window_->findChild<QLabel*>("StatusConditions");
  ASSERT_NE(panel, nullptr);
  window_->show();
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->text(), "Band: weak and fading");
  EXPECT_GE(panel->width(), panel->sizeHint().width());  // whole beside the counter
  QTest::qWait(20);  // the status bar lays itself out
  EXPECT_LE(panel->geometry().right(), window_->statusBar()->contentsRect().right())
      << "window " << window_->width() << ", status bar needs "
      << window_->statusBar()->minimumSizeHint().width();
  EXPECT_TRUE(panel->toolTip().contains("SNR 3 dB in 500 Hz")) << panel->toolTip().toStdString();

  const std::string text = "CQ DE DL1ABC";
  window_->MemoMain().setPlainText(QString::fromStdString(text));
  auto save = [&](const char* name) {
    prompts_.file_names = {QString::fromStdString((dir_ / name).string())};
    window_->SavewavefileClick();
    EXPECT_TRUE(Soon([&] { return Idle(); }));
    EXPECT_TRUE(prompts_.messages.empty());
    return ReadFile(dir_ / name);
  };
  const std::string weak = save("weak.wav");
  EXPECT_TRUE(weak == CliRender(dir_.path(), text));
  EXPECT_FALSE(Action("Savewavefile")->isEnabled());

  // Live, the gap between the two dots sounds too: plainly only the dots'
  // frames would reach the device.
  window_->MemoMain().setPlainText("EE");
  Action("Play")->trigger();
  ASSERT_TRUE(Soon([&] { return Idle(); }));
  std::size_t played = 0;
  for (const VirtualDevice::Play& p : device_->Plays()) played += p.frames;
  const double dot_frames = workspace_->Keying().Snapshot().DotLen * kFrameRate / 1000;
  EXPECT_GT(static_cast<double>(played), 4 * dot_frames);

  // Through the menu's dialog: the clean preset hides the panel and offers
  // Save again, which now writes the plain file.
  QTimer::singleShot(0, &window_->DialogBandConditions(), [this] {
    BandConditionsDialog& dialog = window_->DialogBandConditions();
    dialog.Show(BandConditions{});
    dialog.accept();
  });
  Action("BandConditions")->trigger();
  EXPECT_FALSE(panel->isVisible());
  EXPECT_TRUE(workspace_->Conditions().Values().IsPlain());
  EXPECT_TRUE(Action("Savewavefile")->isEnabled());
  window_->MemoMain().setPlainText(QString::fromStdString(text));
  const std::string plain = save("plain.wav");
  EXPECT_TRUE(plain != weak);
  EXPECT_TRUE(plain == CliRender(dir_.path(), text));

  BandConditions own;
  own.qrm_stations = 2;
  std::string error;
  ASSERT_TRUE(workspace_->Conditions().Set(own, &error)) << error;
  EXPECT_TRUE(panel->isVisible());
  EXPECT_EQ(panel->text(), "Band: custom");
}

// A display name of its own would be appended by the window system to every
// caption: the application leaves it unset, so it follows the plain name.
TEST(ApplicationNames, LeaveCaptionsAsTheWindowsSetThem) {
  const QString before = QCoreApplication::applicationName();
  NameApplication();
  EXPECT_EQ(QCoreApplication::applicationName(), "Vellicord");
  QCoreApplication::setApplicationName("probe");
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), "probe");
  QCoreApplication::setApplicationName(before);
}

TEST(ErrorDisplay, AppendsAFullStopAfterACharacterAboveIt) {
  EXPECT_EQ(ErrorDisplayText("cannot read a.txt"), "cannot read a.txt.");
  EXPECT_EQ(ErrorDisplayText("cannot read 'a.txt'"), "cannot read 'a.txt'");  // quote < '.
  EXPECT_EQ(ErrorDisplayText("done."), "done.");
  EXPECT_EQ(ErrorDisplayText("failed!"), "failed!");  // '!' sorts before '.'
  EXPECT_EQ(ErrorDisplayText(""), "");
}

// A box that holds a typed value not yet applied applies it as it loses the
// focus, and a window that is destroyed while shown takes the focus from it
// on its way out. Nothing may reach either window then: the value is dropped.
// Every spin box of the main window and of the practice window in turn.
TEST_F(WindowTest, DestroyedWhileABoxHoldsATypedValueAppliesNothing) {
  Start();
  std::vector<std::pair<bool, QString>> boxes;  // (in the practice window, name)
  for (bool practice : {false, true}) {
    QWidget& owner = practice ? static_cast<QWidget&>(window_->Practice()) : *window_;
    for (QAbstractSpinBox* box : owner.findChildren<QAbstractSpinBox*>()) {
      if (practice || box->window() == window_.get()) boxes.emplace_back(practice, box->objectName());
    }
  }
  ASSERT_GE(boxes.size(), 4u);
  for (const auto& [practice, name] : boxes) {
    SCOPED_TRACE(name.toStdString());
    MakeWindow();
    window_->show();
    QWidget* shown = window_.get();
    if (practice) {
      window_->Practice().Open();
      shown = &window_->Practice();
    }
    ASSERT_TRUE(QTest::qWaitForWindowActive(shown));
    auto* box = shown->findChild<QAbstractSpinBox*>(name);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, "4");  // below most ranges: held until the box is left
    ASSERT_TRUE(box->hasFocus());
    const std::string ini = std::filesystem::exists(dir_ / "Vellicord.ini") ? Ini() : "";
    const KeyingParameters keying = workspace_->Keying().Values();
    window_.reset();
    EXPECT_EQ(std::filesystem::exists(dir_ / "Vellicord.ini") ? Ini() : "", ini);
    EXPECT_EQ(workspace_->Keying().Values().Speed, keying.Speed);
    EXPECT_EQ(workspace_->Keying().Values().Tone, keying.Tone);
    EXPECT_EQ(workspace_->Keying().Values().EffectiveSpeed, keying.EffectiveSpeed);
  }
}

}  // namespace
}  // namespace vellicord
