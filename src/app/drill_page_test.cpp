#include "app/drill_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTabBar>
#include <QTest>

#include "app/main_window.h"
#include "app/practice_window.h"
#include "app/window_test_util.h"
#include "conditions/condition_values.h"
#include "charts/drill_charts.h"
#include "drills/run_scores.h"
#include "model/settings_names.h"
#include "practice/copy_score.h"
#include "practice/practice_session.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::Soon;
using testing::WriteFile;

class DrillTest : public testing::WindowFixture {
 protected:
  void SetUp() override {
    CopyTable();
    OpenDrillPage();
  }
  // A window over the folder as it is, and its practice window's drill page.
  void OpenDrillPage() {
    MakeWorkspaceAndWindow();
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_.get(), Qt::Key_R, Qt::ControlModifier);  // Sound > Practice...
    practice_ = &window_->Practice();
    ASSERT_TRUE(Soon([&] { return QApplication::activeWindow() == practice_; }));
    page_ = practice_->findChild<DrillPage*>("DrillPage");
    ASSERT_NE(page_, nullptr);
    page_->SetPauseMs(0);
    page_->SetClock([] { return QDateTime(QDate(2027, 1, 3), QTime(6, 0)); });
    page_->SetNextSeed(11);
  }
  // Chooses a drill in the practice window's "What" list.
  void Choose(const char* title) {
    auto* what = practice_->findChild<QComboBox*>("PracticeMode");
    what->setCurrentIndex(what->findText(title));
    ASSERT_TRUE(page_->isVisible());
  }
  template <typename T>
  T* Find(const char* name) {
    return page_->findChild<T*>(name);
  }
  bool Sounding() { return workspace_->Output().HeldBy(OutputUser::kDrill); }

  PracticeWindow* practice_ = nullptr;
  DrillPage* page_ = nullptr;
};

// The dot length (ms) that the tones played since play `from` were keyed
// with, for the text they keyed: their frames over the dots they hold (a
// dash three, as the ratios set). A call of dashes alone is measured too.
double DotHeardMs(const VirtualDevice& device, std::size_t from, const CodeTable& table,
                  const std::string& text) {
  const std::vector<VirtualDevice::Play> plays = device.Plays();
  double frames = 0;
  for (std::size_t i = from; i < plays.size(); ++i) frames += static_cast<double>(plays[i].frames);
  double dots = 0;
  for (const char c : text) {
    for (const char e : SoundOf(table, std::string(1, c))) dots += e == '-' ? 3 : 1;
  }
  return dots > 0 ? frames / 44.1 / dots : 0;
}

// The speed a dot length is at (PARIS: 50 dots a word).
double WpmOfDot(double dot_ms) { return dot_ms > 0 ? 1200 / dot_ms : 0; }

// A whole run typed as a learner would, some calls right, one repeated,
// some wrong; each answer typed while its call still sounds or after it.
// At the end the run is in the table of the best and in the runs' file.
TEST_F(DrillTest, ACallsignRunIsTypedScoredAndRecorded) {
  Choose("Callsign run");
  Find<QSpinBox>("RunStartSpeed")->setValue(30);
  QTest::mouseClick(Find<QPushButton>("DrillStart"), Qt::LeftButton);
  ASSERT_TRUE(page_->Run());
  auto* copy = Find<QLineEdit>("RunCopy");
  EXPECT_TRUE(copy->hasFocus());
  int expected_score = 0;
  for (int i = 0; i < kRunCalls; ++i) {
    ASSERT_TRUE(Soon([&] { return page_->AwaitingCall(); })) << "call " << i << " is sent";
    const CallsignRun& run = *page_->Run();
    const std::string call = run.Current();
    const int wpm = run.Speed();
    bool repeated = false;
    if (i == 1) {
      ASSERT_TRUE(Soon([&] { return !Sounding(); }));
      QTest::keyClick(practice_, Qt::Key_F2);
      ASSERT_TRUE(Sounding()) << "F2 sends the call again";
      repeated = true;
    }
    const bool right = i % 4 != 3;
    QTest::keyClicks(copy, QString::fromStdString(right ? call : call + "X").toLower());
    QTest::keyClick(copy, Qt::Key_Return);
    if (right) expected_score += CallPoints(call, wpm, repeated);

  }
  ASSERT_TRUE(Soon([&] { return !page_->Running() && !Sounding(); }))
      << page_->Running() << Sounding() << (page_->Run() ? page_->Run()->Answers().size() : 0u);
  const std::vector<RunRecord> runs = LoadRunsFile(dir_ / kRunScoresFileName).runs;
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].score, expected_score);
  EXPECT_EQ(runs[0].right, kRunCalls - kRunCalls / 4);
  EXPECT_EQ(runs[0].when, "2027-01-03 06:00");
  EXPECT_GT(runs[0].top_wpm, 30);
  auto* best = Find<QTableWidget>("RunBest");
  ASSERT_EQ(best->rowCount(), 1);
  EXPECT_EQ(best->item(0, 0)->text(), QString::number(expected_score));
  EXPECT_FALSE(Find<QLabel>("RunBestNote")->isVisible()) << "no run is marked";
  EXPECT_FALSE(best->accessibleDescription().contains("*"));
  EXPECT_EQ(Find<QListWidget>("RunCalls")->count(), kRunCalls);
  EXPECT_TRUE(Find<QLabel>("DrillStatus")->text().contains("Place 1")) << Find<QLabel>("DrillStatus")->text().toStdString();
  // The speeds were stored as set.
  EXPECT_EQ(workspace_->Settings().GetInt(kCallRunSection, kRunStartKey, 0), 30);
}

// Each call sounds at the speed the run shows and scores it by, as the speed
// rises with right calls and falls with wrong ones; the speeds heard are
// printed, measured from the tones played.
TEST_F(DrillTest, EachCallSoundsAtTheSpeedTheRunShows) {
  Choose("Callsign run");
  Find<QSpinBox>("RunStartSpeed")->setValue(20);
  Find<QSpinBox>("RunStep")->setValue(2);
  QTest::mouseClick(Find<QPushButton>("DrillStart"), Qt::LeftButton);
  ASSERT_TRUE(page_->Run());
  auto* copy = Find<QLineEdit>("RunCopy");
  std::size_t from = 0;
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(Soon([&] { return page_->AwaitingCall() && !Sounding(); })) << "call " << i;
    const std::string call = page_->Run()->Current();
    const int shown = page_->Run()->Speed();
    EXPECT_EQ(shown, i < 5 ? 20 + 2 * i : 28 - 2 * (i - 4));
    const double dot = DotHeardMs(*device_, from, workspace_->Table(), call);
    from = device_->Plays().size();
    std::printf("call %d %-8s shown %2d WPM: dot %.1f ms, heard %.1f WPM\n", i + 1, call.c_str(),
                shown, dot, WpmOfDot(dot));
    EXPECT_NEAR(WpmOfDot(dot), shown, 0.05) << call;
    const bool right = i < 4;  // up four steps, then down
    QTest::keyClicks(copy, QString::fromStdString(right ? call : call + "X"));
    QTest::keyClick(copy, Qt::Key_Return);
  }
}

// The samples that the plays since play `from` sounded.
std::vector<std::int16_t> SamplesPlayed(const VirtualDevice& device, std::size_t from) {
  std::vector<std::int16_t> samples;
  const std::vector<VirtualDevice::Play> plays = device.Plays();
  for (std::size_t i = from; i < plays.size(); ++i) {
    samples.insert(samples.end(), plays[i].data, plays[i].data + 2 * plays[i].frames);
  }
  return samples;
}

// Under band conditions each call of a run sounds under a band of its own,
// new noise, fading and other stations, as each practice session does: the
// same call at the same speed twice does not sound the same. With "The same
// band every session" ticked it sounds under the seed set, each time alike.
TEST_F(DrillTest, EachCallSoundsUnderABandOfItsOwn) {
  BandConditions set;
  set.snr_db = 6;
  set.fading_hz = 0.5;
  std::string error;
  ASSERT_TRUE(workspace_->Conditions().Set(set, &error)) << error;
  WriteFile(dir_ / "calls.txt", "K1ABC\n");
  Choose("Callsign run");
  prompts_.file_names = {QString::fromStdString((dir_ / "calls.txt").string())};
  QTest::mouseClick(Find<QPushButton>("RunChooseCalls"), Qt::LeftButton);
  // One speed throughout, so that only the band can tell the calls apart.
  Find<QSpinBox>("RunStartSpeed")->setValue(20);
  Find<QSpinBox>("RunMinSpeed")->setValue(20);
  Find<QSpinBox>("RunMaxSpeed")->setValue(20);
  for (const bool same_band : {false, true}) {
    SCOPED_TRACE(same_band);
    practice_->findChild<QCheckBox*>("PracticeSameBand")->setChecked(same_band);
    QTest::mouseClick(Find<QPushButton>("DrillStart"), Qt::LeftButton);
    ASSERT_TRUE(page_->Run());
    auto* copy = Find<QLineEdit>("RunCopy");
    std::vector<std::vector<std::int16_t>> heard;
    for (int i = 0; i < 3; ++i) {
      const std::size_t from = device_->Plays().size();
      ASSERT_TRUE(Soon([&] { return page_->AwaitingCall() && !Sounding(); })) << "call " << i;
      ASSERT_EQ(page_->Run()->Current(), "K1ABC");
      heard.push_back(SamplesPlayed(*device_, from));
      ASSERT_FALSE(heard.back().empty());
      QTest::keyClicks(copy, "K1ABC");
      QTest::keyClick(copy, Qt::Key_Return);
    }
    EXPECT_EQ(heard[0] == heard[1], same_band);
    EXPECT_EQ(heard[1] == heard[2], same_band);
    QTest::keyClick(practice_, Qt::Key_Escape);
    ASSERT_TRUE(Soon([&] { return !page_->Running() && !Sounding(); }));
  }
}

// Instant recognition names what it draws from, the lesson of the practice
// mode chosen (here the ladder's); each character sounds at the speed the
// drill shows as it adapts; and the drill's speed is kept for the next time.
TEST_F(DrillTest, RecognitionNamesItsLessonSoundsAtItsSpeedAndKeepsIt) {
  auto* mode = practice_->findChild<QComboBox*>("PracticeMode");
  mode->setCurrentIndex(mode->findText("SNR ladder"));
  practice_->findChild<QSpinBox*>("PracticeLesson")->setValue(3);
  Choose("Instant recognition");
  EXPECT_EQ(Find<QLabel>("RecognitionLesson")->text(), "From SNR ladder, lesson 3: K M U");
  Find<QSpinBox>("RecognitionSpeed")->setValue(18);
  QTest::mouseClick(Find<QPushButton>("DrillStart"), Qt::LeftButton);
  ASSERT_TRUE(page_->Recognition());
  std::size_t from = 0;
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(Soon([&] { return page_->Recognition()->Waiting() && !Sounding(); }));
    const std::string c = page_->Recognition()->Current();
    const int shown = page_->Recognition()->Speed();
    EXPECT_EQ(shown, 18 + i) << "right answers raise it";
    const double dot = DotHeardMs(*device_, from, workspace_->Table(), c);
    from = device_->Plays().size();
    std::printf("character %d %s shown %2d WPM: dot %.1f ms, heard %.1f WPM\n", i + 1, c.c_str(),
                shown, dot, WpmOfDot(dot));
    EXPECT_NEAR(WpmOfDot(dot), shown, 0.05) << c;
    QTest::keyClick(page_->focusWidget(), c[0]);
    ASSERT_TRUE(Soon([&] { return page_->Recognition()->Trials().size() == i + 1u; }));
  }
  QTest::keyClick(practice_, Qt::Key_Escape);  // Stop
  EXPECT_EQ(workspace_->Settings().GetInt(kRecognitionSection, kSpeedKey, 0), 24);
  practice_->close();
  OpenDrillPage();
  Choose("Instant recognition");
  EXPECT_EQ(Find<QSpinBox>("RecognitionSpeed")->value(), 24);
}

// Until the drill has a speed of its own it starts at the keying speed as it
// is when the drill is chosen or started, not as it was when the window was
// made: a first lesson's speed set as the window opens, or a speed changed
// in the main window, shows here too. A speed of its own is kept.
TEST_F(DrillTest, RecognitionWithoutASpeedOfItsOwnFollowsTheKeyingSpeed) {
  ASSERT_EQ(workspace_->Keying().SpeedWpm(), kFirstLessonSpeedWpm) << "a first lesson's";
  Choose("Instant recognition");
  auto* speed = Find<QSpinBox>("RecognitionSpeed");
  EXPECT_EQ(speed->value(), kFirstLessonSpeedWpm);
  workspace_->Keying().SetSpeed(26);
  EXPECT_EQ(speed->value(), 26);
  EXPECT_EQ(workspace_->Settings().GetInt(kRecognitionSection, kSpeedKey, 0), 0)
      << "the keying speed is not the drill's own";
  speed->setValue(17);
  workspace_->Keying().SetSpeed(30);
  EXPECT_EQ(speed->value(), 17);
  EXPECT_EQ(workspace_->Settings().GetInt(kRecognitionSection, kSpeedKey, 0), 17);
}

// Characters are sent one at a time and keys answer them; the answers go
// into the practice statistics (Q lines) when the drill stops, and the
// choice of a practice mode brings the practice controls back.
TEST_F(DrillTest, RecognitionRecordsEachKeyAndBackToThePracticeControls) {
  Choose("Instant recognition");
  auto* what = Find<QComboBox>("DrillWhat");
  EXPECT_EQ(what->currentText(), "Instant recognition");
  QTest::mouseClick(Find<QPushButton>("DrillStart"), Qt::LeftButton);
  ASSERT_TRUE(page_->Recognition());
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(Soon([&] { return page_->Recognition()->Waiting(); }));
    const std::string c = page_->Recognition()->Current();
    const bool right = i != 2;
    QTest::keyClick(page_->focusWidget(), (right ? c : std::string("Q") == c ? "W" : "Q")[0]);
    ASSERT_TRUE(Soon([&] { return page_->LastTrial() && page_->Recognition()->Trials().size() == i + 1u; }));
    EXPECT_EQ(page_->LastTrial()->token, c);
    EXPECT_EQ(page_->LastTrial()->mark, right ? RecognitionMark::kRight : RecognitionMark::kWrong);
  }
  QTest::keyClick(practice_, Qt::Key_Escape);  // Stop
  ASSERT_FALSE(page_->Running());
  EXPECT_NE(ReadFile(dir_ / kPracticeFileName).find("\nQ\t"), std::string::npos);
  // Closing the window stops a drill too, and saves its answers.
  QTest::mouseClick(Find<QPushButton>("DrillStart"), Qt::LeftButton);
  ASSERT_TRUE(Soon([&] { return page_->Recognition() && page_->Recognition()->Waiting(); }));
  QTest::keyClick(page_->focusWidget(), page_->Recognition()->Current()[0]);
  ASSERT_TRUE(Soon([&] { return !page_->Recognition()->Trials().empty(); }));
  practice_->close();
  ASSERT_FALSE(page_->Running());
  const std::string stats = ReadFile(dir_ / kPracticeFileName);
  EXPECT_TRUE(stats.starts_with("Vellicord practice 7\n")) << stats;
  EXPECT_EQ(stats.find("\nO\t"), std::string::npos) << "heard at the drill's speed";
  EXPECT_NE(stats.find("\nQ\tK\t"), std::string::npos) << stats;
  EXPECT_EQ(practice_->Stats().recognition.size(), 2u) << "lesson 2: K and M";
  const auto& q = practice_->Stats().recognition;
  EXPECT_EQ(q.at("K").sent + q.at("M").sent, 7);

  practice_->show();
  what->setCurrentIndex(0);
  emit what->activated(0);
  EXPECT_FALSE(page_->isVisible());
  EXPECT_TRUE(practice_->findChild<QPushButton*>("PracticeStart")->isVisible());
  EXPECT_EQ(practice_->Session().Choice().mode, PracticeMode::kKoch);
}

// A sound output that fails stops the drill (the main window says why)
// rather than leaving it waiting for a character nobody heard.
TEST_F(DrillTest, AFailingSoundOutputStopsTheDrill) {
  for (const char* drill : {"Instant recognition", "Callsign run"}) {
    SCOPED_TRACE(drill);
    Choose(drill);
    device_->fail_open = true;
    QTest::mouseClick(Find<QPushButton>("DrillStart"), Qt::LeftButton);
    ASSERT_TRUE(Soon([&] { return !page_->Running(); }));
    EXPECT_TRUE(Find<QLabel>("DrillStatus")->text().contains("sound output failed"));
    EXPECT_FALSE(prompts_.messages.empty());
    device_->fail_open = false;
    EXPECT_TRUE(Find<QPushButton>("DrillStart")->isEnabled());
  }
}

// The main window's counter and marking follow its own playback only,
// not the calls of a drill sounding through the same driver.
TEST_F(DrillTest, TheMainWindowsCounterIgnoresTheDrillsSound) {
  const QString counter = window_->StatusCounter().text();
  Choose("Callsign run");
  QTest::mouseClick(Find<QPushButton>("DrillStart"), Qt::LeftButton);
  ASSERT_TRUE(Soon([&] { return Sounding(); }));
  // Until the call has sounded, or the counter or the marking moves.
  Soon([&] {
    return !Sounding() || window_->StatusCounter().text() != counter ||
           !window_->MemoMain().extraSelections().isEmpty();
  });
  EXPECT_EQ(window_->StatusCounter().text().toStdString(), counter.toStdString());
  EXPECT_TRUE(window_->MemoMain().extraSelections().isEmpty());
}

// The plot of every run gives the score a scale of its own, on the right in
// the score line's colour, beside the speed's WPM on the left.
TEST_F(DrillTest, TheRunPlotLabelsTheScoreOnTheRight) {
  WriteFile(dir_ / kRunScoresFileName,
            "Vellicord runs 1\nRUN\t2027-01-01 10:00\t4920\t29\t40\t50\n"
            "RUN\t2027-01-02 10:00\t0\t12\t0\t50\n");
  Choose("Callsign run");
  auto* plot = Find<QWidget>("RunPlot");
  QPalette palette = plot->palette();
  palette.setColor(QPalette::Highlight, Qt::blue);
  plot->setPalette(palette);
  plot->resize(400, 200);
  const QImage image = plot->grab().toImage();
  // The top right corner, where "4920" stands; the last run's point (no
  // score) is at the bottom.
  const QFontMetrics m = plot->fontMetrics();
  int blue = 0;
  for (int y = 0; y < m.height(); ++y) {
    for (int x = image.width() - m.horizontalAdvance("4920") / 2; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.blue() > c.red() + 60 && c.blue() > c.green() + 60) ++blue;
    }
  }
  EXPECT_GT(blue, 0);
}

// The plot's legend, with the mark of the runs heard at one speed, is read
// whole however narrow the plot: its entries go onto as many lines as the
// width needs, each within the plot, and the plot leaves room below for all.
TEST_F(DrillTest, TheRunPlotsLegendFitsANarrowPlot) {
  WriteFile(dir_ / kRunScoresFileName, "Vellicord runs 1\nRUN\t2027-01-01 10:00\t4920\t29\t40\t50\n");
  Choose("Callsign run");
  auto* plot = page_->findChild<RunPlotChart*>("RunPlot");
  ASSERT_NE(plot, nullptr);
  const QFontMetrics m = plot->fontMetrics();
  for (const int width : {900, 420, 260}) {
    SCOPED_TRACE(width);
    plot->resize(width, 300);
    const ChartRect area = plot->PlotArea();
    const QStringList lines = plot->LegendLines();
    EXPECT_TRUE(lines.join(" ").contains("hollow: marked *")) << lines.join("|").toStdString();
    for (const QString& line : lines) {
      EXPECT_LE(m.horizontalAdvance(line), area.w) << line.toStdString();
    }
    EXPECT_GE(plot->height() - (area.y + area.h), lines.size() * m.height() + 3);
  }
  EXPECT_GT(plot->LegendLines().size(), 1);
}

// A run of the versions that sounded every call at one speed is marked in
// the table of the best, and the note under it says what the mark means.
TEST_F(DrillTest, RunsThatSoundedAtOneSpeedAreMarked) {
  WriteFile(dir_ / kRunScoresFileName,
            "Vellicord runs 2\nRUN\t2027-01-01 10:00\t4920\t40\t40\t50\tone-speed\n"
            "RUN\t2027-01-02 10:00\t1200\t25\t30\t50\n");
  Choose("Callsign run");
  auto* best = Find<QTableWidget>("RunBest");
  ASSERT_EQ(best->rowCount(), 2);
  EXPECT_EQ(best->item(0, 0)->text(), "4920 *");
  EXPECT_EQ(best->item(0, 1)->text(), "40 WPM *");
  EXPECT_EQ(best->item(1, 0)->text(), "1200");
  EXPECT_EQ(best->item(1, 1)->text(), "25 WPM");
  auto* note = Find<QLabel>("RunBestNote");
  EXPECT_TRUE(note->isVisible());
  EXPECT_TRUE(note->text().startsWith("* recorded before the calls sounded at the speeds a run "
                                      "shows"))
      << note->text().toStdString();
  // A screen reader reads the mark's meaning with the table.
  EXPECT_EQ(best->accessibleDescription().toStdString(),
            ("The run marked * was " + note->text().mid(2)).toStdString());
  EXPECT_TRUE(Find<QWidget>("RunPlot")->toolTip().contains("Hollow points, 1 of the runs"));
}

// Recognition answers of a file from before the characters sounded at the
// drill's speed are marked per character, and the note says how many.
TEST_F(DrillTest, RecognitionAnswersThatSoundedAtOneSpeedAreMarked) {
  WriteFile(dir_ / kPracticeFileName,
            "Vellicord practice 7\nQ\tK\t3\t3\t0\tR300\tR280\tR250\nO\tK\t2\n"
            "Q\tM\t1\t1\t0\tR400\n");
  OpenDrillPage();
  Choose("Instant recognition");
  auto* note = Find<QLabel>("RecognitionNote");
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->text().toStdString(),
            "* K: 2 of the recent answers were given before the characters sounded at the speed "
            "the drill shows (each sounded at the keying speed).");
  const QString said = Find<QWidget>("RecognitionChart")->accessibleDescription();
  EXPECT_TRUE(said.contains("K* 100 %") && said.contains("M 100 %")) << said.toStdString();
}

// Both drills' pages say whether band conditions apply to them, and which,
// following the conditions as they are set.
TEST_F(DrillTest, TheDrillPagesSayWhenBandConditionsApply) {
  auto* conditions = Find<QLabel>("DrillConditions");
  for (const char* drill : {"Callsign run", "Instant recognition"}) {
    SCOPED_TRACE(drill);
    Choose(drill);
    EXPECT_TRUE(conditions->isVisible());
    EXPECT_EQ(conditions->text(), "No band conditions: the drill sounds plainly.");
  }
  BandConditions set;
  set.snr_db = 3;
  set.qrm_stations = 2;
  std::string error;
  ASSERT_TRUE(workspace_->Conditions().Set(set, &error)) << error;
  for (const char* drill : {"Callsign run", "Instant recognition"}) {
    SCOPED_TRACE(drill);
    Choose(drill);
    EXPECT_EQ(conditions->text().toStdString(),
              "Band conditions apply to the drill: " + DescribeConditions(set) +
                  " (Sound > Band conditions... in the main window).");
  }
}

// Whichever page is shown, practice or a drill's, each mnemonic of the
// practice window is one control's and no other key takes a button's
// mnemonic's place; on a drill's page Alt+S starts, Alt+R repeats the call,
// Alt+O stops (a mnemonic clicks its button a moment later, as Qt's do).
TEST_F(DrillTest, TheDrillPagesMnemonicsAreTheirOwnAndFire) {
  auto* what = practice_->findChild<QComboBox*>("PracticeMode");
  for (const QString& shown : {what->itemText(0), QString("Callsign run"),
                               QString("Instant recognition")}) {
    SCOPED_TRACE(shown.toStdString());
    what->setCurrentIndex(what->findText(shown));
    std::map<QKeySequence, QString> seen;
    auto add = [&](const QString& text) {
      const QKeySequence key = QKeySequence::mnemonic(text);
      if (!key.isEmpty()) {
        const auto [at, fresh] = seen.emplace(key, text);
        EXPECT_TRUE(fresh) << text.toStdString() << " and " << at->second.toStdString();
      }
    };
    for (QWidget* w : practice_->findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        add(button->text());
        // A key set on the button would take the place of its mnemonic.
        const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
        EXPECT_EQ(button->shortcut().toString().toStdString(), mnemonic.toString().toStdString())
            << button->text().toStdString();
      }
      if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy()) add(label->text());
      if (auto* tabs = qobject_cast<QTabBar*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) add(tabs->tabText(i));
      }
    }
  }
  Choose("Callsign run");
  QTest::keyClick(practice_, Qt::Key_S, Qt::AltModifier);
  ASSERT_TRUE(Soon([&] { return page_->AwaitingCall() && !Sounding(); }));
  QTest::keyClick(practice_, Qt::Key_R, Qt::AltModifier);
  EXPECT_TRUE(Soon([&] { return Sounding(); })) << "Alt+R repeats the call";
  QTest::keyClick(practice_, Qt::Key_O, Qt::AltModifier);
  EXPECT_TRUE(Soon([&] { return !page_->Running(); })) << "Alt+O stops";
}

// A file of calls chosen on the page: one that does not read says why and
// changes nothing; one that reads gives the run its calls and is kept in
// the settings; Generated calls goes back.
TEST_F(DrillTest, AFileOfCallsIsChosenKeptAndLeft) {
  WriteFile(dir_ / "empty.txt", "# no calls\n");
  WriteFile(dir_ / "calls.txt", "K1XX\n");
  Choose("Callsign run");
  auto* shown = Find<QLabel>("RunCallFile");
  prompts_.file_names = {QString::fromStdString((dir_ / "empty.txt").string()),
                         QString::fromStdString((dir_ / "calls.txt").string())};
  QTest::mouseClick(Find<QPushButton>("RunChooseCalls"), Qt::LeftButton);
  ASSERT_EQ(prompts_.messages.size(), 1u);
  EXPECT_TRUE(prompts_.messages[0].text.contains("empty.txt"))
      << prompts_.messages[0].text.toStdString();
  EXPECT_EQ(shown->text(), "generated calls");
  QTest::mouseClick(Find<QPushButton>("RunChooseCalls"), Qt::LeftButton);
  EXPECT_TRUE(shown->text().endsWith("calls.txt"));
  EXPECT_EQ(ReadCallRunSettings(workspace_->Settings()).call_file, (dir_ / "calls.txt").string());
  QTest::mouseClick(Find<QPushButton>("DrillStart"), Qt::LeftButton);
  ASSERT_TRUE(page_->Run());
  EXPECT_EQ(page_->Run()->Current(), "K1XX");
  page_->Stop();
  QTest::mouseClick(Find<QPushButton>("RunGeneratedCalls"), Qt::LeftButton);
  EXPECT_EQ(shown->text(), "generated calls");
  EXPECT_EQ(ReadCallRunSettings(workspace_->Settings()).call_file, "");
}

}  // namespace
}  // namespace vellicord
