/*
 * Runs contest practice from one page: the operator picks a setup, works callers from an entry
 * line, and gets a marked log at the end. Start builds a fresh sound and log, then a timer tick
 * moves the keying forward, advances the sound and ends the run once it has finished. Sending
 * reaches the sound by two paths: macro text through Transmit, or the key through Moved, RunKeying
 * and Decoded. Stop checks the log against the callers' logs, and the stored check_ then tells a
 * marked log from a live one until the next Start. Times within a run are milliseconds on the
 * sound's clock.
 */
#include "app/runner_page.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/send_window.h"
#include "charts/painted_chart.h"
#include "conditions/condition_values.h"
#include "dialogs/band_conditions_dialog.h"
#include "dialogs/buddy_label.h"
#include "model/atomic_file.h"
#include "model/seed.h"
#include "model/session_stamp.h"
#include "model/settings_names.h"
#include "runner/runner_runs.h"
#include "sending/send_settings.h"

namespace vellicord {
namespace {

// How often the page hands the run what is due and runs the keyer, ms.
constexpr int kTickMs = 20;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The title of a field as the entry line and the log name it.
QString FieldTitle(Field f) {
  // Two fields share the title "RST", so a title cannot be used to find its field again. With no
  // default label, a compiler that warns about unhandled enumerators can point out a new Field
  // that lacks a title.
  switch (f) {
    case Field::kRst: return "RST";
    case Field::kSerial: return "Nr";
    case Field::kCqZone: return "Zone";
    case Field::kItuZone: return "ITU zone";
    case Field::kStateOrPower: return "State/power";
    case Field::kName: return "Name";
    case Field::kNumberOrRegion: return "Nr/state";
    case Field::kStateOrCountry: return "State/country";
    case Field::kClass: return "Class";
    case Field::kSection: return "Section";
    case Field::kPrefecture: return "Prefecture";
    case Field::kPower: return "Power";
    case Field::kReport: return "RST";
    case Field::kQth: return "QTH";
  }
  return {};
}

// These words go into the report as well as the log's Check column, so rewording one changes both.
QString VerdictText(Verdict v) {
  switch (v) {
    case Verdict::kGood: return "good";
    case Verdict::kBustedCall: return "busted call";
    case Verdict::kBustedExchange: return "busted exchange";
    case Verdict::kNotInLog: return "not in their log";
    case Verdict::kDupe: return "dupe";
  }
  return {};
}

// Minutes are not carried into hours and negative times read as zero: 3725000 ms is 3725 s and
// shows as 62:05, while -20 ms shows as 00:00.
QString Clock(double ms) {
  const auto s = static_cast<long long>(std::max(0.0, ms) / 1000);
  return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QChar('0')).arg(s % 60, 2, 10, QChar('0'));
}

// The steady clock never jumps when the system time is set, so a run timed by it cannot leap or go
// backwards.
double SteadyMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The contest row a mode runs: a high-speed test and a contact have their own.
const Contest& RowFor(RunMode mode, const std::string& contest) {
  // The results for these two ids are dereferenced untested, so the contest table must keep its
  // "hst" and "qso" rows. Any other unknown id falls back to the table's first row, which means
  // the table must not be empty.
  if (mode == RunMode::kHighSpeed) return *FindContest("hst");
  if (mode == RunMode::kContact) return *FindContest("qso");
  const Contest* row = FindContest(contest);
  return row ? *row : Contests().front();
}

}  // namespace

// The contacts of each five minutes as an hour's rate, as bars.
class RatePlotView : public PaintedChart {
 public:
  explicit RatePlotView(QWidget* parent = nullptr)
      : PaintedChart("RunnerRatePlot", "Contacts an hour, each five minutes",
                     {.antialiased = true, .hint = {40, 6}, .least = {16, 4}}, parent) {
    ContentChanged();
  }
  // The highest rate is sought afresh from zero, so the scale shrinks again when a new run has
  // lower rates. It serves both as the top of the scale and as the test for having anything to
  // draw.
  void SetSteps(std::vector<RateStep> steps) {
    steps_ = std::move(steps);
    top_ = 0;
    for (const RateStep& s : steps_) top_ = std::max(top_, s.per_hour);
    ContentChanged();
  }
  QString ContentText() const override {
    if (IsEmpty()) return "No contacts yet";
    QStringList parts;
    // The chart in words, for instance "00:00: 24 an hour, 05:00: 36 an hour", where a step
    // starting at 300000 ms reads 05:00.
    for (const RateStep& s : steps_) {
      parts << QStringLiteral("%1: %2 an hour").arg(Clock(s.start_ms)).arg(std::lround(s.per_hour));
    }
    return parts.join(", ");
  }
  ChartRect PlotArea() const override {
    const QFontMetrics m = fontMetrics();
    // The left margin is four digits wide plus 8 pixels, 4 of which separate the scale's labels
    // from the plot.
    return Inside(m.horizontalAdvance("0000") + 8, m.height() / 2.0, 4, m.height() + 4);
  }

 protected:
  // Steps that all have a rate of zero count as empty too. PaintContent divides by top_ and by the
  // number of steps, so it must not run while this is true.
  bool IsEmpty() const override { return top_ <= 0; }
  void PaintAxes(QPainter& p) override { PaintPlotFrame(p, PlotArea()); }
  void PaintContent(QPainter& p) override {
    const ChartRect area = PlotArea();
    p.setPen(Ink());
    PaintScaleLabel(p, Side::kLeft, area.x - 4, area.y, QString::number(std::lround(top_)));
    PaintScaleLabel(p, Side::kLeft, area.x - 4, area.y + area.h, "0");
    const double step_w = area.w / static_cast<double>(steps_.size());
    const QColor bar = palette().color(QPalette::Highlight);
    for (std::size_t i = 0; i < steps_.size(); ++i) {
      // Bars grow up from the bottom edge: with a top of 60, a rate of 30 in an area 100 high
      // gives a bar of 50 that starts 50 below the area's top. Each bar is inset by a pixel on
      // both sides but stays at least one pixel wide.
      const double h = area.h * steps_[i].per_hour / top_;
      p.fillRect(QRectF(area.x + i * step_w + 1, area.y + area.h - h, std::max(1.0, step_w - 2), h), bar);
    }
  }

 private:
  std::vector<RateStep> steps_;
  double top_ = 0;
};

RunnerPage::RunnerPage(Workspace& workspace, RunnerSoundFactory sound, QWidget* parent)
    : QWidget(parent),
      workspace_(workspace),
      sound_factory_(std::move(sound)),
      settings_(ReadRunnerSettings(workspace.Settings())),
      keying_(workspace.Table(), workspace.Keying().Values(), ReadSendSettings(workspace.Settings()).keyer,
              DecodeAlphabet::kLatin) {
  setObjectName("RunnerPage");
  if (!sound_factory_) {
    // A page made without a sound factory still runs, timed by the steady clock.
    sound_factory_ = [] { return std::make_unique<QuietRunnerSound>(SteadyMs); };
  }
  // While this variable is unset or empty, report_path_ stays empty and Report does nothing.
  if (const QString report = qEnvironmentVariable("VELLICORD_RUNNER_REPORT"); !report.isEmpty()) {
    report_path_ = report.toStdString();
  }
  timer_ = new QTimer(this);
  timer_->setInterval(kTickMs);
  // Qt's default coarse timers may be off by some five per cent, which would be heard in keying,
  // so both timers ask for precision.
  timer_->setTimerType(Qt::PreciseTimer);
  connect(timer_, &QTimer::timeout, this, &RunnerPage::Tick);
  keyer_timer_ = new QTimer(this);
  // Single shot, because RunKeying arms it anew for each keyer event.
  keyer_timer_->setSingleShot(true);
  keyer_timer_->setTimerType(Qt::PreciseTimer);
  connect(keyer_timer_, &QTimer::timeout, this, [this] {
    // The last RunKeying in Stop can leave this timer armed, so a timeout that comes after the run
    // is dropped here.
    if (Running()) RunKeying(sound_->NowMs());
  });
  // Build makes the widgets that ShowSettings and EnableActions write to, so it must go first.
  Build();
  ShowSettings();
  EnableActions();
}

RunnerPage::~RunnerPage() {
  // Stopped here while the page's members still exist, before their destruction begins.
  if (sound_) sound_->Stop();
}

// Creates the widgets but puts no settings in them; ShowSettings does that. The choices are
// connected near the end, after the combo boxes are filled and the ranges set, because those steps
// can emit change signals that would write default values over the stored settings.
void RunnerPage::Build() {
  auto* layout = new QVBoxLayout(this);

  // The run's choice.
  auto* choice = new QGroupBox("Run");
  auto* grid = new QGridLayout(choice);
  mode_ = new QComboBox;
  mode_->setObjectName("RunnerMode");
  // Item positions carry meaning: the change handler uses the index to look up kRunModeNames, and
  // ShowSettings uses the mode's enum value as the index. The table must therefore list the modes
  // in the order of the enum.
  for (const RunModeName& n : kRunModeNames) mode_->addItem(n.title);
  contest_ = new QComboBox;
  contest_->setObjectName("RunnerContest");
  for (const Contest& c : Contests()) {
    // The two rows left out belong to modes of their own, see RowFor. Leaving them out means an
    // item's position need not match its place in Contests(), so the id travels as the item's
    // data.
    if (c.id != "hst" && c.id != "qso") contest_->addItem(Q(std::string(c.name)), Q(std::string(c.id)));
  }
  activity_ = new QSpinBox;
  activity_->setObjectName("RunnerActivity");
  activity_->setRange(kMinActivity, kMaxActivity);
  minutes_ = new QSpinBox;
  minutes_->setObjectName("RunnerMinutes");
  minutes_->setRange(1, 24 * 60);
  minutes_->setSuffix(" min");
  speed_ = new QSpinBox;
  speed_->setObjectName("RunnerSpeed");
  speed_->setRange(kMinSpeedWpm, kMaxSpeedWpm);
  speed_->setSuffix(" WPM");
  qsk_ = new QCheckBox("&Break-in (QSK)");
  qsk_->setObjectName("RunnerQsk");
  my_call_ = new QLineEdit;
  my_call_->setObjectName("RunnerMyCall");
  my_exchange_ = new QLineEdit;
  my_exchange_->setObjectName("RunnerMyExchange");
  band_ = new QPushButton("Band &conditions...");
  band_->setObjectName("RunnerBand");
  band_summary_ = new QLabel;
  band_summary_->setObjectName("RunnerBandSummary");
  band_summary_->setWordWrap(true);
  grid->addWidget(ui::BuddyLabel("&Mode:", mode_), 0, 0);
  grid->addWidget(mode_, 0, 1);
  grid->addWidget(ui::BuddyLabel("Con&test:", contest_), 0, 2);
  grid->addWidget(contest_, 0, 3);
  grid->addWidget(ui::BuddyLabel("Acti&vity:", activity_), 0, 4);
  grid->addWidget(activity_, 0, 5);
  grid->addWidget(ui::BuddyLabel("Minute&s:", minutes_), 1, 0);
  grid->addWidget(minutes_, 1, 1);
  grid->addWidget(ui::BuddyLabel("Callers' spee&d:", speed_), 1, 2);
  grid->addWidget(speed_, 1, 3);
  grid->addWidget(qsk_, 1, 4, 1, 2);
  grid->addWidget(ui::BuddyLabel("M&y call:", my_call_), 2, 0);
  grid->addWidget(my_call_, 2, 1);
  grid->addWidget(ui::BuddyLabel("My e&xchange:", my_exchange_), 2, 2);
  grid->addWidget(my_exchange_, 2, 3);
  grid->addWidget(band_, 2, 4, 1, 2);
  grid->addWidget(band_summary_, 3, 0, 1, 6);
  layout->addWidget(choice);

  auto* buttons = new QHBoxLayout;
  start_ = new QPushButton("St&art run");
  start_->setObjectName("RunnerStart");
  stop_ = new QPushButton("St&op run");
  stop_->setObjectName("RunnerStop");
  buttons->addWidget(start_);
  buttons->addWidget(stop_);
  readout_ = new QLabel;
  readout_->setObjectName("RunnerReadout");
  readout_->setAccessibleName("Score, rate and clock");
  buttons->addWidget(readout_, 1);
  layout->addLayout(buttons);

  // The entry line.
  auto* entry = new QGroupBox("Entry");
  auto* entry_layout = new QHBoxLayout(entry);
  call_ = new QLineEdit;
  call_->setObjectName("RunnerCall");
  call_->setAccessibleName("His call");
  entry_layout->addWidget(ui::BuddyLabel("Ca&ll:", call_));
  entry_layout->addWidget(call_, 2);
  fields_box_ = new QWidget;
  // The box owns this layout, and ShowFields fills and empties it through fields_box_->layout().
  new QHBoxLayout(fields_box_);
  fields_box_->layout()->setContentsMargins(0, 0, 0, 0);
  entry_layout->addWidget(fields_box_, 3);
  log_button_ = new QPushButton("Log &now");
  log_button_->setObjectName("RunnerLogIt");
  log_button_->setToolTip("Logs the entry line without sending (Ctrl+Enter)");
  entry_layout->addWidget(log_button_);
  layout->addWidget(entry);

  // The function keys, each showing its macro's text.
  auto* bar = new QGridLayout;
  for (const MacroRow& row : MacroRows()) {
    // The macro's enum value indexes keys_, macro_edits_ and settings_.macros alike, so the values
    // must run from 0 without gaps up to kMacroCount - 1.
    const auto i = static_cast<std::size_t>(row.macro);
    auto* key = new QPushButton;
    key->setObjectName(QStringLiteral("RunnerF%1").arg(row.function_key));
    keys_[i] = key;
    bar->addWidget(key, 0, static_cast<int>(i));
    // Function keys are numbered from 1 and Qt's key codes for them are consecutive, so key 5
    // gives Key_F1 + 4, which is F5.
    ui::AddButtonKey(key, QKeySequence(Qt::Key_F1 + row.function_key - 1));
    connect(key, &QPushButton::clicked, this, [this, m = row.macro] { SendMacro(m); });
  }
  layout->addLayout(bar);

  // The keying area and what it decoded.
  area_ = new KeyingArea;
  area_->setAccessibleName("Keying area: key or paddles");
  area_->setMinimumHeight(fontMetrics().height() * 3);
  {
    const SendSettings send = ReadSendSettings(workspace_.Settings());
    auto keys_of = [](const std::string& text, std::vector<BoundKey>* keys) {
      std::vector<BoundKey> read;
      QString bad;
      // Read into a temporary first, so a text that is empty or cannot be read leaves the keying
      // area's own bindings untouched instead of half replaced.
      if (!text.empty() && KeysFromText(Q(text), &read, &bad)) *keys = std::move(read);
    };
    keys_of(send.straight_keys, &area_->keys.straight);
    keys_of(send.dot_keys, &area_->keys.dot);
    keys_of(send.dash_keys, &area_->keys.dash);
  }
  area_->moved = [this](KeyInput input, bool down, double t_ms) { Moved(input, down, t_ms); };
  decoded_ = new QLabel;
  decoded_->setObjectName("RunnerDecoded");
  decoded_->setAccessibleName("Keyed, as decoded");
  decoded_->setWordWrap(true);
  auto* keying_row = new QHBoxLayout;
  keying_row->addWidget(ui::BuddyLabel("&Key:", area_));
  keying_row->addWidget(area_, 2);
  keying_row->addWidget(decoded_, 3);
  layout->addLayout(keying_row);

  // The log, the rate and the best runs.
  log_table_ = new QTableWidget;
  log_table_->setObjectName("RunnerLog");
  log_table_->setAccessibleName("Log");
  log_table_->verticalHeader()->setVisible(false);
  log_table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  log_table_->setSelectionMode(QAbstractItemView::SingleSelection);
  log_table_->setMinimumHeight(fontMetrics().height() * 8);
  auto* log_head = new QHBoxLayout;
  log_head->addWidget(ui::BuddyLabel("Lo&g (edit a cell to correct it):", log_table_), 1);
  replay_ = new QPushButton("&Replay contact");
  replay_->setObjectName("RunnerReplay");
  log_head->addWidget(replay_);
  layout->addLayout(log_head);
  layout->addWidget(log_table_, 2);
  auto* under = new QHBoxLayout;
  rate_plot_ = new RatePlotView;
  rate_plot_->setMaximumHeight(fontMetrics().height() * 8);
  under->addWidget(rate_plot_, 2);
  best_ = new QTableWidget(0, 4);
  best_->setObjectName("RunnerBest");
  best_->setAccessibleName("Best runs of this mode and contest");
  // ShowBest fills these columns by position, so a change of order has to be made in both places.
  best_->setHorizontalHeaderLabels({"Score", "QSOs", "Good", "Date"});
  best_->verticalHeader()->setVisible(false);
  best_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  best_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  best_->setMaximumHeight(fontMetrics().height() * 8);
  under->addWidget(best_, 2);
  layout->addLayout(under);

  // The macros' texts.
  auto* macros = new QGroupBox("Macros ($MYCALL, $CALL, $NR, $EXCH)");
  auto* macro_grid = new QGridLayout(macros);
  for (const MacroRow& row : MacroRows()) {
    const auto i = static_cast<std::size_t>(row.macro);
    auto* edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("RunnerMacroF%1").arg(row.function_key));
    edit->setAccessibleName(QStringLiteral("F%1 %2 text").arg(row.function_key).arg(row.title));
    macro_edits_[i] = edit;
    // Four macros to a row, each taking a label column and a text column: macro 5 lands in row 1
    // at c = 1, with its label in column 2 and its text in column 3.
    const int r = static_cast<int>(i) / 4, c = static_cast<int>(i) % 4;
    macro_grid->addWidget(new QLabel(QStringLiteral("F%1 %2:").arg(row.function_key).arg(row.title)), r, 2 * c);
    macro_grid->addWidget(edit, r, 2 * c + 1);
    // editingFinished also fires when the focus merely leaves the box, so the text is compared
    // first to avoid writing settings that have not changed.
    connect(edit, &QLineEdit::editingFinished, this, [this, i, edit] {
      const std::string text = edit->text().toStdString();
      if (text != settings_.macros[i]) Change([&](RunnerSettings& s) { s.macros[i] = text; });
    });
  }
  layout->addWidget(macros);

  status_ = new QLabel;
  status_->setObjectName("RunnerStatus");
  status_->setWordWrap(true);
  layout->addWidget(status_);

  // The keys of a run.
  auto key = [this](QKeySequence seq, void (RunnerPage::*what)()) {
    // The shortcuts act only while the focus is on this page or one of its children, so the same
    // keys stay free for the rest of the program.
    auto* shortcut = new QShortcut(seq, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, what);
  };
  key(QKeySequence(Qt::Key_Insert), &RunnerPage::Insert);
  key(QKeySequence(Qt::Key_Escape), &RunnerPage::StopSending);
  // Qt tells the main Return key from the keypad's Enter, so both are bound to do the same.
  key(QKeySequence(Qt::CTRL | Qt::Key_Return), &RunnerPage::LogEntry);
  key(QKeySequence(Qt::CTRL | Qt::Key_Enter), &RunnerPage::LogEntry);
  // Only the call box is connected here; ShowFields connects the exchange fields, since it makes
  // them anew each time.
  connect(call_, &QLineEdit::returnPressed, this, &RunnerPage::Enter);
  connect(log_button_, &QPushButton::clicked, this, &RunnerPage::LogEntry);
  connect(start_, &QPushButton::clicked, this, &RunnerPage::Start);
  connect(stop_, &QPushButton::clicked, this, &RunnerPage::Stop);
  connect(replay_, &QPushButton::clicked, this, &RunnerPage::Replay);
  // textEdited reports only what the user types. Code that sets the call, such as ClearEntry, has
  // to refresh the macros itself.
  connect(call_, &QLineEdit::textEdited, this, [this] { ShowMacros(); });

  connect(mode_, &QComboBox::currentIndexChanged, this, [this](int i) {
    // The setting changes first because ShowFields and ShowBest read settings_ rather than the
    // combo box.
    Change([i](RunnerSettings& s) { s.mode = kRunModeNames[static_cast<std::size_t>(i)].mode; });
    ShowFields();
    ShowBest();
  });
  connect(contest_, &QComboBox::currentIndexChanged, this, [this](int i) {
    const std::string id = contest_->itemData(i).toString().toStdString();
    Change([&](RunnerSettings& s) { s.contest = id; });
    ShowFields();
    ShowBest();
  });
  connect(activity_, &QSpinBox::valueChanged, this, [this](int v) { Change([v](RunnerSettings& s) { s.activity = v; }); });
  connect(minutes_, &QSpinBox::valueChanged, this, [this](int v) { Change([v](RunnerSettings& s) { s.minutes = v; }); });
  connect(speed_, &QSpinBox::valueChanged, this, [this](int v) { Change([v](RunnerSettings& s) { s.wpm = v; }); });
  connect(qsk_, &QCheckBox::toggled, this, [this](bool on) { Change([on](RunnerSettings& s) { s.qsk = on; }); });
  connect(my_call_, &QLineEdit::editingFinished, this, [this] {
    const std::string call = my_call_->text().trimmed().toUpper().toStdString();
    // A refused call is replaced in the box by the last accepted one, so neither an empty call nor
    // one with a space gets into the settings from here.
    if (call.empty() || call.find(' ') != std::string::npos) {
      my_call_->setText(Q(settings_.my_call));
      Say("A call of your own is one word of letters and figures.");
      return;
    }
    Change([&](RunnerSettings& s) { s.my_call = call; });
  });
  connect(my_exchange_, &QLineEdit::editingFinished, this, [this] {
    const std::string text = my_exchange_->text().toStdString();
    Change([&](RunnerSettings& s) { s.exchange = text; });
  });
  connect(band_, &QPushButton::clicked, this, [this] {
    BandConditionsDialog dialog(workspace_.Conditions(), this);
    dialog.exec();
    // exec returns once the dialog is closed, and the summary is refreshed whichever way it was
    // closed.
    ShowConditions();
  });
  // The column is shifted by two before it reaches the log, so the call in column 1 becomes -1 and
  // the first exchange field in column 2 becomes 0.
  connect(log_table_, &QTableWidget::cellChanged, this, [this](int row, int column) {
    // Filling the table emits cellChanged as well. Without this flag each cell that ShowLog writes
    // would be taken for a correction and start another fill.
    if (filling_log_ || !log_) return;
    // Column 0 is the time, 1 the call, the fields after it.
    if (log_->Edit(static_cast<std::size_t>(row), column - 2, log_table_->item(row, column)->text().toStdString())) {
      // A correction after the run marks the whole log again, so verdicts and score follow it. The
      // record that Stop added to the best runs keeps the score it had then.
      if (check_ && Run()) check_ = log_->Check(Run()->TheirLogs());
      ShowLog();
      ShowReadout();
      Report();
    }
  });
  connect(log_table_, &QTableWidget::itemSelectionChanged, this, &RunnerPage::EnableActions);
}

// The constructor leaves the table of best runs empty; it is filled here after the stored runs are
// read. A message from Read is shown but does not keep the table from being filled with what there
// is.
void RunnerPage::Open() {
  if (const std::string message = workspace_.RunnerRuns().Read(); !message.empty()) Say(Q(message));
  ShowBest();
}

void RunnerPage::ShowSettings() {
  // Blocked so that showing the stored settings does not write them back one by one. The line
  // edits need no blocker, as setText does not emit editingFinished.
  const QSignalBlocker b1(mode_), b2(contest_), b3(activity_), b4(minutes_), b5(speed_), b6(qsk_);
  mode_->setCurrentIndex(static_cast<int>(settings_.mode));
  // findData gives -1 for an id that is not offered, and the first contest is then shown instead.
  contest_->setCurrentIndex(std::max(0, contest_->findData(Q(settings_.contest))));
  activity_->setValue(settings_.activity);
  minutes_->setValue(settings_.minutes);
  speed_->setValue(settings_.wpm);
  qsk_->setChecked(settings_.qsk);
  my_call_->setText(Q(settings_.my_call));
  my_exchange_->setText(Q(settings_.exchange));
  for (std::size_t i = 0; i < kMacroCount; ++i) macro_edits_[i]->setText(Q(settings_.macros[i]));
  ShowMacros();
  ShowFields();
  ShowConditions();
}

// Applies a change to the settings in memory and then stores it, handing over the values before
// and after. If storing fails the operator is told, but the new value stays in force on this page.
// The macros are shown again because the call, the exchange or a macro's text may have changed.
void RunnerPage::Change(const std::function<void(RunnerSettings&)>& change) {
  const RunnerSettings was = settings_;
  change(settings_);
  std::string error;
  if (!WriteRunnerSettings(workspace_.Settings(), was, settings_, &error)) Say(Q(error));
  ShowMacros();
}

// Worked out anew on each call from the entry line and the log, so the result is only good for the
// moment. The call is trimmed and in capitals, and the serial is 1 until there is a log to ask.
MacroValues RunnerPage::Values() const {
  return {settings_.my_call, call_->text().trimmed().toUpper().toStdString(), log_ ? log_->NextSerial() : 1,
          settings_.exchange};
}

// The button's face keeps the macro as written, with names such as $CALL in it, while the tooltip
// and accessible description give the text that would be sent now. It must run again whenever
// something that Values reads has changed.
void RunnerPage::ShowMacros() {
  const MacroValues values = Values();
  for (const MacroRow& row : MacroRows()) {
    const auto i = static_cast<std::size_t>(row.macro);
    const QString text = Q(settings_.macros[i]);
    keys_[i]->setText(QStringLiteral("F%1 %2\n%3").arg(row.function_key).arg(row.title).arg(text));
    keys_[i]->setAccessibleName(QStringLiteral("F%1 %2").arg(row.function_key).arg(row.title));
    keys_[i]->setAccessibleDescription("Sends " + Q(ExpandMacro(settings_.macros[i], values)));
    keys_[i]->setToolTip(Q(ExpandMacro(settings_.macros[i], values)));
  }
}

void RunnerPage::ShowConditions() {
  band_summary_->setText("Band: " + Q(DescribeConditions(workspace_.Conditions().Values())));
}

void RunnerPage::ShowFields() {
  // The fields of the run under way, else of the choice.
  const Contest& row = log_ ? log_->ContestRow() : RowFor(settings_.mode, settings_.contest);
  // Emptied before the widgets go, so the list never holds pointers to fields on their way to
  // deletion.
  fields_.clear();
  QLayout* box = fields_box_->layout();
  while (QLayoutItem* item = box->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Gone at once from the page's children, deleted once idle.
      w->hide();
      w->setObjectName({});
      w->setParent(nullptr);
      w->deleteLater();
    }
    // takeAt hands the item over to the caller, and deleting the item does not delete the widget
    // it held, which is why the two are dealt with separately.
    delete item;
  }
  // fields_ is filled in the order of the contest's fields. ClearEntry and LogEntry match the two
  // by index, so one edit must be made for each field and none skipped.
  for (std::size_t i = 0; i < row.fields.size(); ++i) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QStringLiteral("RunnerField%1").arg(i));
    edit->setAccessibleName(FieldTitle(row.fields[i]));
    edit->setPlaceholderText(FieldTitle(row.fields[i]));
    connect(edit, &QLineEdit::returnPressed, this, &RunnerPage::Enter);
    box->addWidget(new QLabel(FieldTitle(row.fields[i]) + ":"));
    box->addWidget(edit);
    fields_.push_back(edit);
  }
  // Tab goes from the call through the fields, as they are copied.
  QWidget* before = call_;
  for (QLineEdit* f : fields_) {
    setTabOrder(before, f);
    before = f;
  }
  setTabOrder(before, log_button_);
  // Comes last, as it needs the new fields in place to fill in the report.
  ClearEntry();
}

void RunnerPage::ClearEntry() {
  call_->clear();
  // Forgotten with the contact it belonged to, so the next call typed does not count as already
  // sent.
  call_sent_.clear();
  const Contest& row = log_ ? log_->ContestRow() : RowFor(settings_.mode, settings_.contest);
  // Uses fields_ and row.fields side by side, so after log_ or the choice of contest changes,
  // ShowFields must have rebuilt the fields first.
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    // A report is 599 unless the operator copies otherwise.
    fields_[i]->setText(row.fields[i] == Field::kRst ? "599" : "");
  }
  ShowMacros();
}

// The operator's own sending speed, from the keying settings. The speed box on this page sets the
// callers' speed instead.
int RunnerPage::Wpm() const { return static_cast<int>(std::lround(workspace_.Keying().Values().Speed)); }

// Checks the setup before touching anything of the last run, so a refused start leaves its log,
// marks and replay usable. After that the old sound is stopped, a new one started, and only then
// are the log and the keying state reset for the new run.
void RunnerPage::Start() {
  if (Running()) return;
  RunnerSetup setup = settings_.Setup(next_seed_ ? *next_seed_ : DrawSeed());
  // A preset seed serves one attempt only; later starts draw their own.
  next_seed_.reset();
  const BandConditions band = workspace_.Conditions().Values();
  setup.callers.bandwidth_hz = band.bandwidth_hz;
  // The callers' levels centre on the band's SNR, both in 500 Hz.
  if (band.snr_db) setup.callers.snr_db = *band.snr_db;
  if (const std::vector<std::string> problems = setup.Check(); !problems.empty()) {
    QString said;
    for (const std::string& p : problems) said += (said.isEmpty() ? "" : "; ") + Q(p);
    Say("The run cannot start: " + said + ".");
    return;
  }
  // A replay of the last run may still be playing, and it has to end before another sound opens.
  if (sound_) sound_->Stop();
  // The marks belong to the last run's log. Left in place, they would be shown against the new
  // entries and have the readout give a final score during the run.
  check_.reset();
  std::unique_ptr<RunnerSound> sound = sound_factory_();
  const RunnerStart start{setup, band, workspace_.Keying().Snapshot(), Wpm()};
  std::string error;
  if (!sound->Start(start, workspace_.Table(), &error)) {
    Say("The run cannot start: " + Q(error) + ".");
    return;
  }
  // The new sound is taken over only once it has started, so after a failure sound_ and log_ are
  // still those of the last run.
  sound_ = std::move(sound);
  log_.emplace(Run()->ContestRow());
  over_.clear();
  // The offset maps event times to one particular run's clock, so one learned in the last run
  // would be wrong here. last_key_ms_ has to go back to zero for the same reason: left at 600000
  // after a ten-minute run, it would hold each key press of the new run at that time until the
  // clock caught up.
  event_offset_ms_.reset();
  last_key_ms_ = 0;
  keying_.Clear();
  decoded_->clear();
  // Needs the new log_, whose contest decides which fields appear.
  ShowFields();
  ShowLog();
  ShowReadout();
  timer_->start();
  Say(QStringLiteral("Running %1: Enter or F1 calls CQ.").arg(Q(std::string(Run()->ContestRow().name))));
  EnableActions();
  call_->setFocus();
  Report();
}

// Ends the run, whether the button asked for it or Tick found it finished. The order matters:
// remaining keying is handed over, the sound advances once more and stops, and only then is the
// log checked and the result recorded.
void RunnerPage::Stop() {
  if (!Running()) return;
  // What was keyed and not yet handed over goes first.
  RunKeying(sound_->NowMs());
  // Decoded hands over a word when the space after it arrives, so a last word without its space is
  // still waiting here.
  if (!over_.empty()) {
    sound_->Keyed(over_, over_start_ms_, over_end_ms_);
    over_.clear();
  }
  const double end_ms = sound_->NowMs();
  sound_->Advance();
  sound_->Stop();
  timer_->stop();
  check_ = log_->Check(Run()->TheirLogs());
  // Whatever is still on the entry line was never logged and is dropped.
  ClearEntry();

  RunnerRun record;
  record.when = SessionStamp(clock_().toSecsSinceEpoch());
  record.mode = Run()->Setup().mode;
  record.contest = std::string(Run()->ContestRow().id);
  // Rounded to whole minutes of time actually run, not of time chosen: 90000 ms is 1.5 and is
  // recorded as 2.
  record.minutes = static_cast<int>(std::lround(end_ms / 60000));
  // Dupes are counted on top of raw_qsos: 10 raw contacts and 2 dupes are recorded as 12.
  record.qsos = check_->raw_qsos + static_cast<int>(std::count_if(check_->entries.begin(), check_->entries.end(),
                                                                  [](const EntryCheck& e) {
                                                                    return e.verdict == Verdict::kDupe;
                                                                  }));
  record.good = check_->verified_qsos;
  record.raw_score = check_->RawScore();
  record.score = check_->VerifiedScore();
  QString said = QStringLiteral("Run over: %1 contacts, %2 good; score %3 (claimed %4).")
                     .arg(record.qsos)
                     .arg(record.good)
                     .arg(record.score)
                     .arg(record.raw_score);
  std::string error;
  // Found before the run is added, so that it is ranked against the earlier runs and not against
  // itself.
  const int place = RunnerRunPlace(workspace_.RunnerRuns().Runs(), record);
  // The branches exclude one another: an empty run is never added, and a place is announced only
  // when adding succeeded.
  if (record.qsos == 0) {
    said += " A run without contacts is not recorded.";
  } else if (!workspace_.RunnerRuns().Add(record, &error)) {
    said += " " + Q(error);
  } else if (place > 0) {
    said += QStringLiteral(" Place %1 of the best runs.").arg(place);
  }
  // The characters copied count as receiving practice does.
  const CopyScore copied = CopiedCharacters(log_->ContestRow(), log_->Entries(), *check_, &workspace_.Table());
  // A log that yields no characters to compare adds no practice session.
  if (copied.sent > 0) {
    std::string stats_error;
    if (!workspace_.Practice().AddSession(copied, record.when,
                                          "Runner " + std::string(Run()->ContestRow().name),
                                          Practised::kCharacters, std::nullopt, &stats_error)) {
      said += " " + Q(stats_error);
    }
  }
  // With check_ now set, this fill adds the Check and Truth columns.
  ShowLog();
  ShowReadout();
  ShowBest();
  Say(said);
  EnableActions();
  Report();
}

void RunnerPage::Tick() {
  // Outside a run the timer only serves Replay, which started it again after Stop.
  if (!Running()) {
    // A replay after the run: ticks until it has played out.
    if (sound_) sound_->Advance();
    if (!sound_ || !sound_->Replaying()) timer_->stop();
    return;
  }
  // Read once, so the keying and the test for the end of the run work with the same moment.
  const double now = sound_->NowMs();
  // The keying goes first, so the sound has the latest key edges before it advances.
  RunKeying(now);
  sound_->Advance();
  if (Run()->Finished(now)) {
    Stop();
    // Stop has already redrawn and reported everything.
    return;
  }
  ShowReadout();
  EnableActions();
  Report();
}

// Empty text is ignored without a word, which lets Enter pass on whatever EnterText returns.
// Outside a run nothing is sent and the operator is told to start one, so callers that go on to
// log must test Running themselves.
void RunnerPage::Transmit(const std::string& text) {
  if (text.empty()) return;
  if (!Running()) {
    Say("Start a run first (Alt+A).");
    return;
  }
  sound_->Send(text);
  Say("Sending: " + Q(text));
}

EntryState RunnerPage::Entry() const {
  EntryState state;
  state.call = call_->text().toStdString();
  state.call_sent = call_sent_;
  // all_of is true for an empty list, so a contest without exchange fields counts as complete from
  // the start. A report filled in as 599 counts as copied.
  state.exchange_complete = std::all_of(fields_.begin(), fields_.end(),
                                        [](const QLineEdit* f) { return !f->text().trimmed().isEmpty(); });
  return state;
}

void RunnerPage::SendMacro(Macro macro) {
  // Expanded before anything else happens, because LogEntry below clears the entry line and moves
  // on the log, and the text must carry this contact's call and serial.
  const std::string text = ExpandMacro(settings_.macros[static_cast<std::size_t>(macro)], Values());
  // The exchange sent names the call it went to.
  if ((macro == Macro::kExchange || macro == Macro::kHisCall) && !call_->text().trimmed().isEmpty()) {
    call_sent_ = Values().call;
  }
  // TU closes the contact the entry line holds, as Enter would.
  const bool logs = macro == Macro::kTu && EnterLogs(EnterFor(Entry()));
  Transmit(text);
  if (logs && Running()) LogEntry();
}

void RunnerPage::Enter() {
  // Decided once, from the entry line as it stood when Enter was pressed; the sending, the focus
  // and the logging below all follow this one decision.
  const EnterAction action = EnterFor(Entry());
  Transmit(EnterText(action, settings_.macros, Values()));
  if (action == EnterAction::kCallAndExchange) {
    call_sent_ = Values().call;
    // On to the first field still to copy.
    for (QLineEdit* f : fields_) {
      // With the report already at 599 and an empty number after it, the focus goes to the number.
      // When all are filled it goes to the last field. A contest without fields never enters the
      // loop, so back() is not called on an empty list.
      if (f->text().trimmed().isEmpty() || f == fields_.back()) {
        f->setFocus();
        break;
      }
    }
  }
  if (EnterLogs(action) && Running()) LogEntry();
}

// Sends the call and exchange whatever Enter would choose at this point. Unlike Enter, it leaves
// the focus where it is and never logs.
void RunnerPage::Insert() {
  if (call_->text().trimmed().isEmpty()) return;
  call_sent_ = Values().call;
  Transmit(EnterText(EnterAction::kCallAndExchange, settings_.macros, Values()));
}

// Logs what is there as long as a run is on and there is a call; empty exchange fields do not
// prevent it, which is what makes the button and Ctrl+Enter differ from Enter. The contact is
// added before the line is cleared, so the macros refreshed by ClearEntry already show the next
// serial.
void RunnerPage::LogEntry() {
  if (!log_ || !sound_ || !sound_->Running() || call_->text().trimmed().isEmpty()) return;
  Exchange exchange;
  for (const QLineEdit* f : fields_) exchange.push_back(f->text().toStdString());
  log_->Add(sound_->NowMs(), call_->text().toStdString(), exchange);
  ClearEntry();
  call_->setFocus();
  ShowLog();
  ShowReadout();
  Report();
}

void RunnerPage::StopSending() {
  if (sound_) sound_->StopSending();
  Say("Sending stopped.");
}

void RunnerPage::Moved(KeyInput input, bool down, double event_ms) {
  if (!Running()) return;
  // An event is handled after it happened, never before: the least delay
  // seen maps the events' times onto the run's.
  const double offset = sound_->NowMs() - event_ms;
  // An event stamped 5000 and handled at run time 1030 gives -3970. One stamped 5100 and handled
  // at 1105 gives -3995, which is less and is kept. One stamped 5200 but handled late, at 1250,
  // gives -3950; the kept offset still places it at 1205 and takes out the extra delay.
  if (!event_offset_ms_ || offset < *event_offset_ms_) event_offset_ms_ = offset;
  // A tick may already have run the keying past this event's time, so the time is held at the
  // latest one used and never goes back.
  const double t = std::max(last_key_ms_, event_ms + *event_offset_ms_);
  last_key_ms_ = t;
  if (down) {
    keying_.Press(input, t);
  } else {
    keying_.Release(input, t);
  }
  // Run at once, so the tone follows the key without waiting up to a whole tick.
  RunKeying(t);
}

// Brings the keying up to a moment of the run and passes on what came of it: the key edges to the
// sound, then the decoded characters to Decoded. The tick, the keyer's timer, key movements and
// Stop all come through here, so the times are forced into order in this one place.
void RunnerPage::RunKeying(double run_ms) {
  if (!sound_) return;
  const double t = std::max(last_key_ms_, run_ms);
  last_key_ms_ = t;
  const KeyingSession::Step step = keying_.RunTo(t);
  for (const KeyEdge& e : step.edges) sound_->Key(e.down, e.t_ms);
  Decoded(step.decoded);
  // The keyer's next element on time, not at the next tick.
  keyer_timer_->stop();
  if (const std::optional<double> next = keying_.NextEventMs()) {
    // Rounded up so the timer does not fire before the element is due: 3.2 ms ahead waits 4 ms. An
    // element already overdue gives zero and runs as soon as the event loop is free.
    keyer_timer_->start(std::max(0, static_cast<int>(std::ceil(*next - t))));
  }
}

// Gathers characters into over_ until a space ends the word, then hands the word to the sound with
// the times of its first and last marks. A space with nothing gathered only widens the text shown.
void RunnerPage::Decoded(const std::vector<DecodedChar>& chars) {
  for (const DecodedChar& c : chars) {
    if (c.text == " ") {
      // A word keyed: the run hears it as the operator's transmission.
      if (!over_.empty()) {
        sound_->Keyed(over_, over_start_ms_, over_end_ms_);
        over_.clear();
      }
      decoded_->setText(decoded_->text() + " ");
      continue;
    }
    // Only the first character of a word sets the start, while each later one moves the end on. A
    // character without marks leaves both times alone.
    if (over_.empty() && !c.marks.empty()) over_start_ms_ = c.marks.front().down_ms;
    if (!c.marks.empty()) over_end_ms_ = c.marks.back().up_ms;
    over_ += c.text;
    QString shown = decoded_->text() + Q(c.text);
    // Keeps the newest 200 characters, so a long run does not make the label grow without end.
    if (shown.size() > 200) shown = shown.right(200);
    decoded_->setText(shown);
  }
}

// Rebuilds the whole table from the log and, once there is one, the check. The flag stays up until
// the last line so that none of these writes is taken for an edit by the operator.
void RunnerPage::ShowLog() {
  filling_log_ = true;
  const Contest& row = log_ ? log_->ContestRow() : RowFor(settings_.mode, settings_.contest);
  QStringList headers = {"Time", "Call"};
  for (const Field f : row.fields) headers << FieldTitle(f);
  if (check_) headers << "Check" << "Truth";
  // clear also removes the header texts, so the column count and the labels are set after it.
  log_table_->clear();
  log_table_->setColumnCount(static_cast<int>(headers.size()));
  log_table_->setHorizontalHeaderLabels(headers);
  // Inside this class the plain name LogEntry means the method, so the type needs its full name.
  // The empty list has to outlive the reference to it below.
  const std::vector<::vellicord::LogEntry> none;
  const auto& entries = log_ ? log_->Entries() : none;
  log_table_->setRowCount(static_cast<int>(entries.size()));
  const QColor wrong = QColor(200, 0, 0);
  for (std::size_t r = 0; r < entries.size(); ++r) {
    const auto& e = entries[r];
    const int ri = static_cast<int>(r);
    auto* time = new QTableWidgetItem(Clock(e.time_ms));
    // The call and the exchange stay editable; the time and the marks do not.
    time->setFlags(time->flags() & ~Qt::ItemIsEditable);
    log_table_->setItem(ri, 0, time);
    log_table_->setItem(ri, 1, new QTableWidgetItem(Q(e.call)));
    for (std::size_t f = 0; f < e.exchange.size(); ++f) {
      log_table_->setItem(ri, static_cast<int>(f) + 2, new QTableWidgetItem(Q(e.exchange[f])));
    }
    // The check's entries match the log's by index, and a row beyond them is simply left unmarked.
    if (!check_ || r >= check_->entries.size()) continue;
    const EntryCheck& c = check_->entries[r];
    // Placed after the time, the call and the fields: with two fields, the verdict is in column 4
    // and the truth in column 5, as in the headers.
    const int verdict_col = static_cast<int>(row.fields.size()) + 2;
    auto* verdict = new QTableWidgetItem(VerdictText(c.verdict));
    verdict->setFlags(verdict->flags() & ~Qt::ItemIsEditable);
    QString truth;
    // Left blank for a good contact, and where no true call is known.
    if (c.verdict != Verdict::kGood && !c.true_call.empty()) {
      truth = Q(c.true_call);
      for (const std::string& v : c.true_exchange) truth += " " + Q(v);
    }
    auto* truth_item = new QTableWidgetItem(truth);
    truth_item->setFlags(truth_item->flags() & ~Qt::ItemIsEditable);
    if (c.verdict != Verdict::kGood) {
      verdict->setForeground(wrong);
      if (c.verdict == Verdict::kBustedCall) log_table_->item(ri, 1)->setForeground(wrong);
      for (std::size_t f = 0; f < c.wrong.size(); ++f) {
        if (!c.wrong[f]) continue;
        // Takes the cell made from the logged exchange above, so wrong must not be longer than
        // that exchange or there would be no item here.
        QTableWidgetItem* item = log_table_->item(ri, static_cast<int>(f) + 2);
        item->setForeground(wrong);
        // Marked in words as well as in colour.
        item->setData(Qt::AccessibleTextRole, item->text() + " (wrong)");
      }
    }
    log_table_->setItem(ri, verdict_col, verdict);
    log_table_->setItem(ri, verdict_col + 1, truth_item);
  }
  log_table_->resizeColumnsToContents();
  // During a run the newest contact is kept in view. Once the log is marked the view is not sent
  // to the bottom, so correcting an early row does not lose it.
  if (!entries.empty() && !check_) log_table_->scrollToBottom();
  filling_log_ = false;
}

void RunnerPage::ShowReadout() {
  if (!Run() || !log_) {
    readout_->setText("No run yet");
    rate_plot_->SetSteps({});
    return;
  }
  // Once the run is over, the time of the last contact stands in for the clock, so the rate is
  // worked out as of that contact and does not fade. With no contacts it is zero.
  const double now = sound_ && sound_->Running() ? sound_->NowMs() : (log_->Entries().empty() ? 0 : log_->Entries().back().time_ms);
  QString text = QStringLiteral("QSOs %1   Rate %2/h   Clock %3").arg(log_->Size())
                     .arg(std::lround(RecentRatePerHour(log_->Entries(), now)))
                     .arg(Clock(now));
  if (Run()->Setup().mode == RunMode::kCompetition) {
    text += QStringLiteral(" of %1:00").arg(Run()->Setup().minutes, 2, 10, QChar('0'));
  }
  if (check_) {
    text += QStringLiteral("   Score %1 (claimed %2)").arg(check_->VerifiedScore()).arg(check_->RawScore());
  } else {
    // Before the end there are no callers' logs to compare with, so the check is made against none
    // and only its claimed score is used.
    text += QStringLiteral("   Claimed %1").arg(log_->Check({}).RawScore());
  }
  readout_->setText(text);
  rate_plot_->SetSteps(RatePlot(log_->Entries(), now));
}

void RunnerPage::ShowBest() {
  const RunMode mode = settings_.mode;
  // Taken through RowFor, so a mode with its own contest row finds its runs under the same id that
  // Stop recorded, whatever the contest box says.
  const std::string contest(RowFor(mode, settings_.contest).id);
  const std::vector<RunnerRun> best = BestRunnerRuns(workspace_.RunnerRuns().Runs(), mode, contest);
  best_->setRowCount(static_cast<int>(best.size()));
  for (std::size_t i = 0; i < best.size(); ++i) {
    const int r = static_cast<int>(i);
    best_->setItem(r, 0, new QTableWidgetItem(QString::number(best[i].score)));
    best_->setItem(r, 1, new QTableWidgetItem(QString::number(best[i].qsos)));
    best_->setItem(r, 2, new QTableWidgetItem(QString::number(best[i].good)));
    best_->setItem(r, 3, new QTableWidgetItem(Q(best[i].when)));
  }
}

void RunnerPage::Replay() {
  if (!Run() || !check_ || !log_) return;
  const int row = log_table_->currentRow();
  // The current row is -1 when none is chosen, and only a row that has been checked can tell which
  // station's contact to play.
  if (row < 0 || static_cast<std::size_t>(row) >= check_->entries.size()) return;
  const std::optional<ContactSpan> span =
      SpanOf(check_->entries[static_cast<std::size_t>(row)], log_->Entries()[static_cast<std::size_t>(row)].time_ms, *Run());
  if (!span) {
    Say("No station logged this contact: there is nothing to replay.");
    return;
  }
  std::string error;
  if (sound_ && sound_->Replay(span->start_ms, span->end_ms, &error)) {
    // Stop halted this timer. Tick now advances the replay and halts the timer again when it has
    // played out.
    timer_->start();
    Say(QStringLiteral("Replaying %1 to %2.").arg(Clock(span->start_ms)).arg(Clock(span->end_ms)));
  } else {
    Say("The contact cannot be replayed: " + Q(error) + ".");
  }
}

void RunnerPage::EnableActions() {
  const bool running = Running();
  start_->setEnabled(!running);
  stop_->setEnabled(running);
  // The run took its setup at the start, so these choices are locked until it ends.
  for (QWidget* w : std::initializer_list<QWidget*>{mode_, contest_, activity_, minutes_, speed_, qsk_, my_call_, band_}) {
    w->setEnabled(!running);
  }
  // Has to follow the loop, which enables the contest box along with the rest. In the two modes
  // with a contest of their own the box has no effect, so it stays disabled.
  contest_->setEnabled(!running && settings_.mode != RunMode::kHighSpeed && settings_.mode != RunMode::kContact);
  log_button_->setEnabled(running);
  replay_->setEnabled(!running && check_ && log_table_->currentRow() >= 0);
}

void RunnerPage::Say(const QString& text) {
  status_->setText(text);
  status_->setAccessibleDescription(text);
}

void RunnerPage::Report() {
  if (report_path_.empty() || !Run()) return;
  std::string out;
  // The station number is used as an index into the callers, so what Heard returns must hold only
  // transmissions by callers, never the operator's own.
  for (const Transmission& t : sound_->Heard()) {
    out += "heard " + std::to_string(t.station) + " " + Run()->Callers()[static_cast<std::size_t>(t.station)].station.call +
           " " + std::to_string(std::lround(t.start_ms)) + " " + t.text + "\n";
  }
  for (const RunnerEvent& e : Run()->Events()) {
    if (e.kind == RunnerEvent::Kind::kSent && e.station == kOperator) {
      out += "sent " + std::to_string(std::lround(e.time_ms)) + " " + e.text + "\n";
    }
  }
  if (log_) {
    for (const auto& e : log_->Entries()) {
      out += "log " + e.call;
      for (const std::string& v : e.exchange) out += " " + v;
      out += "\n";
    }
  }
  if (check_) {
    for (const EntryCheck& c : check_->entries) out += "check " + VerdictText(c.verdict).toStdString() + "\n";
    out += "score " + std::to_string(check_->RawScore()) + " " + std::to_string(check_->VerifiedScore()) + "\n";
    out += "verified " + std::to_string(check_->verified_qsos) + "\n";
  }
  out += "shown " + readout_->text().toStdString() + "\n";
  // Called on each tick, but the file is written only when the text differs from the last one.
  // During a run the clock in the readout alone changes it about once a second. A failed write is
  // not shown to the operator, and the next change writes the whole text again.
  if (out == reported_) return;
  reported_ = out;
  std::string error;
  WriteFileAtomically(report_path_, out, &error);
}

}  // namespace vellicord
