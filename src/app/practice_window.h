// PracticeWindow: receiving practice. The learner picks what to practise
// (a Koch or Wabun lesson, chosen characters, callsigns, words, a QSO),
// starts it, and types what is heard into the copy field while the text
// plays hidden; Check scores the copy, shows the sent text aligned with it
// (green right, red missed, wrong or extra) and records the session in the
// practice statistics beside the settings file. At 90 % or more in a lesson
// the next lesson is offered, or taken when the learner chose so. The
// statistics tab shows per-character accuracy and the sessions' accuracy.
//
// A view of a PracticeSession, which holds the choice, the text, the score
// and the statistics and their rules; the window shows them and forwards
// what the learner does.
//
// A window of its own beside the main window, never modal: it plays through
// the workspace's player, taking the one sound output while it
// plays (the workspace's OutputHolder); it follows who holds the output, so
// it is locked while the main window plays or saves and the other way round.
// The speed, effective speed and tone boxes show and set the keying
// settings, as the main window's boxes do, and are locked while the output
// is busy. Start counts the start delay down in the status line before the
// first tone. The window opens beside the main window, or where it was
// last closed, and always on a screen. The mode and each mode's choice are
// remembered in the settings file and come back at the next start.
//
// After Check the result is laid out by group (by word, by line of a QSO),
// Replay plays the text checked again (with the keying it had), and
// "Practise my misses" plays groups of the characters the check missed.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include "app/playback_driver.h"
#include "app/workspace.h"
#include "practice/copy_score.h"
#include "practice/practice_session.h"
#include "practice/practice_stats.h"
#include "playback/output_holder.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QTimer;

namespace vellicord {

class AccuracyChart;
class DrillPage;
class LadderChart;
class SessionChart;
class SpeechControls;
class ThresholdChart;

class PracticeWindow : public QWidget {
  Q_OBJECT

 public:
  explicit PracticeWindow(Workspace& workspace, QWidget* parent = nullptr);

  // Reads the practice statistics (once; a damaged file is set aside and
  // said) and shows the window.
  void Open();

  // For tests: the seed of the next Start (otherwise random) and the clock
  // that stamps sessions.
  void SetNextSeed(std::uint64_t seed) { next_seed_ = seed; }
  void SetClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
  // For tests: the start delay's seconds pass only by CountdownTick (the
  // window's one-second timer is not started).
  void DriveCountdown() { countdown_driven_ = true; }
  // One second of the start delay has passed; at its end the text plays.
  void CountdownTick();

  const PracticeSession& Session() const { return session_; }
  const std::string& SentText() const { return session_.Text(); }
  const std::optional<CopyScore>& LastScore() const { return session_.LastScore(); }
  const PracticeStats& Stats() const { return session_.Stats(); }

 signals:
  // A session was scored (and recorded, where the file could be written).
  void Scored(double accuracy);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void BuildPracticeTab(QWidget* tab);
  void BuildStatsTab(QWidget* tab);
  // The session's choice in the controls: the lesson's range and
  // characters from the table as it is now, what the mode takes.
  void ShowChoice();
  void EnableChoice();
  void FillChosen();
  void TickedChanged();
  // Says which ticked characters sound alike (shown in Chosen characters).
  void ShowSoundAlike();
  void ShowKeying();
  void ShowLengthUnit();
  // The status line for the choice shown, when it changes.
  void SayReady();
  // A first lesson takes the Koch method's speeds while none is stored.
  void OfferFirstLessonSpeeds();
  // Why Next lesson is open as the window opens: the lesson shown was passed
  // in an earlier run.
  void SayPassedBefore();
  // Enables what can be done now.
  void UpdateActions();
  bool Ours() const { return output_.HeldBy(OutputUser::kPractice); }
  void Start();
  void Stop();
  void PlayText();  // the start delay is over
  void PlayParts();  // the text's parts, under their conditions
  // Which band conditions Start sounds under.
  void ShowConditions();
  void SayCountdown();
  void Place();
  // Where a copy's errors are, in the text's unit ("groups", "calls", ...).
  static QString WhereWrong(const std::string& unit, const QStringList& numbers);
  void Check();
  void NextLesson();
  void Replay();
  void PractiseMisses();
  // The choice shown into the settings file, for the next start.
  void Remember();
  void PlaybackState(PlaybackDriver::State state);
  void ShowResult(const CopyScore& score);
  void ShowStats();
  QString StatsPath() const;
  // Why a session is not recorded: the statistics file could not be read.
  QString NotSaved() const;
  void Say(const QString& text);
  void Tell(const QString& text);  // a message box

  Workspace& workspace_;
  PlaybackDriver& playback_;
  OutputHolder& output_;
  PracticeSession session_;
  std::function<QDateTime()> clock_ = [] { return QDateTime::currentDateTime(); };
  std::optional<std::uint64_t> next_seed_;
  KeyingCopy keying_;        // what the text was made for and plays with
  LadderSteps ladder_;  // an SNR ladder playing: the step sounding
  int seconds_to_play_ = 0;  // the start delay still to count down
  bool countdown_driven_ = false;
  bool replaying_ = false;  // the output is ours for a replay
  bool first_lesson_speeds_taken_ = false;  // once a run (OfferFirstLessonSpeeds)
  QTimer* countdown_;

  QTabWidget* tabs_;
  QScrollArea* practice_scroll_;  // the practice and drill pages
  DrillPage* drills_;  // the drills' page, in place of the practice controls
  QComboBox* mode_;
  QSpinBox* lesson_;
  QLabel* lesson_chars_;
  QListWidget* chosen_;
  QLabel* chosen_alike_;
  QSpinBox* speed_;
  QSpinBox* effective_;
  QSpinBox* tone_;
  QSpinBox* group_size_;
  QSpinBox* groups_;  // groups, calls or words; or minutes
  QComboBox* length_unit_;
  QSpinBox* start_delay_;
  QCheckBox* advance_;
  QCheckBox* same_band_;  // the band conditions' own seed every session
  SpeechControls* speech_;  // under the pages
  QPushButton* start_;
  QPushButton* stop_;
  QPushButton* check_;
  QPushButton* next_;
  QPushButton* replay_;
  QPushButton* misses_;
  QLabel* status_;
  QPlainTextEdit* copy_;
  QTextEdit* result_;
  QLabel* accuracy_;
  QLabel* conditions_;  // what Start sounds under
  LadderChart* ladder_chart_;  // an SNR ladder's result
  AccuracyChart* accuracy_chart_;
  SessionChart* session_chart_;
  ThresholdChart* threshold_chart_;
  QLabel* stats_file_;
  QLabel* confusions_;  // the most frequent, sent -> taken for
  QListWidget* history_;  // each lesson's accuracies
  AccuracyChart* keyed_chart_;  // sending practice: keyed so that it decoded right

  Subscription keying_changed_;  // the boxes follow the keying settings
  Subscription conditions_changed_;
  Subscription stats_changed_;  // the statistics tab follows the store
  OutputHolder::Subscription output_changed_;  // last: gone before the controls
};

}  // namespace vellicord
