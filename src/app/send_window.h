// SendWindow: sending practice. The learner keys with the keyboard, a USB
// paddle adapter that presents itself as a keyboard, or the mouse over the
// keying area; hears the sidetone; sees what was keyed decoded, character
// by character as each one's character space passes; and sees the fist
// measured over the last characters in the weight control's terms, with
// histograms of the marks and gaps and the timing strip of a chosen word or
// character against the ideal one. A button offers the measured values as
// the keying values (the keying settings take them).
//
// Modes: free (key anything), and echo: a group (a Koch lesson's
// characters, chosen characters, a callsign or a word) is played through the live sender, the
// page waits for the first key-down, the learner keys it back and the
// decoded copy is scored as receiving is, shown green and red (until the
// next verdict, with the tally of the groups since the page opened) and
// recorded per character in the practice statistics; the next group
// follows.
//
// A view over core objects: the keying session (keyer, decoder and fist),
// the echo drill and the page's settings (src/sending), the sidetone
// (src/playback) and the workspace's practice statistics. Key times are the
// events' own timestamps (ms), mapped onto the window's clock by the
// smallest delay seen, so a window busy for a while still hands the keyer
// and the decoder the times the keys moved. Auto-repeated key events are
// ignored.
//
// The page opens where and as large as it was closed, within the screen
// (a smaller screen scrolls it), and Esc closes it.
//
// The page holds the sound output (OutputUser::kSending) while it is open,
// for its sidetone and its echo groups; while another user holds it the
// page says so and keys silently, and takes it as soon as it is free.
// User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFrame>
#include <QWidget>

#include "app/playback_driver.h"
#include "app/send_keys.h"
#include "app/workspace.h"
#include "charts/accessibility.h"
#include "sending/echo_drill.h"
#include "sending/fist_measure.h"
#include "sending/keying_session.h"
#include "sending/send_settings.h"
#include "practice/copy_score.h"
#include "playback/output_holder.h"
#include "playback/sidetone.h"
#include "radio/pass_through.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTextEdit;
class QTimer;

namespace vellicord {

class FistHistogramChart;
class TimingStripChart;

// The area that takes the key: focus it (click, or Tab to it) and key. The
// click that focuses it keys nothing; it is framed while it has the focus.
// To a screen reader it is a canvas named "Keying area" whose words say
// which keys key it.
class KeyingArea : public QFrame, public AccessibleContent {
  Q_OBJECT

 public:
  explicit KeyingArea(QWidget* parent = nullptr);
  QAccessible::Role ContentRole() const override { return QAccessible::Canvas; }
  QString ContentText() const override;
  // To be called when the keys change: the words follow.
  void KeysChanged() { ShowFocus(); }
  // An input moved: down or up, at the event's own time (ms).
  std::function<void(KeyInput input, bool down, double t_ms)> moved;
  SendKeys keys = SendKeys::Defaults();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<KeyInput> InputOf(const QKeyEvent& e) const;
  // An event's timestamp as ms that go on growing.
  double Time(quint64 timestamp);
  void Move(KeyInput input, bool down, double t_ms);
  // Says whether the keys go here.
  void ShowFocus();
  QLabel* label_;
  bool focus_by_click_ = false;  // the focus came with a press not yet handled
  bool held_[3] = {false, false, false};
  double last_ms_ = 0;
  std::optional<quint64> last_timestamp_;
  double wraps_ms_ = 0;
};

class SendWindow : public QWidget {
  Q_OBJECT

 public:
  // Plays its echo groups through the workspace's player and records their
  // scores in the workspace's practice statistics.
  SendWindow(Workspace& workspace, SidetoneFactory sidetone, QWidget* parent = nullptr);
  ~SendWindow() override;

  // Shows the window and starts the sidetone (when the output is free).
  void Open();

  // For tests: the clock the page keeps time on (ms, steady; otherwise the
  // monotonic clock), and one turn of its timers at that time.
  void SetClock(std::function<double()> now_ms) { clock_ = std::move(now_ms); }
  void Tick();
  // For tests: the seed of the next echo group (otherwise random).
  void SetNextSeed(std::uint64_t seed) { next_seed_ = seed; }

  KeyingArea& Area() { return *area_; }
  QString DecodedText() const;
  MeasuredFist Fist() const;
  const KeyingDecoder& Decoder() const { return keying_.Decoder(); }
  const std::string& EchoGroup() const { return echo_.Group(); }
  const std::optional<CopyScore>& LastScore() const { return echo_.LastScore(); }
  bool SidetoneOn() const { return sidetone_ != nullptr; }
  const SidetoneTone& Tone() const { return tone_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Build();
  // The settings in the controls.
  void ShowSettings();
  // The Koch lesson's box or the chosen characters, for the source shown.
  void ShowSource();
  // Changes the settings and writes what changed.
  void Change(const std::function<void(SendSettings&)>& change);
  bool Echoing(EchoDrill::State state) const { return echo_.CurrentState() == state; }
  // Where it was last closed, else beside the main window; within the
  // screen's available area as far as its size allows.
  void Place();
  // Taller or wider where the page's least has grown past what is shown
  // (echo mode's lines), as far as the screen allows.
  void GrowToPage();
  void KeyerChanged();
  void KeysEdited(QLineEdit* edit, std::vector<BoundKey>* keys,
                  std::string SendSettings::*stored);
  void TakeOutput();
  // The pass-through of the learner's keying, where the settings ask for it.
  void StartPassThrough();
  void PassThroughTo(double t_ms);
  void OutputChanged();
  void Moved(KeyInput input, bool down, double event_ms);
  double NowMs() const;  // on the events' time scale
  double ClockMs() const { return clock_(); }
  void Run();            // the keyer and the decoder up to now
  // ... up to t_ms on the events' scale (at most now): a key event runs them
  // to its own time only, since events handled late may still be queued
  // behind it.
  void RunTo(double t_ms);
  void Decoded(const std::vector<DecodedChar>& chars);
  void ShowFist();
  void FillWords();
  void ShowStrip();
  void TakeMeasured();
  // What was keyed is gone: nothing decoded is shown.
  void ShowCleared();
  void ModeChanged();
  void NextGroup();
  // The group in writing, to key back from; why (when not empty) in the
  // status line.
  void ShowGroup(const QString& why);
  void PlayFailed();
  void PlaybackState(PlaybackDriver::State state);
  // A group's score, the session's tally; recorded in the statistics.
  void ShowScore(const CopyScore& score);
  void Say(const QString& text);
  // Tells a screen reader what was just decoded: each character, or each
  // word as it ends.
  void AnnounceDecoded(const std::vector<DecodedChar>& chars);
  // The status line's text once the page can key, for the mode chosen.
  QString ReadyText() const;
  // With VELLICORD_SEND_REPORT naming a file, the decoded text and the fist
  // measured are written there as each character is decided (for the
  // end-to-end check of the real window; nothing otherwise).
  void Report();

  Workspace& workspace_;
  PlaybackDriver& playback_;
  OutputHolder& output_;
  SidetoneFactory sidetone_factory_;
  std::function<double()> clock_;
  std::optional<double> event_offset_ms_;  // clock less event time, least seen
  std::optional<std::uint64_t> next_seed_;
  std::string report_path_;

  SidetoneTone tone_;
  std::unique_ptr<SidetoneOutput> sidetone_;
  SendSettings settings_;  // as the settings file holds them
  KeyingSession keying_;
  EchoDrill echo_;  // its tally since the page opened

  bool open_ = false;  // from Open to the close
  // A group failed to play since the page opened: the groups are shown.
  bool play_failed_ = false;

  QTimer* keyer_timer_;
  QTimer* poll_timer_;
  // The learner's keying passed through to the key line (Sound > Key
  // line...), while the page holds the sound output; its timer runs the
  // edges held for the PTT's lead and the PTT's tail.
  std::unique_ptr<PassThrough> pass_;
  QTimer* pass_timer_;
  QTimer* next_timer_;
  QComboBox* mode_;
  QComboBox* source_;
  QSpinBox* koch_;
  QLineEdit* chosen_;
  QComboBox* keyer_mode_;
  QCheckBox* dot_memory_;
  QCheckBox* dash_memory_;
  QCheckBox* wabun_;
  QCheckBox* announce_words_;
  QString word_heard_;  // the word being decoded, to be announced whole
  QLineEdit* straight_keys_;
  QLineEdit* dot_keys_;
  QLineEdit* dash_keys_;
  QSpinBox* measured_;
  KeyingArea* area_;
  QLabel* group_label_;
  QLabel* verdict_;  // the last group's score and the session's, until the next
  QTextEdit* decoded_;
  QLabel* readout_;
  FistHistogramChart* marks_chart_;
  FistHistogramChart* gaps_chart_;
  QComboBox* strip_word_;
  QComboBox* strip_char_;
  TimingStripChart* strip_;
  QPushButton* take_;
  QPushButton* clear_;
  QLabel* status_;
  QScrollArea* scroll_;
  QMetaObject::Connection focus_followed_;  // scrolls the focus into sight

  Subscription keying_changed_;
  OutputHolder::Subscription output_changed_;  // last: gone before the controls
};

}  // namespace vellicord
