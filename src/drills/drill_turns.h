// The turns of a drill that adapts: a call or a character is sent, the
// learner answers it, and the next goes once it has sounded and a pause has
// passed. DrillTurns holds the interlocks between the answers and the
// player: a call may be answered once it has been sent, and only once; an
// answer given while the sounding still plays waits for its end before the
// pause starts; a repeat is asked for only between soundings and before the
// answer; Start only while no drill runs and no one holds the output.
//
// It keeps no time and plays nothing: its caller says what it sent, what
// was answered and when the player fell idle, and starts the pause when it
// is told to. Plain value; one thread at a time.
#pragma once

namespace vellicord {

// What the drill's controls allow now.
struct DrillActions {
  bool start = false;     // a drill may start
  bool stop = false;      // the drill running may stop
  bool settings = false;  // the drill's settings and the "What" list may change
  bool repeat = false;    // the current call may sound again
  bool operator==(const DrillActions&) const = default;
};

class DrillTurns {
 public:
  // A drill begins: nothing sent, nothing answered.
  void Begin() { *this = DrillTurns{}; }
  // The current call has been handed to the player.
  void Sent() { sent_ = true; }
  // The current call may be answered: sent, and not answered yet.
  bool CanAnswer() const { return sent_ && !answered_; }
  // The answer is in: the call cannot be answered again.
  void Answered() { sent_ = false; }
  // After an answer (a call's, or a character's): true when the pause
  // before the next starts now; false when the sounding still plays, and
  // the pause waits for SoundEnded.
  bool PauseNow(bool sounding);
  // The player has fallen idle: true when an answer waited for it, and the
  // pause starts now.
  bool SoundEnded();

  // running: a drill runs; output_busy: someone (this drill or another
  // page) holds the output; sounding: this drill's sounding plays;
  // repeat_left: the drill allows the current call a repeat.
  DrillActions Actions(bool running, bool output_busy, bool sounding, bool repeat_left) const;

 private:
  bool sent_ = false;      // the current call has been sent: it may be answered
  bool answered_ = false;  // answered while it sounded: the pause waits
};

}  // namespace vellicord
