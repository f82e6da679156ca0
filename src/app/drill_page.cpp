/*
 * Runs one of two drills at a time on a single page and moves each along by timers, playback
 * states and the learner's answers. Start fills run_ or recognition_, and a filled one is what
 * Running() means, so Stop, FinishRun and a failed start empty it again. A sounding takes the
 * shared output in Play and gives it back in PlaybackState once the player is idle. The pause
 * before the next sounding starts from whichever comes last, that idle state or the answer, and
 * turns_ decides which. The single timer next_ serves both drills, so each start connects it
 * afresh to its own step.
 */
#include "app/drill_page.h"

#include <algorithm>
#include <chrono>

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
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "conditions/condition_values.h"
#include "dialogs/announcer.h"
#include "dialogs/buddy_label.h"
#include "charts/chart_style.h"
#include "charts/drill_charts.h"
#include "dialogs/prompts.h"
#include "dialogs/range_spin_box.h"
#include "drills/drill_keying.h"
#include "model/keying.h"
#include "model/seed.h"
#include "model/session_stamp.h"
#include "model/settings_names.h"
#include "model/text.h"
#include "practice/lessons.h"

namespace vellicord {

namespace {

// The order must match the Drill enum and the order in which the constructor adds pages to pages_:
// ShowRow turns a row's offset into a Drill, and that into a page index, with no lookup between. A
// third title would also need the clamp in ShowRow widened.
constexpr const char* kDrillTitles[] = {"Callsign run", "Instant recognition"};

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Takes the keys of instant recognition while it has the focus: each key
// that types a character goes on with its own time stamp; held keys do not
// repeat.
class KeyCatcher : public QLabel {
 public:
  explicit KeyCatcher(std::function<void(const QString&, std::uint64_t)> key)
      : key_(std::move(key)) {
    setObjectName("RecognitionKeys");
    // Strong focus lets the learner come back to the label by Tab or a click after using another
    // control; a plain label takes focus by neither.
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
    // The empty test must stay ahead of the look at the first character, since keys such as Shift
    // alone carry no text. Shift is not in the mask, so a shifted character still counts as an
    // answer, while Ctrl and Alt combinations go on to the base class and stay usable as commands.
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

// The two pages are built before the keys and signals are set up, because repeat_ is made in
// BuildRunPage. The subscriptions come after all the controls exist, as their callbacks write to
// labels, buttons and boxes. The tables and charts stay unfilled here; Open fills them when a
// drill is shown.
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
  conditions_ = new QLabel;
  conditions_->setObjectName("DrillConditions");
  conditions_->setWordWrap(true);
  pages_ = new QStackedWidget;
  pages_->addWidget(BuildRunPage());
  pages_->addWidget(BuildRecognitionPage());
  next_ = new QTimer(this);
  // Single shot, so one pause leads to one sounding. The poll timer below repeats instead, and at
  // 5 ms a missed character is noticed about 5 ms after its limit when the event loop is not busy.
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
  layout->addWidget(conditions_);
  layout->addLayout(buttons);
  layout->addWidget(status_);

  // Keys beside the mnemonics, live while their buttons are shown and enabled.
  ui::AddButtonKey(stop_, QKeySequence(Qt::Key_Escape));
  ui::AddButtonKey(repeat_, QKeySequence(Qt::Key_F2));
  // The activated signal comes from the user's choice and not from setCurrentIndex, so ShowRow can
  // set the row without sending RowChosen back to the window.
  connect(what_, &QComboBox::activated, this, [this](int row) { emit RowChosen(row); });
  connect(start_, &QPushButton::clicked, this, &DrillPage::Start);
  connect(stop_, &QPushButton::clicked, this, &DrillPage::Stop);
  connect(&playback_, &PlaybackDriver::StateChanged, this, &DrillPage::PlaybackState);
  // The main window says what failed; the drill stops once the sound is over.
  connect(&playback_, &PlaybackDriver::DeviceError, this, [this] {
    // An error while someone else holds the output is not this drill's and is ignored. The flag is
    // picked up and cleared in PlaybackState.
    if (Ours()) sound_failed_ = true;
  });
  connect(poll_, &QTimer::timeout, this, &DrillPage::PollRecognition);
  conditions_changed_ = workspace_.Conditions().OnChanged([this] { ShowConditions(); });
  keying_changed_ = workspace_.Keying().OnChanged([this] { FollowKeyingSpeed(); });
  output_changed_ = output_.Observe([this] { UpdateActions(); });
  ShowConditions();
  UpdateActions();
}

void DrillPage::ShowConditions() {
  const ConditionsSettings& c = workspace_.Conditions();
  conditions_->setText(
      c.Apply() ? QStringLiteral("Band conditions apply to the drill: %1 (Sound > Band "
                                 "conditions... in the main window).")
                      .arg(Q(DescribeConditions(c.Values())))
                : QStringLiteral("No band conditions: the drill sounds plainly."));
}

DrillPage::~DrillPage() = default;

void DrillPage::AddDrills(QComboBox* modes) {
  for (const char* title : kDrillTitles) modes->addItem(title);
}

void DrillPage::SetPauseMs(int ms) { pause_ms_ = ms; }

// Qt sends this whenever the page goes out of sight, not just when the window closes, so showing
// another page in its place also ends a running drill.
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
  // Needs call_file_ to exist, since it writes the path into that label as well as keeping it.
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
  run_note_ = new QLabel;
  run_note_->setObjectName("RunBestNote");
  run_note_->setWordWrap(true);
  run_note_->setVisible(false);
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
  right->addWidget(run_note_);
  right->addWidget(new QLabel("Every run:"));
  right->addWidget(plot_, 1);
  auto* layout = new QHBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(left, 1);
  layout->addLayout(right, 1);

  // Connected after the boxes have their stored values. Connected earlier, the first setValue
  // would store the settings while the other boxes still held their starting values, overwriting
  // what was just read.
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
  // A stored speed of 0 means the drill has none of its own. With 0 stored and a keying speed of
  // 20 the box shows 20; with 25 stored it shows 25 whatever the keying speed is.
  rec_speed_->setValue(settings.wpm != 0 ? settings.wpm : workspace_.Keying().SpeedWpm());
  rec_lesson_ = new QLabel;
  rec_lesson_->setObjectName("RecognitionLesson");
  rec_lesson_->setWordWrap(true);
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
  grid->addWidget(rec_lesson_, 2, 0, 1, 5);
  grid->setColumnStretch(4, 1);
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(grid);
  layout->addWidget(catcher_);
  layout->addWidget(
      new QLabel("Per character, over its recent answers: accuracy, and median reaction time:"));
  layout->addWidget(rec_chart_, 1);
  rec_note_ = new QLabel;
  rec_note_->setObjectName("RecognitionNote");
  rec_note_->setWordWrap(true);
  rec_note_->setVisible(false);
  layout->addWidget(rec_note_);

  connect(rec_chars_, &QComboBox::currentIndexChanged, this, [this] {
    StoreRecognitionSettings();
    ShowRecognitionStats();
  });
  // The adapting speed is stored when the drill stops, not at every answer.
  connect(rec_speed_, &QSpinBox::valueChanged, this, [this] {
    if (!recognition_) StoreRecognitionSettings();
  });
  connect(rec_limit_, &QSpinBox::valueChanged, this, [this] {
    StoreRecognitionSettings();
    // The chart is given the limit along with the answers, so a new limit has to be drawn again
    // even though no answer has changed.
    ShowRecognitionStats();
  });
  connect(rec_adapt_, &QCheckBox::toggled, this, &DrillPage::StoreRecognitionSettings);
  return page;
}

void DrillPage::Open() {
  if (const std::string said = workspace_.Runs().Read(); !said.empty()) {
    const QString message = Q(said);
    // Shown from the event loop rather than here, because a message box would hold up ShowRow
    // halfway, with the page not yet filled. Naming this page as the timer's context drops the
    // message if the page is destroyed first.
    QTimer::singleShot(0, this, [this, message] {
      ui::Prompts::Current().Message(this, QMessageBox::Warning, "Vellicord practice", message);
    });
  }
  ShowRuns();
  FollowKeyingSpeed();
  ShowRecognitionStats();
}

void DrillPage::ShowRow(int row) {
  const QSignalBlocker blocker(what_);
  what_->setCurrentIndex(row);
  // With first_drill_ at 2, row 2 gives 0, the callsign run, and row 3 gives 1, recognition; a row
  // before the drills is held at 0. A running drill keeps shown_ and therefore its page, so its
  // controls cannot be swapped away under it.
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

// Sets every button and setting from the state of the moment and remembers nothing, so whatever
// fills or empties run_ or recognition_ has to call it afterwards. Changes of the output's holder
// reach it through the subscription made in the constructor.
void DrillPage::UpdateActions() {
  const DrillActions can = Actions();
  start_->setEnabled(can.start);
  stop_->setEnabled(can.stop);
  what_->setEnabled(can.settings);
  for (QWidget* w : std::initializer_list<QWidget*>{run_start_, run_step_, run_min_, run_max_,
                                                    choose_calls_, generated_calls_, rec_chars_,
                                                    rec_limit_, rec_adapt_, rec_speed_}) {
    w->setEnabled(can.settings);
  }
  copy_->setEnabled(run_.has_value());
  repeat_->setEnabled(can.repeat);
}

DrillActions DrillPage::Actions() const {
  // The test of run_ comes first because CanRepeat belongs to a run; in recognition it yields
  // false and there is nothing to repeat.
  return turns_.Actions(Running(), output_.Busy(), Ours(), run_ && run_->CanRepeat());
}

void DrillPage::Say(const QString& text) {
  status_->setText(text);
  ui::Announcer::Announce(this, text);
}

void DrillPage::Start() {
  // Start can be called by other code as well as by the button, so the button being disabled is
  // not enough to keep a second drill from starting.
  if (!Actions().start) return;
  if (shown_ == Drill::kCallsignRun) {
    StartRun();
  } else {
    StartRecognition();
  }
}

// The timers are stopped first, so a pause or poll already under way starts nothing more. The
// output is not given back here: that happens in PlaybackState when the player reports that it is
// idle. Calling this with no drill running is harmless apart from the controls being set again.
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
    StoreRecognitionSettings();  // with the speed the drill came to
    std::string error;
    // ShowTrial adds the answers to the practice statistics one at a time, and they are written
    // out together here. A failed save is reported, but the drill still ends.
    if (!workspace_.Practice().Save(&error)) {
      ui::Prompts::Current().Message(this, QMessageBox::Warning, "Vellicord practice", Q(error));
    }
    Say(QStringLiteral("Stopped after %1 characters.").arg(recognition_->Trials().size()));
    recognition_.reset();
  }
  UpdateActions();
}

// Holds the output from here until PlaybackState sees the player idle; Ours() is true in between,
// and PlayCall and NextCharacter check it to keep two soundings from overlapping. The first
// sounding of a drill passes number 0 to DrillBand, the next 1, and a repeated call counts as a
// new sounding with a number of its own.
void DrillPage::Play(const std::string& text, int wpm) {
  if (!output_.Take(OutputUser::kDrill)) return;
  // At the drill's speed, under the band conditions set, as the practice
  // texts sound: each sounding with a band of its own, unless the learner
  // asked for the same band every session.
  playback_.Play(text, DrillKeying(workspace_.Keying().Values(), wpm),
                 DrillBand(workspace_.Conditions().Snapshot(), session_.SameBand(), band_seed_,
                           soundings_++),
                 {}, workspace_.AnswersVoice(), workspace_.Speech().answers);
}

void DrillPage::PlaybackState(PlaybackDriver::State state) {
  // The player is shared, so its states also arrive while someone else is playing. Holding the
  // output is what marks a sounding as this drill's, so this test must come before the release
  // below.
  if (!Ours() || state != PlaybackDriver::State::Idle) return;
  // Done sounding: the end of its last tone is known now.
  std::optional<TimePoint> end = playback_.Sender().LastToneEnd();
  // The reaction time is measured from this moment, so it has to be handed over as soon as the
  // sounding is finished.
  if (recognition_ && end) recognition_->SetToneEnd(*end);
  output_.Release(OutputUser::kDrill);
  const bool pause = turns_.SoundEnded();
  // The exchange stands first so that the flag is cleared whatever the rest yields, and an old
  // failure cannot stop a later drill. A character still waiting for its key with no known tone
  // end has nothing to measure from, so that counts as failed sound too. Stop writes a status of
  // its own, which is why the failure is said after it.
  if (std::exchange(sound_failed_, false) || (recognition_ && recognition_->Waiting() && !end)) {
    Stop();
    Say("The drill stopped: the sound output failed.");
    return;
  }
  // This is the case of an answer given while the sound was still going. When the answer comes
  // after the sound, AnswerCall or ShowTrial starts the same pause, 700 ms unless set otherwise.
  if (pause) next_->start(pause_ms_);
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
  // Nothing ties the boxes to each other, so the slowest speed can be set above the fastest.
  // Storing and StartRun both take their values from here, after Clamped, and so work with the
  // same settings.
  return s.Clamped();
}

void DrillPage::StoreRunSettings() {
  WriteCallRunSettings(workspace_.Settings(), RunSettingsShown(), nullptr);
}

// Changes the choice without storing it, because building the page calls it with the path just
// read from the settings. Callers acting for the user follow it with StoreRunSettings.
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
  // Loaded here to test the file before it replaces the present choice; the calls themselves are
  // dropped, and StartRun reads the file again. A file with some entries left out is still
  // accepted, and the user is told which note applies.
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
  // Without a file the pool stays empty, and RunCallsFrom gets it that way. A file is read at each
  // start, so edits to it count from the next run; if it cannot be loaded, no run is created and
  // the page stays ready.
  if (!settings.call_file.empty() && !LoadCallFile(settings.call_file, workspace_.Table(), &pool, &error)) {
    Say("Nothing to play: " + Q(error) + ".");
    return;
  }
  // A seed set beforehand serves one start: the exchange empties next_seed_, so the start after it
  // draws its own. The same seed goes to the calls and to the bands.
  const std::uint64_t seed = next_seed_ ? *std::exchange(next_seed_, std::nullopt)
                                        : DrawSeed();
  run_.emplace(RunCallsFrom(pool, kRunCalls, seed), settings);
  band_seed_ = seed;
  soundings_ = 0;
  turns_.Begin();
  calls_->clear();
  copy_->clear();
  // Must come before the focus is set, because copy_ is disabled until run_ is filled and a
  // disabled field does not take the focus.
  UpdateActions();
  copy_->setFocus();
  // Clears the step left by an earlier start. Without this a second run would be connected twice
  // and get two calls of PlayCall per pause, and a run after a recognition drill would also
  // trigger NextCharacter.
  disconnect(next_, nullptr, this, nullptr);
  connect(next_, &QTimer::timeout, this, &DrillPage::PlayCall);
  ShowRunStatus();
  PlayCall();
}

void DrillPage::PlayCall() {
  // A pause can end after the run was stopped or finished, so an empty or completed run is an
  // expected case here and nothing is played.
  if (!run_ || run_->Done() || Ours()) return;
  turns_.Sent();
  Play(run_->Current(), run_->Speed());
  ShowRunStatus();
  UpdateActions();
}

void DrillPage::RepeatCall() {
  // Repeat comes last because it changes the run; the tests before it make sure a refused key
  // press does not use up the one repeat.
  if (!run_ || !Actions().repeat || !run_->Repeat()) return;
  PlayCall();
  copy_->setFocus();
}

void DrillPage::AnswerCall() {
  // Only a call that has been sent can be answered.
  if (!run_ || !turns_.CanAnswer() || copy_->text().trimmed().isEmpty()) return;
  turns_.Answered();
  // Answering moves the run on, so Current() no longer gives the call just judged. The line for
  // the list is built from the returned record for that reason.
  const RunCall a = run_->Answer(copy_->text().toStdString());
  auto* item = new QListWidgetItem(
      a.right ? QStringLiteral("%1  %2 WPM  +%3").arg(Q(a.call)).arg(a.wpm).arg(a.points)
              : QStringLiteral("%1  %2 WPM  wrong: %3").arg(Q(a.call)).arg(a.wpm).arg(Q(a.copied)),
      nullptr);
  item->setForeground(a.right ? RightColour() : WrongColour());
  // Puts the newest call at the top. The item is made without a list as parent, since one given
  // the list would already have been added at the end; from here the list owns it.
  calls_->insertItem(0, item);
  ui::Announcer::Announce(this, item->text());
  copy_->clear();
  if (run_->Done()) {
    // The last call may be answered before it has finished sounding. An idle state that arrives
    // later still releases the output, and a pause it might start ends in PlayCall, which finds no
    // run.
    if (Ours()) playback_.Stop();
    FinishRun();
    return;
  }
  ShowRunStatus();
  // The next call once this one has sounded.
  if (turns_.PauseNow(Ours())) next_->start(pause_ms_);
  UpdateActions();
}

void DrillPage::FinishRun() {
  const RunRecord record{SessionStamp(clock_().toSecsSinceEpoch()), run_->Score(),
                         run_->TopSpeed(), run_->Right(), run_->Count()};
  // The figures are copied into the record first, as they are gone after this. The run is emptied
  // before any message box opens, so events handled while the box is up do not meet a finished
  // run.
  run_.reset();
  std::string error;
  if (!workspace_.Runs().Add(record, &error)) {
    ui::Prompts::Current().Message(this, QMessageBox::Warning, "Vellicord practice",
                                   Q(error) + ".");
  }
  // A place of 0 means the run is outside the best list; 3 gives "Place 3 among the best runs."
  const int place = HighScorePlace(workspace_.Runs().Runs(), record);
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
  const std::vector<RunRecord> best = HighScores(workspace_.Runs().Runs());
  // The rows must exist before items are set in them. Setting an item replaces and deletes the one
  // before, so filling the table again after each run leaves nothing behind.
  best_->setRowCount(static_cast<int>(best.size()));
  std::size_t one_speed = 0;
  for (std::size_t i = 0; i < best.size(); ++i) {
    const int row = static_cast<int>(i);
    // A run whose calls all sounded at one speed: its score and top speed
    // are marked, and said under the table.
    const QString mark = best[i].one_speed ? " *" : "";
    // Adds 0 or 1 for each row. With ten rows of which three are marked the count is 3, and the
    // note below the table speaks of three runs, while each marked row's tooltip speaks of one.
    one_speed += best[i].one_speed;
    best_->setItem(row, 0, new QTableWidgetItem(QString::number(best[i].score) + mark));
    best_->setItem(row, 1,
                   new QTableWidgetItem(QStringLiteral("%1 WPM").arg(best[i].top_wpm) + mark));
    best_->setItem(row, 2, new QTableWidgetItem(Q(best[i].when)));
    if (best[i].one_speed) {
      for (int column = 0; column < 3; ++column) {
        best_->item(row, column)->setToolTip("This run was " + Q(OneSpeedNote(1)) + ".");
      }
    }
  }
  best_->resizeColumnsToContents();
  run_note_->setText(one_speed ? "* " + Q(OneSpeedNote(one_speed)) + "." : QString());
  run_note_->setVisible(one_speed > 0);
  // The mark's meaning read with the table, as the note shows it under it.
  best_->setAccessibleDescription(
      one_speed == 0 ? QString()
                     : (one_speed == 1 ? "The run marked * was " : "The runs marked * were ") +
                           Q(OneSpeedNote(one_speed)) + ".");
  plot_->SetRuns(workspace_.Runs().Runs());
}

// Instant recognition.

RecognitionSet DrillPage::RecognitionChars() const {
  // Index 1 is the second entry added in BuildRecognitionPage, all single characters. The drill,
  // the weights and the chart all take their characters from here and so agree on them.
  return RecognitionCharacters(session_, workspace_.Table(), rec_chars_->currentIndex() == 1);
}

void DrillPage::FollowKeyingSpeed() {
  // Leaves the box alone during a drill, when it shows the speed the drill has adapted to, and
  // when a speed of the drill's own is stored.
  if (recognition_ || ReadRecognitionSettings(workspace_.Settings()).wpm != 0) return;
  // Shown, not stored: the keying speed is not the drill's own.
  const QSignalBlocker blocker(rec_speed_);
  rec_speed_->setValue(workspace_.Keying().SpeedWpm());
}

void DrillPage::StoreRecognitionSettings() {
  RecognitionSettings s;
  s.limit_ms = rec_limit_->value();
  s.adapt = rec_adapt_->isChecked();
  s.all_chars = rec_chars_->currentIndex() == 1;
  s.wpm = rec_speed_->value();
  WriteRecognitionSettings(workspace_.Settings(), s, nullptr);
}

void DrillPage::StartRecognition() {
  // Taken from the controls as they stand. The speed and the characters are passed to the drill
  // separately, so those two fields are left at their defaults.
  RecognitionSettings s;
  s.limit_ms = rec_limit_->value();
  s.adapt = rec_adapt_->isChecked();
  const std::uint64_t seed = next_seed_ ? *std::exchange(next_seed_, std::nullopt)
                                        : DrawSeed();
  RecognitionSet set = RecognitionChars();
  // Worked out before the next line moves the characters out of the set.
  std::vector<double> weights = RecognitionWeights(set, session_.Stats());
  recognition_.emplace(std::move(set.chars), s, rec_speed_->value(), seed, std::move(weights));
  band_seed_ = seed;
  soundings_ = 0;
  // The drill is asked after it is made whether it has anything to draw. Emptying it again keeps
  // Running() false, so the page does not look busy with nothing to play.
  if (recognition_->Empty()) {
    recognition_.reset();
    Say("Nothing to play: the code table holds no single character.");
    return;
  }
  last_trial_.reset();
  turns_.Begin();
  disconnect(next_, nullptr, this, nullptr);
  connect(next_, &QTimer::timeout, this, &DrillPage::NextCharacter);
  catcher_->setFocus();
  UpdateActions();
  NextCharacter();
}

void DrillPage::NextCharacter() {
  // Also reached from a pause that outlived its drill, or while a sounding is still going; drawing
  // then would replace a character the learner is still hearing.
  if (!recognition_ || Ours()) return;
  const std::string c = recognition_->Next();
  catcher_->setText("?");
  Say(QStringLiteral("Listen... %1 WPM, %2 answered").arg(recognition_->Speed()).arg(
      recognition_->Trials().size()));
  Play(c, recognition_->Speed());
  // Polling begins while the character is still sounding and runs until ShowTrial, Stop or an
  // emptied drill ends it.
  poll_->start();
}

void DrillPage::RecognitionKey(const QString& text, std::uint64_t stamp_ms) {
  // A key pressed between trials, after an answer or a miss, is dropped and does not count against
  // the next character.
  if (!recognition_ || !recognition_->Waiting()) return;
  // The two clocks are read one right after the other so that the pair stands for nearly one
  // moment. Slow work placed between them would shift the key's place on the card's clock, and
  // with it the reaction time.
  const TimePoint handled = DeviceClock::now();
  const TimePoint card_now = playback_.Sender().DeviceNow();
  const TimePoint when = stamp_clock_.ToCard(stamp_ms, handled, card_now);
  // Answer may give no trial, and then the character stays open and polling goes on.
  if (const auto trial = recognition_->Answer(text.toStdString(), when)) ShowTrial(*trial);
}

void DrillPage::PollRecognition() {
  if (!recognition_) {
    poll_->stop();
    return;
  }
  // Uses the same device clock that key presses are laid onto, so the limit and the reaction times
  // are measured alike.
  if (const auto trial = recognition_->Poll(playback_.Sender().DeviceNow())) ShowTrial(*trial);
}

// Both endings of a trial meet here, a key from RecognitionKey and a miss from PollRecognition.
// Polling stops first, so the same character is not reported twice.
void DrillPage::ShowTrial(const RecognitionTrial& trial) {
  poll_->stop();
  last_trial_ = trial;
  // Has to come before the weights and the chart are worked out below, so that both take this
  // answer into account.
  workspace_.Practice().AddRecognition(trial.token, {trial.mark, trial.reaction_ms});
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
  ui::Announcer::Announce(this, catcher_->text());
  rec_speed_->setValue(recognition_->Speed());
  // The answer changes how weak the character is, and so the draws.
  recognition_->SetWeights(RecognitionWeights(RecognitionChars(), session_.Stats()));
  ShowRecognitionStats();
  // The next character once this one has sounded and a pause has passed.
  if (turns_.PauseNow(Ours())) next_->start(pause_ms_);
}

void DrillPage::ShowRecognitionStats() {
  const RecognitionSet set = RecognitionChars();
  rec_lesson_->setText("From " + Q(set.name));
  std::vector<RecognitionSummary> summary =
      SummarizeRecognition(session_.Stats().recognition, set.chars);
  // The note is made from the summary before the chart takes the summary over at the end.
  const std::string note = OneSpeedAnswersNote(summary);
  rec_note_->setText(Q(note) + (note.empty() ? "" : "."));
  rec_note_->setVisible(!note.empty());
  rec_chart_->SetSummary(std::move(summary), rec_limit_->value());
}

}  // namespace vellicord
