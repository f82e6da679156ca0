// DrillPage: the practice window's page for the drills that adapt, the
// callsign run and instant character recognition. The practice window's
// "What" list offers them after its own modes (AddDrills); choosing one
// shows this page in place of the practice controls, with a "What" list of
// its own that shares the window's.
//
// Callsign run: Start sends the first call; the learner types it and
// presses Enter; F2 repeats the call once. The page shows the score, the
// speed and the calls so far, right and wrong, and at the end records the
// run in the workspace's runs (the runs' file beside the settings file),
// with the best ten and a plot of every run's score and top speed.
//
// Instant recognition: Start sends one character at a time; the learner
// presses its key. The reaction time runs from the end of the character's
// last tone by the sound card's clock (the sender's) to the key event's own
// time stamp laid onto that clock (EventStampClock). The answers go into the
// practice statistics, shown as bars of accuracy and median reaction time.
//
// Sound goes through the workspace's player, under the band conditions
// set, holding the output as OutputUser::kDrill; the page follows who holds
// the output, as the practice controls do. The runs and the answers go
// into the workspace's stores. User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QWidget>

#include "app/playback_driver.h"
#include "app/workspace.h"
#include "drills/callsign_run.h"
#include "drills/drill_turns.h"
#include "drills/recognition.h"
#include "drills/run_scores.h"
#include "practice/practice_session.h"
#include "playback/output_holder.h"

class QAbstractItemModel;
class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QTimer;

namespace vellicord {

class RunPlotChart;
class RecognitionChart;
class KeyCatcher;

class DrillPage : public QWidget {
  Q_OBJECT

 public:
  enum class Drill { kCallsignRun, kRecognition };

  // modes: the practice window's "What" list, whose first `first_drill`
  // rows are its own modes and the rest the drills (AddDrills).
  DrillPage(Workspace& workspace, PlaybackDriver& playback, PracticeSession& session,
            QAbstractItemModel* modes, int first_drill, QWidget* parent = nullptr);
  ~DrillPage() override;

  // Appends the drills' titles to the practice window's "What" list.
  static void AddDrills(QComboBox* modes);

  // Shows the drill of the "What" row (first_drill or after).
  void ShowRow(int row);
  Drill Shown() const { return shown_; }
  // Reads the runs' file (once; a damaged one is set aside and said).
  void Open();

  // Starts and stops the drill shown.
  void Start();
  void Stop();
  bool Running() const { return run_.has_value() || recognition_.has_value(); }

  // For tests: the seed of the next Start, the clock that stamps runs, the
  // pause between a trial and the next (ms).
  void SetNextSeed(std::uint64_t seed) { next_seed_ = seed; }
  void SetClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
  void SetPauseMs(int ms);
  const std::optional<CallsignRun>& Run() const { return run_; }
  // The run's current call has been sent and waits for its copy.
  bool AwaitingCall() const { return run_ && turns_.CanAnswer(); }
  const std::vector<RunRecord>& Runs() const { return workspace_.Runs().Runs(); }
  const std::optional<RecognitionDrill>& Recognition() const { return recognition_; }
  // The last recognition trial (what the page shows of it).
  const std::optional<RecognitionTrial>& LastTrial() const { return last_trial_; }
  // A key of the recognition drill: its text and its own time stamp (ms).
  void RecognitionKey(const QString& text, std::uint64_t stamp_ms);

 signals:
  // The "What" row chosen on this page (a practice mode, or a drill).
  void RowChosen(int row);

 protected:
  // A drill does not go on unseen: closing the window stops it (and saves
  // the recognition's answers).
  void hideEvent(QHideEvent* event) override;

 private:
  QWidget* BuildRunPage();
  QWidget* BuildRecognitionPage();
  void UpdateActions();
  bool Ours() const { return output_.HeldBy(OutputUser::kDrill); }
  DrillActions Actions() const;  // what the controls allow now
  void Play(const std::string& text, int wpm);
  void PlaybackState(PlaybackDriver::State state);
  void Say(const QString& text);
  void ShowConditions();  // whether band conditions apply, and which

  // The callsign run.
  CallRunSettings RunSettingsShown() const;
  void StoreRunSettings();
  // The file of calls, none for generated calls.
  void SetCallFile(const QString& path);
  void ChooseCallFile();
  void StartRun();
  void PlayCall();
  void RepeatCall();
  void AnswerCall();
  void FinishRun();
  void ShowRunStatus();
  void ShowRuns();

  // Instant recognition.
  RecognitionSet RecognitionChars() const;
  // Without a speed of its own stored, the drill shows the keying speed.
  void FollowKeyingSpeed();
  void StoreRecognitionSettings();
  void StartRecognition();
  void NextCharacter();
  void PollRecognition();
  void ShowTrial(const RecognitionTrial& trial);
  void ShowRecognitionStats();

  Workspace& workspace_;
  PlaybackDriver& playback_;
  OutputHolder& output_;
  PracticeSession& session_;
  const int first_drill_;
  Drill shown_ = Drill::kCallsignRun;
  std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTime(); };
  std::optional<std::uint64_t> next_seed_;
  // The drill's seed, which draws its calls or characters and the band of
  // each sounding (DrillBand), and the soundings so far.
  std::uint64_t band_seed_ = 0;
  std::uint64_t soundings_ = 0;
  int pause_ms_ = 700;

  std::optional<CallsignRun> run_;
  bool sound_failed_ = false;  // a device failure while the drill sounded
  DrillTurns turns_;  // when the sounding may be answered, repeated, followed
  std::optional<RecognitionDrill> recognition_;
  std::optional<RecognitionTrial> last_trial_;
  EventStampClock stamp_clock_;

  QComboBox* what_;
  QStackedWidget* pages_;
  QPushButton* start_;
  QPushButton* stop_;
  QLabel* status_;
  QLabel* conditions_;
  QTimer* next_;  // the pause before the next call or character
  QTimer* poll_;  // the recognition limit

  // Callsign run.
  QSpinBox* run_start_;
  QSpinBox* run_step_;
  QSpinBox* run_min_;
  QSpinBox* run_max_;
  QString call_file_path_;  // empty for generated calls
  QLabel* call_file_;       // shows it
  QPushButton* choose_calls_;
  QPushButton* generated_calls_;
  QLineEdit* copy_;
  QPushButton* repeat_;
  QLabel* score_;
  QListWidget* calls_;
  QTableWidget* best_;
  QLabel* run_note_;  // what the marks of the best runs mean
  RunPlotChart* plot_;

  // Instant recognition.
  QComboBox* rec_chars_;
  QSpinBox* rec_limit_;
  QCheckBox* rec_adapt_;
  QSpinBox* rec_speed_;
  QLabel* rec_lesson_;  // names what the drill draws from
  KeyCatcher* catcher_;
  RecognitionChart* rec_chart_;
  QLabel* rec_note_;  // what the chart's marks mean

  Subscription conditions_changed_;
  Subscription keying_changed_;
  OutputHolder::Subscription output_changed_;  // last: gone before the controls
};

}  // namespace vellicord
