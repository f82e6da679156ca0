#include "app/main_window.h"

#include <algorithm>

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextCursor>
#include <QTimer>
#include <QToolBar>

#include "app/edit_commands.h"
#include "app/save_formats.h"
#include "app/icons.h"
#include "app/key_line_dialog.h"
#include "app/memo_text.h"
#include "app/practice_window.h"
#include "app/language.h"
#include "app/listen_window.h"
#include "app/send_window.h"
#include "app/window_placement.h"
#include "dialogs/range_spin_box.h"
#include "conditions/condition_values.h"
#include "dialogs/about_box.h"
#include "dialogs/band_conditions_dialog.h"
#include "dialogs/code_dialog.h"
#include "dialogs/gen_text_dialog.h"
#include "dialogs/prompts.h"
#include "dialogs/weight_control_dialog.h"
#include "model/startup.h"
#include "model/text.h"
#include "model/text_file.h"

namespace vellicord {
namespace {

constexpr const char* kCaption = "Vellicord " VELLICORD_VERSION;
constexpr const char* kSampleText =
    "PARIS PARIS PARIS PARIS PARIS PARIS \n"
    "CQ CQ CQ de N0CALL N0CALL N0CALL k\n";

// The window's place when none is stored, or the stored one is on no screen.
constexpr QPoint kDefaultPosition{100, 100};

QAction* AddCommand(QMenu* menu, const char* name, const QString& text,
                    std::optional<Picture> picture = std::nullopt) {
  QAction* action = menu->addAction(text);
  action->setObjectName(name);
  if (picture) action->setIcon(PictureIcon(*picture));
  return action;
}

QLabel* StatusPanel(const char* name, int width) {
  auto* panel = new QLabel;
  panel->setObjectName(name);
  panel->setMinimumWidth(width);
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  return panel;
}

// What the window says about a text file that held characters it could not read.
QString UnreadableText(const QString& file, std::size_t count) {
  const QString what = count == 1 ? QStringLiteral("1 character could not be read and is")
                                  : QStringLiteral("%1 characters could not be read and are")
                                        .arg(count);
  return QStringLiteral("%1 is neither UTF-8 nor Shift-JIS text: %2 shown as \uFFFD. The rest "
                        "of the text is as the file has it.")
      .arg(QDir::toNativeSeparators(file), what);
}

// What the window says when the sound output fails; failure is the sender's
// own text (the step and the sound library's reason).
QString SoundFailureText(const QString& failure) {
  return QStringLiteral(
             "Vellicord could not play on the default sound output (ALSA's \"default\" "
             "device, which goes through PulseAudio or PipeWire where one runs): %1.\n\n"
             "Check that a sound output is connected, switched on and not muted (pavucontrol "
             "or alsamixer shows it), then press Play again. In a terminal in this folder, "
             "\"echo paris | vellicord-cli play -\" tries the same output and says what "
             "went wrong.")
      .arg(failure);
}

}  // namespace

TFormMain::TFormMain(Workspace& workspace, SidetoneFactory sidetone, QWidget* parent)
    : QMainWindow(parent),
      workspace_(workspace),
      player_(workspace.Player()),
      links_(ReadLinks(workspace.Settings())),
      sidetone_(std::move(sidetone)) {
  setObjectName("FormMain");
  setWindowTitle(kCaption);
  setWindowIcon(ProgramIcon());

  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName("MemoMain");
  memo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setMinimumSize(32, 32);
  memo_->setTabChangesFocus(true);  // Tab moves on to the speed box
  memo_->setAccessibleName("Text to send");
  memo_->setPlainText(kSampleText);
  setCentralWidget(memo_);

  saver_ = std::make_unique<WaveSaver>(workspace_.Writer());

  CreateActions();
  CreateToolBar();
  CreateStatusBar();
  // Tab goes round the controls that take typing: text, speed, tone (and
  // Cancel while a save runs).
  setTabOrder(memo_, speed_);
  setTabOrder(speed_, tone_);
  setTabOrder(tone_, cancel_save_);

  connect(memo_, &QPlainTextEdit::textChanged, this, &TFormMain::SetChanged);
  // The counter and the marking follow this window's own playback only: the
  // practice window and the drills play through the same driver.
  connect(&player_, &PlaybackDriver::Progress, this, [this](const QString& counter) {
    if (workspace_.Output().HeldBy(OutputUser::kPlayback)) counter_->setText(counter);
  });
  connect(&player_, &PlaybackDriver::DeviceError, this,
          [this](const QString& message) { ShowError(SoundFailureText(message)); });
  connect(&player_, &PlaybackDriver::Sounding, this, [this](qint64 first, qint64 end) {
    if (workspace_.Output().HeldBy(OutputUser::kPlayback)) MarkSounding(first, end);
  });
  connect(&player_, &PlaybackDriver::StateChanged, this,
          [this](PlaybackDriver::State state) {
            if (state != PlaybackDriver::State::Idle) {
              UpdateActions();
              return;
            }
            // The practice window and the drills play through the same
            // sender: the key line is Play's alone.
            if (workspace_.Output().HeldBy(OutputUser::kPlayback)) player_.Sender().SetKeyLine(nullptr);
            workspace_.Output().Release(OutputUser::kPlayback);
            UpdateStatus();
          });
  connect(saver_.get(), &WaveSaver::Progress, this,
          [this](std::int64_t done, std::int64_t total) {
            counter_->setText(CounterText(done, total));
          });
  connect(saver_.get(), &WaveSaver::Finished, this, &TFormMain::SaveFinished);

  // The client area starts 350 × 350 (tool bar, text area, status bar) or as
  // wide as the tool bar needs; the menu bar comes on top.
  const int width = std::max(350, minimumSizeHint().width());
  KeepWideEnough();
  resize(width, 350 + menuBar()->sizeHint().height());

  const ProfileFile& settings = workspace_.Settings();
  const int top =
      static_cast<int>(settings.GetInt(kDisplaySection, kTopKey, kDefaultPosition.y()));
  const int left =
      static_cast<int>(settings.GetInt(kDisplaySection, kLeftKey, kDefaultPosition.x()));
  // A position saved on a screen that is gone would put the window out of sight.
  const bool on_screen = ScreenShowing(QPoint(left, top)) != nullptr;
  PlaceFrame(this, on_screen ? QPoint(left, top) : kDefaultPosition);

  changed_ = true;
  FormCreate();
  // A change that cannot be kept is said once a run, whichever window made
  // it: the keying values', and any other setting's whose writer does not
  // say so itself.
  const auto not_saved = [this](const std::string& error) {
    SettingsNotSaved(QString::fromStdString(error));
  };
  keying_write_failed_ = workspace_.Keying().OnWriteFailed(not_saved);
  settings_write_failed_ = workspace_.Settings().OnWriteFailed(not_saved);
}

TFormMain::~TFormMain() {
  // Nothing the window holds may reach it once it has begun to go. A window
  // destroyed while shown closes on its way out, taking the focus from its
  // box, and a box that holds a typed value not yet applied applies it then:
  // by that time to a window half destroyed, and through the keying settings
  // to a practice window already gone. So every part is silenced first: the
  // widgets, the dialogs and the practice window, and the driver and the
  // saver. A value typed but not taken before the window went is dropped.
  for (QObject* part : findChildren<QObject*>()) part->blockSignals(true);
  // The server keys through the player's sender, which outlives the window.
  server_.reset();
  saver_->blockSignals(true);
  // The player outlives the window: quiet while the windows go, then no
  // longer heard here.
  const QSignalBlocker quiet(player_);
  send_.reset();
  practice_.reset();
  disconnect(&player_, nullptr, this, nullptr);
}

void TFormMain::CreateActions() {
  QMenu* file = menuBar()->addMenu("&File");
  file->setObjectName("File");
  open_ = AddCommand(file, "Opentextfile", "&Open text file...", Picture::Open);
  save_ = AddCommand(file, "Savewavefile", "&Save wave file...", Picture::Save);
  file->addSeparator();
  exit_ = AddCommand(file, "Exit", "&Exit", Picture::Exit);

  QMenu* edit = menuBar()->addMenu("&Edit");
  edit->setObjectName("Edit");
  edit_ = new EditCommands(*memo_, *edit, *this);
  edit->addSeparator();
  generate_ = AddCommand(edit, "Ganaratetext", "&Ganarate text...", Picture::GenerateText);
  morse_code_ = AddCommand(edit, "MorseCode", "&Morse code...", Picture::MorseCode);
  weight_ = AddCommand(edit, "Weightcontrol", "&Weight control...");

  QMenu* sound = menuBar()->addMenu("&Sound");
  sound->setObjectName("Sound");
  play_ = AddCommand(sound, "Play", "&Play", Picture::Play);
  stop_ = AddCommand(sound, "Stop", "&Stop", Picture::Stop);
  play_->setShortcut(QKeySequence(Qt::Key_F5));
  stop_->setShortcut(QKeySequence(Qt::Key_F6));
  play_->setToolTip("Play (F5)");
  stop_->setToolTip("Stop (F6)");
  sound->addSeparator();
  mark_ = AddCommand(sound, "MarkSounding", "&Mark the sounding character");
  mark_->setCheckable(true);
  mark_->setChecked(workspace_.Settings().GetInt(kLiveSection, kMarkSoundingKey, 1) != 0);
  conditions_ = AddCommand(sound, "BandConditions", "&Band conditions...");
  sound->addSeparator();
  practice_action_ = AddCommand(sound, "Practice", "P&ractice...");
  practice_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
  send_action_ = AddCommand(sound, "SendPractice", "Se&nd practice...");
  send_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
  listen_action_ = AddCommand(sound, "Listen", "&Listen...");
  listen_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  sound->addSeparator();
  key_line_action_ = AddCommand(sound, "KeyLine", "&Key line...");
  serve_action_ = AddCommand(sound, "ServeCwdaemon", "Serve c&wdaemon clients");
  serve_action_->setCheckable(true);

  QMenu* help = menuBar()->addMenu("&Help");
  help->setObjectName("Help");
  QAction* readme = AddCommand(help, "Readme", "&Read me");
  help->addSeparator();
  QAction* website = AddCommand(help, "Website", "&Web site", Picture::WebSite);
  QAction* contact = AddCommand(help, "Contactauther", "&Contact auther", Picture::Contact);
  help->addSeparator();
  QAction* about = AddCommand(help, "About", "&About");
  help_ = {readme, website, contact, about};
  help->addSeparator();
  AddLanguageMenu(*help);

  cancel_shortcut_ = new QAction(this);
  cancel_shortcut_->setObjectName("CancelSave");
  cancel_shortcut_->setShortcut(QKeySequence(Qt::Key_Escape));
  addAction(cancel_shortcut_);

  connect(open_, &QAction::triggered, this, &TFormMain::OpentextfileClick);
  connect(save_, &QAction::triggered, this, &TFormMain::SavewavefileClick);
  connect(exit_, &QAction::triggered, this, &QWidget::close);
  connect(generate_, &QAction::triggered, this, [this] { gen_text_dialog_->exec(); });
  connect(morse_code_, &QAction::triggered, this, &TFormMain::MorseCodeClick);
  connect(weight_, &QAction::triggered, this, &TFormMain::WeightcontrolClick);
  connect(conditions_, &QAction::triggered, this, &TFormMain::BandConditionsClick);
  connect(play_, &QAction::triggered, this, &TFormMain::PlayClick);
  connect(mark_, &QAction::toggled, this, [this](bool on) {
    if (!on) memo_->setExtraSelections({});
    // A failure is said by the settings file's listener.
    workspace_.Settings().WriteString(kLiveSection, kMarkSoundingKey, on ? "1" : "0");
  });
  connect(stop_, &QAction::triggered, &player_, &PlaybackDriver::Stop);
  connect(practice_action_, &QAction::triggered, this, [this] { practice_->Open(); });
  connect(send_action_, &QAction::triggered, this, [this] { send_->Open(); });
  connect(listen_action_, &QAction::triggered, this, [this] { listen_->Open(); });
  connect(key_line_action_, &QAction::triggered, this, [this] {
    if (!key_line_dialog_) key_line_dialog_ = new KeyLineDialog(workspace_.Settings(), this);
    key_line_dialog_->exec();
  });
  connect(serve_action_, &QAction::triggered, this, &TFormMain::ServeClick);
  connect(readme, &QAction::triggered, this,
          [this] { OpenLink(QUrl::fromLocalFile(QString::fromStdString(workspace_.ReadMePath()))); });
  connect(website, &QAction::triggered, this, [this] { OpenLink(QUrl(links_.web_site)); });
  connect(contact, &QAction::triggered, this, [this] { OpenLink(QUrl(links_.contact)); });
  connect(about, &QAction::triggered, this, [this] { about_box_->exec(); });
  connect(cancel_shortcut_, &QAction::triggered, saver_.get(), &WaveSaver::Cancel);
}

void TFormMain::CreateToolBar() {
  QToolBar* bar = addToolBar("Tools");
  bar->setObjectName("ToolBar1");
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(QSize(16, 16));
  bar->setContextMenuPolicy(Qt::PreventContextMenu);
  auto* gap = new QWidget;
  gap->setFixedWidth(33);
  bar->addWidget(gap);
  const std::pair<QAction*, const char*> buttons[] = {
      {open_, "ToolButtonOpen"}, {save_, "ToolButtonSave"},
      {play_, "ToolButtonPlay"}, {stop_, "ToolButtonStop"}};
  for (const auto& [action, name] : buttons) {
    bar->addAction(action);
    bar->widgetForAction(action)->setObjectName(name);
  }

  speed_ = new RangeSpinBox;
  speed_->setObjectName("CSpinEditSpeed");
  speed_->setRange(kMinSpeedWpm, kMaxSpeedWpm);
  speed_->setToolTip("Speed (words per minute)");
  speed_->setAccessibleName("Speed (WPM)");
  label_cpm_ = new QLabel("WPM[60CPM]");
  label_cpm_->setObjectName("LabelCPM");
  // Wide enough for the widest text, so the boxes do not move as it changes.
  label_cpm_->setMinimumWidth(label_cpm_->fontMetrics().horizontalAdvance(" WPM[200CPM] "));
  tone_ = new RangeSpinBox;
  tone_->setObjectName("CSpinEditTone");
  tone_->setRange(kMinToneHz, kMaxToneHz);
  tone_->setSingleStep(kToneStepHz);
  tone_->setToolTip("Tone (Hz)");
  tone_->setAccessibleName("Tone (Hz)");
  auto* label_hz = new QLabel("Hz");
  label_hz->setObjectName("LabelHz");
  for (QWidget* w : std::initializer_list<QWidget*>{speed_, label_cpm_, tone_, label_hz}) {
    bar->addWidget(w);
  }
}

void TFormMain::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName("StatusBar");
  counter_ = StatusPanel("StatusCounter", 100);
  counter_->setText("Chars: 0/");
  empty_panels_ = {StatusPanel("StatusPanel1", 100), StatusPanel("StatusPanel3", 50)};
  bar->addWidget(empty_panels_[0]);
  bar->addWidget(counter_, 1);
  bar->addWidget(empty_panels_[1]);
  conditions_panel_ = StatusPanel("StatusConditions", 0);
  conditions_panel_->hide();
  bar->addPermanentWidget(conditions_panel_);
  cancel_save_ = new QPushButton("Cancel");
  cancel_save_->setObjectName("ButtonCancelSave");
  cancel_save_->setToolTip("Stop writing the wave file (Esc)");
  cancel_save_->hide();
  bar->addPermanentWidget(cancel_save_);
  connect(cancel_save_, &QPushButton::clicked, saver_.get(), &WaveSaver::Cancel);
}

void TFormMain::FormCreate() {
  Workspace& ws = workspace_;
  KeyingSettings& keying = ws.Keying();
  weight_dialog_ = new TDialogWeightControl(keying, this);
  code_dialog_ = new TDialogMorseCode(ws.Table(), ws.TablePath(), this);
  about_box_ = new TAboutBox(this);
  gen_text_dialog_ = new TDialogGenText(ws.Table(), *memo_, this);
  conditions_dialog_ = new BandConditionsDialog(ws.Conditions(), this);
  practice_ = std::make_unique<PracticeWindow>(ws, this);
  send_ = std::make_unique<SendWindow>(ws, sidetone_, this);
  listen_ = std::make_unique<ListenWindow>(ws, this);
  output_changed_ = ws.Output().Observe([this] { UpdateActions(); });

  {
    const QSignalBlocker speed_blocker(speed_), tone_blocker(tone_);
    speed_->setValue(keying.SpeedWpm());
    tone_->setValue(keying.ToneHz());
  }
  // The label keeps its first caption until the speed is set.
  if (keying.SpeedWpm() != kDefaultSpeedWpm) ShowKeying();
  connect(speed_, &QSpinBox::valueChanged, this, &TFormMain::CSpinEditSpeedChange);
  connect(tone_, &QSpinBox::valueChanged, this, &TFormMain::CSpinEditToneChange);
  ShowEffectiveSpeed();
  keying_changed_ = keying.OnChanged([this] {
    ShowKeying();
    ShowEffectiveSpeed();
    SetChanged();
  });
  ShowConditions();
  conditions_changed_ = ws.Conditions().OnChanged([this] {
    ShowConditions();
    SetChanged();
  });
  SetChanged();

  // What start-up could not do is said once the window is up. A settings
  // file start-up could not write back is not: the values read apply, and
  // the first change the user makes that cannot be kept says so.
  if (!ws.TableError().empty()) {
    const QString text = QString::fromStdString(ws.TableError()) +
                         "\nVellicord starts with the entries that could be read.";
    QTimer::singleShot(0, this, [this, text] { ShowError(text); });
  }
}

void TFormMain::ShowKeying() {
  const KeyingSettings& keying = workspace_.Keying();
  const QSignalBlocker speed_blocker(speed_), tone_blocker(tone_);
  speed_->setValue(keying.SpeedWpm());
  tone_->setValue(keying.ToneHz());
  label_cpm_->setText(QStringLiteral(" WPM[%1CPM]").arg(5 * keying.SpeedWpm()));
}

void TFormMain::ShowEffectiveSpeed() {
  // The first status panel says when the spaces are stretched.
  const KeyingSettings& keying = workspace_.Keying();
  QLabel* panel = empty_panels_[0];
  const bool stretched = keying.Values().SpaceStretch() != 1;
  panel->setText(stretched ? QStringLiteral("Effective %1 WPM").arg(keying.EffectiveSpeedWpm())
                           : QString());
  panel->setToolTip(stretched ? QStringLiteral("Effective (Farnsworth) speed: the characters "
                                               "keep the speed, the spaces between them stretch")
                              : QString());
}

void TFormMain::ShowConditions() {
  const BandConditions& c = workspace_.Conditions().Values();
  conditions_panel_->setVisible(!c.IsPlain());
  if (c.IsPlain()) {
    KeepWideEnough();
    return;
  }
  const std::optional<std::string_view> preset = PresetNameOf(c);
  conditions_panel_->setText(
      QStringLiteral("Band: ") +
      (preset ? QString::fromUtf8(preset->data(), static_cast<qsizetype>(preset->size()))
              : QStringLiteral("custom")));
  conditions_panel_->setToolTip(
      QStringLiteral("Play and Save sound with band conditions: %1; seed %2 (Sound > Band "
                     "conditions...)")
          .arg(QString::fromStdString(DescribeConditions(c)))
          .arg(c.seed));
  // Whole, whatever the window's width: the counter beside it gives way,
  // and the window widens where the counter's least would not leave room.
  conditions_panel_->setMinimumWidth(conditions_panel_->sizeHint().width());
  KeepWideEnough();
}

void TFormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  KeepWideEnough();  // the status bar counts its panels once shown
}

void TFormMain::KeepWideEnough() {
  setMinimumWidth(std::max({350, findChild<QToolBar*>()->sizeHint().width(),
                            statusBar()->minimumSizeHint().width()}));
}

void TFormMain::UpdateActions() {
  // Playing here or in the practice window, or saving.
  const bool busy = workspace_.Output().Busy();
  const bool saving = saver_->Busy();
  for (QAction* a : {open_, generate_, morse_code_, weight_, conditions_, play_, key_line_action_}) {
    a->setEnabled(!busy);
  }
  serve_action_->setEnabled(!busy || workspace_.Output().HeldBy(OutputUser::kCwdaemon));
  save_->setEnabled(changed_ && !busy);
  // Stop is for this window's playback; the practice window stops its own.
  stop_->setEnabled(workspace_.Output().HeldBy(OutputUser::kPlayback) && player_.CanStop());
  for (QAction* a : help_) a->setEnabled(!saving);
  memo_->setReadOnly(busy);
  speed_->setReadOnly(busy);
  tone_->setReadOnly(busy);
  if (saving) {
    for (QAction* a : {edit_->Cut(), edit_->Copy(), edit_->Paste(), edit_->Delete(),
                       edit_->SelectAll()}) {
      a->setEnabled(false);
    }
  } else {
    edit_->SelectAll()->setEnabled(true);
    edit_->EditClick();
  }
  // The two empty panels make room for the Cancel button, so that the
  // counter beside it stays whole; the third also for the band conditions.
  empty_panels_[0]->setVisible(!saving);
  empty_panels_[1]->setVisible(!saving && !workspace_.Conditions().Apply());
  cancel_save_->setVisible(saving);
  cancel_shortcut_->setEnabled(saving);
  // The sending page sounds only while keyed: say why Play waits.
  // Short: the window may be narrow.
  const QString sending = "Send practice holds the sound output.";
  if (workspace_.Output().HeldBy(OutputUser::kSending)) {
    // Shown again: the panels shown above would stand over it.
    statusBar()->clearMessage();
    statusBar()->showMessage(sending);
    // Wide enough to say it whole beside the panel that stays and the size
    // grip (about as wide as the bar is high); the layout may not have
    // placed them yet.
    const QFontMetrics metrics = statusBar()->fontMetrics();
    const int needed = metrics.horizontalAdvance(sending) + 4 * metrics.averageCharWidth() +
                       statusBar()->height() +
                       (conditions_panel_->isVisible() ? conditions_panel_->minimumWidth() : 0);
    if (statusBar()->width() < needed) resize(width() + needed - statusBar()->width(), height());
  } else if (statusBar()->currentMessage() == sending) {
    statusBar()->clearMessage();
  }
}

void TFormMain::UpdateStatus() {
  if (changed_) counter_->setText(CounterText(0, KeyingLength(*memo_)));
  UpdateActions();
}

// With a selection, its characters; else from the caret to the end, or the
// whole text when the caret is at its end (as after typing).
void TFormMain::PlayClick() {
  if (!workspace_.Output().Take(OutputUser::kPlayback)) return;
  const QTextCursor caret = memo_->textCursor();
  const int length = memo_->document()->characterCount() - 1;
  int from = 0, to = length;
  if (caret.hasSelection()) {
    from = caret.selectionStart();
    to = caret.selectionEnd();
  } else if (caret.position() < length) {
    from = caret.position();
  }
  SerialKeyLine* line = nullptr;
  if (!KeyLineFor(/*play=*/true, &line)) {
    workspace_.Output().Release(OutputUser::kPlayback);
    return;
  }
  player_.Sender().SetKeyLine(line);  // the device is closed while the output was free
  played_ = KeyingPartOf(*memo_, from, to);
  counter_->setText(CounterText(0, static_cast<std::int64_t>(played_.positions.size()) - 1));
  player_.Play(played_.text, workspace_.Keying().Snapshot(),
                  workspace_.Conditions().Snapshot());
}

bool TFormMain::KeyLineFor(bool play, SerialKeyLine** line) {
  const WindowKeyLine k = ReadWindowKeyLine(workspace_.Settings());
  *line = nullptr;
  if (k.line.port.empty() || !(play ? k.for_play : k.for_cwdaemon)) return true;
  std::string error;
  SerialKeyLine* opened = workspace_.KeyLineFor(k.line, &error);
  if (!opened) {
    ShowError(QString("Cannot key the transmitter (Sound > Key line...): %1.")
                  .arg(QString::fromStdString(error)));
    return false;
  }
  *line = opened;
  return true;
}

void TFormMain::ServeClick(bool on) {
  if (!on) {
    server_.reset();  // the text in play ends after its tone
    player_.Sender().SetKeyLine(nullptr);
    statusBar()->clearMessage();
    workspace_.Output().Release(OutputUser::kCwdaemon);
    return;
  }
  SerialKeyLine* line = nullptr;
  std::string error;
  if (!workspace_.Output().Take(OutputUser::kCwdaemon) || !KeyLineFor(/*play=*/false, &line)) {
    workspace_.Output().Release(OutputUser::kCwdaemon);
    serve_action_->setChecked(false);
    return;
  }
  CwdaemonSettings settings;
  settings.keying = workspace_.Keying().Values();
  settings.port = ReadCwdaemonPort(workspace_.Settings());
  server_ = CwdaemonServer::Start(player_.Sender(), line, settings, &error);
  if (!server_) {
    ShowError(QString("Cannot serve cwdaemon clients: %1.").arg(QString::fromStdString(error)));
    workspace_.Output().Release(OutputUser::kCwdaemon);
    serve_action_->setChecked(false);
    return;
  }
  statusBar()->showMessage(QString("Serving cwdaemon clients on %1:%2%3.")
                               .arg(QString::fromStdString(settings.address))
                               .arg(server_->Port())
                               .arg(line ? " with the key line" : ""));
}

void TFormMain::MarkSounding(qint64 first_char, qint64 end_char) {
  const auto n = static_cast<qint64>(played_.positions.size());
  if (first_char < 0 || end_char >= n || first_char > end_char || !mark_->isChecked()) {
    memo_->setExtraSelections({});
    return;
  }
  QTextEdit::ExtraSelection mark;
  mark.cursor = QTextCursor(memo_->document());
  mark.cursor.setPosition(played_.positions[first_char]);
  mark.cursor.setPosition(played_.positions[end_char], QTextCursor::KeepAnchor);
  // The theme's selection colour, half see-through: readable on light and
  // dark backgrounds alike, and told apart from a real selection.
  QColor colour = memo_->palette().color(QPalette::Highlight);
  colour.setAlpha(110);
  mark.format.setBackground(colour);
  memo_->setExtraSelections({mark});
  ScrollIntoView(mark.cursor);
  if (mark_observer_) mark_observer_(first_char, player_.Sender().DeviceNow());
}

// Scrolls the text area (not moving the caret) so that the cursor's line is
// in view: a line that left the view comes back a third of the way down.
void TFormMain::ScrollIntoView(const QTextCursor& cursor) {
  QTextCursor start(cursor);
  start.setPosition(cursor.selectionStart());
  QTextCursor end(cursor);
  end.setPosition(cursor.selectionEnd());
  const QRect shown = memo_->viewport()->rect();
  if (shown.contains(memo_->cursorRect(start)) && shown.contains(memo_->cursorRect(end))) return;
  const QTextBlock block = start.block();
  int line = block.firstLineNumber();
  if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0) {
    line += layout->lineForTextPosition(start.position() - block.position()).lineNumber();
  }
  const int lines_shown = std::max(1, shown.height() / memo_->fontMetrics().lineSpacing());
  memo_->verticalScrollBar()->setValue(std::max(0, line - lines_shown / 3));
}

void TFormMain::SetChanged() {
  changed_ = true;
  UpdateStatus();
}

void TFormMain::AddLanguageMenu(QMenu& help) {
  QMenu* menu = help.addMenu(tr("&Language"));
  menu->setObjectName("Language");
  auto* group = new QActionGroup(menu);
  const QString stored = StoredLanguage(workspace_.Settings());
  const auto add = [&](const QString& code, const QString& text) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QStringLiteral("Language_") + (code.isEmpty() ? QStringLiteral("system") : code));
    action->setCheckable(true);
    action->setChecked(code == stored);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, code, text] {
      // A failure is said by the settings file's listener.
      workspace_.Settings().WriteString(kLanguageSection, kLanguageKey, code.toStdString());
      const QString language = code.isEmpty() ? tr("the system's language") : text;
      ui::Prompts::Current().Message(this, QMessageBox::Information, tr("Language"),
                                     tr("Vellicord speaks %1 from its next start.").arg(language));
    });
  };
  add(QString(), tr("The system's"));
  for (const Language& l : Languages()) add(QLatin1String(l.code), QString::fromUtf8(l.name));
}

void TFormMain::ShowError(const QString& text) {
  ui::Prompts::Current().Message(this, QMessageBox::Critical, "Vellicord", text);
}

void TFormMain::CSpinEditSpeedChange(int value) { workspace_.Keying().SetSpeed(value); }

void TFormMain::CSpinEditToneChange(int value) { workspace_.Keying().SetTone(value); }

void TFormMain::SettingsNotSaved(const QString& error) {
  // Said once a run: the values still apply.
  if (settings_failure_shown_) return;
  settings_failure_shown_ = true;
  const QString text =
      QStringLiteral("Your changes cannot be saved: ") + error +
      QStringLiteral(".\nThey apply until Vellicord closes, but the next start will not have "
                     "them. To keep them, make the folder %1 writable.")
          .arg(QString::fromStdString(workspace_.Folder().string()));
  // After the handler, so a spin box is not stopped mid-step.
  QTimer::singleShot(0, this, [this, text] { ShowError(text); });
}

void TFormMain::OpentextfileClick() {
  const QString name = ui::Prompts::Current().OpenFileName(
      this, "Open text file", QString::fromStdString(workspace_.Folder()), "Text File(*.txt)");
  if (name.isEmpty()) return;
  std::string text;
  std::string error;
  if (LoadTextFile(name.toStdString(), &text, &error) != TextFileResult::kOk) {
    ShowError(QStringLiteral("Cannot open the text file: ") + QString::fromStdString(error) + ".");
    return;
  }
  // One edit, so that Undo brings the previous text back.
  QTextCursor cursor(memo_->document());
  cursor.select(QTextCursor::Document);
  cursor.insertText(MemoTextFromKeying(text));
  SetChanged();
  if (const std::size_t unreadable = CountUnreadableChars(text); unreadable > 0) {
    ui::Prompts::Current().Message(this, QMessageBox::Warning, "Vellicord",
                                   UnreadableText(name, unreadable));
  }
}

void TFormMain::SavewavefileClick() {
  ui::Prompts& prompts = ui::Prompts::Current();
  QString filter = SaveFilter(RememberedFormat(workspace_.Settings()));
  QString name = prompts.SaveFileName(this, "Save wave file",
                                      QString::fromStdString(workspace_.Folder()), SaveFilters(),
                                      "wav", &filter);
  if (name.isEmpty()) return;
  const AudioFormat format = ChosenFormat(name, filter);
  if (QFileInfo(name).suffix().isEmpty()) {
    // The dialog asked about the name as typed, not about the file written.
    name += "." + FormatSuffix(format);
    if (QFileInfo::exists(name) &&
        !prompts.Confirm(this, "Save wave file",
                         QStringLiteral("%1 already exists.\nDo you want to replace it?")
                             .arg(QFileInfo(name).fileName()))) {
      return;
    }
  }
  RememberFormat(workspace_.Settings(), format);
  if (!workspace_.Output().Take(OutputUser::kSave)) return;
  const std::int64_t total = KeyingLength(*memo_);
  counter_->setText(CounterText(0, total));
  const KeyingCopy keying = workspace_.Keying().Snapshot();
  saver_->Start(name.toStdString(), KeyingText(*memo_), total, keying,
                workspace_.Conditions().Snapshot(),
                CompressedSettingsFor(format, name, workspace_.Keying().Values()));
  UpdateActions();
}

void TFormMain::SaveFinished(WaveSaver::Outcome outcome, const QString& error) {
  workspace_.Output().Release(OutputUser::kSave);
  if (outcome == WaveSaver::Outcome::Done) {
    changed_ = false;
    UpdateStatus();
    counter_->setText("done.");
    return;
  }
  UpdateStatus();
  if (outcome == WaveSaver::Outcome::Failed) {
    ShowError(QStringLiteral("The wave file was not saved: ") + error + ".");
  }
}

void TFormMain::WeightcontrolClick() {
  // OK has the keying settings store and announce the values; every other
  // way out restores them.
  weight_dialog_->exec();
}

// OK has the conditions' owner store and announce them; the status panel
// and Save follow.
void TFormMain::BandConditionsClick() { conditions_dialog_->exec(); }

void TFormMain::MorseCodeClick() {
  code_dialog_->exec();
  if (code_dialog_->TableChanged()) SetChanged();
}

void TFormMain::OpenLink(const QUrl& url) {
  if (!ui::Prompts::Current().OpenUrl(url)) {
    ShowError(QStringLiteral("No program on this desktop opened ") +
              url.toString(QUrl::PreferLocalFile) + ".");
  }
}

void TFormMain::closeEvent(QCloseEvent* event) {
  saver_->CancelAndWait();
  practice_->close();  // stops a text of its own that still plays
  send_->close();      // and the sending page its sidetone
  listen_->close();    // and the Listen window its decoding
  ProfileFile& settings = workspace_.Settings();
  std::string unsaid;  // a window that goes tells nothing
  settings.WriteString(kDisplaySection, kTopKey, std::to_string(pos().y()), &unsaid);
  settings.WriteString(kDisplaySection, kLeftKey, std::to_string(pos().x()), &unsaid);
  event->accept();
}

}  // namespace vellicord
