#include "app/drill_page.h"

#include <algorithm>
#include <chrono>
#include <random>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "dialogs/buddy_label.h"
#include "dialogs/chart_style.h"
#include "dialogs/prompts.h"
#include "dialogs/range_spin_box.h"
#include "model/keying.h"
#include "model/settings_names.h"
#include "model/text.h"
#include "practice/lessons.h"

namespace vellicord {

namespace {

constexpr const char* kDrillTitles[] = {"Callsign run", "Instant recognition"};

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Where a chart's plot goes: room for the labels on the left, on the right
// (a second scale, if any) and below.
ChartRect PlotAreaOf(const QWidget& chart, const QString& widest_label,
                     const QString& widest_right_label = {}) {
  const QFontMetrics m = chart.fontMetrics();
  const double left = m.horizontalAdvance(widest_label) + 6.0;
  const double right =
      widest_right_label.isEmpty() ? 4.0 : m.horizontalAdvance(widest_right_label) + 6.0;
  const double top = m.height() / 2.0;
  const double bottom = m.height() + 6.0;
  return {left, top, std::max(1.0, chart.width() - left - right),
          std::max(1.0, chart.height() - top - bottom)};
}

QRectF ToRect(const ChartRect& r) { return QRectF(r.x, r.y, r.w, r.h); }

}  // namespace

// Every run's score and top speed over time: two lines, the score's scaled
// to the best run (its scale on the right, in the line's colour), the
// speed's to the keying range (its scale on the left, in WPM).
class RunPlotChart : public QWidget {
 public:
  RunPlotChart() {
    setObjectName("RunPlot");
    setAccessibleName("Every run's score and top speed");
  }
  void SetRuns(std::vector<RunRecord> runs) {
    runs_ = std::move(runs);
    setToolTip(runs_.empty() ? "No runs yet"
                             : QStringLiteral("%1 runs; the best scored %2")
                                   .arg(runs_.size())
                                   .arg(LayoutRunPlot(runs_, {0, 0, 1, 1}).score_top));
    score_top_ = runs_.empty() ? 0 : LayoutRunPlot(runs_, {0, 0, 1, 1}).score_top;
    update();
  }
  ChartRect PlotArea() const {
    return PlotAreaOf(*this, QString::number(kMaxSpeedWpm) + " WPM",
                      runs_.empty() ? QString() : QString::number(score_top_));
  }
  QSize sizeHint() const override { return ChartSizeHint(*this); }
  QSize minimumSizeHint() const override { return ChartMinimumSizeHint(*this); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ChartRect area = PlotArea();
    const QFontMetrics m = fontMetrics();
    const QColor text = palette().color(QPalette::WindowText);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.drawRect(ToRect(area));
    if (runs_.empty()) {
      p.setPen(text);
      p.drawText(ToRect(area), Qt::AlignCenter, "No runs yet");
      return;
    }
    const RunPlot plot = LayoutRunPlot(runs_, area);
    // The speed's scale on the left, the score's on the right.
    const QColor score = palette().color(QPalette::Highlight);
    for (const double part : {0.0, 0.5, 1.0}) {
      const double y = area.y + area.h * (1 - part);
      p.setPen(text);
      p.drawText(QRectF(0, y - m.height() / 2.0, area.x - 4, m.height()),
                 Qt::AlignRight | Qt::AlignVCenter,
                 QStringLiteral("%1 WPM").arg(std::lround(part * kMaxSpeedWpm)));
      p.setPen(score);
      p.drawText(QRectF(area.x + area.w + 4, y - m.height() / 2.0, width(), m.height()),
                 Qt::AlignLeft | Qt::AlignVCenter,
                 QString::number(std::lround(part * plot.score_top)));
    }
    auto line = [&](const std::vector<PlotPoint>& points, const QColor& ink, Qt::PenStyle style) {
      QPainterPath path;
      path.moveTo(points[0].x, points[0].y);
      for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i].x, points[i].y);
      p.setPen(QPen(ink, 2, style));
      p.drawPath(path);
      p.setBrush(ink);
      for (const PlotPoint& pt : points) p.drawEllipse(QPointF(pt.x, pt.y), 2.5, 2.5);
      p.setBrush(Qt::NoBrush);
    };
    line(plot.score, score, Qt::SolidLine);
    line(plot.speed, kRightColour, Qt::DashLine);
    const QString legend = "score (solid, right)   top speed (dashed, left)";
    p.setPen(text);
    p.drawText(QRectF(area.x, area.y + area.h + 3, area.w, m.height()), Qt::AlignLeft, legend);
  }

 private:
  std::vector<RunRecord> runs_;
  int score_top_ = 0;  // the best run's score, at the top of the right scale
};

// Per character of instant recognition: its accuracy (upper bars) and its
// median reaction time with the limit at the top (lower bars).
class RecognitionChart : public QWidget {
 public:
  RecognitionChart() {
    setObjectName("RecognitionChart");
    setAccessibleName("Recognition per character: accuracy and median reaction time");
  }
  void SetSummary(std::vector<RecognitionSummary> summary, int limit_ms) {
    summary_ = std::move(summary);
    limit_ms_ = limit_ms;
    QString said;
    for (const RecognitionSummary& s : summary_) {
      said += QStringLiteral("%1 %2 %, %3 ms; ").arg(Q(s.token)).arg(s.accuracy, 0, 'f', 0).arg(
          s.median_ms);
    }
    setAccessibleDescription(said);
    setToolTip(said.isEmpty() ? "No characters answered yet" : said.chopped(2));
    update();
  }
  // The two plots, one above the other.
  std::pair<ChartRect, ChartRect> PlotAreas() const {
    const ChartRect all = PlotAreaOf(*this, QString::number(kMaxLimitMs) + " ms");
    const double gap = fontMetrics().height() * 1.5;
    const double h = std::max(1.0, (all.h - gap) / 2);
    return {{all.x, all.y, all.w, h}, {all.x, all.y + h + gap, all.w, h}};
  }
  QSize sizeHint() const override {
    const QSize one = ChartSizeHint(*this);
    return {one.width(), one.height() * 3 / 2};
  }
  QSize minimumSizeHint() const override { return ChartMinimumSizeHint(*this); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const auto [upper, lower] = PlotAreas();
    const QFontMetrics m = fontMetrics();
    const QColor text = palette().color(QPalette::WindowText);
    PaintPercentGrid(p, *this, upper);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.drawRect(ToRect(lower));
    p.setPen(text);
    for (const int ms : {0, limit_ms_}) {
      const double y = ms == 0 ? lower.y + lower.h : lower.y;
      p.drawText(QRectF(0, y - m.height() / 2.0, lower.x - 4, m.height()),
                 Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1 ms").arg(ms));
    }
    if (summary_.empty()) {
      p.drawText(ToRect(upper), Qt::AlignCenter, "No characters answered yet");
      return;
    }
    const RecognitionBars bars = LayoutRecognitionBars(summary_, limit_ms_, upper, lower,
                                                       m.horizontalAdvance("MMM"),
                                                       std::max(3.0, m.height() / 5.0));
    for (std::size_t i = 0; i < bars.accuracy.size(); ++i) {
      const AccuracyBar& a = bars.accuracy[i];
      const AccuracyBar& r = bars.reaction[i];
      p.fillRect(ToRect(a.rect), a.accuracy >= kPassPercent ? kRightColour : kWrongColour);
      p.fillRect(ToRect(r.rect), palette().color(QPalette::Highlight));
      const double centre = a.rect.x + a.rect.w / 2;
      p.setPen(text);
      p.drawText(QRectF(centre - 30, upper.y + upper.h + 2, 60, m.height()), Qt::AlignHCenter,
                 Q(a.token));
      p.drawText(QRectF(centre - 30, lower.y + lower.h + 2, 60, m.height()), Qt::AlignHCenter,
                 Q(r.token));
    }
  }

 private:
  std::vector<RecognitionSummary> summary_;
  int limit_ms_ = kDefaultLimitMs;
};

// Takes the keys of instant recognition while it has the focus: each key
// that types a character goes on with its own time stamp; held keys do not
// repeat.
class KeyCatcher : public QLabel {
 public:
  explicit KeyCatcher(std::function<void(const QString&, std::uint64_t)> key)
      : key_(std::move(key)) {
    setObjectName("RecognitionKeys");
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setAccessibleName("Press the key of the character you hear");
    QFont big = font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    setFont(big);
    setMinimumHeight(QFontMetrics(big).height() * 2);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->isAutoRepeat() || event->text().isEmpty() || !event->text()[0].isPrint() ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      QLabel::keyPressEvent(event);
      return;
    }
    key_(event->text(), event->timestamp());
  }

 private:
  std::function<void(const QString&, std::uint64_t)> key_;
};

DrillPage::DrillPage(Workspace& workspace, PlaybackDriver& playback, PracticeSession& session,
                     QAbstractItemModel* modes, int first_drill, QWidget* parent)
    : QWidget(parent),
      workspace_(workspace),
      playback_(playback),
      output_(workspace.Output()),
      session_(session),
      first_drill_(first_drill) {
  setObjectName("DrillPage");
  what_ = new QComboBox;
  what_->setObjectName("DrillWhat");
  what_->setModel(modes);
  start_ = new QPushButton("&Start");
  start_->setObjectName("DrillStart");
  stop_ = new QPushButton("St&op (Esc)");
  stop_->setObjectName("DrillStop");
  status_ = new QLabel;
  status_->setObjectName("DrillStatus");
  status_->setWordWrap(true);
  pages_ = new QStackedWidget;
  pages_->addWidget(BuildRunPage());
  pages_->addWidget(BuildRecognitionPage());
  next_ = new QTimer(this);
  next_->setSingleShot(true);
  poll_ = new QTimer(this);
  poll_->setInterval(5);

  auto* top = new QHBoxLayout;
  top->addWidget(ui::BuddyLabel("&What:", what_));
  top->addWidget(what_);
  top->addStretch(1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(start_);
  buttons->addWidget(stop_);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(top);
  layout->addWidget(pages_, 1);
  layout->addLayout(buttons);
  layout->addWidget(status_);

  // Keys beside the mnemonics, live while their buttons are shown and enabled.
  ui::AddButtonKey(stop_, QKeySequence(Qt::Key_Escape));
  ui::AddButtonKey(repeat_, QKeySequence(Qt::Key_F2));
  connect(what_, &QComboBox::activated, this, [this](int row) { emit RowChosen(row); });
  connect(start_, &QPushButton::clicked, this, &DrillPage::Start);
  connect(stop_, &QPushButton::clicked, this, &DrillPage::Stop);
  connect(&playback_, &PlaybackDriver::StateChanged, this, &DrillPage::PlaybackState);
  // The main window says what failed; the drill stops once the sound is over.
  connect(&playback_, &PlaybackDriver::DeviceError, this, [this] {
    if (Ours()) sound_failed_ = true;
  });
  connect(poll_, &QTimer::timeout, this, &DrillPage::PollRecognition);
  output_changed_ = output_.Observe([this] { UpdateActions(); });
  UpdateActions();
}

DrillPage::~DrillPage() = default;

void DrillPage::AddDrills(QComboBox* modes) {
  for (const char* title : kDrillTitles) modes->addItem(title);
}

void DrillPage::SetPauseMs(int ms) { pause_ms_ = ms; }

void DrillPage::hideEvent(QHideEvent* event) {
  if (Running()) Stop();
  QWidget::hideEvent(event);
}

QWidget* DrillPage::BuildRunPage() {
  const CallRunSettings settings = ReadCallRunSettings(workspace_.Settings());
  auto speed_box = [](const char* name, int value) {
    auto* box = new RangeSpinBox;
    box->setObjectName(name);
    box->setRange(kMinSpeedWpm, kMaxSpeedWpm);
    box->setSuffix(" WPM");
    box->setValue(value);
    return box;
  };
  run_start_ = speed_box("RunStartSpeed", settings.start_wpm);
  run_min_ = speed_box("RunMinSpeed", settings.min_wpm);
  run_max_ = speed_box("RunMaxSpeed", settings.max_wpm);
  run_step_ = new RangeSpinBox;
  run_step_->setObjectName("RunStep");
  run_step_->setRange(1, 10);
  run_step_->setSuffix(" WPM");
  run_step_->setValue(settings.step_wpm);
  call_file_ = new QLabel;
  call_file_->setObjectName("RunCallFile");
  call_file_->setWordWrap(true);
  SetCallFile(Q(settings.call_file));
  choose_calls_ = new QPushButton("Calls &from file...");
  choose_calls_->setObjectName("RunChooseCalls");
  generated_calls_ = new QPushButton("&Generated calls");
  generated_calls_->setObjectName("RunGeneratedCalls");
  copy_ = new QLineEdit;
  copy_->setObjectName("RunCopy");
  copy_->setAccessibleName("The call you heard");
  repeat_ = new QPushButton("&Repeat (F2, half the points)");
  repeat_->setObjectName("RunRepeat");
  score_ = new QLabel;
  score_->setObjectName("RunScore");
  QFont big = score_->font();
  big.setBold(true);
  score_->setFont(big);
  calls_ = new QListWidget;
  calls_->setObjectName("RunCalls");
  calls_->setAccessibleName("The calls so far, right and wrong");
  best_ = new QTableWidget(0, 3);
  best_->setObjectName("RunBest");
  best_->setAccessibleName("The ten best runs");
  best_->setHorizontalHeaderLabels({"Score", "Top speed", "Date"});
  best_->verticalHeader()->setVisible(true);
  best_->horizontalHeader()->setStretchLastSection(true);
  best_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  best_->setSelectionMode(QAbstractItemView::NoSelection);
  plot_ = new RunPlotChart;

  auto* page = new QWidget;
  auto* grid = new QGridLayout;
  grid->addWidget(ui::BuddyLabel("Start spee&d:", run_start_), 0, 0);
  grid->addWidget(run_start_, 0, 1);
  grid->addWidget(ui::BuddyLabel("S&tep:", run_step_), 0, 2);
  grid->addWidget(run_step_, 0, 3);
  grid->addWidget(ui::BuddyLabel("S&lowest:", run_min_), 1, 0);
  grid->addWidget(run_min_, 1, 1);
  grid->addWidget(ui::BuddyLabel("Fast&est:", run_max_), 1, 2);
  grid->addWidget(run_max_, 1, 3);
  grid->addWidget(new QLabel("Calls:"), 2, 0);
  grid->addWidget(call_file_, 2, 1, 1, 3);
  auto* file_buttons = new QHBoxLayout;
  file_buttons->addWidget(choose_calls_);
  file_buttons->addWidget(generated_calls_);
  file_buttons->addStretch(1);
  grid->addLayout(file_buttons, 3, 1, 1, 3);
  grid->setColumnStretch(4, 1);
  auto* answer = new QHBoxLayout;
  answer->addWidget(ui::BuddyLabel("Your cop&y (Enter):", copy_));
  answer->addWidget(copy_, 1);
  answer->addWidget(repeat_);
  auto* left = new QVBoxLayout;
  left->addLayout(grid);
  left->addLayout(answer);
  left->addWidget(score_);
  left->addWidget(ui::BuddyLabel("&Calls so far:", calls_));
  left->addWidget(calls_, 1);
  auto* right = new QVBoxLayout;
  right->addWidget(ui::BuddyLabel("&Best runs:", best_));
  right->addWidget(best_, 1);
  right->addWidget(new QLabel("Every run:"));
  right->addWidget(plot_, 1);
  auto* layout = new QHBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(left, 1);
  layout->addLayout(right, 1);

  for (QSpinBox* box : {run_start_, run_step_, run_min_, run_max_}) {
    connect(box, &QSpinBox::valueChanged, this, &DrillPage::StoreRunSettings);
  }
  connect(choose_calls_, &QPushButton::clicked, this, &DrillPage::ChooseCallFile);
  connect(generated_calls_, &QPushButton::clicked, this, [this] {
    SetCallFile({});
    StoreRunSettings();
  });
  connect(copy_, &QLineEdit::returnPressed, this, &DrillPage::AnswerCall);
  connect(repeat_, &QPushButton::clicked, this, &DrillPage::RepeatCall);
  return page;
}

QWidget* DrillPage::BuildRecognitionPage() {
  const RecognitionSettings settings = ReadRecognitionSettings(workspace_.Settings());
  rec_chars_ = new QComboBox;
  rec_chars_->setObjectName("RecognitionChars");
  rec_chars_->addItems({"the lesson's", "all single characters"});
  rec_chars_->setCurrentIndex(settings.all_chars ? 1 : 0);
  rec_limit_ = new RangeSpinBox;
  rec_limit_->setObjectName("RecognitionLimit");
  rec_limit_->setRange(kMinLimitMs, kMaxLimitMs);
  rec_limit_->setSingleStep(kLimitStepMs);
  rec_limit_->setSuffix(" ms");
  rec_limit_->setValue(settings.limit_ms);
  rec_limit_->setToolTip("A key not pressed this long after the character's end counts as missed");
  rec_adapt_ = new QCheckBox("Adapt the speed to &keep within the limit");
  rec_adapt_->setObjectName("RecognitionAdapt");
  rec_adapt_->setChecked(settings.adapt);
  rec_speed_ = new RangeSpinBox;
  rec_speed_->setObjectName("RecognitionSpeed");
  rec_speed_->setRange(kMinSpeedWpm, kMaxSpeedWpm);
  rec_speed_->setSuffix(" WPM");
  rec_speed_->setValue(workspace_.Keying().SpeedWpm());
  catcher_ = new KeyCatcher(
      [this](const QString& text, std::uint64_t stamp) { RecognitionKey(text, stamp); });
  catcher_->setText("Start, then press the key of each character you hear");
  rec_chart_ = new RecognitionChart;

  auto* page = new QWidget;
  auto* grid = new QGridLayout;
  grid->addWidget(ui::BuddyLabel("C&haracters:", rec_chars_), 0, 0);
  grid->addWidget(rec_chars_, 0, 1);
  grid->addWidget(ui::BuddyLabel("&Limit:", rec_limit_), 0, 2);
  grid->addWidget(rec_limit_, 0, 3);
  grid->addWidget(ui::BuddyLabel("Spee&d:", rec_speed_), 1, 0);
  grid->addWidget(rec_speed_, 1, 1);
  grid->addWidget(rec_adapt_, 1, 2, 1, 2);
  grid->setColumnStretch(4, 1);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(grid);
  layout->addWidget(catcher_);
  layout->addWidget(
      new QLabel("Per character, over its recent answers: accuracy, and median reaction time:"));
  layout->addWidget(rec_chart_, 1);

  connect(rec_chars_, &QComboBox::currentIndexChanged, this, &DrillPage::StoreRecognitionSettings);
  connect(rec_limit_, &QSpinBox::valueChanged, this, [this] {
    StoreRecognitionSettings();
    ShowRecognitionStats();
  });
  connect(rec_adapt_, &QCheckBox::toggled, this, &DrillPage::StoreRecognitionSettings);
  return page;
}

void DrillPage::Open() {
  if (!runs_read_) {
    runs_read_ = true;
    LoadedRuns loaded = LoadRunsFile(workspace_.Folder() / kRunScoresFileName);
    runs_ = std::move(loaded.runs);
    runs_writable_ = loaded.file.status != RepairableStatus::kUnusable;
    if (!loaded.file.message.empty()) {
      const QString message = Q(loaded.file.message);
      QTimer::singleShot(0, this, [this, message] {
        ui::Prompts::Current().Message(this, QMessageBox::Warning, "Vellicord practice", message);
      });
    }
  }
  ShowRuns();
  ShowRecognitionStats();
}

void DrillPage::ShowRow(int row) {
  const QSignalBlocker blocker(what_);
  what_->setCurrentIndex(row);
  const int drill = std::clamp(row - first_drill_, 0, 1);
  if (!Running()) shown_ = static_cast<Drill>(drill);
  pages_->setCurrentIndex(static_cast<int>(shown_));
  Open();
  UpdateActions();
  if (!Running()) {
    Say(shown_ == Drill::kCallsignRun
            ? QStringLiteral("%1 calls: Start, then type each call you hear and press Enter.")
                  .arg(kRunCalls)
            : QStringLiteral("Start, then press the key of each character you hear."));
  }
}

void DrillPage::UpdateActions() {
  const bool ours = Ours();
  const bool running = Running();
  start_->setEnabled(!running && !output_.Busy());
  stop_->setEnabled(running);
  what_->setEnabled(!running);
  for (QWidget* w : std::initializer_list<QWidget*>{run_start_, run_step_, run_min_, run_max_,
                                                    choose_calls_, generated_calls_, rec_chars_,
                                                    rec_limit_, rec_adapt_, rec_speed_}) {
    w->setEnabled(!running);
  }
  copy_->setEnabled(run_.has_value());
  repeat_->setEnabled(run_ && run_->CanRepeat() && !answered_ && !ours);
}

void DrillPage::Say(const QString& text) { status_->setText(text); }

void DrillPage::Start() {
  if (Running() || output_.Busy()) return;
  if (shown_ == Drill::kCallsignRun) {
    StartRun();
  } else {
    StartRecognition();
  }
}

void DrillPage::Stop() {
  next_->stop();
  poll_->stop();
  if (Ours()) playback_.Stop();
  if (run_) {
    Say(QStringLiteral("Run stopped after %1 of %2 calls; not recorded.")
            .arg(run_->Answers().size())
            .arg(run_->Count()));
    run_.reset();
  }
  if (recognition_) {
    std::string error;
    if (!session_.SaveStats(&error)) {
      ui::Prompts::Current().Message(this, QMessageBox::Warning, "Vellicord practice", Q(error));
    }
    Say(QStringLiteral("Stopped after %1 characters.").arg(recognition_->Trials().size()));
    recognition_.reset();
  }
  UpdateActions();
}

void DrillPage::Play(const std::string& text, int wpm) {
  if (!output_.Take(OutputUser::kDrill)) return;
  KeyingParameters p = workspace_.Keying().Values();
  p.Speed = wpm;
  // Under the band conditions set, as the practice texts sound.
  playback_.Play(text, KeyingCopy::From(p), workspace_.Conditions().Snapshot());
}

void DrillPage::PlaybackState(PlaybackDriver::State state) {
  if (!Ours() || state != PlaybackDriver::State::Idle) return;
  // Done sounding: the end of its last tone is known now.
  std::optional<TimePoint> end = playback_.Sender().LastToneEnd();
  if (recognition_ && end) recognition_->SetToneEnd(*end);
  output_.Release(OutputUser::kDrill);
  if (std::exchange(sound_failed_, false) || (recognition_ && recognition_->Waiting() && !end)) {
    answered_ = false;
    Stop();
    Say("The drill stopped: the sound output failed.");
    return;
  }
  if (answered_) {
    answered_ = false;
    next_->start(pause_ms_);
  }
  UpdateActions();
}

// The callsign run.

CallRunSettings DrillPage::RunSettingsShown() const {
  CallRunSettings s;
  s.start_wpm = run_start_->value();
  s.step_wpm = run_step_->value();
  s.min_wpm = run_min_->value();
  s.max_wpm = run_max_->value();
  s.call_file = call_file_path_.toStdString();
  return s.Clamped();
}

void DrillPage::StoreRunSettings() {
  WriteCallRunSettings(workspace_.Settings(), RunSettingsShown(), nullptr);
}

void DrillPage::SetCallFile(const QString& path) {
  call_file_path_ = path;
  call_file_->setText(path.isEmpty() ? "generated calls" : path);
}

void DrillPage::ChooseCallFile() {
  const QString file = ui::Prompts::Current().OpenFileName(
      this, "File of calls", QFileInfo(call_file_path_).absolutePath(),
      "Text files (*.txt);;All files (*)");
  if (file.isEmpty()) return;
  std::vector<std::string> calls;
  std::string error, left_out;
  if (!LoadCallFile(file.toStdString(), workspace_.Table(), &calls, &error, &left_out)) {
    ui::Prompts::Current().Message(this, QMessageBox::Warning, "Vellicord practice",
                                   Q(error) + ".");
    return;
  }
  if (!left_out.empty()) {
    ui::Prompts::Current().Message(this, QMessageBox::Information, "Vellicord practice",
                                   Q(left_out) + ".");
  }
  SetCallFile(file);
  StoreRunSettings();
}

void DrillPage::StartRun() {
  const CallRunSettings settings = RunSettingsShown();
  std::vector<std::string> pool;
  std::string error;
  if (!settings.call_file.empty() && !LoadCallFile(settings.call_file, workspace_.Table(), &pool, &error)) {
    Say("Nothing to play: " + Q(error) + ".");
    return;
  }
  const std::uint64_t seed = next_seed_ ? *std::exchange(next_seed_, std::nullopt)
                                        : std::random_device()();
  run_.emplace(RunCallsFrom(pool, kRunCalls, seed), settings);
  answered_ = false;
  call_sent_ = false;
  calls_->clear();
  copy_->clear();
  UpdateActions();
  copy_->setFocus();
  disconnect(next_, nullptr, this, nullptr);
  connect(next_, &QTimer::timeout, this, &DrillPage::PlayCall);
  ShowRunStatus();
  PlayCall();
}

void DrillPage::PlayCall() {
  if (!run_ || run_->Done() || Ours()) return;
  call_sent_ = true;
  Play(run_->Current(), run_->Speed());
  ShowRunStatus();
  UpdateActions();
}

void DrillPage::RepeatCall() {
  if (!run_ || answered_ || Ours() || !run_->Repeat()) return;
  PlayCall();
  copy_->setFocus();
}

void DrillPage::AnswerCall() {
  // Only a call that has been sent can be answered.
  if (!run_ || answered_ || !call_sent_ || copy_->text().trimmed().isEmpty()) return;
  call_sent_ = false;
  const RunCall a = run_->Answer(copy_->text().toStdString());
  auto* item = new QListWidgetItem(
      a.right ? QStringLiteral("%1  %2 WPM  +%3").arg(Q(a.call)).arg(a.wpm).arg(a.points)
              : QStringLiteral("%1  %2 WPM  wrong: %3").arg(Q(a.call)).arg(a.wpm).arg(Q(a.copied)),
      nullptr);
  item->setForeground(a.right ? kRightColour : kWrongColour);
  calls_->insertItem(0, item);
  copy_->clear();
  if (run_->Done()) {
    if (Ours()) playback_.Stop();
    FinishRun();
    return;
  }
  ShowRunStatus();
  if (Ours()) {
    answered_ = true;  // the next call once this one has sounded
  } else {
    next_->start(pause_ms_);
  }
  UpdateActions();
}

void DrillPage::FinishRun() {
  const RunRecord record{clock_().toString("yyyy-MM-dd HH:mm").toStdString(), run_->Score(),
                         run_->TopSpeed(), run_->Right(), run_->Count()};
  run_.reset();
  runs_.push_back(record);
  std::string error;
  if (runs_writable_ &&
      !SaveRunsFile(workspace_.Folder() / kRunScoresFileName, runs_, &error)) {
    ui::Prompts::Current().Message(this, QMessageBox::Warning, "Vellicord practice",
                                   Q(error) + ".");
  }
  const int place = HighScorePlace(runs_, record);
  Say(QStringLiteral("Run over: score %1, top speed %2 WPM, %3 of %4 calls right. %5")
          .arg(record.score)
          .arg(record.top_wpm)
          .arg(record.right)
          .arg(record.calls)
          .arg(place > 0 ? QStringLiteral("Place %1 among the best runs.").arg(place)
                         : QStringLiteral("Not among the %1 best runs.").arg(kHighScores)));
  score_->setText(QStringLiteral("Score %1").arg(record.score));
  ShowRuns();
  UpdateActions();
}

void DrillPage::ShowRunStatus() {
  if (!run_) return;
  score_->setText(QStringLiteral("Score %1   Speed %2 WPM   Call %3 of %4   %5 right")
                      .arg(run_->Score())
                      .arg(run_->Speed())
                      .arg(run_->Number())
                      .arg(run_->Count())
                      .arg(run_->Right()));
  Say(run_->CanRepeat() ? "Type the call you hear and press Enter; F2 repeats it once."
                        : "Type the call you hear and press Enter.");
}

void DrillPage::ShowRuns() {
  const std::vector<RunRecord> best = HighScores(runs_);
  best_->setRowCount(static_cast<int>(best.size()));
  for (std::size_t i = 0; i < best.size(); ++i) {
    const int row = static_cast<int>(i);
    best_->setItem(row, 0, new QTableWidgetItem(QString::number(best[i].score)));
    best_->setItem(row, 1, new QTableWidgetItem(QStringLiteral("%1 WPM").arg(best[i].top_wpm)));
    best_->setItem(row, 2, new QTableWidgetItem(Q(best[i].when)));
  }
  best_->resizeColumnsToContents();
  plot_->SetRuns(runs_);
}

// Instant recognition.

std::vector<std::string> DrillPage::RecognitionChars() const {
  std::vector<std::string> tokens;
  if (rec_chars_->currentIndex() == 0) tokens = session_.LessonChars();
  if (tokens.empty()) {
    const CodeTable& table = workspace_.Table();
    for (int c = 0; c < kCategoryCount; ++c) {
      for (int i = 0; i < table.EntryCount(static_cast<Category>(c)); ++i) {
        tokens.push_back(table.Entry(static_cast<Category>(c), i).token);
      }
    }
  }
  // One key a character: single characters a key types, each once.
  std::vector<std::string> chars;
  for (const std::string& token : tokens) {
    int count = 0;
    ForEachChar(token, [&](std::string_view) { ++count; });
    const std::string upper = UpperToken(token);
    if (count == 1 && token != " " && std::find(chars.begin(), chars.end(), upper) == chars.end()) {
      chars.push_back(upper);
    }
  }
  return chars;
}

void DrillPage::StoreRecognitionSettings() {
  RecognitionSettings s;
  s.limit_ms = rec_limit_->value();
  s.adapt = rec_adapt_->isChecked();
  s.all_chars = rec_chars_->currentIndex() == 1;
  WriteRecognitionSettings(workspace_.Settings(), s, nullptr);
}

void DrillPage::StartRecognition() {
  RecognitionSettings s;
  s.limit_ms = rec_limit_->value();
  s.adapt = rec_adapt_->isChecked();
  const std::uint64_t seed = next_seed_ ? *std::exchange(next_seed_, std::nullopt)
                                        : std::random_device()();
  recognition_.emplace(RecognitionChars(), s, rec_speed_->value(), seed);
  if (recognition_->Empty()) {
    recognition_.reset();
    Say("Nothing to play: the code table holds no single character.");
    return;
  }
  last_trial_.reset();
  answered_ = false;
  disconnect(next_, nullptr, this, nullptr);
  connect(next_, &QTimer::timeout, this, &DrillPage::NextCharacter);
  catcher_->setFocus();
  UpdateActions();
  NextCharacter();
}

void DrillPage::NextCharacter() {
  if (!recognition_ || Ours()) return;
  const std::string c = recognition_->Next();
  catcher_->setText("?");
  Say(QStringLiteral("Listen... %1 WPM, %2 answered").arg(recognition_->Speed()).arg(
      recognition_->Trials().size()));
  Play(c, recognition_->Speed());
  poll_->start();
}

void DrillPage::RecognitionKey(const QString& text, std::uint64_t stamp_ms) {
  if (!recognition_ || !recognition_->Waiting()) return;
  const TimePoint handled = DeviceClock::now();
  const TimePoint card_now = playback_.Sender().DeviceNow();
  const TimePoint when = stamp_clock_.ToCard(stamp_ms, handled, card_now);
  if (const auto trial = recognition_->Answer(text.toStdString(), when)) ShowTrial(*trial);
}

void DrillPage::PollRecognition() {
  if (!recognition_) {
    poll_->stop();
    return;
  }
  if (const auto trial = recognition_->Poll(playback_.Sender().DeviceNow())) ShowTrial(*trial);
}

void DrillPage::ShowTrial(const RecognitionTrial& trial) {
  poll_->stop();
  last_trial_ = trial;
  session_.RecordRecognition(trial.token, {trial.mark, trial.reaction_ms});
  const QString c = Q(trial.token);
  switch (trial.mark) {
    case RecognitionMark::kRight:
      catcher_->setText(QStringLiteral("%1  right, %2 ms").arg(c).arg(trial.reaction_ms));
      break;
    case RecognitionMark::kWrong:
      catcher_->setText(QStringLiteral("%1  (you pressed %2), %3 ms")
                            .arg(c, Q(trial.key))
                            .arg(trial.reaction_ms));
      break;
    case RecognitionMark::kMissed:
      catcher_->setText(QStringLiteral("%1  missed").arg(c));
      break;
  }
  rec_speed_->setValue(recognition_->Speed());
  ShowRecognitionStats();
  // The next character once this one has sounded and a pause has passed.
  if (Ours()) {
    answered_ = true;
  } else {
    next_->start(pause_ms_);
  }
}

void DrillPage::ShowRecognitionStats() {
  std::vector<std::string> order = RecognitionChars();
  rec_chart_->SetSummary(SummarizeRecognition(session_.Stats().recognition, order),
                         rec_limit_->value());
}

}  // namespace vellicord
