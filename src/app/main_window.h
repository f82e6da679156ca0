// TFormMain: the main window. The text area MemoMain, the tool bar with the
// speed and tone boxes, the menus, and the status bar whose second panel
// shows the character counter. The speed and tone boxes and the weight
// dialog set the workspace's keying settings, which the boxes follow, and
// the band conditions dialog its band conditions, which a status panel
// follows; a playback or a save takes their values when it starts. Playing is the
// PlaybackDriver's, saving the WaveSaver's; either takes the workspace's
// sound output first and gives it back when done, and the window follows
// who holds it (the practice window too). Every enable rule is in
// UpdateActions. The window is whole once constructed.
// User-interface thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QMainWindow>

#include "app/memo_text.h"
#include "app/playback_driver.h"
#include "app/wave_saver.h"
#include "app/workspace.h"
#include "playback/sidetone.h"
#include "radio/cwdaemon_server.h"

class QAction;
class QMenu;
class QLabel;
class QPlainTextEdit;
class QTextCursor;
class QPushButton;
class QSpinBox;

namespace vellicord {

class BandConditionsDialog;
class EditCommands;
class PracticeWindow;
class ListenWindow;
class SendWindow;
class TAboutBox;
class TDialogGenText;
class TDialogMorseCode;
class TDialogWeightControl;

class TFormMain : public QMainWindow {
  Q_OBJECT

 public:
  // Plays through the workspace's player. The first event-loop turn tells
  // about a code table that failed to load or settings that could not be
  // written back. The sending page's sidetone stream comes from sidetone
  // (none: a silent one).
  explicit TFormMain(Workspace& workspace, SidetoneFactory sidetone = {},
                     QWidget* parent = nullptr);
  ~TFormMain() override;

  bool Changed() const { return changed_; }
  void UpdateStatus();

  QPlainTextEdit& MemoMain() { return *memo_; }
  QSpinBox& CSpinEditSpeed() { return *speed_; }
  QSpinBox& CSpinEditTone() { return *tone_; }
  QLabel& LabelCPM() { return *label_cpm_; }
  QLabel& StatusCounter() { return *counter_; }
  PlaybackDriver& Playback() { return player_; }
  WaveSaver& Saver() { return *saver_; }
  TDialogWeightControl& DialogWeightControl() { return *weight_dialog_; }
  TDialogMorseCode& DialogMorseCode() { return *code_dialog_; }
  TDialogGenText& DialogGenText() { return *gen_text_dialog_; }
  TAboutBox& AboutBox() { return *about_box_; }
  BandConditionsDialog& DialogBandConditions() { return *conditions_dialog_; }
  PracticeWindow& Practice() { return *practice_; }
  SendWindow& SendPage() { return *send_; }
  ListenWindow& ListenPage() { return *listen_; }

  // A test option: called with the card-clock time of each move of the mark
  // of the sounding character (first_char counted in the text played).
  using MarkObserver = std::function<void(qint64 first_char, TimePoint card_time)>;
  void SetMarkObserver(MarkObserver observer) { mark_observer_ = std::move(observer); }

  // Commands that tests drive directly.
  void PlayClick();
  void OpentextfileClick();
  void SavewavefileClick();
  void WeightcontrolClick();
  void MorseCodeClick();
  void BandConditionsClick();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // The dialogs, the boxes' values and their links to the keying settings.
  void FormCreate();
  void CreateActions();
  void CreateToolBar();
  void CreateStatusBar();
  void UpdateActions();
  void SetChanged();
  void ShowError(const QString& text);
  // Help > Language: the settings' choice of the windows' language.
  void AddLanguageMenu(QMenu& help);

  void CSpinEditSpeedChange(int value);
  void CSpinEditToneChange(int value);
  // The speed and tone boxes and the CPM label show the keying settings.
  void ShowKeying();
  void ShowEffectiveSpeed();
  // The status bar's band-conditions panel: shown while conditions apply.
  void ShowConditions();
  // The least width: the tool bar's, and the status bar's with its panels
  // whole; never below 350.
  void KeepWideEnough();
  void SettingsNotSaved(const QString& error);
  void SaveFinished(WaveSaver::Outcome outcome, const QString& error);
  void OpenLink(const QUrl& url);
  // The mark of the sounding token (first_char < 0: none).
  void MarkSounding(qint64 first_char, qint64 end_char);
  void ScrollIntoView(const QTextCursor& cursor);
  // The key line the settings give Play (false: it cannot be opened, and
  // the window has said why; *line is then untouched).
  bool KeyLineFor(bool play, SerialKeyLine** line);
  void ServeClick(bool on);

  Workspace& workspace_;
  PlaybackDriver& player_;  // the workspace's
  Links links_;
  bool changed_ = false;
  bool settings_failure_shown_ = false;

  QPlainTextEdit* memo_;
  QSpinBox* speed_ = nullptr;
  QSpinBox* tone_ = nullptr;
  QLabel* label_cpm_ = nullptr;
  QLabel* counter_ = nullptr;
  // The status bar's first panel (the effective speed, when it applies) and
  // third; both make room for Cancel during a save.
  std::array<QLabel*, 2> empty_panels_{};
  QLabel* conditions_panel_ = nullptr;
  QPushButton* cancel_save_ = nullptr;
  EditCommands* edit_ = nullptr;
  QAction* open_ = nullptr;
  QAction* save_ = nullptr;
  QAction* exit_ = nullptr;
  QAction* generate_ = nullptr;
  QAction* morse_code_ = nullptr;
  QAction* weight_ = nullptr;
  QAction* play_ = nullptr;
  QAction* stop_ = nullptr;
  QAction* mark_ = nullptr;  // checkable: mark the sounding character
  QAction* conditions_ = nullptr;
  QAction* practice_action_ = nullptr;
  QAction* send_action_ = nullptr;
  QAction* listen_action_ = nullptr;
  QAction* key_line_action_ = nullptr;
  QAction* serve_action_ = nullptr;  // checkable: serve cwdaemon clients
  QAction* cancel_shortcut_ = nullptr;
  QList<QAction*> help_;

  KeyingPart played_;  // the part of the text the last Play keyed
  MarkObserver mark_observer_;
  std::unique_ptr<WaveSaver> saver_;
  // Children of the window, created once and kept between showings.
  TDialogWeightControl* weight_dialog_ = nullptr;
  TDialogMorseCode* code_dialog_ = nullptr;
  TAboutBox* about_box_ = nullptr;
  TDialogGenText* gen_text_dialog_ = nullptr;
  BandConditionsDialog* conditions_dialog_ = nullptr;
  class KeyLineDialog* key_line_dialog_ = nullptr;
  // While Sound > Serve cwdaemon clients is on: over the player's sender,
  // which it holds the sound output for.
  std::unique_ptr<CwdaemonServer> server_;
  // Windows of their own, not modal, over the workspace's player and stores.
  std::unique_ptr<PracticeWindow> practice_;
  SidetoneFactory sidetone_;
  std::unique_ptr<SendWindow> send_;
  std::unique_ptr<ListenWindow> listen_;
  // The window follows the keying settings until it goes (first of all).
  Subscription keying_changed_;
  Subscription keying_write_failed_;
  Subscription settings_write_failed_;
  Subscription conditions_changed_;
  OutputHolder::Subscription output_changed_;  // last: gone first
};

}  // namespace vellicord
