#include "app/runner_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "app/practice_window.h"
#include "app/send_window.h"
#include "app/window_test_util.h"
#include "model/settings_names.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::Soon;

// The runner's page over a fresh folder, its run's time on a clock the test
// moves.
class RunnerPageTest : public testing::WindowFixture {
 protected:
  void SetUp() override {
    CopyTable();
    MakeWorkspaceAndWindow();
    MakePage();
  }
  void MakePage() {
    page_ = std::make_unique<RunnerPage>(*workspace_, [this] {
      return std::make_unique<QuietRunnerSound>([this] { return now_ms_; });
    });
    page_->SetClock([] { return QDateTime(QDate(2027, 1, 4), QTime(13, 0)); });
    page_->SetNextSeed(11);
    page_->show();
    page_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(page_.get()));
    page_->Open();
  }
  template <typename T>
  T* Find(const QString& name) {
    return page_->findChild<T*>(name);
  }
  // The clock moves on to t_ms, the page's timer ticking on the way.
  void RunTo(double t_ms) {
    while (now_ms_ + 20 < t_ms) {
      now_ms_ += 20;
      page_->Tick();
    }
    now_ms_ = t_ms;
    page_->Tick();
  }
  // What the stations sent from heard_from on; heard_from moves past it.
  std::vector<Transmission> NewlyHeard() {
    const std::vector<Transmission>& all = page_->Sound()->Heard();
    std::vector<Transmission> fresh(all.begin() + static_cast<std::ptrdiff_t>(heard_from_), all.end());
    heard_from_ = all.size();
    return fresh;
  }
  // Listens until the band has been quiet for quiet_ms after the operator
  // stopped sending.
  std::vector<Transmission> Listen(double quiet_ms = 2500) {
    std::vector<Transmission> heard;
    double until = now_ms_ + quiet_ms;
    while (page_->Sound()->Sending() || now_ms_ < until) {
      RunTo(now_ms_ + 100);
      for (Transmission& t : NewlyHeard()) {
        until = std::max(until, t.end_ms + 300);
        heard.push_back(std::move(t));
      }
      if (page_->Sound()->Sending()) until = now_ms_ + quiet_ms;
    }
    return heard;
  }
  void Press(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    w->setFocus();
    QTest::keyClick(w, key, mods);
  }
  const Caller& CallerOf(const Transmission& t) {
    return page_->Run()->Callers()[static_cast<std::size_t>(t.station)];
  }
  QLineEdit* Call() { return Find<QLineEdit>("RunnerCall"); }
  QLineEdit* Field(int i) { return Find<QLineEdit>(QStringLiteral("RunnerField%1").arg(i)); }
  QString Cell(int row, int column) {
    QTableWidgetItem* item = Find<QTableWidget>("RunnerLog")->item(row, column);
    return item ? item->text() : QString();
  }

  // Works contacts with Enter alone (the operator copying each call and
  // exchange right, or with `miscopy` applied to the call), until `count`
  // are logged.
  // With by_keys, the function keys alone: F1 with no call, F5 and F2 for
  // a call not yet answered, F3 once its exchange is copied.
  void WorkByEnter(int count, bool by_keys = false) {
    int logged = 0;
    bool answered = false;
    for (int step = 0; step < 80 && logged < count; ++step) {
      const std::size_t before = page_->Log()->Size();
      if (!by_keys) {
        Press(Call(), Qt::Key_Return);
      } else if (Call()->text().isEmpty()) {
        Press(Call(), Qt::Key_F1);
      } else if (!answered) {
        Press(Call(), Qt::Key_F5);
        Press(Call(), Qt::Key_F2);
        answered = true;
      } else {
        Press(Call(), Field(1)->text().isEmpty() ? Qt::Key_F7 : Qt::Key_F3);
      }
      if (page_->Log()->Size() > before) answered = false;
      logged += page_->Log()->Size() > before;
      const std::vector<Transmission> heard = Listen();
      if (heard.empty()) continue;
      if (Call()->text().isEmpty()) {
        const std::string call = CallerOf(heard.front()).station.call;
        QTest::keyClicks(Call(), QString::fromStdString(call));
        continue;
      }
      for (const Transmission& t : heard) {
        if (t.station != page_->Run()->Partner() || t.text == CallerOf(t).station.call) continue;
        const Exchange& truth = CallerOf(t).exchange;
        for (std::size_t f = 0; f < truth.size(); ++f) Field(static_cast<int>(f))->setText(QString::fromStdString(truth[f]));
      }
    }
    ASSERT_EQ(page_->Log()->Size(), static_cast<std::size_t>(count));
  }

  double now_ms_ = 0;
  std::size_t heard_from_ = 0;
  std::unique_ptr<RunnerPage> page_;
};

// A run by Enter alone: CQ, his call and the exchange, TU and logged. The
// check finds every contact good and the page scores as the check says; the
// run goes into the best runs' file and the characters copied into the
// practice statistics.
TEST_F(RunnerPageTest, ARunByEnterAloneIsLoggedCheckedScoredAndRecorded) {
  Find<QPushButton>("RunnerStart")->click();
  ASSERT_NE(page_->Run(), nullptr);
  WorkByEnter(3);
  Find<QPushButton>("RunnerStop")->click();
  EXPECT_EQ(Call()->text(), "");  // the next caller's call, typed, is no contact
  ASSERT_TRUE(page_->Check());
  const LogCheck& check = *page_->Check();
  EXPECT_EQ(check.verified_qsos, 3);
  EXPECT_EQ(check.VerifiedScore(), check.RawScore());
  EXPECT_GT(check.VerifiedScore(), 0);
  EXPECT_TRUE(Find<QLabel>("RunnerReadout")->text().contains(QStringLiteral("Score %1").arg(check.VerifiedScore())))
      << Find<QLabel>("RunnerReadout")->text().toStdString();
  for (int row = 0; row < 3; ++row) EXPECT_EQ(Cell(row, 4), "good");

  ASSERT_EQ(workspace_->RunnerRuns().Runs().size(), 1u);
  const RunnerRun& run = workspace_->RunnerRuns().Runs()[0];
  EXPECT_EQ(run.contest, "wpx");
  EXPECT_EQ(run.good, 3);
  EXPECT_EQ(run.score, check.VerifiedScore());
  EXPECT_EQ(Find<QTableWidget>("RunnerBest")->rowCount(), 1);
  RunnerRunsStore reread(dir_ / kRunnerRunsFileName);
  reread.Read();
  EXPECT_EQ(reread.Runs(), workspace_->RunnerRuns().Runs());

  ASSERT_FALSE(workspace_->Practice().Stats().sessions.empty());
  EXPECT_EQ(workspace_->Practice().Stats().sessions.back().what, "Runner CQ WPX");
  EXPECT_EQ(workspace_->Practice().Stats().sessions.back().errors, 0);
}

// The function keys alone work a run too: F3's TU logs the contact.
TEST_F(RunnerPageTest, ARunByTheFunctionKeysAloneIsLoggedAndChecksGood) {
  page_->Start();
  WorkByEnter(2, true);
  page_->Stop();
  EXPECT_EQ(page_->Check()->verified_qsos, 2);
  std::vector<std::string> sent;
  for (const RunnerEvent& e : page_->Run()->Events()) {
    if (e.kind == RunnerEvent::Kind::kSent && e.station == kOperator) sent.push_back(e.text);
  }
  EXPECT_NE(std::find(sent.begin(), sent.end(), "TU N0CALL"), sent.end());
}

// A call copied wrong is marked beside the truth, its characters count as
// miscopied, and correcting the cell checks it again.
TEST_F(RunnerPageTest, AMistakeIsMarkedBesideTheTruthAndAnEditedCellIsCheckedAgain) {
  page_->Start();
  WorkByEnter(1);
  const std::string true_call = page_->Log()->Entries()[0].call;
  std::string wrong = true_call;
  wrong.back() = wrong.back() == 'Z' ? 'A' : static_cast<char>(wrong.back() + 1);
  // Corrected during the run as the operator thought it was.
  Find<QTableWidget>("RunnerLog")->item(0, 1)->setText(QString::fromStdString(wrong));
  EXPECT_EQ(page_->Log()->Entries()[0].call, wrong);
  page_->Stop();
  const LogCheck& check = *page_->Check();
  ASSERT_EQ(check.entries.size(), 1u);
  EXPECT_EQ(check.entries[0].verdict, Verdict::kBustedCall);
  EXPECT_EQ(Cell(0, 4), "busted call");
  EXPECT_TRUE(Cell(0, 5).startsWith(QString::fromStdString(true_call + " "))) << Cell(0, 5).toStdString();
  EXPECT_EQ(Find<QTableWidget>("RunnerLog")->item(0, 1)->foreground().color(), QColor(200, 0, 0));
  EXPECT_EQ(workspace_->Practice().Stats().sessions.back().errors, 1);

  Find<QTableWidget>("RunnerLog")->item(0, 1)->setText(QString::fromStdString(true_call));
  EXPECT_EQ(page_->Check()->entries[0].verdict, Verdict::kGood);
  EXPECT_EQ(Cell(0, 4), "good");
}

// The keys show their macros' texts; an edited text is kept in [RUNNER] and
// sent by its key; Esc stops a macro midway, and the run hears only what
// was keyed.
TEST_F(RunnerPageTest, MacrosAreShownEditedKeptAndStoppedByEsc) {
  EXPECT_TRUE(Find<QPushButton>("RunnerF1")->text().contains("CQ TEST $MYCALL"));
  QLineEdit* f3 = Find<QLineEdit>("RunnerMacroF3");
  f3->setText("TU $MYCALL TEST");
  emit f3->editingFinished();
  EXPECT_TRUE(Find<QPushButton>("RunnerF3")->text().contains("TU $MYCALL TEST"));
  EXPECT_EQ(workspace_->Settings().GetString(kRunnerSection, kRunnerTuKey), "TU $MYCALL TEST");

  page_->Start();
  Press(Call(), Qt::Key_F3);
  Listen();
  const std::vector<RunnerEvent>& events = page_->Run()->Events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().text, "TU N0CALL TEST");

  // F1 keyed for a second, then Esc: a part of the CQ goes out.
  Press(Call(), Qt::Key_F1);
  const double start = now_ms_;
  RunTo(start + 1000);
  Press(Call(), Qt::Key_Escape);
  Listen();
  std::string sent;
  for (const RunnerEvent& e : page_->Run()->Events()) {
    if (e.kind == RunnerEvent::Kind::kSent && e.station == kOperator && e.time_ms >= start) sent = e.text;
  }
  const std::string cq = "CQ TEST N0CALL N0CALL TEST";
  EXPECT_FALSE(sent.empty());
  EXPECT_LT(sent.size(), cq.size());
  EXPECT_EQ(cq.substr(0, sent.size()), sent);
  EXPECT_LE(page_->Run()->KeyedMs(sent.substr(0, sent.size() - 1), 12), 1000);
}

// What is keyed on the keying area goes to the run as decoded: a call keyed
// one letter off brings its station's call again, and the contact keyed by
// hand and logged with Ctrl+Enter checks good.
TEST_F(RunnerPageTest, AContactKeyedByHandIsHeardAsDecodedLoggedAndVerified) {
  const CodeTable& table = workspace_->Table();
  const double dot_ms = 1200.0 / workspace_->Keying().Values().Speed;
  // Keys text on the straight key from now, the page's timer ticking.
  auto key = [&](const std::string& text) {
    for (const char c : text) {
      if (c == ' ') {
        RunTo(now_ms_ + 4 * dot_ms);
        continue;
      }
      for (const char element : table.FindCode(std::string(1, c))) {
        page_->Area().moved(KeyInput::kStraight, true, now_ms_);
        RunTo(now_ms_ + (element == '-' ? 3 : 1) * dot_ms);
        page_->Area().moved(KeyInput::kStraight, false, now_ms_);
        RunTo(now_ms_ + dot_ms);
      }
      RunTo(now_ms_ + 2 * dot_ms);
    }
  };
  page_->Start();
  std::vector<Transmission> heard;
  for (int i = 0; i < 10 && heard.empty(); ++i) {
    key("CQ TEST N0CALL");
    heard = Listen();
  }
  ASSERT_FALSE(heard.empty());
  const int station = heard.front().station;
  const Caller caller = CallerOf(heard.front());  // the list grows as callers come
  std::string wrong = caller.station.call;
  wrong.back() = wrong.back() == 'E' ? 'I' : 'E';
  key(wrong + " 5NN 1");
  bool corrected = false;
  for (const Transmission& t : Listen()) corrected = corrected || (t.station == station && t.text.find(caller.station.call) != std::string::npos);
  EXPECT_TRUE(corrected) << "the station did not send its call again";
  EXPECT_NE(Find<QLabel>("RunnerDecoded")->text().toStdString().find(wrong), std::string::npos);

  key(caller.station.call + " 5NN 1");
  Listen();
  key("TU");
  Listen();
  QTest::keyClicks(Call(), QString::fromStdString(caller.station.call));
  for (std::size_t f = 0; f < caller.exchange.size(); ++f) {
    Field(static_cast<int>(f))->setText(QString::fromStdString(caller.exchange[f]));
  }
  Press(Call(), Qt::Key_Return, Qt::ControlModifier);
  ASSERT_EQ(page_->Log()->Size(), 1u);
  page_->Stop();
  EXPECT_EQ(page_->Check()->entries[0].verdict, Verdict::kGood);
}

// The practice window shows the runner as a page of its own; closing it
// ends the run.
TEST_F(RunnerPageTest, ThePracticeWindowHasTheRunnersPage) {
  PracticeWindow& practice = window_->Practice();
  practice.ShowRunner();
  auto* page = practice.findChild<RunnerPage*>("RunnerPage");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->isVisible());
  EXPECT_TRUE(practice.findChild<QTabWidget*>("PracticeTabs")->tabText(2).contains("unner"));
  // Closing the window ends a run under way and checks it; a run without
  // contacts is not among the runs kept.
  page->Start();
  ASSERT_TRUE(page->Running());
  practice.close();
  EXPECT_FALSE(page->Running());
  EXPECT_TRUE(page->Check());
  EXPECT_TRUE(workspace_->RunnerRuns().Runs().empty());
}

}  // namespace
}  // namespace vellicord
