#include "charts/painted_chart.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QAccessible>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include "charts/accuracy_chart.h"
#include "charts/drill_charts.h"
#include "charts/fist_charts.h"
#include "charts/ladder_chart.h"
#include "charts/session_chart.h"
#include "charts/timing_diagram_widget.h"

namespace vellicord {
namespace {

struct Chart {
  const char* name;
  std::function<std::unique_ptr<PaintedChart>()> make;  // made and given a small fixture
  QString words;                                        // what it says of it
  bool tool_tip;                                        // pointing at it says so too
};

template <typename T>
std::unique_ptr<PaintedChart> Empty() {
  return std::make_unique<T>();
}

std::unique_ptr<PaintedChart> Accuracy() {
  auto chart = std::make_unique<AccuracyChart>();
  CharTallies tallies;
  tallies["K"].sent = 20;
  tallies["K"].right = 19;
  tallies["M"].sent = 5;
  tallies["M"].right = 4;
  chart->SetTallies(tallies, {"K", "M"});
  return chart;
}

std::unique_ptr<PaintedChart> Sessions() {
  auto chart = std::make_unique<SessionChart>();
  chart->SetSessions({{"2026-12-15 09:10", "Koch 4", 91, 100, 9},
                      {"2026-12-16 10:00", "Koch 5", 82, 100, 18}});
  return chart;
}

std::unique_ptr<PaintedChart> Ladder() {
  auto chart = std::make_unique<LadderChart>();
  chart->SetResult({{{10, 20, 0, 100}, {5, 20, 1, 95}, {0, 20, 8, 60}},
                    {ThresholdKind::kCrossed, 3.8}});
  return chart;
}

std::unique_ptr<PaintedChart> Thresholds() {
  auto chart = std::make_unique<ThresholdChart>();
  SessionRecord plain{"2026-12-15 09:10", "Koch 4", 91, 100, 9};
  SessionRecord ladder{"2026-12-16 10:00", "SNR ladder", 80, 100, 20};
  ladder.band = SessionBand{{}, LadderThreshold{ThresholdKind::kCrossed, -2.5}};
  chart->SetSessions({plain, ladder});
  return chart;
}

std::unique_ptr<PaintedChart> Runs() {
  auto chart = std::make_unique<RunPlotChart>();
  chart->SetRuns({{"2027-01-01 10:00", 4920, 29, 40, 50}, {"2027-01-02 10:00", 0, 12, 0, 50}});
  return chart;
}

std::unique_ptr<PaintedChart> Recognition() {
  auto chart = std::make_unique<RecognitionChart>();
  chart->SetSummary({{"E", 10, 100, 420}, {"T", 4, 50, 800}}, 1000);
  return chart;
}

std::unique_ptr<PaintedChart> Histogram() {
  auto chart = std::make_unique<FistHistogramChart>("Marks");
  chart->SetLengths({1.0, 1.1, 3.2}, {1, 3});
  return chart;
}

std::unique_ptr<PaintedChart> Strip() {
  auto chart = std::make_unique<TimingStripChart>();
  std::vector<DecodedChar> chars(2);
  chars[0].text = "P";
  chars[1].text = "A";
  chart->SetChars(chars, 60, KeyingParameters());
  return chart;
}

std::unique_ptr<PaintedChart> Diagram() {
  auto chart = std::make_unique<TimingDiagramWidget>();
  KeyingParameters twelve;
  twelve.Speed = 12;
  twelve.ComputeLengths();
  static_cast<TimingDiagramWidget&>(*chart).SetLayout(LayoutTimingDiagram(twelve));
  return chart;
}

const Chart kCharts[] = {
    {"accuracy", Accuracy, "K 95 %, M 80 % (below 90 %)", true},
    {"accuracy, empty", Empty<AccuracyChart>, "No characters practised yet", true},
    {"sessions", Sessions, "2 sessions; the last, 2026-12-16 10:00, Koch 5: 82.0 %", true},
    {"sessions, empty", Empty<SessionChart>, "No sessions yet", true},
    {"ladder", Ladder,
     "Threshold +3.8 dB; +10 dB: 100 %, +5 dB: 95 %, 0 dB: 60 % (below 90 %)", true},
    {"ladder, empty", Empty<LadderChart>, "No ladder yet", true},
    {"thresholds", Thresholds, "1 ladders; the last, on 2026-12-16 10:00: -2.5 dB", true},
    {"runs", Runs, "2 runs; the best scored 4920", true},
    {"runs, empty", Empty<RunPlotChart>, "No runs yet", true},
    {"recognition", Recognition, "E 100 %, 420 ms; T 50 % (below 90 %), 800 ms", true},
    {"recognition, empty", Empty<RecognitionChart>, "No characters answered yet", true},
    {"histogram", Histogram, "3 lengths", false},
    {"timing strip", Strip, "PA, keyed at a dot of 60 ms", false},
    {"timing strip, empty", Empty<TimingStripChart>, "Nothing keyed yet", false},
    {"timing diagram", Diagram,
     "PARIS and a word space: 5000ms; dash 300ms, dot 100ms, gap in a character 100ms, "
     "gap between characters 300ms, gap between words 700ms",
     false},
};

// Each bar or point is an accessible child that reads as one line and
// stands where it is drawn; the arrow keys, Home and End go from one to the
// next, and the one they are on has the focus. (That each move is told as a
// focus event is seen on the accessibility bus, by AnnouncementsEndToEnd.)
TEST(PaintedChartTest, EachBarOrPointIsAChildThatTheKeysGoTo) {
  const struct {
    const char* name;
    std::function<std::unique_ptr<PaintedChart>()> make;
    std::vector<QString> parts;
  } cases[] = {
      {"accuracy", Accuracy, {"K: 95 %, 20 sent", "M: 80 % (below 90 %), 5 sent"}},
      {"sessions", Sessions,
       {"2026-12-15 09:10, Koch 4: 91.0 %", "2026-12-16 10:00, Koch 5: 82.0 %"}},
      {"recognition", Recognition, {"E: 100 %, 420 ms", "T: 50 % (below 90 %), 800 ms"}},
      {"timing strip", Strip, {}},  // read whole
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<PaintedChart> chart = c.make();
    chart->resize(400, 240);
    chart->show();
    chart->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(chart.get()));
    QAccessibleInterface* whole = QAccessible::queryAccessibleInterface(chart.get());
    ASSERT_EQ(whole->childCount(), static_cast<int>(c.parts.size()));
    for (int i = 0; i < whole->childCount(); ++i) {
      QAccessibleInterface* part = whole->child(i);
      EXPECT_EQ(part->text(QAccessible::Name), c.parts[i]);
      EXPECT_EQ(part->parent(), whole);
      EXPECT_EQ(whole->indexOfChild(part), i);
      EXPECT_TRUE(whole->rect().contains(part->rect())) << i;
      EXPECT_EQ(whole->childAt(part->rect().center().x(), part->rect().center().y()), part);
    }
    if (c.parts.empty()) continue;
    std::vector<int> went;
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Home, Qt::Key_End,
                        Qt::Key_Left}) {
      QTest::keyClick(chart.get(), key);
      went.push_back(chart->CurrentPart());
    }
    EXPECT_EQ(went, (std::vector<int>{0, 1, 1, 0, 1, 0}));
    EXPECT_TRUE(whole->focusChild() == whole->child(0));
    EXPECT_TRUE(whole->child(0)->state().focused);
  }
}

// A screen reader reads each chart's content from its description: the
// same words as the chart's own, with no list left open at its end.
TEST(PaintedChartTest, EachChartGivesItsContentInWords) {
  for (const Chart& c : kCharts) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<PaintedChart> chart = c.make();
    EXPECT_EQ(chart->ContentText(), c.words);
    EXPECT_EQ(chart->accessibleDescription(), c.words);
    EXPECT_FALSE(chart->accessibleName().isEmpty());
    if (c.tool_tip) {
      EXPECT_EQ(chart->toolTip(), c.words);
    }
  }
}

// Tab reaches a chart, and while it holds the focus a frame in the focus
// colour shows it; the rest of the picture is as without the focus.
TEST(PaintedChartTest, TabGivesAChartTheFocusAndAFrameThatShowsIt) {
  constexpr QRgb kFocus = qRgb(0xff, 0x00, 0xff);
  for (const Chart& c : kCharts) {
    SCOPED_TRACE(c.name);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* before = new QLineEdit;
    layout->addWidget(before);
    PaintedChart* chart = c.make().release();
    layout->addWidget(chart);
    QPalette palette = chart->palette();
    palette.setColor(QPalette::Highlight, kFocus);
    chart->setPalette(palette);
    window.resize(600, 500);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    const QImage unfocused = chart->grab().toImage();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(chart->hasFocus());
    const QImage focused = chart->grab().toImage();
    ASSERT_EQ(focused.size(), unfocused.size());
    const double scale = focused.devicePixelRatio();
    // The frame: along the chart's edges (the diagram's stops above the
    // controls that stand over its lower part, and crosses it there).
    const bool whole = c.name != std::string("timing diagram");
    const int mid_x = chart->width() / 2;
    EXPECT_EQ(focused.pixel(QPoint(mid_x, 0) * scale), kFocus);
    EXPECT_EQ(focused.pixel(QPoint(0, chart->height() / 4) * scale), kFocus);
    if (!whole) continue;
    EXPECT_EQ(focused.pixel(QPoint(mid_x, chart->height() - 1) * scale), kFocus);
    // Inside the frame, nothing changes.
    const QRect inside = chart->rect().adjusted(3, 3, -3, -3);
    int changed = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
      for (int x = inside.left(); x <= inside.right(); ++x) {
        const QPoint at = QPoint(x, y) * scale;
        changed += focused.pixel(at) != unfocused.pixel(at);
      }
    }
    EXPECT_EQ(changed, 0);
  }
}

}  // namespace
}  // namespace vellicord
