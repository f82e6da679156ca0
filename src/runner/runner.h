// The runner: a station running on a band full of callers. The operator
// sends (a CQ, a call and the exchange, a fill, a TU); the callers hear it
// and answer after their reaction times: they call after a CQ, a QRZ or a
// TU, the stations whose calls fit a whole or a partial call call again,
// the one whose call was sent answers with its exchange, a call sent wrong
// is sent again, fills are answered, and callers that are not answered
// call again until their patience is out.
//
// What the operator sends is text (typed, from a macro, or decoded from the
// key, errors and all) with the times it started and ended. The words it
// heeds, in any case:
//   CQ, QRZ, QRZ?          callers call (after a CQ new ones come)
//   TU, TNX, 73            the contact ends; callers call
//   a call                 that station answers (its exchange if it is
//                          being worked, else its call again)
//   a call sent wrong      the station sends its call again, once or twice
//   a part: "K1", "ABC?"   the stations whose calls hold it call again (a
//                          part of letters alone needs its "?": "ABC" is
//                          taken for an exchange)
//   ? AGN                  the station worked repeats; else callers call again
//   NR?                    the station worked repeats its exchange
//   CALL?                  the station worked (or those calling) sends its call
//   QRS                    slower from then on, and repeat
//   B4                     a station worked before leaves
// Any other word beside a call counts as the operator's exchange.
//
// A contact partner (RunMode::kContact) answers a CQ with
// "MYCALL DE CALL CALL K"; sent its call, it gives its report, name and
// QTH, asking back for what the operator did not give ("UR NAME?" after an
// over without "NAME ..."); it answers "NAME?", "QTH?", "RIG?", "WX?" and
// "RST?", tells its rig and weather in its second over, and after the
// operator's "73" (or "SK", "GB", "CUL") closes, logs the contact and
// leaves. "?" or "AGN" has it repeat its last over.
//
// The run keeps no time and plays nothing: its caller hands it the clock
// (Due) and the operator's transmissions (Send) and keys what Due returns.
// Send a transmission before asking Due past its start: the stations that
// would have begun after it hold back for it (what was due before it
// happens first, and Due still hands it out). The same setup, seed and
// transmissions at the same times give the same run, however often Due
// is asked.
//
// Plain value; one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conditions/random.h"
#include "model/code_table.h"
#include "model/spoken_answers.h"
#include "runner/callers.h"
#include "runner/contests.h"

namespace vellicord {

enum class RunMode : std::int8_t {
  kPileUp,       // callers per CQ from a Poisson law of the activity
  kSingle,       // one caller at a time
  kCompetition,  // a pile-up for a set time
  kHighSpeed,    // one caller at a time, faster after each call copied
  kContact,      // a contact partner: a real exchange and a short chat
};

inline constexpr int kMinActivity = 1;
inline constexpr int kMaxActivity = 9;
inline constexpr int kDefaultMinutes = 60;
// New callers per CQ, on average, at each step of activity.
inline constexpr double kCallersPerActivity = 0.5;
// A high-speed test steps its callers' speed by this much a call.
inline constexpr int kHighSpeedStepWpm = 2;
// How likely a new caller is one worked before (a dupe).
inline constexpr double kDupeShare = 0.05;

struct RunnerSetup {
  RunMode mode = RunMode::kPileUp;
  // A Contests() id or name; a high-speed test is scored as "hst" and a
  // contact as "qso" whatever this says.
  std::string contest = "wpx";
  int activity = 3;             // kMinActivity to kMaxActivity
  int minutes = kDefaultMinutes;  // a competition's length
  std::uint64_t seed = 1;
  std::string my_call = "N0CALL";
  CallerRange callers;
  // Break-in: callers may start while the operator still sends (a LID
  // over the exchange, a tail-ender over the TU), to be heard between the
  // elements. Without it no caller starts while the operator sends, and the
  // sound mutes the band while the operator keys.
  bool qsk = false;

  // One message per setting out of range or unknown; empty when all are good.
  std::vector<std::string> Check() const;
};

inline constexpr int kOperator = -1;

// What a station keys: all a sound stage needs to key it through the band.
struct Transmission {
  int station = kOperator;  // the caller's index in Callers()
  std::string text;
  double start_ms = 0;      // since the run began
  double end_ms = 0;        // as keyed at wpm without a fist's spread
  int wpm = 0;
  double pitch_offset_hz = 0;
  double snr_db = 0;
  CallerFading fading;
  Fist fist;
  std::uint64_t sound_seed = 0;
  bool operator==(const Transmission&) const = default;
};

// Everything that happened, in order: for the run's record and its tests.
struct RunnerEvent {
  enum class Kind : std::int8_t {
    kSent,    // a transmission (the operator's or a station's)
    kJoined,  // a caller came to the frequency
    kLeft,    // a caller left (worked, out of patience, or told B4)
    kLogged,  // a station logged its contact with the operator
  };
  Kind kind = Kind::kSent;
  double time_ms = 0;
  int station = kOperator;
  std::string text;
  bool operator==(const RunnerEvent&) const = default;
};

class Runner {
 public:
  // The run, or nothing with *problems saying what is wrong.
  static std::optional<Runner> Make(const RunnerSetup& setup, const CodeTable& table,
                                    std::vector<std::string>* problems = nullptr);

  // The operator keyed `text` from start_ms to end_ms.
  void Send(std::string_view text, double start_ms, double end_ms);
  // The stations' transmissions that start by now_ms, in order of start,
  // each once.
  std::vector<Transmission> Due(double now_ms);
  // When the next planned transmission or decision is, if any.
  std::optional<double> NextMs() const;

  // A competition's time is over (other modes never end by time).
  bool Finished(double now_ms) const;

  const std::vector<Caller>& Callers() const { return callers_; }
  const std::vector<RunnerEvent>& Events() const { return events_; }
  // What the stations logged, in order: the truth a log is checked by.
  const std::vector<StationQso>& TheirLogs() const { return their_logs_; }
  const Contest& ContestRow() const { return *contest_; }
  const RunnerSetup& Setup() const { return setup_; }
  // The station being worked, or kOperator when none is.
  int Partner() const { return partner_; }

  // Spoken answers (a run for head copy): what is said after a station's
  // transmission t: the calls it sent, spelled ("K 1 A B C"); nothing for
  // the operator's own or for a text without a call.
  static std::optional<std::string> SpokenAnswer(const Transmission& t);
  // The sound is taken from from_ms to until_ms (a spoken answer): what was
  // due before from_ms happens first, and every transmission and decision
  // planned from from_ms on comes that much later, in the same order, so
  // that no station sends over the voice. Transmissions already handed out
  // by Due are not moved.
  void Hold(double from_ms, double until_ms);

  // How long text takes keyed at wpm, ms (PARIS timing, the table's codes).
  double KeyedMs(std::string_view text, int wpm) const;

 private:
  enum class State : std::int8_t { kWaiting, kCalling, kWorking, kGone };
  struct Presence {
    State state = State::kWaiting;
    int calls_left = 0;
    bool qrs = false;
    bool addressed = false;       // its call sent right (or taken as right)
    bool exchange_heard = false;  // the operator's exchange came to it
    bool exchange_sent = false;
    bool repeated = false;        // it sent its call again to correct it
    bool dupe = false;            // it was worked before
    int wpm = 0;                  // as it sends now
    std::string last_text;
    bool last_was_exchange = false;
    // A contact's: the partner's overs so far, and what it learnt.
    int overs = 0;
    std::string operator_name;
    bool operator_qth = false;
    Rng rng{0, 0};
  };
  struct Planned {
    double at_ms = 0;
    int station = 0;
    bool transmit = true;  // else a decision: call again or leave
    bool exchange = false;  // the text is the station's exchange
    std::string text;
    std::uint64_t order = 0;
  };

  Runner(const RunnerSetup& setup, const Contest& contest, const CodeTable& table);

  // Callers come after a CQ (and, in a pile-up, after a TU).
  void Arrive(double at_ms);
  int NewCaller(double at_ms);
  // Every caller still waiting or calling calls after its reaction time.
  void Prompt(double end_ms, bool after_tu, double start_ms);
  void CallAgain(int station, double at_ms);
  void Plan(int station, double at_ms, std::string text, bool exchange = false);
  void PlanDecision(int station, double at_ms);
  // The worked station's contact ends: logged if it was complete.
  void EndContact(double at_ms);
  // Plans a decision for each caller still calling that has none.
  void KeepCalling(double end_ms);
  void Leave(int station, double at_ms, std::string why);
  int Speed(int station) const;
  std::string CallText(int station, int times) const;
  std::string ExchangeText(int station);
  Transmission Keyed(const Planned& p) const;
  // Carries out what is planned up to until_ms (and at it, when through):
  // transmissions go to ready_, decisions are taken.
  void Advance(double until_ms, bool through);
  bool Active(int station) const;
  // A contact partner's answer to the operator's over.
  void ContactOver(const std::vector<std::string>& tokens, double end_ms);
  // The text without what the table does not key.
  std::string Keyable(std::string text) const;

  RunnerSetup setup_;
  const Contest* contest_;
  CodeTable table_;
  Rng arrivals_;
  std::vector<Caller> callers_;
  std::vector<Presence> presence_;
  std::vector<Planned> plan_;
  std::vector<Transmission> ready_;  // begun, not yet handed out by Due
  std::vector<RunnerEvent> events_;
  std::vector<StationQso> their_logs_;
  std::uint64_t order_ = 0;
  int partner_ = kOperator;
  int high_speed_wpm_ = 0;   // the next caller's speed in a high-speed test
};

}  // namespace vellicord
