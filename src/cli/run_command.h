// vellicord-cli run: a callsign run in a terminal, played live.
#pragma once

#include <atomic>

#include "cli/options.h"
#include "model/code_table.h"

namespace vellicord::cli {

// Plays the run's calls one at a time on the default sound output and reads
// the copy of each from standard input, a line a call (an empty line repeats
// the call once); shows the score and the speed as it goes, and at the end
// records the run in the data folder (--folder, else the user's; see
// model/data_folder.h) and says its place among the best. 0 when the run was completed, 1 on an error (a message was printed),
// 130 when interrupted; a run ended early by the end of the input is not
// recorded.
int RunCallsignRun(const Options& options, const CodeTable& table,
                   const std::atomic<bool>& interrupted);

}  // namespace vellicord::cli
