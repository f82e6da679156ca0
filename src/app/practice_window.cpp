#include "app/practice_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include "dialogs/accuracy_chart.h"
#include "dialogs/chart_style.h"
#include "dialogs/prompts.h"
#include "dialogs/session_chart.h"
#include "model/data_folder.h"
#include "practice/lessons.h"
#include "practice/practice_text.h"
#include "model/text.h"

namespace vellicord {
namespace {

const char* const kGap = "#8c959f";
constexpr int kStepsPerLine = 25;  // aligned characters a line of the result

QString Escaped(const std::string& token) { return QString::fromStdString(token).toHtmlEscaped(); }

// One cell of a row of the result: the token, green when right and red
// when not (bold and underlined too, for eyes that do not tell red from
// green), or a grey dot for a gap; padded to the cell's width in characters.
QString Cell(const std::string& token, bool right, int width) {
  QString span;
  if (token.empty()) {
    span = QStringLiteral("<span style=\"color:%1\">·</span>").arg(kGap);
  } else if (right) {
    span = QStringLiteral("<span style=\"color:%1\">%2</span>")
               .arg(kRightColour.name(), Escaped(token));
  } else {
    span = QStringLiteral("<span style=\"color:%1;font-weight:bold;text-decoration:underline\">"
                          "%2</span>")
               .arg(kWrongColour.name(), Escaped(token));
  }
  const int shown = token.empty() ? 1 : static_cast<int>(QString::fromStdString(token).size());
  return span + QString(std::max(0, width - shown) + 1, ' ');
}

}  // namespace

PracticeWindow::PracticeWindow(Workspace& workspace, PlaybackDriver& playback,
                               std::function<bool()> busy_elsewhere, QWidget* parent)
    : QWidget(parent, Qt::Window),
      workspace_(workspace),
      playback_(playback),
      busy_elsewhere_(std::move(busy_elsewhere)) {
  setObjectName("PracticeWindow");
  setWindowTitle("Practice - Vellicord");
  tabs_ = new QTabWidget;
  tabs_->setObjectName("PracticeTabs");
  auto* practice = new QWidget;
  auto* stats = new QWidget;
  BuildPracticeTab(practice);
  BuildStatsTab(stats);
  tabs_->addTab(practice, "&Practice");
  tabs_->addTab(stats, "Stat&istics");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);

  connect(&playback_, &PlaybackDriver::StateChanged, this, &PracticeWindow::PlaybackState);
  connect(&playback_, &PlaybackDriver::Progress, this, [this](const QString& counter) {
    if (ours_) status_->setText("Listening... " + counter);
  });
  connect(&workspace_.Keying(), &KeyingSettings::Changed, this, &PracticeWindow::ShowKeying);
  ShowKeying();
  ModeChanged();
  UpdateActions();
}

void PracticeWindow::BuildPracticeTab(QWidget* tab) {
  mode_ = new QComboBox;
  mode_->setObjectName("PracticeMode");
  mode_->addItems({"Koch lesson", "Wabun lesson", "Chosen characters", "Callsigns", "Words",
                   "QSO"});
  lesson_ = new QSpinBox;
  lesson_->setObjectName("PracticeLesson");
  lesson_->setMinimum(2);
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

  speed_ = new QSpinBox;
  speed_->setObjectName("PracticeSpeed");
  speed_->setRange(kMinSpeedWpm, kMaxSpeedWpm);
  speed_->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  effective_ = new QSpinBox;
  effective_->setObjectName("PracticeEffective");
  // The step below the slowest speed stands for plain timing.
  effective_->setRange(kMinSpeedWpm - 1, kMaxSpeedWpm);
  effective_->setSpecialValueText("plain");
  effective_->setToolTip("Effective (Farnsworth) speed: longer spaces between characters and "
                         "words at the same character speed; plain when not below the speed");
  tone_ = new QSpinBox;
  tone_->setObjectName("PracticeTone");
  tone_->setRange(kMinToneHz, kMaxToneHz);
  tone_->setSingleStep(kToneStepHz);
  tone_->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  group_size_ = new QSpinBox;
  group_size_->setObjectName("PracticeGroupSize");
  group_size_->setRange(kRandomGroupSize, 10);
  group_size_->setSpecialValueText("2 to 7");
  group_size_->setValue(5);
  groups_ = new QSpinBox;
  groups_->setObjectName("PracticeGroups");
  groups_->setRange(1, 500);
  groups_->setValue(20);
  length_unit_ = new QComboBox;
  length_unit_->setObjectName("PracticeLengthUnit");
  length_unit_->addItems({"by count", "minutes"});
  length_unit_->setAccessibleName("Length unit");
  advance_ = new QCheckBox(QStringLiteral("&Go on to the next lesson at %1 %").arg(kPassPercent));
  advance_->setObjectName("PracticeAdvance");

  start_ = new QPushButton("&Start");
  start_->setObjectName("PracticeStart");
  stop_ = new QPushButton("St&op (Esc)");
  stop_->setObjectName("PracticeStop");
  stop_->setShortcut(QKeySequence(Qt::Key_Escape));
  check_ = new QPushButton("&Check (Ctrl+Return)");
  check_->setObjectName("PracticeCheck");
  check_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return));
  next_ = new QPushButton("&Next lesson");
  next_->setObjectName("PracticeNext");
  status_ = new QLabel;
  status_->setObjectName("PracticeStatus");
  status_->setWordWrap(true);
  copy_ = new QPlainTextEdit;
  copy_->setObjectName("PracticeCopy");
  copy_->setAccessibleName("Your copy");
  copy_->setTabChangesFocus(true);
  result_ = new QTextEdit;
  result_->setObjectName("PracticeResult");
  result_->setReadOnly(true);
  result_->setAccessibleName("The sent text and your copy, aligned");
  result_->setTabChangesFocus(true);
  accuracy_ = new QLabel;
  accuracy_->setObjectName("PracticeAccuracy");
  QFont big = accuracy_->font();
  big.setBold(true);
  accuracy_->setFont(big);

  auto labelled = [](const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
  };
  auto* grid = new QGridLayout;
  grid->addWidget(labelled("&What:", mode_), 0, 0);
  grid->addWidget(mode_, 0, 1);
  grid->addWidget(labelled("&Lesson:", lesson_), 0, 2);
  grid->addWidget(lesson_, 0, 3);
  grid->addWidget(lesson_chars_, 1, 0, 1, 7);
  grid->addWidget(chosen_, 2, 0, 1, 7);
  grid->addWidget(labelled("Spee&d (WPM):", speed_), 3, 0);
  grid->addWidget(speed_, 3, 1);
  grid->addWidget(labelled("Effecti&ve (WPM):", effective_), 3, 2);
  grid->addWidget(effective_, 3, 3);
  grid->addWidget(labelled("&Tone (Hz):", tone_), 3, 4);
  grid->addWidget(tone_, 3, 5);
  grid->addWidget(labelled("Group si&ze:", group_size_), 4, 0);
  grid->addWidget(group_size_, 4, 1);
  grid->addWidget(labelled("Lengt&h:", groups_), 4, 2);
  grid->addWidget(groups_, 4, 3);
  grid->addWidget(length_unit_, 4, 4);
  grid->addWidget(advance_, 5, 0, 1, 6);
  grid->setColumnStretch(6, 1);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {start_, stop_, check_, next_}) buttons->addWidget(b);
  buttons->addStretch(1);

  auto* layout = new QVBoxLayout(tab);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  layout->addWidget(status_);
  layout->addWidget(labelled("&Your copy:", copy_));
  layout->addWidget(copy_, 1);
  layout->addWidget(accuracy_);
  layout->addWidget(result_, 1);

  connect(mode_, &QComboBox::currentIndexChanged, this, &PracticeWindow::ModeChanged);
  connect(lesson_, &QSpinBox::valueChanged, this, &PracticeWindow::ModeChanged);
  connect(length_unit_, &QComboBox::currentIndexChanged, this, [this](int minutes) {
    groups_->setRange(1, minutes ? kMaxMinutes : 500);
    groups_->setValue(minutes ? 2 : 20);
    ModeChanged();
  });
  connect(speed_, &QSpinBox::valueChanged, this,
          [this](int wpm) { workspace_.Keying().SetSpeed(wpm); });
  connect(tone_, &QSpinBox::valueChanged, this, [this](int hz) { workspace_.Keying().SetTone(hz); });
  connect(effective_, &QSpinBox::valueChanged, this,
          [this](int wpm) { workspace_.Keying().SetEffectiveSpeed(wpm < kMinSpeedWpm ? 0 : wpm); });
  connect(start_, &QPushButton::clicked, this, &PracticeWindow::Start);
  connect(stop_, &QPushButton::clicked, this, &PracticeWindow::Stop);
  connect(check_, &QPushButton::clicked, this, &PracticeWindow::Check);
  connect(next_, &QPushButton::clicked, this, &PracticeWindow::NextLesson);
}

void PracticeWindow::BuildStatsTab(QWidget* tab) {
  accuracy_chart_ = new AccuracyChart;
  session_chart_ = new SessionChart;
  stats_file_ = new QLabel;
  stats_file_->setObjectName("PracticeStatsFile");
  stats_file_->setWordWrap(true);
  stats_file_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(new QLabel("Accuracy per character (all sessions):"));
  layout->addWidget(accuracy_chart_, 1);
  layout->addWidget(new QLabel("Accuracy per session:"));
  layout->addWidget(session_chart_, 1);
  layout->addWidget(stats_file_);
}

void PracticeWindow::Open() {
  if (!stats_read_) {
    stats_read_ = true;
    const auto path = workspace_.Folder() / kPracticeFileName;
    LoadedPractice loaded = LoadPracticeFile(path);
    stats_ = std::move(loaded.stats);
    stats_writable_ = loaded.status != PracticeFileStatus::kUnusable;
    if (!loaded.message.empty()) {
      const QString message = QString::fromStdString(loaded.message);
      QTimer::singleShot(0, this, [this, message] { Tell(message); });
    }
  }
  FillChosen();
  ModeChanged();
  ShowStats();
  show();
  raise();
  activateWindow();
}

PracticeMode PracticeWindow::Mode() const {
  return static_cast<PracticeMode>(mode_->currentIndex());
}

PracticeChoice PracticeWindow::Choice() const {
  PracticeChoice choice;
  choice.mode = Mode();
  choice.lesson = lesson_->value();
  for (int i = 0; i < chosen_->count(); ++i) {
    const QListWidgetItem* item = chosen_->item(i);
    if (item->checkState() == Qt::Checked) choice.chosen.push_back(item->text().toStdString());
  }
  choice.groups = groups_->value();
  choice.group_size = group_size_->value();
  return choice;
}

bool PracticeWindow::ByMinutes() const { return length_unit_->currentIndex() == 1; }

void PracticeWindow::FillChosen() {
  std::vector<std::string> ticked = Choice().chosen;
  const QSignalBlocker blocker(chosen_);
  chosen_->clear();
  std::vector<std::string> seen;
  const CodeTable& table = workspace_.Table();
  for (int c = 0; c < kCategoryCount; ++c) {
    for (int i = 0; i < table.EntryCount(static_cast<Category>(c)); ++i) {
      const std::string& token = table.Entry(static_cast<Category>(c), i).token;
      if (token.empty() || token == " " || std::count(seen.begin(), seen.end(), token)) continue;
      seen.push_back(token);
      auto* item = new QListWidgetItem(QString::fromStdString(token), chosen_);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
      item->setCheckState(std::count(ticked.begin(), ticked.end(), token) ? Qt::Checked
                                                                          : Qt::Unchecked);
    }
  }
}

void PracticeWindow::ModeChanged() {
  EnableChoice();
  ShowLessonChars();
}

void PracticeWindow::EnableChoice() {
  const PracticeMode mode = Mode();
  const bool lesson = LessonKindOf(mode).has_value();
  lesson_->setEnabled(lesson);
  chosen_->setEnabled(true);
  lesson_chars_->setVisible(lesson);
  chosen_->setVisible(mode == PracticeMode::kChosen);
  group_size_->setEnabled(lesson || mode == PracticeMode::kChosen);
  groups_->setEnabled(mode != PracticeMode::kQso);
  length_unit_->setEnabled(mode != PracticeMode::kQso);
  groups_->setSuffix(ByMinutes()                          ? " min"
                     : mode == PracticeMode::kCallsigns ? " calls"
                     : mode == PracticeMode::kWords     ? " words"
                                                        : " groups");
}

// The lesson's characters, from the code table as it is now.
void PracticeWindow::ShowLessonChars() {
  const std::optional<LessonKind> kind = LessonKindOf(Mode());
  if (!kind) return;
  const auto order = LessonOrder(*kind, workspace_.Table());
  {
    const QSignalBlocker blocker(lesson_);
    lesson_->setMaximum(std::max<int>(2, static_cast<int>(order.size())));
  }
  QString chars;
  for (int i = 0; i < std::min<int>(lesson_->value(), static_cast<int>(order.size())); ++i) {
    chars += QString::fromStdString(order[static_cast<std::size_t>(i)]) + " ";
  }
  lesson_chars_->setText(order.size() < 2 ? "The code table holds too few of these characters."
                                          : "Characters: " + chars.trimmed());
}

void PracticeWindow::ShowKeying() {
  const QSignalBlocker speed_blocker(speed_), tone_blocker(tone_), effective_blocker(effective_);
  speed_->setValue(workspace_.Keying().SpeedWpm());
  tone_->setValue(workspace_.Keying().ToneHz());
  const int effective = workspace_.Keying().EffectiveSpeedWpm();
  effective_->setValue(effective == 0 ? effective_->minimum() : effective);
}

void PracticeWindow::UpdateActions() {
  const bool busy = playback_.Busy() || busy_elsewhere_();
  start_->setEnabled(!busy);
  stop_->setEnabled(ours_ && playback_.CanStop());
  check_->setEnabled(finished_ && !score_);
  const bool lesson = LessonKindOf(Mode()).has_value();
  next_->setEnabled(!ours_ && lesson && score_ && score_->accuracy >= kPassPercent &&
                    lesson_->value() < lesson_->maximum());
  // The choice stays as it is while its text plays.
  mode_->setEnabled(!ours_);
  if (ours_) {
    for (QWidget* w : std::initializer_list<QWidget*>{lesson_, chosen_, group_size_, groups_,
                                                      length_unit_}) {
      w->setEnabled(false);
    }
  } else {
    EnableChoice();
    // A hidden window's lesson is shown afresh when it opens; the main
    // window calls this on every keystroke.
    if (isVisible()) ShowLessonChars();
  }
  speed_->setReadOnly(busy);
  effective_->setReadOnly(busy);
  tone_->setReadOnly(busy);
}

void PracticeWindow::Start() {
  if (playback_.Busy() || busy_elsewhere_()) return;
  PracticeChoice choice = Choice();
  const bool by_minutes = ByMinutes() && choice.mode != PracticeMode::kQso;
  if (by_minutes) choice.groups = GroupsForMinutes(groups_->value());
  std::string error;
  if (choice.mode == PracticeMode::kWords && words_.empty() &&
      !LoadWordList(workspace_.Folder() / kWordListFileName, &words_, &error)) {
    Say(QString::fromStdString(error) + ".");
    return;
  }
  const std::uint64_t seed = next_seed_ ? *next_seed_ : QRandomGenerator::global()->generate64();
  next_seed_.reset();
  std::string text;
  if (!MakePracticeText(choice, workspace_.Table(), stats_.chars, words_, seed, &text, &error)) {
    Say("Nothing to play: " + QString::fromStdString(error) + ".");
    return;
  }
  const KeyingCopy keying = workspace_.Keying().Snapshot();
  if (by_minutes) text = KeepMinutes(text, workspace_.Table(), keying, groups_->value());
  sent_ = NormalizeLineBreaks(text);  // CR LF, as the driver keys them
  sent_what_ = DescribeChoice(choice);
  score_.reset();
  result_->clear();
  accuracy_->clear();
  copy_->clear();
  copy_->setReadOnly(false);
  ours_ = true;
  finished_ = false;
  copy_->setFocus();
  Say("Listening... type what you hear.");
  playback_.Play(sent_, keying);
  UpdateActions();
}

void PracticeWindow::Stop() {
  if (!ours_) return;
  playback_.Stop();
  sent_.clear();
  Say("Stopped; this text is not scored. Start plays a new one.");
  UpdateActions();
}

void PracticeWindow::PlaybackState(PlaybackDriver::State state) {
  if (ours_ && state == PlaybackDriver::State::Idle) {
    ours_ = false;
    finished_ = !sent_.empty();
    if (finished_) Say("The text has played. Finish your copy, then Check (Ctrl+Return).");
  }
  UpdateActions();
}

void PracticeWindow::Check() {
  if (!finished_ || score_) return;
  CopyScore score;
  std::string error;
  if (!ScoreCopy(sent_, copy_->toPlainText().toStdString(), &score, &error)) {
    Say("Cannot score: " + QString::fromStdString(error) + ".");
    return;
  }
  score_ = score;
  finished_ = false;
  copy_->setReadOnly(true);
  ShowResult(score);

  stats_.Add(score, clock_().toString("yyyy-MM-dd HH:mm").toStdString(), sent_what_);
  if (stats_writable_ &&
      !SavePracticeFile(workspace_.Folder() / kPracticeFileName, stats_, &error)) {
    Tell(QString::fromStdString(error) + ".");
  }
  ShowStats();

  const bool lesson = LessonKindOf(Mode()).has_value();
  if (lesson && score.accuracy >= kPassPercent && lesson_->value() < lesson_->maximum()) {
    if (advance_->isChecked()) {
      lesson_->setValue(lesson_->value() + 1);
      Say(QStringLiteral("%1 % or more: on to lesson %2.").arg(kPassPercent).arg(lesson_->value()));
    } else {
      Say(QStringLiteral("%1 % or more: lesson %2 is open (Next lesson).")
              .arg(kPassPercent)
              .arg(lesson_->value() + 1));
    }
  } else if (lesson && score.accuracy < kPassPercent) {
    Say(QStringLiteral("Below %1 %: practise lesson %2 again.")
            .arg(kPassPercent)
            .arg(lesson_->value()));
  } else {
    Say("Scored.");
  }
  UpdateActions();
  emit Scored(score.accuracy);
}

void PracticeWindow::NextLesson() {
  lesson_->setValue(lesson_->value() + 1);
  Say(QStringLiteral("Lesson %1: Start when ready.").arg(lesson_->value()));
  score_.reset();
  UpdateActions();
  start_->setFocus();
}

void PracticeWindow::ShowResult(const CopyScore& score) {
  QString html = "<pre>";
  const auto& steps = score.alignment;
  for (std::size_t from = 0; from < steps.size(); from += kStepsPerLine) {
    QString sent = "Sent  ", copy = "Copy  ";
    for (std::size_t i = from; i < std::min(steps.size(), from + kStepsPerLine); ++i) {
      const AlignedToken& s = steps[i];
      const int width = std::max<int>(std::max<int>(1, QString::fromStdString(s.sent).size()),
                                      QString::fromStdString(s.copied).size());
      sent += Cell(s.sent, s.mark == CopyMark::kRight, width);
      copy += Cell(s.copied, s.mark == CopyMark::kRight, width);
    }
    html += sent + "\n" + copy + "\n\n";
  }
  html += "</pre>";
  result_->setHtml(html);
  accuracy_->setText(QStringLiteral("Accuracy %1 % (%2 error%3 in %4 characters)")
                         .arg(QString::fromStdString(FormatAccuracy(score.accuracy)))
                         .arg(score.errors)
                         .arg(score.errors == 1 ? "" : "s")
                         .arg(score.sent));
}

void PracticeWindow::ShowStats() {
  std::vector<std::string> order = DocumentedOrder(LessonKind::kKoch);
  const auto& wabun = DocumentedOrder(LessonKind::kWabun);
  order.insert(order.end(), wabun.begin(), wabun.end());
  accuracy_chart_->SetTallies(stats_.chars, order);
  session_chart_->SetSessions(stats_.sessions);
  const QString path = QString::fromStdString((workspace_.Folder() / kPracticeFileName).string());
  stats_file_->setText(stats_writable_ ? "Kept in " + path
                                       : "Not saved this run: " + path + " cannot be used.");
}

void PracticeWindow::closeEvent(QCloseEvent* event) {
  if (ours_) Stop();
  event->accept();
}

void PracticeWindow::Say(const QString& text) { status_->setText(text); }

void PracticeWindow::Tell(const QString& text) {
  ui::Prompts::Current().Message(this, QMessageBox::Warning, "Vellicord practice", text);
}

}  // namespace vellicord
