// RunnerPage: the practice window's page for the runner, a station calling
// CQ on a band full of callers. Above, the run's choice (mode, contest,
// activity, minutes, the callers' speed, break-in, the operator's call and
// exchange) and the band's conditions (their dialog); then the entry line
// (the call and the contest's exchange fields), the function-key bar with
// each macro's text, the keying area for the key and the paddles, the log
// grid, and the score, the rate (the last ten contacts, and per five
// minutes plotted) and the run's clock.
//
// Keys, while the page is shown: F1 to F8 send their macros (F3's TU also
// logs a contact whose exchange went out and was copied, as Enter would),
// Enter sends what the entry line calls for (the CQ, his call and the
// exchange, TU and the contact logged), Insert sends his call and the
// exchange, Ctrl+Enter logs the entry line without sending (a contact keyed
// by hand), Esc stops the sending. The keying area takes the sending page's keys and keyer: its
// keying is decoded as it is keyed and goes to the run as decoded, errors
// and all.
//
// When the run ends (Stop, or a competition's time) the log is checked
// against what the stations sent: each entry's verdict, the truth beside a
// mistake and the field copied wrong marked; Replay plays the chosen contact
// as it sounded. The run goes into the workspace's best runs (their file
// beside the settings file) and the characters copied into the practice
// statistics.
//
// A view over the core's run (src/runner) and the run's sound (RunnerSound),
// which keeps the run's time and plays it: the page feeds them what the
// operator does and shows what they say. The macros and the choice are kept
// in the settings file's [RUNNER] section. User-interface thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QWidget>

#include "app/runner_sound.h"
#include "app/send_keys.h"
#include "app/workspace.h"
#include "runner/run_log.h"
#include "runner/run_settings.h"
#include "runner/runner.h"
#include "sending/keying_session.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace vellicord {

class KeyingArea;
class RatePlotView;

class RunnerPage : public QWidget {
  Q_OBJECT

 public:
  RunnerPage(Workspace& workspace, RunnerSoundFactory sound, QWidget* parent = nullptr);
  ~RunnerPage() override;

  // Reads the best runs' file (once; a damaged one is set aside and said).
  void Open();

  // For tests: the seed of the next run (otherwise random), the clock that
  // stamps runs, and one turn of the page's timer.
  void SetNextSeed(std::uint64_t seed) { next_seed_ = seed; }
  void SetClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
  // For tests and the screenshots: the sound of the next run.
  void SetSoundFactory(RunnerSoundFactory sound) { sound_factory_ = std::move(sound); }
  void Tick();

  void Start();
  void Stop();
  // What the keys do (the shortcuts call these).
  void SendMacro(Macro macro);
  void Enter();
  void Insert();
  void LogEntry();
  void StopSending();

  // The run under way, or the last one (its log checked); null before the
  // first.
  const Runner* Run() const { return sound_ ? sound_->Run() : nullptr; }
  bool Running() const { return sound_ && sound_->Running(); }
  const RunLog* Log() const { return log_ ? &*log_ : nullptr; }
  const std::optional<LogCheck>& Check() const { return check_; }
  RunnerSound* Sound() { return sound_.get(); }
  KeyingArea& Area() { return *area_; }
  const RunnerSettings& Settings() const { return settings_; }

 private:
  void Build();
  void ShowSettings();
  void Change(const std::function<void(RunnerSettings&)>& change);
  void ShowMacros();
  void ShowConditions();
  // The entry line's exchange fields for the contest chosen.
  void ShowFields();
  void ClearEntry();
  EntryState Entry() const;
  MacroValues Values() const;
  int Wpm() const;
  void Transmit(const std::string& text);
  void Moved(KeyInput input, bool down, double event_ms);
  void RunKeying(double run_ms);
  void Decoded(const std::vector<DecodedChar>& chars);
  void ShowLog();
  void ShowReadout();
  void ShowBest();
  void Replay();
  void EnableActions();
  void Say(const QString& text);
  // With VELLICORD_RUNNER_REPORT naming a file, what was heard, the log and
  // its check are written there as they change (for the end-to-end check of
  // the real window; nothing otherwise).
  void Report();

  Workspace& workspace_;
  RunnerSoundFactory sound_factory_;
  std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTime(); };
  std::optional<std::uint64_t> next_seed_;
  std::string report_path_;
  std::string reported_;

  RunnerSettings settings_;
  KeyingSession keying_;
  std::optional<RunLog> log_;
  std::optional<LogCheck> check_;
  std::unique_ptr<RunnerSound> sound_;
  std::string call_sent_;  // the call the exchange went to
  // The operator's keying not yet handed to the run: its text and span.
  std::string over_;
  double over_start_ms_ = 0;
  double over_end_ms_ = 0;
  std::optional<double> event_offset_ms_;  // run time less event time, least seen
  double last_key_ms_ = 0;
  bool filling_log_ = false;  // set while ShowLog fills the grid

  QTimer* timer_;
  QTimer* keyer_timer_;  // the paddle keyer's next element
  QComboBox* mode_;
  QComboBox* contest_;
  QSpinBox* activity_;
  QSpinBox* minutes_;
  QSpinBox* speed_;
  QCheckBox* qsk_;
  QLineEdit* my_call_;
  QLineEdit* my_exchange_;
  QPushButton* band_;
  QLabel* band_summary_;
  QPushButton* start_;
  QPushButton* stop_;
  QLineEdit* call_;
  QWidget* fields_box_;
  std::vector<QLineEdit*> fields_;
  std::array<QPushButton*, kMacroCount> keys_{};
  std::array<QLineEdit*, kMacroCount> macro_edits_{};
  QPushButton* log_button_;
  KeyingArea* area_;
  QLabel* decoded_;
  QLabel* readout_;
  RatePlotView* rate_plot_;
  QTableWidget* log_table_;
  QPushButton* replay_;
  QTableWidget* best_;
  QLabel* status_;
};

}  // namespace vellicord
