/*
 * Builds the practice window and carries a session through it: a text is made, optionally counted
 * down to, keyed through the shared playback driver, copied by the learner, scored, shown aligned
 * and charted. The session object holds the choice, the text and the stage it has reached; the
 * widgets are refilled from it and from the workspace's keying, conditions and statistics through
 * the Show methods. Start takes the sound output, and it is given back when the driver reports
 * Idle, or in Stop if the countdown was still running. UpdateActions derives what is enabled from
 * who holds the output and from the session's stage.
 */
#include "app/practice_window.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "app/drill_page.h"
#include "app/speech_controls.h"
#include "app/window_placement.h"
#include "app/wording.h"
#include "dialogs/announcer.h"
#include "dialogs/range_spin_box.h"
#include "conditions/condition_values.h"
#include "charts/accuracy_chart.h"
#include "charts/chart_style.h"
#include "charts/ladder_chart.h"
#include "dialogs/buddy_label.h"
#include "dialogs/prompts.h"
#include "charts/session_chart.h"
#include "model/seed.h"
#include "model/session_stamp.h"
#include "model/settings_names.h"
#include "model/startup.h"
#include "practice/lessons.h"

namespace vellicord {
namespace {

const char* const kGap = "#8c959f";
constexpr int kResultColumns = 40;  // characters a row of the result, at most
constexpr int kRowNameWidth = 3;    // a row's group number or line
constexpr std::size_t kHistoryShown = 6;  // a lesson's latest accuracies
// How many sent and copied pairs ShowStats asks for when it lists the commonest confusions.
constexpr std::size_t kShownConfusions = 8;  // on the Statistics tab

// Tokens go into the result as HTML, so characters such as < and & must be escaped or they would
// be read as markup and vanish from the row.
QString Escaped(const std::string& token) { return QString::fromStdString(token).toHtmlEscaped(); }

// One cell of a row of the result: the token, green when right and red
// when not (bold and underlined too, for eyes that do not tell red from
// green), or a grey dot for a gap; padded to the cell's width in characters.
QString Cell(const std::string& token, bool right, int width) {
  // An empty token is tested first, so a gap gets its grey dot whatever the value of right.
  QString span;
  if (token.empty()) {
    span = QStringLiteral("<span style=\"color:%1\">·</span>").arg(kGap);
  } else if (right) {
    span = QStringLiteral("<span style=\"color:%1\">%2</span>")
               .arg(RightColour().name(), Escaped(token));
  } else {
    span = QStringLiteral("<span style=\"color:%1;font-weight:bold;text-decoration:underline\">"
                          "%2</span>")
               .arg(WrongColour().name(), Escaped(token));
  }
  // The width is counted on the token as it is read, not on its escaped form: "&" takes one column
  // although it is written "&amp;". The padding stands outside the span, so the underline of a
  // wrong token ends with the token. A token of 2 characters in a cell of 4 gets 2 spaces.
  const int shown = token.empty() ? 1 : static_cast<int>(QString::fromStdString(token).size());
  return span + QString(std::max(0, width - shown), ' ');
}

// The effective speed's box: its lowest step stands for plain timing, and
// so does 0, the value plain timing is kept as, at once when typed.
class EffectiveSpinBox : public RangeSpinBox {
 protected:
  // This and valueFromText must agree on what counts as zero: the text is accepted here although 0
  // lies outside the box's range, and valueFromText then turns it into the minimum, which is
  // within it.
  QValidator::State validate(QString& text, int& pos) const override {
    return IsZero(text) ? QValidator::Acceptable : RangeSpinBox::validate(text, pos);
  }
  // Maps a typed 0 to the lowest step, so that valueChanged carries the same number as when the
  // learner steps down to "plain".
  int valueFromText(const QString& text) const override {
    return IsZero(text) ? minimum() : RangeSpinBox::valueFromText(text);
  }

 private:
  // Takes the text by value because the suffix is cut from it. ShowKeying may have set the suffix
  // " (plain)", so "0 (plain)" is cut to "0 " or "0" and still counts as zero. "00" does not.
  bool IsZero(QString text) const {
    if (!suffix().isEmpty() && text.endsWith(suffix())) text.chop(suffix().size());
    return text.trimmed() == "0";
  }
};

// The practice tab's scroll area asks for all of its contents, so that the
// window opens at their size where the screen has room (a plain one asks for
// at most some 24 lines).
class ContentsScroll : public QScrollArea {
 public:
  // Before a widget has been set there are no contents to measure, so the plain scroll area's hint
  // is used.
  QSize sizeHint() const override {
    return widget() ? widget()->sizeHint() : QScrollArea::sizeHint();
  }
};

// Around a control taking the focus, room enough to bring the line under it
// into sight too (the status line under the buttons), px.
constexpr int kFocusMarginPx = 50;

}  // namespace

// "; in group 3", "; in groups 3 and 5": a phrase a unit, so that a
// translation can inflect each.
QString PracticeWindow::WhereWrong(const std::string& unit, const QStringList& numbers) {
  // The count of numbers picks the singular or plural form, while the joined list fills %1. A unit
  // other than the four tested here is worded as groups.
  const int n = static_cast<int>(numbers.size());
  const QString list = JoinedList(numbers);
  if (unit == "calls") return tr("; in call(s) %1", "", n).arg(list);
  if (unit == "words") return tr("; in word(s) %1", "", n).arg(list);
  if (unit == "overs") return tr("; in over(s) %1", "", n).arg(list);
  if (unit == "lines") return tr("; in line(s) %1", "", n).arg(list);
  return tr("; in group(s) %1", "", n).arg(list);
}

// The steps depend on each other: the choice is restored before the widgets show it, and
// BuildPracticeTab must have made mode_ before the drills are added to it. The observers are
// registered after both tabs are built, because the Show methods they run reach into the widgets
// of both.
PracticeWindow::PracticeWindow(Workspace& workspace, QWidget* parent)
    : QWidget(parent, Qt::Window),
      workspace_(workspace),
      playback_(workspace.Player()),
      output_(workspace.Output()),
      session_(workspace.Table(), workspace.Practice(), workspace.Folder()) {
  setObjectName("PracticeWindow");
  session_.RestoreChoice(workspace_.Settings());
  setWindowTitle("Practice - Vellicord");
  tabs_ = new QTabWidget;
  tabs_->setObjectName("PracticeTabs");
  auto* practice = new QWidget;
  auto* stats = new QWidget;
  BuildPracticeTab(practice);
  BuildStatsTab(stats);
  // The drills follow the modes in the "What" list and show their own page.
  const int first_drill = static_cast<int>(PracticeModes().size());
  // The drills' rows are appended before currentIndexChanged is connected, so filling the list
  // does not run show_row. Rows from first_drill up belong to the drill page, those below it to
  // the practice modes.
  DrillPage::AddDrills(mode_);
  drills_ = new DrillPage(workspace_, playback_, session_, mode_->model(), first_drill);
  auto* pages = new QStackedWidget;
  pages->addWidget(practice);
  pages->addWidget(drills_);
  // Runs for a row chosen in either page's list. A drill row turns to the drill page and leaves
  // the session's mode as it was; a mode row turns to the practice page and brings the session,
  // the boxes and the status line into line with it.
  auto show_row = [this, pages, first_drill](int row) {
    if (row >= first_drill) {
      pages->setCurrentWidget(drills_);
      drills_->ShowRow(row);
    } else {
      // When the row comes from the drill page, mode_ may stand on another one. Setting it with
      // its signal live would call show_row again from within itself.
      const QSignalBlocker blocker(mode_);
      mode_->setCurrentIndex(row);
      pages->setCurrentIndex(0);
      // The row is cast straight to the mode, so the list from PracticeModes() must keep the order
      // of the PracticeMode values. ShowChoice and PractiseMisses rely on the same match in the
      // other direction.
      session_.SetMode(static_cast<PracticeMode>(row));
      ShowChoice();
      ShowConditions();
      SayReady();
      OfferFirstLessonSpeeds();
      UpdateActions();
      Remember();
    }
  };
  connect(mode_, &QComboBox::currentIndexChanged, this, show_row);
  connect(drills_, &DrillPage::RowChosen, this, show_row);
  // A screen smaller than the pages (at 200 % on a laptop) scrolls them.
  auto* column = new QWidget;
  auto* column_layout = new PageColumn(column);
  column_layout->setContentsMargins(0, 0, 0, 0);
  column_layout->addWidget(pages);
  speech_ = new SpeechControls(workspace_);
  column_layout->addWidget(speech_);
  practice_scroll_ = new ContentsScroll;
  practice_scroll_->setObjectName("PracticeScroll");
  practice_scroll_->setFrameShape(QFrame::NoFrame);
  practice_scroll_->setWidgetResizable(true);
  practice_scroll_->setWidget(column);
  // The tab's own background shows through, as it did around the pages.
  practice_scroll_->viewport()->setAutoFillBackground(false);
  column->setAutoFillBackground(false);
  practice_scroll_->setFocusPolicy(Qt::NoFocus);  // no stop of its own on the way round
  FollowFocus(practice_scroll_, kFocusMarginPx);
  tabs_->addTab(practice_scroll_, "&Practice");
  tabs_->addTab(stats, "Stat&istics");
  tabs_->setAccessibleName("Practice and statistics");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);

  // The driver is shared with other users of the sound output, so the handlers of its signals ask
  // Ours() before they take a report as being about this window's text.
  connect(&playback_, &PlaybackDriver::StateChanged, this, &PracticeWindow::PlaybackState);
  // The driver emits Sounding before the Progress of the same token, so the ladder already stands
  // at the right step when the next handler describes it.
  connect(&playback_, &PlaybackDriver::Sounding, this, [this](qint64 first_char, qint64) {
    if (Ours()) ladder_.Sounding(first_char);
  });
  connect(&playback_, &PlaybackDriver::Progress, this, [this](const QString& counter) {
    if (!Ours()) return;
    if (ladder_.Playing()) {
      // The label is set directly and not through Say, which would also announce the counter at
      // each token while the learner is listening.
      status_->setText("Listening... " + QString::fromStdString(ladder_.Describe()) + ": " + counter);
    } else {
      status_->setText("Listening... " + counter);
    }
  });
  countdown_ = new QTimer(this);
  countdown_->setObjectName("PracticeCountdown");
  // One tick a second, matching seconds_to_play_, which CountdownTick lowers by one each time.
  countdown_->setInterval(1000);
  connect(countdown_, &QTimer::timeout, this, &PracticeWindow::CountdownTick);
  keying_changed_ = workspace_.Keying().OnChanged([this] { ShowKeying(); });
  conditions_changed_ = workspace_.Conditions().OnChanged([this] { ShowConditions(); });
  // The sending page and the drills record into the same statistics.
  stats_changed_ = workspace_.Practice().OnChanged([this] { ShowStats(); });
  output_changed_ = output_.Observe([this] { UpdateActions(); });
  // The first fill of the widgets; later changes come through the observers above. ShowChoice sets
  // the boxes' ranges and enables them by mode, and UpdateActions comes last because it may lock
  // them again.
  ShowKeying();
  ShowChoice();
  ShowConditions();
  UpdateActions();
}

// Creates the widgets, lays them out and connects them last. The order matters: setting a range
// can move a box's value, and with the signals already connected that would write, for instance,
// the lowest speed into the keying shared with the rest of the program.
void PracticeWindow::BuildPracticeTab(QWidget* tab) {
  mode_ = new QComboBox;
  mode_->setObjectName("PracticeMode");
  for (const PracticeModeInfo& mode : PracticeModes()) mode_->addItem(mode.title);
  lesson_ = new RangeSpinBox;
  lesson_->setObjectName("PracticeLesson");
  // Just the lower end is fixed here. The highest lesson depends on the code table and is set by
  // ShowChoice.
  lesson_->setMinimum(kFirstLesson);
  lesson_chars_ = new QLabel;
  lesson_chars_->setObjectName("PracticeLessonChars");
  lesson_chars_->setWordWrap(true);
  lesson_chars_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  chosen_ = new QListWidget;
  chosen_->setObjectName("PracticeChosen");
  chosen_->setFlow(QListView::LeftToRight);
  chosen_->setWrapping(true);
  chosen_->setResizeMode(QListView::Adjust);
  chosen_->setSpacing(2);
  chosen_->setAccessibleName("Characters to practise");
  chosen_alike_ = new QLabel;
  chosen_alike_->setObjectName("PracticeChosenAlike");
  chosen_alike_->setWordWrap(true);

  speed_ = new RangeSpinBox;
  speed_->setObjectName("PracticeSpeed");
  speed_->setRange(kMinSpeedWpm, kMaxSpeedWpm);
  effective_ = new EffectiveSpinBox;
  effective_->setObjectName("PracticeEffective");
  // The step below the slowest speed stands for plain timing.
  effective_->setRange(kMinSpeedWpm - 1, kMaxSpeedWpm);
  effective_->setSpecialValueText("plain");
  effective_->setToolTip("Effective (Farnsworth) speed: longer spaces between characters and "
                         "words at the same character speed; plain (0) when not below the speed");
  tone_ = new RangeSpinBox;
  tone_->setObjectName("PracticeTone");
  tone_->setRange(kMinToneHz, kMaxToneHz);
  tone_->setSingleStep(kToneStepHz);
  group_size_ = new RangeSpinBox;
  group_size_->setObjectName("PracticeGroupSize");
  group_size_->setRange(kRandomGroupSize, kLongestGroup);
  // The lowest value is not a size but stands for groups of varying size, so the box shows the
  // span of sizes in its place.
  group_size_->setSpecialValueText(
      QStringLiteral("%1 to %2").arg(kMinRandomGroup).arg(kMaxRandomGroup));
  groups_ = new RangeSpinBox;
  groups_->setObjectName("PracticeGroups");
  length_unit_ = new QComboBox;
  length_unit_->setObjectName("PracticeLengthUnit");
  length_unit_->addItems({"by count", "minutes"});
  length_unit_->setAccessibleName("Length unit");
  // On Linux a combo box reads as its value; the description says what it is.
  length_unit_->setAccessibleDescription("The length's unit: a count of groups, or minutes");
  start_delay_ = new RangeSpinBox;
  start_delay_->setObjectName("PracticeStartDelay");
  start_delay_->setRange(0, kMaxStartDelay);
  start_delay_->setSuffix(" s");
  start_delay_->setToolTip("The seconds between Start and the first tone, counted down");
  // The stored delay passes through the session and the box then shows what the session kept, so
  // an odd number in the settings file does not leave the two disagreeing.
  session_.SetStartDelay(static_cast<int>(workspace_.Settings().GetInt(
      kPracticeStartSection, kStartDelayKey, kDefaultStartDelay)));
  start_delay_->setValue(session_.StartDelay());
  advance_ = new QCheckBox(QStringLiteral("&Go on to the next lesson at %1 %").arg(kPassPercent));
  advance_->setObjectName("PracticeAdvance");
  same_band_ = new QCheckBox("The same &band every session (the seed set in Band conditions)");
  same_band_->setObjectName("PracticeSameBand");
  same_band_->setToolTip("Unticked, each session, and each call or character of the drills, "
                         "draws its own noise, fading and other stations; the statistics keep "
                         "the seed a session drew");

  start_ = new QPushButton("&Start");
  start_->setObjectName("PracticeStart");
  stop_ = new QPushButton("St&op (Esc)");
  stop_->setObjectName("PracticeStop");
  check_ = new QPushButton("&Check (Ctrl+Return)");
  check_->setObjectName("PracticeCheck");
  // Keys beside the mnemonics (a button's own shortcut is its mnemonic).
  ui::AddButtonKey(stop_, QKeySequence(Qt::Key_Escape));
  ui::AddButtonKey(check_, QKeySequence(Qt::CTRL | Qt::Key_Return));
  next_ = new QPushButton("&Next lesson");
  next_->setObjectName("PracticeNext");
  replay_ = new QPushButton("&Replay");
  replay_->setObjectName("PracticeReplay");
  replay_->setToolTip("Plays the text just checked again, as it was played");
  misses_ = new QPushButton("Practise my &misses");
  misses_->setObjectName("PracticeMisses");
  misses_->setToolTip("Plays groups of the characters missed in the text just checked");
  status_ = new QLabel;
  status_->setObjectName("PracticeStatus");
  status_->setWordWrap(true);
  copy_ = new QPlainTextEdit;
  copy_->setObjectName("PracticeCopy");
  copy_->setAccessibleName("Your copy");
  // Tab leaves the field instead of being typed, so the keyboard can reach the controls after it
  // and no tab ends up in the copy.
  copy_->setTabChangesFocus(true);
  result_ = new QTextEdit;
  result_->setObjectName("PracticeResult");
  result_->setReadOnly(true);
  result_->setAccessibleName("The sent text and your copy, aligned");
  result_->setTabChangesFocus(true);
  // A caret that the arrow keys move, so that a screen reader reads the
  // result line by line.
  result_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  accuracy_ = new QLabel;
  accuracy_->setObjectName("PracticeAccuracy");
  accuracy_->setWordWrap(true);  // a ladder's threshold and where the errors are
  QFont big = accuracy_->font();
  big.setBold(true);
  accuracy_->setFont(big);
  conditions_ = new QLabel;
  conditions_->setObjectName("PracticeConditions");
  conditions_->setWordWrap(true);
  ladder_chart_ = new LadderChart;
  ladder_chart_->hide();

  auto* grid = new QGridLayout;
  grid->addWidget(ui::BuddyLabel("&What:", mode_), 0, 0);
  grid->addWidget(mode_, 0, 1);
  grid->addWidget(ui::BuddyLabel("&Lesson:", lesson_), 0, 2);
  grid->addWidget(lesson_, 0, 3);
  grid->addWidget(lesson_chars_, 1, 0, 1, 7);
  auto* chosen_box = new QVBoxLayout;
  chosen_box->setContentsMargins(0, 0, 0, 0);
  chosen_box->addWidget(chosen_);
  chosen_box->addWidget(chosen_alike_);
  grid->addLayout(chosen_box, 2, 0, 1, 7);
  grid->addWidget(ui::BuddyLabel("Spee&d (WPM):", speed_), 3, 0);
  grid->addWidget(speed_, 3, 1);
  grid->addWidget(ui::BuddyLabel("Effecti&ve (WPM):", effective_), 3, 2);
  grid->addWidget(effective_, 3, 3);
  grid->addWidget(ui::BuddyLabel("&Tone (Hz):", tone_), 3, 4);
  grid->addWidget(tone_, 3, 5);
  grid->addWidget(ui::BuddyLabel("Group si&ze:", group_size_), 4, 0);
  grid->addWidget(group_size_, 4, 1);
  grid->addWidget(ui::BuddyLabel("Lengt&h:", groups_), 4, 2);
  grid->addWidget(groups_, 4, 3);
  grid->addWidget(length_unit_, 4, 4);
  grid->addWidget(ui::BuddyLabel("Start del&ay:", start_delay_), 5, 0);
  grid->addWidget(start_delay_, 5, 1);
  grid->addWidget(advance_, 5, 2, 1, 4);
  grid->setColumnStretch(6, 1);

  grid->addWidget(conditions_, 6, 0, 1, 7);
  grid->addWidget(same_band_, 7, 0, 1, 7);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {start_, stop_, check_, next_, replay_, misses_}) buttons->addWidget(b);
  buttons->addStretch(1);

  auto* layout = new QVBoxLayout(tab);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  layout->addWidget(status_);
  layout->addWidget(ui::BuddyLabel("&Your copy:", copy_));
  layout->addWidget(copy_, 1);
  layout->addWidget(accuracy_);
  layout->addWidget(ladder_chart_, 2);
  layout->addWidget(result_, 1);

  // The choice goes to the session, which keeps it in range.
  connect(lesson_, &QSpinBox::valueChanged, this, [this](int lesson) {
    session_.SetLesson(lesson);
    ShowChoice();
    SayReady();
    UpdateActions();
    Remember();
  });
  connect(length_unit_, &QComboBox::currentIndexChanged, this, [this](int minutes) {
    // Index 1 is "minutes", the second item added to the list. The length and its highest value
    // differ between the units, so ShowChoice then reloads the length box from the session.
    session_.SetByMinutes(minutes == 1);
    ShowChoice();
    Remember();
  });
  connect(groups_, &QSpinBox::valueChanged, this, [this](int n) {
    session_.SetLength(n);
    ShowLengthUnit();
    Remember();
  });
  connect(start_delay_, &QSpinBox::valueChanged, this, [this](int seconds) {
    session_.SetStartDelay(seconds);
    // What is written is the session's value, not the box's, so the settings hold the delay that
    // will really be used.
    workspace_.Settings().WriteString(kPracticeStartSection, kStartDelayKey,
                                      std::to_string(session_.StartDelay()));
  });
  connect(group_size_, &QSpinBox::valueChanged, this, [this](int n) {
    session_.SetGroupSize(n);
    Remember();
  });
  connect(advance_, &QCheckBox::toggled, this, [this](bool on) {
    session_.SetAdvanceWhenPassed(on);
    Remember();
  });
  connect(same_band_, &QCheckBox::toggled, this, [this](bool on) {
    session_.SetSameBand(on);
    Remember();
  });
  connect(chosen_, &QListWidget::itemChanged, this, &PracticeWindow::TickedChanged);
  // The speeds and the tone belong to the workspace's keying, not to the session's choice, so they
  // are not stored by Remember. The change comes back through ShowKeying, which blocks the boxes'
  // signals, so it ends there.
  connect(speed_, &QSpinBox::valueChanged, this,
          [this](int wpm) { workspace_.Keying().SetSpeed(wpm); });
  connect(tone_, &QSpinBox::valueChanged, this, [this](int hz) { workspace_.Keying().SetTone(hz); });
  // The box's lowest step, below the speeds, is plain timing.
  connect(effective_, &QSpinBox::valueChanged, this, [this](int wpm) {
    workspace_.Keying().SetEffectiveSpeed(EffectiveSpeedValue(wpm));
  });
  connect(start_, &QPushButton::clicked, this, &PracticeWindow::Start);
  connect(stop_, &QPushButton::clicked, this, &PracticeWindow::Stop);
  connect(check_, &QPushButton::clicked, this, &PracticeWindow::Check);
  connect(next_, &QPushButton::clicked, this, &PracticeWindow::NextLesson);
  connect(replay_, &QPushButton::clicked, this, &PracticeWindow::Replay);
  connect(misses_, &QPushButton::clicked, this, &PracticeWindow::PractiseMisses);
}

// Builds the statistics page as nested scroll areas: the two charts per character scroll sideways
// in their own areas, and the whole page scrolls up and down. The charts stay empty until
// ShowStats fills them.
void PracticeWindow::BuildStatsTab(QWidget* tab) {
  accuracy_chart_ = new AccuracyChart;
  session_chart_ = new SessionChart;
  threshold_chart_ = new ThresholdChart;
  stats_file_ = new QLabel;
  stats_file_->setObjectName("PracticeStatsFile");
  stats_file_->setWordWrap(true);
  stats_file_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  confusions_ = new QLabel;
  confusions_->setObjectName("PracticeConfusions");
  confusions_->setWordWrap(true);
  confusions_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  history_ = new QListWidget;
  history_->setObjectName("PracticeHistory");
  history_->setAccessibleName("Accuracy per lesson");
  history_->setWordWrap(true);
  history_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  keyed_chart_ = new AccuracyChart;
  keyed_chart_->setObjectName("KeyedChart");
  keyed_chart_->setAccessibleName("Sending accuracy per character");
  // The bars keep every character readable; a window too narrow for them
  // scrolls them, not the tab.
  auto sideways = [](AccuracyChart* chart, const QString& name) {
    auto* area = new QScrollArea;
    area->setObjectName(name);
    area->setWidget(chart);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFocusPolicy(Qt::NoFocus);  // the chart in it takes the focus
    // Room for the chart and for a horizontal scroll bar under it. With the vertical bar switched
    // off, a bar taking its height from the chart would leave the chart's lower edge out of reach.
    area->setMinimumHeight(chart->minimumSizeHint().height() +
                           area->horizontalScrollBar()->sizeHint().height());
    return area;
  };
  // Every chart keeps its least height; a window too short for all of them
  // scrolls the tab.
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(new QLabel("Accuracy per character (character lessons copied clean, all sessions):"));
  layout->addWidget(sideways(accuracy_chart_, "AccuracyChartScroll"), 1);
  layout->addWidget(confusions_);
  auto* lower = new QHBoxLayout;
  auto* sessions = new QVBoxLayout;
  sessions->addWidget(new QLabel("Accuracy per session:"));
  sessions->addWidget(session_chart_, 1);
  auto* lessons = new QVBoxLayout;
  lessons->addWidget(ui::BuddyLabel("Accuracy per l&esson, oldest first:", history_));
  lessons->addWidget(history_, 1);
  lower->addLayout(sessions, 3);
  lower->addLayout(lessons, 1);
  layout->addLayout(lower, 1);
  layout->addWidget(new QLabel("SNR ladder: the threshold per session (lower is better):"));
  layout->addWidget(threshold_chart_, 1);
  layout->addWidget(new QLabel("Sending: keyed so that it decoded right, per character:"));
  layout->addWidget(sideways(keyed_chart_, "KeyedChartScroll"), 1);
  layout->addWidget(stats_file_);
  auto* scroll = new QScrollArea;
  scroll->setObjectName("PracticeStatsScroll");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setFocusPolicy(Qt::NoFocus);  // no stop of its own on the way round
  scroll->setWidget(page);
  auto* outer = new QVBoxLayout(tab);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll);
}

// May be called while the window is already showing. It then reads the statistics and refreshes
// the contents again but leaves the window where it is, which is why the visibility is noted
// before show().
void PracticeWindow::Open() {
  const bool placing = !isVisible();
  if (const std::string said = session_.ReadStats(); !said.empty()) {
    const QString message = QString::fromStdString(said);
    // Posted, so that the window is shown first and the message box opens over it. With this as
    // the timer's context, the message is dropped if the window is destroyed before then.
    QTimer::singleShot(0, this, [this, message] { Tell(message); });
  }
  // The list of characters is rebuilt on each opening because the code table may have gained or
  // lost entries since the last one.
  FillChosen();
  ShowChoice();
  ShowStats();
  OfferFirstLessonSpeeds();
  UpdateActions();  // a lesson passed in an earlier run is open
  // Fills an empty status line and no more, so that what OfferFirstLessonSpeeds or UpdateActions
  // has just said is not overwritten.
  if (status_->text().isEmpty()) SayPassedBefore();
  if (placing) Place();  // at the size of what it now shows
  show();
  raise();
  activateWindow();
}

// Chooses the screen, then the size, then the corner, in that order: the size is bounded by the
// screen's area, and the corner is fitted to the final size with its frame. Without an opening to
// go by, size and position are left as they are.
void PracticeWindow::Place() {
  const std::optional<Opening> opening =
      ChooseOpening(StoredCorner(workspace_.Settings(), kPracticeDisplaySection), parentWidget());
  if (!opening) return;
  // Where it was, unless that screen is gone; within the screen, which
  // scrolls the pages when it is smaller.
  const QRect area = opening->area;
  // The frame's share of the size. The window's size does not include its frame, so the borders
  // are taken off the screen's area before bounding the size and added back before placing it.
  const QSize borders = FrameRoom(*this);
  // Qt sets this attribute once a widget has been given an explicit size. The opening size is
  // therefore worked out the first time, and a later opening keeps the size the window had.
  if (!testAttribute(Qt::WA_Resized)) {
    // The least it needs to show the pages unscrolled: theirs and what
    // the window has around them.
    const QWidget& pages = *practice_scroll_->widget();
    // For example, a window hint of 700 x 800 with a scroll area hint of 680 x 750 leaves 20 x 50
    // around the pages. Pages needing at least 600 x 500 then make the least size 620 x 550,
    // unless the window's own minimum is larger.
    const QSize around = sizeHint() - practice_scroll_->sizeHint();
    const QSize least = minimumSizeHint().expandedTo(around + pages.minimumSizeHint());
    resize(OpeningSize(sizeHint(), least, area, borders));
  }
  // Also done for a kept size, since the window may now open on a smaller screen than before.
  resize(size().boundedTo(area.size() - borders));
  const QSize frame = size() + borders;
  // The stored corner is the frame's, as closeEvent saves it, and is moved if need be so that the
  // whole frame lies within the area.
  if (opening->stored) {
    PlaceFrame(this, WithinArea(*opening->stored, frame, area));
    return;
  }
  move(PlaceBesideMain(parentWidget(), frame, area));
}

// Rebuilds the list from the code table and ticks what the session has chosen. A chosen token that
// the table no longer holds gets no row; it stays in the session until the next tick, when
// TickedChanged replaces the set with what the list shows.
void PracticeWindow::FillChosen() {
  const std::vector<std::string>& ticked = session_.Choice().chosen;
  // Items change while they are being set up, and itemChanged would run TickedChanged on a
  // half-filled list. That would replace the session's set with a partial one, and ticked refers
  // to that very set.
  const QSignalBlocker blocker(chosen_);
  chosen_->clear();
  std::vector<std::string> seen;
  const CodeTable& table = workspace_.Table();
  table.ForEachEntry([&](Category, const CodeEntry& entry) {
    const std::string& token = entry.token;
    // Leaves out empty tokens and the space, and lists a token once even if it stands in several
    // categories: the first entry makes the row, later ones are passed over.
    if (token.empty() || token == " " || std::count(seen.begin(), seen.end(), token)) return;
    seen.push_back(token);
    auto* item = new QListWidgetItem(QString::fromStdString(token), chosen_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(std::count(ticked.begin(), ticked.end(), token) ? Qt::Checked
                                                                        : Qt::Unchecked);
  });
  ShowSoundAlike();
}

// Gathers the whole set anew from the list instead of adding or removing the one item that
// changed, so the session's set matches the ticks. An item's text is its token, so the rows must
// show nothing else.
void PracticeWindow::TickedChanged() {
  std::vector<std::string> ticked;
  for (int i = 0; i < chosen_->count(); ++i) {
    const QListWidgetItem* item = chosen_->item(i);
    if (item->checkState() == Qt::Checked) ticked.push_back(item->text().toStdString());
  }
  session_.SetChosen(std::move(ticked));
  ShowSoundAlike();
  Remember();
}

// Names the chosen tokens that share a sound in the code table, one line a group. The text is set
// in other modes too, but the label is shown just for the chosen characters and when there is a
// group to name.
void PracticeWindow::ShowSoundAlike() {
  QStringList lines;
  for (const std::vector<std::string>& group :
       SoundAlikeGroups(session_.Choice().chosen, workspace_.Table())) {
    QStringList names;
    for (const std::string& token : group) names << QString::fromStdString(token);
    lines << tr("%1 sound alike: either copy counts.").arg(JoinedList(names));
  }
  chosen_alike_->setText(lines.join("\n"));
  chosen_alike_->setVisible(session_.Choice().mode == PracticeMode::kChosen && !lines.isEmpty());
}

// Copies the session's choice into the boxes without running their handlers. It is the way back
// after a change that moves other values too, such as a new mode, unit or lesson.
void PracticeWindow::ShowChoice() {
  // The table may have changed since the lesson was chosen.
  session_.SetLesson(session_.Choice().lesson);
  {
    // Set only when changed, so as not to disturb a number being typed.
    const QSignalBlocker lesson_blocker(lesson_), groups_blocker(groups_), mode_blocker(mode_),
        size_blocker(group_size_), unit_blocker(length_unit_), advance_blocker(advance_),
        band_blocker(same_band_);
    mode_->setCurrentIndex(static_cast<int>(session_.Choice().mode));
    // The maximum is raised before the value is set, since a spin box cuts a value to its current
    // range: going to lesson 12 with the maximum still at 10 would show 10.
    lesson_->setMaximum(session_.LastLesson());
    if (lesson_->value() != session_.Choice().lesson) lesson_->setValue(session_.Choice().lesson);
    // A smaller range may cut the number now in the box. The blocker keeps that from being stored
    // as the length, and the next line puts the session's own length back.
    groups_->setRange(1, session_.MaxLength());
    if (groups_->value() != session_.Length()) groups_->setValue(session_.Length());
    if (group_size_->value() != session_.Choice().group_size) {
      group_size_->setValue(session_.Choice().group_size);
    }
    length_unit_->setCurrentIndex(session_.LengthInMinutes() ? 1 : 0);
    advance_->setChecked(session_.AdvanceWhenPassed());
    same_band_->setChecked(session_.SameBand());
  }
  if (session_.Mode().lessons) {
    QString chars;
    for (const std::string& c : session_.LessonChars()) chars += QString::fromStdString(c) + " ";
    // With fewer characters than the first lesson has, no lesson can be made, so the label says
    // why in place of listing them.
    lesson_chars_->setText(session_.Order().size() < kFirstLesson
                               ? "The code table holds too few of these characters."
                               : "Characters: " + chars.trimmed());
  }
  // Enables the boxes by mode without asking whether a text is playing, so ShowChoice must not run
  // on its own during play: it would undo the locks that UpdateActions sets.
  EnableChoice();
}

void PracticeWindow::SayReady() {
  const PracticeModeInfo& mode = session_.Mode();
  if (mode.lessons) {
    Say(QStringLiteral("Lesson %1: Start when ready.").arg(session_.Choice().lesson));
  } else {
    Say(QStringLiteral("%1: Start when ready.").arg(mode.title));
  }
}

// Says that the shown lesson was passed in an earlier session, but not when there is no next
// lesson to open or no recorded pass to name. The day is what precedes the first space of the
// record's time; without a space, the whole text is shown.
void PracticeWindow::SayPassedBefore() {
  if (!session_.CanAdvance()) return;
  const SessionRecord* pass = session_.ShownLessonPass();
  if (pass == nullptr) return;
  const int lesson = session_.Choice().lesson;
  // The day of its "YYYY-MM-DD HH:MM".
  Say(QStringLiteral("Lesson %1 was passed on %2: Next lesson opens lesson %3.")
          .arg(lesson)
          .arg(QString::fromStdString(pass->when.substr(0, pass->when.find(' '))))
          .arg(lesson + 1));
}

// Sets the speeds for a beginner's first lesson, if the session's choice and the settings call for
// it. While the output is busy nothing is marked as taken, so a later opening or choice of mode
// can still do it.
void PracticeWindow::OfferFirstLessonSpeeds() {
  if (first_lesson_speeds_taken_ || output_.Busy() ||
      !TakesFirstLessonSpeeds(session_.Choice(), workspace_.Settings())) {
    return;
  }
  // Stored once set: from then on the learner's own. Taken once a run, so
  // that a settings file that cannot be written does not put them back over
  // the speeds the learner sets.
  first_lesson_speeds_taken_ = true;
  // These go to the shared keying, not to the boxes; the observer set up in the constructor then
  // shows them.
  workspace_.Keying().SetEffectiveSpeed(kFirstLessonEffectiveWpm);
  workspace_.Keying().SetSpeed(kFirstLessonSpeedWpm);
  Say(QStringLiteral("Lesson %1 at the Koch method's speeds: characters at %2 WPM, spaced as at "
                     "%3 WPM (change them here). Start when ready.")
          .arg(session_.Choice().lesson)
          .arg(kFirstLessonSpeedWpm)
          .arg(kFirstLessonEffectiveWpm));
}

void PracticeWindow::ShowLengthUnit() {
  groups_->setSuffix(" " + QString::fromStdString(session_.LengthUnit()));
}

// Sets the choice as it should be when this window is not playing: lesson controls for modes with
// lessons, the character list for the chosen mode. UpdateActions calls it when play is over, so it
// must also turn back on the boxes that suit all modes.
void PracticeWindow::EnableChoice() {
  const PracticeModeInfo& mode = session_.Mode();
  lesson_->setEnabled(mode.lessons.has_value());
  chosen_->setEnabled(true);
  lesson_chars_->setVisible(mode.lessons.has_value());
  chosen_->setVisible(mode.mode == PracticeMode::kChosen);
  ShowSoundAlike();
  group_size_->setEnabled(mode.group_size);
  // Going on at the pass mark is offered for lessons, but not for a ladder, whose result is a
  // threshold.
  advance_->setEnabled(mode.lessons.has_value() && !mode.snr_ladder);
  groups_->setEnabled(true);
  length_unit_->setEnabled(mode.length);
  ShowLengthUnit();
}

// Shows the shared keying whoever changed it. The signals are blocked because the boxes would
// otherwise write back what they have just been given.
void PracticeWindow::ShowKeying() {
  const QSignalBlocker speed_blocker(speed_), tone_blocker(tone_), effective_blocker(effective_);
  speed_->setValue(workspace_.Keying().SpeedWpm());
  tone_->setValue(workspace_.Keying().ToneHz());
  const int effective = workspace_.Keying().EffectiveSpeedWpm();
  // Plain timing is kept as 0, which lies outside the box's range, so it is shown as the lowest
  // step, whose special text reads "plain".
  effective_->setValue(effective == 0 ? effective_->minimum() : effective);  // plain
  // Not below the speed, it keys as plain timing does.
  const bool plain = effective != 0 && effective >= workspace_.Keying().SpeedWpm();
  // At a speed of 20 an effective speed of 15 shows without a suffix, while 20 or 25 reads
  // "(plain)" after the number. It is worked out again when the speed alone changes, since that
  // can turn either case into the other.
  effective_->setSuffix(plain ? " (plain)" : "");
}

// Derives the state of the buttons and boxes afresh from the output, the driver and the session,
// so it can be called after a change of any of them. Taking or releasing the output brings it
// about through the observer.
void PracticeWindow::UpdateActions() {
  const bool ours = Ours();
  start_->setEnabled(!output_.Busy());
  // Say why Start waits while the sending page holds the output.
  const QString sending = "Send practice holds the sound output: close it to start here.";
  // The notice is recognised by its own text: once the sending page lets go, the ready line
  // replaces it, unless something else has been said in the meantime.
  if (output_.HeldBy(OutputUser::kSending)) Say(sending);
  else if (status_->text() == sending) SayReady();
  // During the countdown the driver is still idle and cannot be stopped, so the seconds left are
  // asked as well. While the driver is closing neither holds, and the button is off.
  stop_->setEnabled(ours && (playback_.CanStop() || seconds_to_play_ > 0));
  // Open between the end of the playing and the scoring, so a text that was stopped or already
  // scored cannot be checked.
  check_->setEnabled(session_.CurrentStage() == PracticeSession::Stage::kPlayed);
  next_->setEnabled(!ours && session_.CanAdvance());
  const bool scored = session_.CurrentStage() == PracticeSession::Stage::kScored;
  replay_->setEnabled(!output_.Busy() && scored);
  misses_->setEnabled(!output_.Busy() &&
                      !MissesOf(session_.LastSession(), workspace_.Table()).tokens.empty());
  // The choice stays as it is while its text plays.
  mode_->setEnabled(!ours);
  start_delay_->setEnabled(!ours);
  // While this window plays, the boxes are locked whatever the mode; afterwards EnableChoice
  // decides by mode which ones open again.
  if (ours) {
    for (QWidget* w : std::initializer_list<QWidget*>{lesson_, chosen_, group_size_, groups_,
                                                      length_unit_}) {
      w->setEnabled(false);
    }
  } else {
    EnableChoice();
  }
  // Locked, not read-only: a box that takes the focus but drops what is
  // typed looks as if it took it.
  for (QWidget* w : std::initializer_list<QWidget*>{speed_, effective_, tone_}) {
    // The keying is shared, so these lock while anyone holds the output, not just this window as
    // for the boxes above.
    w->setEnabled(!output_.Busy());
  }
}

// Makes a new text and starts it, at once or after the countdown. The output is taken after the
// text has been made, so a failure returns with nothing to give back.
void PracticeWindow::Start() {
  if (output_.Busy()) return;
  // Leaving a box applies a number still being typed into it, before the
  // text is made with the keying.
  copy_->setFocus();
  // A seed set beforehand serves for one text: it is cleared here, before Make, so it is used up
  // even if Make fails.
  const std::uint64_t seed = next_seed_ ? *next_seed_ : DrawSeed();
  next_seed_.reset();
  // Kept for as long as this text lasts: the text is made with it, PlayParts plays with it, and
  // Replay uses it again even if the speeds have been changed since.
  keying_ = workspace_.Keying().Snapshot();
  std::string error;
  // On failure the last result and copy stay on the screen, since they are cleared further down.
  if (!session_.Make(seed, keying_, &error, workspace_.Conditions().Snapshot())) {
    Say("Nothing to play: " + QString::fromStdString(error) + ".");
    return;
  }
  result_->clear();
  accuracy_->clear();
  ladder_chart_->hide();
  copy_->clear();
  copy_->setReadOnly(false);
  copy_->setFocus();
  // Set before the output is taken, because taking it runs UpdateActions, which reads the seconds
  // left to decide whether Stop is enabled.
  seconds_to_play_ = session_.StartDelay();
  output_.Take(OutputUser::kPractice);
  if (seconds_to_play_ == 0) {
    PlayText();
    return;
  }
  SayCountdown();
  // With countdown_driven_ set the timer stays off, and the countdown moves on just when
  // CountdownTick is called directly.
  if (!countdown_driven_) countdown_->start();
}

void PracticeWindow::SayCountdown() {
  Say(QStringLiteral("Starting in %1 s... get ready to copy.").arg(seconds_to_play_));
}

// From a delay of 3, Start says 3, the first tick 2 and the second 1; the third reaches 0 and
// plays, 3 s after Start. A tick that comes after Stop finds no seconds left and does nothing.
void PracticeWindow::CountdownTick() {
  if (seconds_to_play_ <= 0 || !Ours()) return;
  if (--seconds_to_play_ > 0) {
    SayCountdown();
    return;
  }
  countdown_->stop();
  PlayText();
}

void PracticeWindow::PlayText() {
  Say("Listening... type what you hear.");
  PlayParts();
}

// The common end of Start and Replay; the output must already be taken. The ladder's steps are
// stored before the driver starts, because its Sounding and Progress reports are read against
// them.
void PracticeWindow::PlayParts() {
  PracticePlayback play = session_.Playback();
  ladder_ = std::move(play.steps);
  // Text, keying and conditions are the session's, but the spoken answers follow the settings of
  // the moment, in a replay too.
  playback_.Play(std::move(play.text), keying_, play.conditions, std::move(play.snr_changes),
                 workspace_.AnswersVoice(), workspace_.Speech().answers);
  UpdateActions();
}

void PracticeWindow::ShowConditions() {
  const BandConditions& c = workspace_.Conditions().Values();
  QString text = "Band conditions: " + QString::fromStdString(DescribeConditions(c));
  if (session_.Mode().snr_ladder) {
    text += QStringLiteral("; the ladder sets the noise, from %1 dB down to %2 dB in %3 dB "
                           "steps, in %4 Hz")
                .arg(QString::fromStdString(FormatSnrDb(kLadderTopDb)),
                     QString::fromStdString(FormatSnrDb(kLadderBottomDb)))
                .arg(kLadderStepDb)
                .arg(kSnrReferenceHz);
  }
  conditions_->setText(text + " (Sound > Band conditions... in the main window).");
}

// Ends a countdown or a playing text. The first has nothing sounding and is finished here; the
// second ends later, when the driver has closed the device and reports Idle.
void PracticeWindow::Stop() {
  if (!Ours()) return;
  // Told before the driver is stopped, so that the Idle that follows does not take the text for
  // one played to its end.
  session_.Stopped();
  Say(replaying_ ? QString("Replay stopped.")
                 : QString("Stopped; this text is not scored. Start plays a new one."));
  // Cleared after the message has been chosen by it, and before Idle arrives, so that
  // PlaybackState does not add that the replay ran through.
  replaying_ = false;
  if (seconds_to_play_ > 0) {
    // Stopped before the first tone: nothing plays to give the output back.
    seconds_to_play_ = 0;
    countdown_->stop();
    output_.Release(OutputUser::kPractice);  // updates the actions
    return;
  }
  // Returns at once. The output stays taken until PlaybackState sees Idle, so Start remains off
  // while the device is still closing.
  playback_.Stop();
  UpdateActions();
}

// Idle while this window holds the output means that its playing is over. Other states, and
// playbacks of other users, just refresh the actions.
void PracticeWindow::PlaybackState(PlaybackDriver::State state) {
  if (Ours() && state == PlaybackDriver::State::Idle) {
    // Read before the session is told that playing has ended. In a replay the stage is not
    // kPlaying, so the learner is told of the replay and not asked to finish a copy.
    const bool played = session_.CurrentStage() == PracticeSession::Stage::kPlaying;
    session_.Played();
    if (played) Say("The text has played. Finish your copy, then Check (Ctrl+Return).");
    if (replaying_) Say("Replayed. Start plays a new text.");
    replaying_ = false;
    // Comes last because Ours() no longer holds after it. The driver is already Idle here, so the
    // next user can play at once.
    output_.Release(OutputUser::kPractice);  // updates the actions
    return;
  }
  UpdateActions();
}

// Scores the copy and brings the result, charts and choice up to date. The session does the
// scoring and recording; this method shows the outcome and words the verdict.
void PracticeWindow::Check() {
  PracticeSession::Checked checked;
  std::string error;
  if (session_.CurrentStage() != PracticeSession::Stage::kPlayed) return;
  // If scoring fails, the copy is still editable and gets the focus, so the learner can correct it
  // and check again.
  if (!session_.Check(copy_->toPlainText().toStdString(),
                      SessionStamp(clock_().toSecsSinceEpoch()), &checked, &error)) {
    Say("Cannot score: " + QString::fromStdString(error) + ".");
    copy_->setFocus();
    return;
  }
  copy_->setReadOnly(true);
  ShowResult(checked.score);
  if (checked.ladder) {
    ladder_chart_->SetResult(*checked.ladder);
    ladder_chart_->show();
  }
  // Failing to save the session does not take the score away: the learner is told and the result
  // is shown all the same.
  if (!checked.record_error.empty()) Tell(QString::fromStdString(checked.record_error) + ".");
  ShowStats();
  ShowChoice();
  Remember();  // a lesson gone on to

  // Read after scoring, when the session may have moved on. If lesson 5 is passed with going on
  // ticked, this is already 6 and the text says "on to lesson 6"; if not, it is still 5 and the
  // text says that lesson 5 + 1 is open.
  const int lesson = session_.Choice().lesson;
  QString verdict;
  switch (checked.verdict) {
    case PracticeSession::Verdict::kAdvanced:
      verdict = QStringLiteral("%1 % or more: on to lesson %2.").arg(kPassPercent).arg(lesson);
      break;
    case PracticeSession::Verdict::kNextOpen:
      verdict = QStringLiteral("%1 % or more: lesson %2 is open (Next lesson).")
                    .arg(kPassPercent)
                    .arg(lesson + 1);
      break;
    case PracticeSession::Verdict::kAgain:
      verdict =
          QStringLiteral("Below %1 %: practise lesson %2 again.").arg(kPassPercent).arg(lesson);
      break;
    case PracticeSession::Verdict::kLastPassed:
      verdict = QStringLiteral(
                    "%1 % or more in lesson %2, the last one: to go further, raise the "
                    "speed or lower the effective speed.")
                    .arg(kPassPercent)
                    .arg(lesson);
      break;
    case PracticeSession::Verdict::kScored:
      if (checked.ladder) {
        verdict = QStringLiteral(
                      "Threshold %1: your copy crosses %2 % there (the curve shows each "
                      "step).")
                      .arg(QString::fromStdString(DescribeThreshold(checked.ladder->threshold)))
                      .arg(kPassPercent);
      } else {
        verdict = "Scored.";
      }
      break;
  }
  // Set without announcing, as the verdict is spoken together with the score a few lines down; Say
  // would speak it twice.
  status_->setText(verdict);
  // The result is read from its view: the focus goes there, to the start of
  // its first line, and the score and the verdict are announced.
  result_->setFocus(Qt::OtherFocusReason);
  result_->moveCursor(QTextCursor::Start);
  ui::Announcer::Announce(result_, accuracy_->text() + " " + verdict);
  UpdateActions();
  // Sent last, so a receiver finds the result, the statistics and the buttons already up to date.
  emit Scored(checked.score.accuracy);
}

// Moves to the next lesson without starting it. The focus goes to Start, since the button just
// pressed may now be disabled.
void PracticeWindow::NextLesson() {
  if (!session_.CanAdvance()) return;
  session_.Advance();
  ShowChoice();
  SayReady();
  UpdateActions();
  Remember();
  start_->setFocus();
}

// Plays the scored text again without a countdown. The stage stays clear of kPlaying, so the end
// of the replay does not open the text for a second check.
void PracticeWindow::Replay() {
  if (output_.Busy() || session_.CurrentStage() != PracticeSession::Stage::kScored) return;
  output_.Take(OutputUser::kPractice);
  // Set before playing starts, because Stop and PlaybackState choose their messages by it.
  replaying_ = true;
  Say("Replaying the text you checked...");
  // As it was played: the keying it was made with, each part under its
  // conditions.
  PlayParts();
}

void PracticeWindow::PractiseMisses() {
  if (output_.Busy()) return;
  // Changing the row runs show_row, which sets the session's mode, so Start makes its text in the
  // new mode. If the row is already there no signal comes, and none is needed.
  mode_->setCurrentIndex(static_cast<int>(PracticeMode::kMisses));  // and remembered
  Start();
}

void PracticeWindow::Remember() { session_.StoreChoice(workspace_.Settings()); }

// Lays the sent text over the copy in rows of fixed-width cells, then lists where the errors are.
// It reads the mode the text was made in, not the one now chosen, as the two may differ after a
// change of choice.
void PracticeWindow::ShowResult(const CopyScore& score) {
  // By group (a word, a callsign), a QSO by line, each row named by the
  // number of its first group or its line, so that an error is easy to
  // place.
  const std::vector<AlignedGroup> groups = GroupAlignment(session_.Text(), score);
  // A QSO's overs, and any text of several lines, by line.
  const bool by_line = session_.TextMode().mode == PracticeMode::kQso ||
                       std::any_of(groups.begin() + 1, groups.end(),
                                   [](const AlignedGroup& g) { return g.line_start; });
  // One width for both rows keeps the sent token above its copy: a token of 4 characters copied as
  // nothing gives 4 columns, with a dot and 3 spaces in the lower row. The least is 1, the width
  // of the dot.
  const auto width_of = [](const AlignedToken& s) {
    return std::max<int>(std::max<int>(1, QString::fromStdString(s.sent).size()),
                         QString::fromStdString(s.copied).size());
  };
  std::vector<int> widths;
  for (const AlignedGroup& g : groups) {
    int w = 0;
    for (const AlignedToken& s : g.steps) w += width_of(s);
    widths.push_back(w);
  }
  std::vector<std::size_t> rows = ResultRows(groups, widths, kResultColumns);
  std::vector<int> line_of(groups.size());  // 1, 2, ...
  for (std::size_t i = 0, line = 0; i < groups.size(); ++i) {
    line += groups[i].line_start || i == 0;
    line_of[i] = static_cast<int>(line);
  }
  QString html = "<pre>";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::size_t first = rows[r];
    // A row runs up to the first group of the next one, the last row to the end. With 10 groups
    // and rows starting at 0 and 6, the first holds groups 0 to 5 and is named 1, the second holds
    // 6 to 9 and is named 7.
    const std::size_t end = r + 1 < rows.size() ? rows[r + 1] : groups.size();
    QString name;
    if (!by_line) {
      name = QString::number(first + 1);
    } else if (groups[first].line_start) {
      // A line too long for one row goes on in rows without a name, so a number marks the start of
      // its line.
      name = "L" + QString::number(line_of[first]);
    }
    QString sent = name.rightJustified(kRowNameWidth) + " Sent  ";
    // Blanks in place of the name keep the copy's cells in the same columns as those of the row
    // above.
    QString copy = QString(kRowNameWidth, ' ') + " Copy  ";
    for (std::size_t g = first; g < end; ++g) {
      for (const AlignedToken& s : groups[g].steps) {
        sent += Cell(s.sent, s.mark == CopyMark::kRight, width_of(s));
        copy += Cell(s.copied, s.mark == CopyMark::kRight, width_of(s));
      }
      sent += ' ';
      copy += ' ';
    }
    html += sent + "\n" + copy + "\n\n";
  }
  html += "</pre>";
  result_->setHtml(html);

  // Where the errors are, by the same numbers.
  const std::string unit = by_line ? "lines" : session_.TextMode().unit;
  QStringList wrong;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const QString number = QString::number(by_line ? line_of[i] : static_cast<int>(i) + 1);
    if (groups[i].errors > 0 && !wrong.contains(number)) wrong << number;
  }
  QString where;
  if (!wrong.isEmpty()) where = WhereWrong(unit, wrong);
  // A text heard under band conditions says so beside its score (an SNR
  // ladder's steps say it in the curve).
  const BandConditions& band = session_.Conditions();
  QString under;
  if (!band.IsPlain() && !session_.TextMode().snr_ladder) {
    under = QStringLiteral(", under band conditions: %1")
                .arg(QString::fromStdString(DescribeConditions(band)));
    // Explains why this score does not show among the clean lesson accuracies: ShowStats lists the
    // ones under conditions on a line of their own.
    if (session_.TextMode().practised == Practised::kCharacters) {
      under += "; counted apart from the lessons copied clean";
    }
  }
  // The error count goes to tr, which picks the plural form for %n. The last two texts are put in
  // by one arg call, so a percent sign in the first cannot be taken for the place of the second.
  accuracy_->setText(tr("Accuracy %1 % (%n error(s) in %2 characters%3)%4", "", score.errors)
                         .arg(QString::fromStdString(FormatAccuracy(score.accuracy)))
                         .arg(score.sent)
                         .arg(where, under));
}

// Redraws the whole Statistics tab from the session's records. It runs on opening, after a check
// and when another page has recorded something, so it must rebuild the list from empty each time.
void PracticeWindow::ShowStats() {
  std::vector<std::string> order = DocumentedOrder(LessonKind::kKoch);
  const auto& wabun = DocumentedOrder(LessonKind::kWabun);
  // One order of characters, Koch's followed by the Wabun ones, serves both the copying and the
  // sending chart, so the two can be compared.
  order.insert(order.end(), wabun.begin(), wabun.end());
  accuracy_chart_->SetTallies(session_.Stats().chars, order);
  QStringList confusions;
  for (const Confusion& c : TopConfusions(session_.Stats().chars, kShownConfusions)) {
    confusions << QStringLiteral("%1 → %2 %3")
                      .arg(QString::fromStdString(c.sent), QString::fromStdString(c.copied))
                      .arg(c.times);
  }
  confusions_->setText("Most frequent confusions (sent → taken for, times): " +
                       (confusions.isEmpty() ? QString("none yet") : confusions.join(", ")));
  session_chart_->SetSessions(session_.Stats().sessions);
  threshold_chart_->SetSessions(session_.Stats().sessions);
  history_->clear();
  // Whole percent, never rounded up to the pass mark.
  const auto percent = [](double accuracy) {
    // 89.6 shows as 89 %, where rounding would give 90 %.
    return QStringLiteral("%1 %").arg(std::floor(accuracy), 0, 'f', 0);
  };
  // A lesson gives up to two lines: one for the sessions copied clean and one for those under band
  // conditions.
  for (const LessonHistory& lesson : HistoryByLesson(session_.Stats().sessions)) {
    const QString name = QStringLiteral("%1 %2")
                             .arg(QString::fromUtf8(ModeInfo(lesson.mode).title))
                             .arg(lesson.lesson);
    if (!lesson.accuracies.empty()) {
      QStringList shown;
      // Of 9 accuracies the index starts at 3, so the last 6 are shown after an ellipsis. With 6
      // or fewer it starts at 0 and there is no ellipsis.
      const std::size_t from =
          lesson.accuracies.size() > kHistoryShown ? lesson.accuracies.size() - kHistoryShown : 0;
      for (std::size_t i = from; i < lesson.accuracies.size(); ++i) {
        shown << percent(lesson.accuracies[i]);
      }
      history_->addItem(QStringLiteral("%1: %2%3").arg(
          name, from > 0 ? QStringLiteral("… ") : QString(), shown.join(", ")));
    }
    if (!lesson.banded.empty()) {
      // Apart, each with what it was copied under.
      QStringList shown;
      const std::size_t from =
          lesson.banded.size() > kHistoryShown ? lesson.banded.size() - kHistoryShown : 0;
      for (std::size_t i = from; i < lesson.banded.size(); ++i) {
        shown << percent(lesson.banded[i].accuracy) + " (" +
                     QString::fromStdString(DescribeConditions(lesson.banded[i].conditions)) +
                     ")";
      }
      history_->addItem(QStringLiteral("%1 under band conditions: %2%3").arg(
          name, from > 0 ? QStringLiteral("… ") : QString(), shown.join(", ")));
    }
  }
  // Also reached when sessions exist but none of them belongs to a lesson.
  if (history_->count() == 0) history_->addItem("No lessons yet");
  keyed_chart_->SetTallies(session_.Stats().keyed, order);
  stats_file_->setText(session_.StatsWritable() ? "Kept in " + StatsPath() : NotSaved());
}

QString PracticeWindow::StatsPath() const {
  return QString::fromStdString(session_.StatsPath().string());
}

QString PracticeWindow::NotSaved() const {
  return QString::fromStdString(workspace_.Practice().NotSavedText());
}

// Closing ends a countdown or playing of this window first, so the sound does not go on behind a
// closed window. The output may be given back a little later, once the driver is Idle.
void PracticeWindow::closeEvent(QCloseEvent* event) {
  if (Ours()) Stop();
  // The corner is saved from a window on the screen, not from one that is already hidden. pos() is
  // the frame's corner, which is what Place hands to PlaceFrame on the next opening.
  if (isVisible()) {
    // Opens here next time.
    ProfileFile& settings = workspace_.Settings();
    settings.WriteString(kPracticeDisplaySection, kTopKey, std::to_string(pos().y()));
    settings.WriteString(kPracticeDisplaySection, kLeftKey, std::to_string(pos().x()));
  }
  event->accept();
}

// On becoming the active window, the lesson's range and characters are read again from the table.
// This is left out while this window plays, because ShowChoice would enable the boxes locked for
// that time.
void PracticeWindow::changeEvent(QEvent* event) {
  // The code table may have been edited in the main window meanwhile.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !Ours()) ShowChoice();
  QWidget::changeEvent(event);
}

// For messages the learner must notice without looking: the label shows the text and the announcer
// passes it to a screen reader.
void PracticeWindow::Say(const QString& text) {
  status_->setText(text);
  ui::Announcer::Announce(this, text);
}

// For failures to read or keep the statistics: a box of their own, since the next message would
// soon replace them in the status line.
void PracticeWindow::Tell(const QString& text) {
  ui::Prompts::Current().Message(this, QMessageBox::Warning, "Vellicord practice", text);
}

}  // namespace vellicord
