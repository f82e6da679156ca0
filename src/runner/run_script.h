// A scripted run: the operator's transmissions at their times, read from a
// text file, played on a RunSession with no sound card. A line a thing the
// operator does, blank lines and lines from "#" on ignored:
//
//   TIME [send] TEXT      sends TEXT (typed, or macros by their key words
//                         F1 to F8, with $MYCALL, $CALL, $NR, $EXCH)
//   TIME keys D U D U...  keys by hand: each pair a key-down and its key-up,
//                         ms after TIME; what it decodes to is sent
//   TIME log CALL FIELD...  logs a contact: the call and the exchange's
//                         fields as copied ($CALL and $SENT, the exchange
//                         the station sent, may stand for them)
//   TIME end              the run ends there
//
// TIME is ms since the run began (never before the line above's), or +MS:
// that long after the band has gone quiet once the stations have had time
// to answer (kAnswerMs after the operator's last element: no station
// sending then, and the operator's keying over). After the last line the
// run goes on until the band is quiet so and kRunOutMs more. $CALL is the
// station heard last, $SENT its exchange as it keyed it.
//
// Plain values and pure functions, except PlayScript, which drives the
// session it is given; one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sending/key_timings.h"
#include "model/code_table.h"
#include "runner/contests.h"
#include "runner/run_session.h"

namespace vellicord {

struct ScriptLine {
  enum class Kind : std::int8_t { kSend, kKeys, kLog, kEnd };
  Kind kind = Kind::kSend;
  double ms = 0;
  bool after_quiet = false;   // +MS
  std::string text;           // kSend: as written; kLog: the call
  Exchange fields;            // kLog
  std::vector<KeySpan> keys;  // kKeys: from the line's time, ms
  int line_number = 0;
  bool operator==(const ScriptLine&) const = default;
};

// The script's lines, or nothing and *error naming the line and what is
// wrong with it.
std::optional<std::vector<ScriptLine>> ParseRunScript(std::string_view text, std::string* error);

inline constexpr double kRunOutMs = 2000;
// Longer than any caller's reaction with the run's spread on it.
inline constexpr double kAnswerMs = 1500;
// A +MS line waits this long at most for the band to go quiet.
inline constexpr double kLongestWaitMs = 120000;

// What the operator did, for the run's record.
struct ScriptedRun {
  std::vector<LogEntry> log;
  // The text each send and keys line sent, in order, with its times.
  struct Sent {
    int line_number = 0;
    std::string text;
    double start_ms = 0, end_ms = 0;
  };
  std::vector<Sent> sent;
};

// Turns a send line's text into what is keyed: the macros' words and the
// $ names put in (the call heard is given). Pure of the session.
using ScriptExpander = std::function<std::string(std::string_view text, const std::string& call_heard,
                                                 int serial)>;
// Takes the next frames of the band; false stops the run (a write failed).
using ScriptFrames = BandFrames;

// Plays the lines on the session, its frames to `frames` as they are
// rendered; false with *error when a frame could not be taken, a +MS line
// waited in vain, or a keys line decodes to nothing. Ends early, true, at
// the end of a competition's time or when *interrupted is set.
bool PlayScript(RunSession& session, const std::vector<ScriptLine>& lines, const CodeTable& table,
                const ScriptExpander& expand, const ScriptFrames& frames, ScriptedRun* run,
                std::string* error, const std::atomic<bool>* interrupted = nullptr);

// The station heard last: the one of the last station's transmission, or
// kOperator when none has sent.
int LastHeard(const Runner& run);

}  // namespace vellicord
