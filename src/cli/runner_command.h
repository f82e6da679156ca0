// vellicord-cli runner: a contest or pile-up run, live in a terminal or
// from a script of the operator's transmissions.
//
// The run's band is the settings' band conditions with the flags' changes:
// the noise (--snr, in 500 Hz) is the level the callers are drawn around,
// the receiver's bandwidth and pitch (--bandwidth, --tone) are where they
// are heard, and the keying speed (--wpm) is the operator's and the middle
// of the callers'.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "cli/options.h"
#include "model/code_table.h"
#include "runner/contests.h"
#include "runner/run_script.h"
#include "runner/run_session.h"

namespace vellicord::cli {

// Live: plays the run on the default sound output and sends each line typed
// (Enter), a function key F1 to F8 (or its word) at once as its macro;
// "log CALL FIELD..." logs a contact. Ends on Ctrl+C, the end of the input,
// or a competition's end; prints the log's check and writes --log.
// With --script: plays the file's lines with no sound card, writes the
// band's sound to --out and the record to --log, and prints the check.
// 0 when the run went to its end, 1 on an error (a message was printed),
// 130 when interrupted.
int RunRunner(const Options& options, const CodeTable& table, const std::atomic<bool>& interrupted);

// The run's record as JSON: the setup, the callers, every event with its
// time (who sent what, who came, left and logged), the operator's log with
// each entry's check, what the stations logged, and the score.
std::string RunRecordJson(const RunSession& session, const std::vector<LogEntry>& log);

}  // namespace vellicord::cli
