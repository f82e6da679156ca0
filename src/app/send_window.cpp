/*
 * Turns key and mouse events into keying, sounds it as a sidetone, decodes and measures it, and
 * can run an echo drill that plays groups to key back. KeyingArea reports each change of an input
 * with the event's time; SendWindow runs the keying session up to that time. RunTo is where the
 * results part: edges go to the tone and the transmitter's line, decoded characters to the text,
 * the charts and the drill. Timers run it again for what falls due between events. Session times
 * lie on the events' clock, which NowMs gives.
 */
#include "app/send_window.h"

#include "radio/key_line_settings.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QSpinBox>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTimer>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include "app/practice_window.h"
#include "app/window_placement.h"
#include "app/wording.h"
#include "charts/chart_style.h"
#include "charts/fist_charts.h"
#include "dialogs/announcer.h"
#include "dialogs/prompts.h"
#include "dialogs/range_spin_box.h"
#include "model/atomic_file.h"
#include "model/seed.h"
#include "model/settings_names.h"
#include "practice/lessons.h"

namespace vellicord {
namespace {

// How often the decoder is asked what its gaps have decided, ms.
constexpr int kPollMs = 20;
// The pause between a scored echo group and the next, ms.
constexpr int kNextGroupMs = 1500;
// The measured count's box shows "the lesson" (kLessonMeasured) at its
// least value.
constexpr int kLessonBoxValue = kLeastMeasured - 1;

// A steady clock, so that setting the computer's time moves no mark or gap. Its origin is of no
// account: Moved measures how far it lies from the events' clock and NowMs takes that off.
double SteadyMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A mean of 18.44 with a spread of 6.2 reads "18.4 WPM (±6 %)" at one decimal. With no samples
// there is no mean to show, and a dash stands in its place.
QString Value(const MeasuredValue& v, int decimals, const char* unit) {
  if (v.count == 0) return "–";
  return QStringLiteral("%1 %2 (±%3 %)")
      .arg(v.mean, 0, 'f', decimals)
      .arg(unit)
      .arg(v.spread_percent, 0, 'f', 0);
}

}  // namespace

// Strong focus lets both Tab and a click bring the keys here. The label is transparent to the
// mouse, so a press on its text arrives at this widget just as one beside it does.
KeyingArea::KeyingArea(QWidget* parent) : QFrame(parent) {
  setObjectName("KeyingArea");
  setFocusPolicy(Qt::StrongFocus);
  setFrameShape(QFrame::StyledPanel);
  setAccessibleName("Keying area");
  setMinimumHeight(fontMetrics().height() * 4);
  label_ = new QLabel(this);
  label_->setWordWrap(true);
  label_->setAlignment(Qt::AlignCenter);
  label_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label_);
  ShowFocus();
}

// Runs at construction and on both focus events. The accessible description is made anew from the
// bound keys each time, so a screen reader is told the present ones.
void KeyingArea::ShowFocus() {
  label_->setText(hasFocus() ? "Your keys go here: key with the keys set above, or with the left "
                               "(dot) and right (dash) mouse buttons."
                             : "Click here or Tab to this area to key (the click keys nothing).");
  setAccessibleDescription(ContentText());
  update();
}

QString KeyingArea::ContentText() const {
  return QStringLiteral("The straight key: %1. The dot paddle: %2. The dash paddle: %3. "
                        "The mouse's left button keys a dot, its right button a dash.")
      .arg(KeysText(keys.straight), KeysText(keys.dot), KeysText(keys.dash));
}

void KeyingArea::paintEvent(QPaintEvent* e) {
  QFrame::paintEvent(e);
  if (!hasFocus()) return;
  // A frame in the highlight colour, as wide as a line of the charts' text
  // is thick, so that it shows at any scale.
  QPainter painter(this);
  // The pen is centred on the rectangle's line, so the rectangle is drawn in by half the pen's
  // width, or the outer half would be cut off. With a width of 3 the insets are 1 at the left and
  // top and 2 at the right and bottom.
  const int width = std::max(2, fontMetrics().lineWidth() * 2);
  painter.setPen(QPen(palette().color(QPalette::Highlight), width));
  painter.drawRect(rect().adjusted(width / 2, width / 2, -(width + 1) / 2, -(width + 1) / 2));
}

std::optional<KeyInput> KeyingArea::InputOf(const QKeyEvent& e) const {
  return keys.InputOf(e.key(), e.nativeVirtualKey());
}

// Qt sends ShortcutOverride before it lets a shortcut take a key. Accepting it makes the key
// arrive as an ordinary press in keyPressEvent; a key bound to no input goes on to the frame, and
// the window's shortcuts keep it.
bool KeyingArea::event(QEvent* e) {
  // Our keys are ours: held Ctrl and "[" is a key, not a shortcut.
  if (e->type() == QEvent::ShortcutOverride && InputOf(*static_cast<QKeyEvent*>(e))) {
    e->accept();
    return true;
  }
  return QFrame::event(e);
}

void KeyingArea::keyPressEvent(QKeyEvent* e) {
  const std::optional<KeyInput> input = InputOf(*e);
  if (!input) return QFrame::keyPressEvent(e);
  e->accept();
  // X11 repeats a held key as pairs of release and press. Without this test, here and in
  // keyReleaseEvent, one long mark would break up into many short ones. The repeats are still
  // accepted, so they go no further.
  if (!e->isAutoRepeat()) Move(*input, true, Time(e->timestamp()));
}

void KeyingArea::keyReleaseEvent(QKeyEvent* e) {
  const std::optional<KeyInput> input = InputOf(*e);
  if (!input) return QFrame::keyReleaseEvent(e);
  e->accept();
  if (!e->isAutoRepeat()) Move(*input, false, Time(e->timestamp()));
}

void KeyingArea::mousePressEvent(QMouseEvent* e) {
  // The click that brings the keys here only does that (the toolkit may
  // have given the focus before this handler runs).
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  // focusInEvent has set the flag by now, whether the toolkit moved the focus or setFocus just
  // did. Reading it also clears it, so the next press keys.
  if (std::exchange(focus_by_click_, false)) {
    e->accept();
    return;
  }
  if (e->button() == Qt::LeftButton) Move(KeyInput::kDot, true, Time(e->timestamp()));
  if (e->button() == Qt::RightButton) Move(KeyInput::kDash, true, Time(e->timestamp()));
  e->accept();
}

// Needs no test for the click that brought the focus: its press never reached Move, so the input
// is not held and Move drops the release.
void KeyingArea::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton) Move(KeyInput::kDot, false, Time(e->timestamp()));
  if (e->button() == Qt::RightButton) Move(KeyInput::kDash, false, Time(e->timestamp()));
  e->accept();
}

void KeyingArea::focusInEvent(QFocusEvent* e) {
  // Only a focus won by the mouse sets the flag. After Tab, or after the window has put the focus
  // here itself, the first click keys at once.
  focus_by_click_ = e->reason() == Qt::MouseFocusReason;
  ShowFocus();
  QFrame::focusInEvent(e);
}

void KeyingArea::focusOutEvent(QFocusEvent* e) {
  focus_by_click_ = false;
  ShowFocus();
  // A key held as the focus leaves would never be seen to open.
  for (KeyInput input : {KeyInput::kStraight, KeyInput::kDot, KeyInput::kDash}) {
    // A focus event carries no timestamp, so the release takes the latest time an input moved.
    // That keeps it on the events' clock, which Moved expects.
    if (held_[static_cast<int>(input)]) Move(input, false, last_ms_);
  }
  QFrame::focusOutEvent(e);
}

double KeyingArea::Time(quint64 timestamp) {
  // The X server's clock is 32 bits of ms: it starts again from 0 every
  // 49.7 days, and the times go on from where they were.
  constexpr quint64 kWrap = quint64{1} << 32;
  // A step back by more than half the range is a wrap; a smaller one is an event out of order and
  // adds nothing. From 4294967290 to 10: 10 + 2147483648 is still less than 4294967290, so
  // 4294967296 is added and the time becomes 4294967306, 16 ms on. A timestamp of 2^32 or more
  // cannot come from the 32-bit clock and is taken as it is.
  if (last_timestamp_ && timestamp + kWrap / 2 < *last_timestamp_ && timestamp < kWrap) {
    wraps_ms_ += static_cast<double>(kWrap);
  }
  last_timestamp_ = timestamp;
  return static_cast<double>(timestamp) + wraps_ms_;
}

// One state is kept for each input, whichever key or button moves it. With "[" and Left Ctrl both
// bound to the dot, pressing the second while the first is held changes nothing, and the first
// release opens the paddle. So the receiver sees presses and releases of an input strictly in
// turn.
void KeyingArea::Move(KeyInput input, bool down, double t_ms) {
  bool& held = held_[static_cast<int>(input)];
  if (held == down) return;
  held = down;
  last_ms_ = std::max(last_ms_, t_ms);
  if (moved) moved(input, down, t_ms);
}

// The order of the body counts: Build makes the widgets, ShowSettings fills them, and the
// observers of the keying values, the player and the output come after both, since their handlers
// use the widgets and the tone.
SendWindow::SendWindow(Workspace& workspace, SidetoneFactory sidetone, QWidget* parent)
    : QWidget(parent, Qt::Window),
      workspace_(workspace),
      playback_(workspace.Player()),
      output_(workspace.Output()),
      sidetone_factory_(std::move(sidetone)),
      clock_(SteadyMs),
      settings_(ReadSendSettings(workspace.Settings())),
      keying_(workspace.Table(), workspace.Keying().Values(), settings_.keyer,
              settings_.wabun ? DecodeAlphabet::kWabun : DecodeAlphabet::kLatin),
      echo_(workspace.Folder() / kWordListFileName) {
  setObjectName("SendWindow");
  setWindowTitle("Send practice");
  // The end-to-end check of the real window reads what it decoded here.
  if (const QString report = qEnvironmentVariable("VELLICORD_SEND_REPORT"); !report.isEmpty()) {
    report_path_ = report.toStdString();
  }
  keyer_timer_ = new QTimer(this);
  keyer_timer_->setSingleShot(true);
  // Set by RunTo for the next thing due. Precise, because Qt's coarse timers may fire some per
  // cent early or late, which would be heard in the length of a mark.
  keyer_timer_->setTimerType(Qt::PreciseTimer);
  connect(keyer_timer_, &QTimer::timeout, this, &SendWindow::Run);
  pass_timer_ = new QTimer(this);
  pass_timer_->setSingleShot(true);
  pass_timer_->setTimerType(Qt::PreciseTimer);
  connect(pass_timer_, &QTimer::timeout, this, [this] { PassThroughTo(NowMs()); });
  poll_timer_ = new QTimer(this);
  poll_timer_->setInterval(kPollMs);
  connect(poll_timer_, &QTimer::timeout, this, &SendWindow::Run);
  next_timer_ = new QTimer(this);
  next_timer_->setSingleShot(true);
  connect(next_timer_, &QTimer::timeout, this, &SendWindow::NextGroup);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
  Build();
  ShowSettings();
  tone_.SetKeying(workspace_.Keying().Snapshot());
  // A change of the keying values, wherever it is made, reaches the sidetone and the session from
  // here. The strip is drawn again because it compares the keying with those values.
  keying_changed_ = workspace_.Keying().OnChanged([this] {
    tone_.SetKeying(workspace_.Keying().Snapshot());
    keying_.SetKeying(workspace_.Keying().Values());
    ShowStrip();
  });
  connect(&playback_, &PlaybackDriver::StateChanged, this, &SendWindow::PlaybackState);
  // The main window says what failed (PlaybackState sees it too: the
  // message may come before the playback ends or after).
  connect(&playback_, &PlaybackDriver::DeviceError, this, [this] {
    if (Echoing(EchoDrill::State::kPlaying) || Echoing(EchoDrill::State::kWaiting)) PlayFailed();
  });
  output_changed_ = output_.Observe([this] { OutputChanged(); });
}

SendWindow::~SendWindow() {
  // The keying area lets a held key go as it loses the focus on its way
  // out: by then to a window half destroyed.
  area_->moved = nullptr;
  disconnect(focus_followed_);  // the focus moves as the parts go
  // The widgets are still connected to this window's methods. One that signalled while it was
  // being destroyed would call into a window whose fields are going.
  for (QObject* part : findChildren<QObject*>()) part->blockSignals(true);
  // The sidetone was started on tone_, a field of this window, so it stops before the fields go
  // and before the output is given up.
  if (sidetone_) sidetone_->Stop();
  output_.Release(OutputUser::kSending);
}

// Makes the widgets, lays them out and then connects them. The connections come last: filling a
// combo box or setting a range changes its value, and a handler connected by then would store that
// value as if the user had chosen it.
void SendWindow::Build() {
  mode_ = new QComboBox;
  mode_->setObjectName("SendMode");
  mode_->addItems({"Free: key anything", "Echo: key back what you hear"});
  source_ = new QComboBox;
  source_->setObjectName("EchoSource");
  // The handlers cast the index to EchoSource, so the table must list the sources in the order of
  // the enum's values, from 0 and without gaps.
  for (const StoredName<EchoSource>& n : kEchoSourceNames) source_->addItem(n.title);
  koch_ = new RangeSpinBox;
  koch_->setObjectName("EchoKoch");
  // The upper end is the length of the Koch order for the loaded table, so the box cannot ask for
  // more than the order holds.
  koch_->setRange(2, static_cast<int>(LessonOrder(LessonKind::kKoch, workspace_.Table()).size()));
  chosen_ = new QLineEdit;
  chosen_->setObjectName("EchoChosen");
  chosen_->setAccessibleName("Chosen characters");
  chosen_->setToolTip("The characters to draw groups from, as typed: KMRSU, or [AR] for a prosign");
  keyer_mode_ = new QComboBox;
  keyer_mode_->setObjectName("KeyerMode");
  keyer_mode_->setToolTip("What the paddles do; the straight key keys in every mode");
  // ShowSettings picks an item by the mode's enum value, while KeyerChanged looks the index up in
  // this table. The two agree only while the table follows the order of the enum.
  for (const StoredName<KeyerMode>& m : kKeyerModeNames) keyer_mode_->addItem(m.title);
  dot_memory_ = new QCheckBox("D&ot memory");
  dash_memory_ = new QCheckBox("D&ash memory");
  wabun_ = new QCheckBox("&Wabun");
  wabun_->setToolTip("Decode the kana in place of the letters of the same code");
  announce_words_ = new QCheckBox("Announce decoded words, &not characters");
  announce_words_->setObjectName("AnnounceWords");
  announce_words_->setToolTip("What a screen reader is told as your keying is decoded: each "
                              "word when it ends, else each character");
  straight_keys_ = new QLineEdit;
  straight_keys_->setObjectName("StraightKeys");
  dot_keys_ = new QLineEdit;
  dot_keys_->setObjectName("DotKeys");
  dash_keys_ = new QLineEdit;
  dash_keys_->setObjectName("DashKeys");
  for (QLineEdit* e : {straight_keys_, dot_keys_, dash_keys_}) {
    e->setToolTip("Key names separated by commas: Space, [, ], Left Ctrl, Right Ctrl, Left Shift, "
                  "Right Alt, F1, ...");
  }
  measured_ = new RangeSpinBox;
  measured_->setObjectName("MeasuredChars");
  // The least value, one below the smallest count allowed, shows the special text in place of a
  // number, and the handler stores it as kLessonMeasured. The upper end is the decoder's history,
  // beyond which nothing is kept to measure.
  measured_->setRange(kLessonBoxValue, static_cast<int>(KeyingDecoder::kHistoryLength));
  measured_->setSpecialValueText("the lesson");
  measured_->setPrefix("the last ");
  measured_->setSuffix(" characters");
  measured_->setToolTip("The lesson: what you keyed since you chose the mode, or cleared");

  area_ = new KeyingArea;
  area_->moved = [this](KeyInput input, bool down, double t_ms) { Moved(input, down, t_ms); };
  group_label_ = new QLabel;
  group_label_->setObjectName("EchoGroup");
  group_label_->setWordWrap(true);
  verdict_ = new QLabel;
  verdict_->setObjectName("EchoVerdict");
  verdict_->setTextFormat(Qt::RichText);
  verdict_->setWordWrap(true);
  // Its two lines kept from the start, so the page does not grow with them.
  verdict_->setMinimumHeight(verdict_->fontMetrics().lineSpacing() * 2);
  decoded_ = new QTextEdit;
  decoded_->setObjectName("Decoded");
  decoded_->setReadOnly(true);
  decoded_->setAccessibleName("Decoded text");
  decoded_->setMinimumHeight(fontMetrics().height() * 4);
  readout_ = new QLabel;
  readout_->setObjectName("FistReadout");
  readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  marks_chart_ = new FistHistogramChart("Marks: dots and dashes");
  marks_chart_->setObjectName("MarksChart");
  gaps_chart_ = new FistHistogramChart("Gaps: in characters, between characters and words");
  gaps_chart_->setObjectName("GapsChart");
  strip_word_ = new QComboBox;
  strip_word_->setObjectName("StripWord");
  strip_char_ = new QComboBox;
  strip_char_->setObjectName("StripChar");
  strip_ = new TimingStripChart;
  strip_->setObjectName("TimingStrip");
  take_ = new QPushButton("&Use as keying values...");
  take_->setObjectName("TakeMeasured");
  take_->setToolTip("Set the speed and the ratios of the weight control to the fist measured");
  clear_ = new QPushButton("Cl&ear");
  clear_->setObjectName("ClearKeyed");
  status_ = new QLabel;
  status_->setObjectName("SendStatus");
  status_->setWordWrap(true);

  auto* lesson = new QGroupBox("Lesson");
  auto* lesson_form = new QFormLayout(lesson);
  auto* mode_label = new QLabel("&Mode:");
  mode_label->setBuddy(mode_);
  lesson_form->addRow(mode_label, mode_);
  auto* source_row = new QHBoxLayout;
  source_row->addWidget(source_, 1);
  source_row->addWidget(koch_);
  source_row->addWidget(chosen_, 1);
  auto* source_label = new QLabel("&Groups from:");
  source_label->setBuddy(source_);
  lesson_form->addRow(source_label, source_row);

  auto* key = new QGroupBox("Key");
  auto* key_form = new QFormLayout(key);
  auto* keyer_label = new QLabel("&Keyer:");
  keyer_label->setBuddy(keyer_mode_);
  auto* memories = new QHBoxLayout;
  memories->addWidget(keyer_mode_, 1);
  memories->addWidget(dot_memory_);
  memories->addWidget(dash_memory_);
  memories->addWidget(wabun_);
  key_form->addRow(keyer_label, memories);
  key_form->addRow(announce_words_);
  const std::pair<const char*, QLineEdit*> rows[] = {
      {"St&raight key:", straight_keys_}, {"Dot &paddle:", dot_keys_}, {"Dash padd&le:", dash_keys_}};
  for (const auto& [caption, edit] : rows) {
    auto* label = new QLabel(caption);
    label->setBuddy(edit);
    key_form->addRow(label, edit);
  }

  auto* settings_row = new QHBoxLayout;
  settings_row->addWidget(lesson, 1);
  settings_row->addWidget(key, 2);

  auto* fist = new QGroupBox("Your fist");
  fist->setObjectName("FistBox");
  auto* fist_layout = new QGridLayout(fist);
  auto* over_label = new QLabel("Measured o&ver:");
  over_label->setBuddy(measured_);
  auto* over_row = new QHBoxLayout;
  over_row->addWidget(over_label);
  over_row->addWidget(measured_);
  over_row->addStretch(1);
  over_row->addWidget(take_);
  fist_layout->addLayout(over_row, 0, 0, 1, 2);
  fist_layout->addWidget(readout_, 1, 0, 2, 1, Qt::AlignTop);
  fist_layout->addWidget(marks_chart_, 1, 1);
  fist_layout->addWidget(gaps_chart_, 2, 1);
  auto* strip_row = new QHBoxLayout;
  auto* strip_label = new QLabel("&Timing of:");
  strip_label->setBuddy(strip_word_);
  strip_row->addWidget(strip_label);
  strip_row->addWidget(strip_word_, 1);
  strip_row->addWidget(strip_char_, 1);
  fist_layout->addLayout(strip_row, 3, 0, 1, 2);
  fist_layout->addWidget(strip_, 4, 0, 1, 2);
  fist_layout->setColumnStretch(1, 1);

  auto* decoded_label = new QLabel("&Decoded:");
  decoded_label->setBuddy(decoded_);
  auto* decoded_row = new QHBoxLayout;
  decoded_row->addWidget(decoded_label);
  decoded_row->addStretch(1);
  decoded_row->addWidget(clear_);

  auto* page = new QWidget;
  auto* layout = new PageColumn(page);
  layout->addLayout(settings_row);
  layout->addWidget(area_);
  layout->addWidget(group_label_);
  layout->addWidget(verdict_);
  layout->addLayout(decoded_row);
  layout->addWidget(decoded_);
  layout->addWidget(fist, 1);
  layout->addWidget(status_);
  // A screen smaller than the page (at 200 % on a laptop) scrolls it.
  scroll_ = new QScrollArea;
  scroll_->setObjectName("SendScroll");
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setWidget(page);
  scroll_->setFocusPolicy(Qt::NoFocus);  // no stop of its own on the way round
  // What takes the focus is scrolled into sight, as Tab moves it.
  focus_followed_ = FollowFocus(scroll_, 10);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(scroll_);

  connect(mode_, &QComboBox::currentIndexChanged, this, [this](int i) {
    // Stored first, since ModeChanged reads settings_.echo to decide what to enable and whether to
    // draw a group.
    Change([i](SendSettings& s) { s.echo = i == 1; });
    ModeChanged();
    area_->setFocus(Qt::OtherFocusReason);  // the keys go to the new lesson
  });
  connect(chosen_, &QLineEdit::editingFinished, this, [this] {
    Change([text = chosen_->text().toStdString()](SendSettings& s) { s.chosen = text; });
  });
  connect(source_, &QComboBox::currentIndexChanged, this, [this](int i) {
    Change([i](SendSettings& s) { s.source = static_cast<EchoSource>(i); });
    ShowSource();
    // A drill under way starts again with a group from the new source. In free mode the choice is
    // only stored.
    if (!Echoing(EchoDrill::State::kOff)) ModeChanged();
  });
  // Takes effect with the next group, when Draw reads the settings; the group being keyed back
  // stands.
  connect(koch_, &QSpinBox::valueChanged, this,
          [this](int n) { Change([n](SendSettings& s) { s.koch_lesson = n; }); });
  connect(keyer_mode_, &QComboBox::currentIndexChanged, this, &SendWindow::KeyerChanged);
  connect(dot_memory_, &QCheckBox::toggled, this, &SendWindow::KeyerChanged);
  connect(dash_memory_, &QCheckBox::toggled, this, &SendWindow::KeyerChanged);
  connect(wabun_, &QCheckBox::toggled, this, [this](bool on) {
    Change([on](SendSettings& s) { s.wabun = on; });
    keying_.SetAlphabet(on ? DecodeAlphabet::kWabun : DecodeAlphabet::kLatin);
    // The text decoded so far goes, so the page does not mix the two alphabets.
    ShowCleared();
  });
  connect(announce_words_, &QCheckBox::toggled, this, [this](bool on) {
    Change([on](SendSettings& s) { s.announce_words = on; });
    // A word half gathered is dropped. Kept, it would be announced later, run together with the
    // letters of some other word.
    word_heard_.clear();
  });
  connect(straight_keys_, &QLineEdit::editingFinished, this, [this] {
    KeysEdited(straight_keys_, &area_->keys.straight, &SendSettings::straight_keys);
  });
  connect(dot_keys_, &QLineEdit::editingFinished, this,
          [this] { KeysEdited(dot_keys_, &area_->keys.dot, &SendSettings::dot_keys); });
  connect(dash_keys_, &QLineEdit::editingFinished, this,
          [this] { KeysEdited(dash_keys_, &area_->keys.dash, &SendSettings::dash_keys); });
  connect(measured_, &QSpinBox::valueChanged, this, [this](int n) {
    Change([n](SendSettings& s) { s.measured = n < kLeastMeasured ? kLessonMeasured : n; });
    keying_.SetMeasured(settings_.measured);
    ShowFist();
  });
  connect(strip_word_, &QComboBox::currentIndexChanged, this, [this] {
    // With the signal blocked the refill does not call ShowStrip on its way; the call at the end
    // draws the strip once, for the whole word.
    const QSignalBlocker blocker(strip_char_);
    strip_char_->clear();
    strip_char_->addItem("Whole word");
    for (const QString& c : strip_word_->currentData().toStringList()) strip_char_->addItem(c);
    ShowStrip();
  });
  connect(strip_char_, &QComboBox::currentIndexChanged, this, &SendWindow::ShowStrip);
  connect(take_, &QPushButton::clicked, this, &SendWindow::TakeMeasured);
  connect(clear_, &QPushButton::clicked, this, [this] {
    keying_.Clear();
    ShowCleared();
    area_->setFocus(Qt::OtherFocusReason);  // not the button, which Space would press again
  });
}

void SendWindow::ShowSettings() {
  const auto keys_of = [](const std::string& text, std::vector<BoundKey>* keys) {
    std::vector<BoundKey> read;
    QString bad;
    // A list that names no key (a blank field once saved it) keys as the
    // defaults do.
    if (KeysFromText(QString::fromStdString(text), &read, &bad)) *keys = std::move(read);
  };
  keys_of(settings_.straight_keys, &area_->keys.straight);
  keys_of(settings_.dot_keys, &area_->keys.dot);
  keys_of(settings_.dash_keys, &area_->keys.dash);
  straight_keys_->setText(KeysText(area_->keys.straight));
  dot_keys_->setText(KeysText(area_->keys.dot));
  dash_keys_->setText(KeysText(area_->keys.dash));
  area_->KeysChanged();

  // Filling the widgets must not run their handlers, which would write the settings back and could
  // start a lesson. What the handlers do besides, such as enabling fields and passing the measured
  // count on, is done here by hand. The line edits need no blocker, as setText does not send
  // editingFinished.
  const QSignalBlocker b1(keyer_mode_), b2(dot_memory_), b3(dash_memory_), b4(wabun_),
      b5(measured_), b6(mode_), b7(source_), b8(koch_), b9(announce_words_);
  keyer_mode_->setCurrentIndex(static_cast<int>(settings_.keyer.mode));
  dot_memory_->setChecked(settings_.keyer.dot_memory);
  dash_memory_->setChecked(settings_.keyer.dash_memory);
  wabun_->setChecked(settings_.wabun);
  announce_words_->setChecked(settings_.announce_words);
  measured_->setValue(settings_.measured == kLessonMeasured ? kLessonBoxValue
                                                            : settings_.measured);
  keying_.SetMeasured(settings_.measured);
  koch_->setValue(settings_.koch_lesson);
  mode_->setCurrentIndex(settings_.echo ? 1 : 0);
  source_->setCurrentIndex(settings_.echo ? static_cast<int>(settings_.source) : 0);
  chosen_->setText(QString::fromStdString(settings_.chosen));
  ShowSource();
  source_->setEnabled(settings_.echo);
  koch_->setEnabled(settings_.echo);
  chosen_->setEnabled(settings_.echo);
  verdict_->setVisible(settings_.echo);
  dot_memory_->setEnabled(settings_.keyer.mode != KeyerMode::kStraight);
  dash_memory_->setEnabled(settings_.keyer.mode != KeyerMode::kStraight);
}

void SendWindow::ShowSource() {
  koch_->setVisible(source_->currentIndex() == static_cast<int>(EchoSource::kKoch));
  chosen_->setVisible(source_->currentIndex() == static_cast<int>(EchoSource::kChosen));
}

// Applies change to the settings in use and stores the result. The copy from before goes along, so
// that the writer can tell what changed. When the write fails the error is said and the new value
// still holds for this window.
void SendWindow::Change(const std::function<void(SendSettings&)>& change) {
  const SendSettings was = settings_;
  change(settings_);
  std::string error;
  if (!WriteSendSettings(workspace_.Settings(), was, settings_, &error)) {
    Say(QString::fromStdString(error));
  }
}

void SendWindow::KeyerChanged() {
  // A combo box with nothing chosen has index -1, which is taken as the first mode. In the
  // straight mode the memories are greyed out but keep their ticks, which are stored as well, so
  // they are there again when a paddle mode is chosen.
  const PaddleSettings p{kKeyerModeNames[std::max(0, keyer_mode_->currentIndex())].value,
                         dot_memory_->isChecked(), dash_memory_->isChecked()};
  Change([&p](SendSettings& s) { s.keyer = p; });
  dot_memory_->setEnabled(p.mode != KeyerMode::kStraight);
  dash_memory_->setEnabled(p.mode != KeyerMode::kStraight);
  keying_.SetKeyer(p);
  Run();  // the key-up a change of mode gives
}

// Takes an edited list of keys into use, or puts the field back to the keys in force. A good list
// is written back in its standard form: " space ,[" becomes "Space, [". stored points to the
// member of the settings that belongs to this field.
void SendWindow::KeysEdited(QLineEdit* edit, std::vector<BoundKey>* keys,
                            std::string SendSettings::*stored) {
  std::vector<BoundKey> parsed;
  QString bad;
  if (!KeysFromText(edit->text(), &parsed, &bad)) {
    Say(bad.isEmpty() ? QStringLiteral("No key named; the keys stay %1.").arg(KeysText(*keys))
                      : QStringLiteral("\"%1\" is no key; the keys stay %2.").arg(bad, KeysText(*keys)));
    edit->setText(KeysText(*keys));
    return;
  }
  *keys = std::move(parsed);
  area_->KeysChanged();
  edit->setText(KeysText(*keys));
  Change([&](SendSettings& s) { s.*stored = KeysText(*keys).toStdString(); });
}

// Also called while the window is open, when the session's tally and the verdict are left alone.
// The order counts for the echo drill: ModeChanged draws a group only in a visible window, and
// NextGroup plays it only when the output is already taken.
void SendWindow::Open() {
  if (!isVisible()) {
    Place();
    echo_.ResetTally();
    verdict_->clear();
  }
  open_ = true;
  play_failed_ = false;  // the sound may be back
  show();
  raise();
  activateWindow();
  TakeOutput();
  poll_timer_->start();
  area_->setFocus(Qt::OtherFocusReason);
  if (Echoing(EchoDrill::State::kOff) && settings_.echo) ModeChanged();
}

void SendWindow::Place() {
  const ProfileFile& settings = workspace_.Settings();
  // Where it was, unless that screen is gone; within the screen, which
  // scrolls the page when it is smaller.
  const std::optional<Opening> opening =
      ChooseOpening(StoredCorner(settings, kSendDisplaySection), parentWidget());
  if (!opening) return;
  const QRect area = opening->area;
  // As large as it was; else its size, as a window's first size is, at most
  // two thirds of the screen, but not below the page's least.
  const QWidget& page = *scroll_->widget();
  const QSize borders = FrameRoom(*this);
  const QSize first =
      OpeningSize(page.sizeHint(), page.layout()->totalMinimumSize(), area, borders);
  // Each side falls back on the first size by itself when the settings hold no number for it.
  const QSize stored(
      static_cast<int>(settings.GetInt(kSendDisplaySection, kWidthKey, first.width())),
      static_cast<int>(settings.GetInt(kSendDisplaySection, kHeightKey, first.height())));
  // A size no window could have had (an edited file) counts as none.
  resize(stored.expandedTo(minimumSizeHint()) == stored ? stored : first);
  // The stored size may come from a larger screen. The window's size leaves out the frame while
  // its position includes it, so the borders come off the screen's area here and are added again
  // for the move.
  resize(size().boundedTo(area.size() - borders));
  const QSize frame = size() + borders;
  move(WithinArea(opening->stored ? *opening->stored : PlaceBesideMain(parentWidget(), frame, area),
                  frame, area));
}

// Makes room when the page has come to need more than is in sight. A side with room to spare
// counts as 0: a page that needs 700 by 500 in a viewport of 640 by 520 asks for 60 by 0. The
// screen still limits the result, and the rest scrolls.
void SendWindow::GrowToPage() {
  if (!isVisible()) return;
  const QSize least = scroll_->widget()->layout()->totalMinimumSize();
  const QSize more = (least - scroll_->viewport()->size()).expandedTo(QSize(0, 0));
  if (more.isNull()) return;
  const QRect area = screen()->availableGeometry();
  const QSize borders = frameGeometry().size() - size();
  resize((size() + more).boundedTo(area.size() - borders));
  move(WithinArea(pos(), frameGeometry().size(), area));
}

// Takes the output and starts the sidetone. It returns at once when the window is closed or the
// sidetone already runs, so Open and OutputChanged can both call it freely. A refusal is not
// final: OutputChanged tries again when the output is no longer busy.
void SendWindow::TakeOutput() {
  if (!open_ || sidetone_) return;
  if (!output_.Take(OutputUser::kSending)) {
    Say("The sound output is busy (the main window or the practice window plays or saves): "
        "you key without sidetone until it is free.");
    return;
  }
  std::unique_ptr<SidetoneOutput> out =
      sidetone_factory_ ? sidetone_factory_() : std::make_unique<VirtualSidetoneOutput>();
  std::string error;
  if (!out->Start(&tone_, &error)) {
    Say(QString::fromStdString("No sidetone: " + error + "."));
    return;  // the output stays ours: the echo groups still play
  }
  // Set only after a good start and reset on closing, so while the window is open a sidetone that
  // is not null is one that was started.
  sidetone_ = std::move(out);
  Say(ReadyText());
  StartPassThrough();
}

// Called once the sidetone has started. Nothing is keyed on the line unless the settings name a
// port and choose it for sending; when the line cannot be had, the reason is said and practice
// goes on without it.
void SendWindow::StartPassThrough() {
  const WindowKeyLine k = ReadWindowKeyLine(workspace_.Settings());
  if (pass_ || k.line.port.empty() || !k.for_sending) return;
  std::string error;
  SerialKeyLine* line = workspace_.KeyLineFor(k.line, &error);
  if (!line) {
    Say(QString::fromStdString("Your keying does not key the transmitter: " + error + "."));
    return;
  }
  pass_ = std::make_unique<PassThrough>(*line);
}

// Brings the line up to t_ms and sets the timer for its next step. The wait is rounded up: with
// the next step at 100.3 and now at 98.1, the 2.2 ms become 3, since a timer that fired at 2 would
// find nothing due. A step already past gives 0.
void SendWindow::PassThroughTo(double t_ms) {
  if (!pass_) return;
  pass_->Run(t_ms);
  pass_timer_->stop();
  if (const std::optional<double> next = pass_->NextMs()) {
    pass_timer_->start(std::max(0, static_cast<int>(std::ceil(*next - NowMs()))));
  }
}

QString SendWindow::ReadyText() const {
  return settings_.echo
             ? QStringLiteral("Echo: listen to each group, then key it back in the keying area.")
             : QStringLiteral("Ready: key in the keying area.");
}

void SendWindow::OutputChanged() {
  if (!output_.Busy()) TakeOutput();
}

void SendWindow::closeEvent(QCloseEvent* event) {
  if (isVisible()) {
    // Opens here next time.
    ProfileFile& settings = workspace_.Settings();
    settings.WriteString(kSendDisplaySection, kTopKey, std::to_string(pos().y()));
    settings.WriteString(kSendDisplaySection, kLeftKey, std::to_string(pos().x()));
    settings.WriteString(kSendDisplaySection, kWidthKey, std::to_string(width()));
    settings.WriteString(kSendDisplaySection, kHeightKey, std::to_string(height()));
  }
  // Cleared first, so that TakeOutput, should the release below lead back to it, does not take the
  // output again for a closed window.
  open_ = false;
  keyer_timer_->stop();
  poll_timer_->stop();
  next_timer_->stop();
  // The player is shared with the rest of the program, so it is stopped only while it plays a
  // group of the drill's. That must be asked before echo_.Stop() ends the drill.
  if (Echoing(EchoDrill::State::kPlaying)) playback_.Stop();
  echo_.Stop();
  if (sidetone_) sidetone_->Stop();
  sidetone_.reset();
  // The tone outlives this sidetone. Left down, it would sound as soon as the window opened again.
  tone_.SetKeyDown(false);
  pass_timer_->stop();
  pass_.reset();  // key up, PTT off
  output_.Release(OutputUser::kSending);
  event->accept();
}

// The present on the events' clock. Until the first event there is no offset, and the bare clock
// is returned; Run and RunTo do nothing in that state.
double SendWindow::NowMs() const {
  return event_offset_ms_ ? ClockMs() - *event_offset_ms_ : ClockMs();
}

void SendWindow::Moved(KeyInput input, bool down, double event_ms) {
  // An event is handled after it happened, never before: the least delay
  // seen maps the events' times onto the clock.
  const double offset = ClockMs() - event_ms;
  // With an event of 5000 handled at 12004 the offset is 7004. One of 5100 handled at 12101 gives
  // 7001 and replaces it; a later one that waited longer in the queue gives more and is ignored.
  // This is done before the drill is asked, so events it turns away still improve the offset.
  if (!event_offset_ms_ || offset < *event_offset_ms_) event_offset_ms_ = offset;
  // The drill may turn a move away, as it does while its group plays; the session then does not
  // learn of it.
  if (!echo_.KeyMoved(down)) return;
  if (down) {
    keying_.Press(input, event_ms);
  } else {
    keying_.Release(input, event_ms);
  }
  // Runs to the event's own time, not to now. Another event may be waiting in the queue with a
  // time between the two, and the session must not have passed it.
  RunTo(event_ms);
}

void SendWindow::Tick() { Run(); }

void SendWindow::Run() {
  // Until an event has said how its times lie on the clock, there is nothing
  // to run (and no time to run it to).
  if (event_offset_ms_) RunTo(NowMs());
}

void SendWindow::RunTo(double t_ms) {
  if (!event_offset_ms_) return;
  // The session is never run ahead of the present, whatever time is asked for.
  const KeyingSession::Step step = keying_.RunTo(std::min(t_ms, NowMs()));
  // The sidetone is live and takes only the state the step ends in. The transmitter's line gets
  // each edge with its time, and so can keep the lengths.
  if (!step.edges.empty()) tone_.SetKeyDown(step.edges.back().down);
  if (pass_) {
    for (const KeyEdge& e : step.edges) pass_->Key(e.down, e.t_ms);
    PassThroughTo(std::min(t_ms, NowMs()));
  }
  Decoded(step.decoded);
  keyer_timer_->stop();
  // Asked again after each step, since a press or release can move the next event or cancel it.
  // Rounded up, as in PassThroughTo, so that the event is due when the timer fires.
  if (const std::optional<double> next = keying_.NextEventMs()) {
    keyer_timer_->start(std::max(0, static_cast<int>(std::ceil(*next - NowMs()))));
  }
}

void SendWindow::Decoded(const std::vector<DecodedChar>& chars) {
  if (chars.empty()) return;
  QString text;
  for (const DecodedChar& c : chars) text += QString::fromStdString(c.text);
  // Text goes in at the cursor, and a reader can move that by clicking or selecting even in a
  // read-only field. It is put back to the end first.
  decoded_->moveCursor(QTextCursor::End);
  decoded_->insertPlainText(text);
  AnnounceDecoded(chars);
  ShowFist();
  Report();
  FillWords();
  std::string error;
  if (const std::optional<CopyScore> score = echo_.Decoded(chars, workspace_.Table(), &error)) {
    ShowScore(*score);
  } else if (!error.empty()) {
    Say(QString::fromStdString(error));
  }
}

QString SendWindow::DecodedText() const { return decoded_->toPlainText(); }

MeasuredFist SendWindow::Fist() const { return keying_.Fist(); }

void SendWindow::ShowFist() {
  const MeasuredFist f = keying_.Fist();
  // The speed borrows the count and the spread of the dots. With no dot measured it therefore
  // shows a dash, as the other values do when they have no samples.
  MeasuredValue speed;
  speed.count = f.dot_ms.count;
  speed.mean = f.wpm;
  speed.spread_percent = f.dot_ms.spread_percent;
  readout_->setText(QStringLiteral("Characters: %1, unknown: %2\n"
                                   "Speed: %3\nDash: %4\nMark space: %5\n"
                                   "Character space: %6\nWord space: %7")
                        .arg(f.characters)
                        .arg(keying_.Decoder().UnknownCount())
                        .arg(Value(speed, 1, "WPM"), Value(f.dash, 2, "dots"),
                             Value(f.mark_space, 2, "dots"), Value(f.char_space, 2, "dots"),
                             Value(f.word_space, 2, "dots")));
  const FistLengths lengths = keying_.Lengths();
  // Dots and dashes share one chart and the three kinds of gap the other, so each set is run
  // together into one list. The second argument below gives the ideal lengths to compare with, in
  // dots: a dot itself is 1.
  std::vector<double> marks = lengths.dots;
  marks.insert(marks.end(), lengths.dashes.begin(), lengths.dashes.end());
  std::vector<double> gaps = lengths.mark_spaces;
  gaps.insert(gaps.end(), lengths.char_spaces.begin(), lengths.char_spaces.end());
  gaps.insert(gaps.end(), lengths.word_spaces.begin(), lengths.word_spaces.end());
  const KeyingParameters& ideal = workspace_.Keying().Values();
  marks_chart_->SetLengths(marks, {1, ideal.DushRatio});
  gaps_chart_->SetLengths(gaps, {ideal.MarkSpaceRatio, ideal.CharSpaceRatio, ideal.WordSpaceRatio});
  // The same condition as in TakeMeasured: without a measured dot there is no speed to take over.
  take_->setEnabled(f.dot_ms.count > 0);
}

// The recent words, newest first, each with its characters.
void SendWindow::FillWords() {
  const std::vector<std::vector<DecodedChar>> words = keying_.Words();
  constexpr std::size_t kShownWords = 20;
  // Blocked while the list is rebuilt, so the strip is drawn once, at the end. The first item
  // added to an empty combo box becomes the current one: each new character brings the choice back
  // to the newest word.
  const QSignalBlocker blocker(strip_word_);
  strip_word_->clear();
  for (std::size_t i = 0; i < std::min(kShownWords, words.size()); ++i) {
    // The item's index is the word's among the history's words, counted
    // from the end.
    QStringList w;
    for (const DecodedChar& c : words[words.size() - 1 - i]) w << QString::fromStdString(c.text);
    // The characters go along as the item's data. The text of one may be several letters long, as
    // for a prosign, so they could not be told apart again in the joined word.
    strip_word_->addItem(w.join(""), w);
  }
  const QSignalBlocker char_blocker(strip_char_);
  strip_char_->clear();
  strip_char_->addItem("Whole word");
  // With no words the current data is an invalid value, which gives an empty list: "Whole word" is
  // then the only entry.
  for (const QString& c : strip_word_->currentData().toStringList()) strip_char_->addItem(c);
  ShowStrip();
}

void SendWindow::ShowStrip() {
  // The chosen word's characters, found from the newest word back.
  const int word_index = strip_word_->currentIndex();
  const std::vector<std::vector<DecodedChar>> words = keying_.Words();
  std::vector<DecodedChar> chosen;
  if (word_index >= 0 && static_cast<std::size_t>(word_index) < words.size()) {
    // With five words, index 1 gives words[3], the last but one. FillWords lists them in this
    // order, and the two must stay in step.
    chosen = words[words.size() - 1 - static_cast<std::size_t>(word_index)];
    const int c = strip_char_->currentIndex();
    // Entry 0 is the whole word, so entry c stands for character c - 1. An entry beyond the word's
    // end leaves the whole word chosen.
    if (c > 0 && static_cast<std::size_t>(c) <= chosen.size()) chosen = {chosen[c - 1]};
  }
  const MeasuredFist f = Fist();
  // The strip needs the length of a dot in ms even before one has been measured; the decoder's
  // DotMs() serves until then.
  strip_->SetChars(chosen, f.dot_ms.count > 0 ? f.dot_ms.mean : keying_.Decoder().DotMs(),
                   workspace_.Keying().Values());
}

void SendWindow::TakeMeasured() {
  const MeasuredFist f = Fist();
  if (f.dot_ms.count == 0) return;
  // The values in force go in as the base. The question shows the speed without decimals and the
  // ratios with one, but p itself is what is taken over. The tone and the session are not told
  // here: the observer set in the constructor hands them changed values.
  const KeyingParameters p = f.AsKeyingParameters(workspace_.Keying().Values());
  const QString text =
      QStringLiteral("Set the keying values to your fist?\n\nSpeed %1 WPM, dash %2, mark space %3, "
                     "character space %4, word space %5 (dots).")
          .arg(p.Speed, 0, 'f', 0)
          .arg(p.DushRatio, 0, 'f', 1)
          .arg(p.MarkSpaceRatio, 0, 'f', 1)
          .arg(p.CharSpaceRatio, 0, 'f', 1)
          .arg(p.WordSpaceRatio, 0, 'f', 1);
  if (!ui::Prompts::Current().Confirm(this, "Use as keying values", text)) return;
  std::string error;
  if (!workspace_.Keying().TakeValues(p, &error)) Say(QString::fromStdString(error));
  else Say("The keying values are now your fist's.");
}

// Empties the text and the word being gathered, then reads the figures, the charts and the word
// list again from the session. Callers therefore change the session first.
void SendWindow::ShowCleared() {
  decoded_->clear();
  word_heard_.clear();
  ShowFist();
  FillWords();
}

// Begins a new lesson in the chosen mode: on a change of mode, on a change of source during a
// drill, and when the window opens in echo mode. The timer goes first, or the next group of the
// old lesson would still come in the new one.
void SendWindow::ModeChanged() {
  next_timer_->stop();
  // Stops the old group while the drill still says it is playing; after echo_.Stop() it could not
  // be told from sound played for another window.
  if (Echoing(EchoDrill::State::kPlaying)) playback_.Stop();
  echo_.Stop();
  group_label_->clear();
  keying_.NewLesson();
  ShowFist();
  source_->setEnabled(settings_.echo);
  koch_->setEnabled(settings_.echo);
  chosen_->setEnabled(settings_.echo);
  verdict_->setVisible(settings_.echo);
  // The verdict may just have come into view, and the page then needs more height.
  GrowToPage();
  if (sidetone_) Say(ReadyText());
  if (settings_.echo && isVisible()) NextGroup();
}

void SendWindow::NextGroup() {
  // A seed set beforehand serves for one group and is cleared; the groups after it draw their own.
  const std::uint64_t seed = next_seed_ ? *next_seed_ : DrawSeed();
  next_seed_.reset();
  std::string error;
  if (!echo_.Draw(settings_, workspace_.Table(), seed, &error)) {
    return Say(QString::fromStdString(error));
  }
  group_label_->setText("Listen...");
  if (play_failed_) return ShowGroup({});
  // Two separate obstacles: the output may belong to another window, or the player may still be
  // busy although the output is held here. Either way the group is shown, so the drill goes on.
  if (!output_.HeldBy(OutputUser::kSending) || playback_.Busy()) {
    return ShowGroup("The sound output is busy: the group is shown, not played.");
  }
  // A key held into the group would sound over it, and its release, heard
  // while the group plays, would not reach the keyer: the keyer lets go.
  Run();
  // The Run before brings the session up to the present, so the keyer lets go at the right time.
  // The Run after collects the key-up that follows and passes it to the sidetone and the
  // transmitter.
  keying_.LetGo();
  Run();
  // Set before Play, since PlaybackState ignores the player unless the drill is in this state: an
  // end or a failure reported from within Play would otherwise be missed.
  echo_.Playing();
  playback_.Play(echo_.Group(), workspace_.Keying().Snapshot());
}

// Moves the drill on as if the group had been heard, but with its text in sight. An empty reason
// leaves the status line alone, which is how the groups after a failure come without a message for
// each.
void SendWindow::ShowGroup(const QString& why) {
  echo_.Played();
  group_label_->setText(QStringLiteral("Key back: %1").arg(QString::fromStdString(echo_.Group())));
  if (!why.isEmpty()) Say(why);
}

void SendWindow::PlayFailed() {
  // The group is shown instead, and the groups after it (rather than a
  // message for each).
  play_failed_ = true;
  ShowGroup("The group could not be played: it is shown, and so are the next ones.");
}

// The player also serves other windows, so its states count only while a group of the drill's is
// playing. A failed playback ends in Idle too, hence the question before the learner is given the
// turn.
void SendWindow::PlaybackState(PlaybackDriver::State state) {
  if (!Echoing(EchoDrill::State::kPlaying) || state != PlaybackDriver::State::Idle) return;
  if (playback_.Failed()) return PlayFailed();
  echo_.Played();
  group_label_->setText("Your turn: key it back.");
  // What the learner keys from here on is the copy.
  keying_.Settle(NowMs());
}

void SendWindow::ShowScore(const CopyScore& score) {
  QString shown;
  for (const AlignedToken& t : score.alignment) {
    const bool right = t.mark == CopyMark::kRight;
    // A character that was added has nothing sent, so the copied one is shown. One that was missed
    // shows the sent one alone, and a wrong one shows both: K keyed as M reads K(M). The text is
    // escaped because the label reads rich text, where a "<" would begin a tag.
    const QString token = QString::fromStdString(t.sent.empty() ? t.copied : t.sent).toHtmlEscaped();
    // Wrong is bold and underlined too, not only red.
    shown += QString(right ? "<span style=\"color:%1\">%2</span>"
                           : "<span style=\"color:%1;font-weight:bold;"
                             "text-decoration:underline\">%2</span>")
                 .arg((right ? RightColour() : WrongColour()).name(), token);
    if (!right && !t.copied.empty() && !t.sent.empty()) {
      shown += QStringLiteral("<span style=\"color:%1\">(%2)</span>")
                   .arg(WrongColour().name(), QString::fromStdString(t.copied).toHtmlEscaped());
    }
  }
  // The verdict stays until the next one; the session's tally beside it.
  group_label_->setText("The next group follows.");
  verdict_->setText(
      tr("Last group: %1 — %2 %<br>This session: %n group(s), %3 characters, %4 %", "",
         echo_.Groups())
          .arg(shown)
          .arg(score.accuracy, 0, 'f', 0)
          .arg(echo_.SentCharacters())
          .arg(echo_.Accuracy(), 0, 'f', 0));
  // The announcement is the same verdict without its markup, which a screen reader would otherwise
  // spell out.
  ui::Announcer::Announce(this, QTextDocumentFragment::fromHtml(verdict_->text()).toPlainText());
  // Into the statistics the receiving practice keeps: its tab shows them.
  std::string said;
  workspace_.Practice().RecordKeyed(score, &said);
  if (!said.empty()) Say(QString::fromStdString(said));
  // Leaves time to read the verdict. ModeChanged and closeEvent stop this timer, so no group
  // follows into another lesson or a closed window.
  next_timer_->start(kNextGroupMs);
}

// The status line holds one message and the next replaces it. Each message is announced as well,
// since a change of a label's text alone may pass a screen reader by.
void SendWindow::Say(const QString& text) {
  status_->setText(text);
  ui::Announcer::Announce(this, text);
}

// The end of a word arrives as a character whose text is a space. For whole words the text is
// gathered in word_heard_ from call to call: K, then Y, then the space announces "KY". A further
// space finds nothing gathered and announces nothing, and a last word waits until its space is
// decoded.
void SendWindow::AnnounceDecoded(const std::vector<DecodedChar>& chars) {
  for (const DecodedChar& c : chars) {
    const QString text = QString::fromStdString(c.text);
    if (!settings_.announce_words) {
      if (text != " ") ui::Announcer::Announce(this, text);
    } else if (text != " ") {
      word_heard_ += text;
    } else if (!word_heard_.isEmpty()) {
      ui::Announcer::Announce(this, word_heard_);
      word_heard_.clear();
    }
  }
}

// Does nothing unless the environment named a file when the window was made. Each batch of
// characters writes the whole text and the present figures again, so the file shows the state
// after the latest one.
void SendWindow::Report() {
  if (report_path_.empty()) return;
  const MeasuredFist f = Fist();
  char numbers[160];
  std::snprintf(numbers, sizeof numbers,
                "wpm %.2f\ndash_ratio %.3f\nmark_space %.3f\nchar_space %.3f\nword_space %.3f\n",
                f.wpm, f.dash.mean, f.mark_space.mean, f.char_space.mean, f.word_space.mean);
  std::string error;
  WriteFileAtomically(report_path_,
                      "text " + DecodedText().trimmed().toStdString() + "\n" + numbers, &error);
}

}  // namespace vellicord
