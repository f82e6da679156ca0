/*
 * Turns the table of runner results into text and back, ranks the runs of one mode and contest,
 * and keeps one file's table in memory. Reading splits each line at its tabs and takes a run only
 * when all its fields hold; ranking and placing share one comparison, so a list and a place agree.
 * The store loads its file at the first Read or Add, and each Add writes the whole table again, so
 * loading has to come first.
 */
#include "runner/runner_runs.h"

#include <algorithm>

#include "model/atomic_file.h"
#include "model/numbers.h"
#include "runner/run_settings.h"

namespace vellicord {
namespace {

constexpr std::string_view kHeader = "Vellicord runner 1";
constexpr std::uint64_t kMaxRunnerFileBytes = 4ull << 20;
constexpr int kFields = 9;
// No run scores more: every contact of a day at the most points and
// multipliers there are.
constexpr int kMostScore = 1000000000;

// The limits passed here, 525600 and 1000000000, fit an int, so the narrowing loses nothing. On
// failure *value keeps what it had.
bool Whole(std::string_view text, int max, int* value) {
  const ParsedNumber<std::int64_t> parsed = ParseWhole(text, 0, max);
  if (!parsed) return false;
  *value = static_cast<int>(*parsed);
  return true;
}

// Better compares stamps as strings, which is order in time only because this shape has a fixed
// width with the year first.
bool IsStamp(std::string_view when) {
  constexpr std::string_view kShape = "dddd-dd-dd dd:dd";
  if (when.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < when.size(); ++i) {
    const bool digit = when[i] >= '0' && when[i] <= '9';
    if (kShape[i] == 'd' ? !digit : when[i] != kShape[i]) return false;
  }
  return true;
}

// May leave *run half filled when it returns false; ParseRunnerRuns then drops it.
bool ParseRunLine(std::string_view line, RunnerRun* run) {
  std::string_view f[kFields];
  int n = 0;
  for (std::size_t pos = 0;;) {
    if (n == kFields) return false;  // a field too many
    const std::size_t tab = line.find('\t', pos);
    f[n++] = line.substr(pos, tab == std::string_view::npos ? tab : tab - pos);
    if (tab == std::string_view::npos) break;
    pos = tab + 1;
  }
  if (n != kFields || f[0] != "RUN" || !IsStamp(f[1])) return false;
  const std::optional<RunMode> mode = RunModeFromName(f[2]);
  const Contest* contest = FindContest(f[3]);
  // The stored word must be the id itself, since runs are later picked by comparing this string.
  if (!mode || !contest || contest->id != f[3]) return false;
  run->when = std::string(f[1]);
  run->mode = *mode;
  run->contest = std::string(f[3]);
  // The contacts are read before the good ones because they are their limit: with 12 contacts, 13
  // good ones fail the line.
  return Whole(f[4], 24 * 60 * 365, &run->minutes) && Whole(f[5], kMostScore, &run->qsos) &&
         Whole(f[6], run->qsos, &run->good) && Whole(f[7], kMostScore, &run->raw_score) &&
         Whole(f[8], kMostScore, &run->score);
}

bool Better(const RunnerRun& a, const RunnerRun& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.good != b.good) return a.good > b.good;
  return a.when < b.when;
}

}  // namespace

std::string SerializeRunnerRuns(const std::vector<RunnerRun>& runs) {
  std::string out(kHeader);
  out += '\n';
  for (const RunnerRun& r : runs) {
    out += "RUN\t" + r.when + "\t" + NameOf(r.mode).stored + "\t" + r.contest + "\t" + std::to_string(r.minutes) +
           "\t" + std::to_string(r.qsos) + "\t" + std::to_string(r.good) + "\t" + std::to_string(r.raw_score) +
           "\t" + std::to_string(r.score) + "\n";
  }
  return out;
}

bool ParseRunnerRuns(std::string_view text, std::vector<RunnerRun>* runs, std::string* error,
                     SkippedLines* skipped) {
  std::vector<RunnerRun> parsed;
  const auto line = [&](std::string_view l) -> std::string {
    RunnerRun run;
    if (!ParseRunLine(l, &run)) {
      return "a run needs RUN, when (YYYY-MM-DD HH:MM), the mode, the contest, the minutes, the "
             "contacts, those good, the raw and the verified score";
    }
    parsed.push_back(std::move(run));
    return {};
  };
  const auto header = [](std::string_view l) { return l == kHeader; };
  // *runs is replaced only after the whole text was taken, so a failure leaves the caller's table
  // as it was.
  if (!ParseLines(text, header, kHeader, line, skipped, error)) return false;
  *runs = std::move(parsed);
  return true;
}

std::vector<RunnerRun> BestRunnerRuns(const std::vector<RunnerRun>& runs, RunMode mode, std::string_view contest,
                                      std::size_t most) {
  std::vector<RunnerRun> best;
  for (const RunnerRun& r : runs) {
    if (r.mode == mode && r.contest == contest) best.push_back(r);
  }
  // partial_sort must not be given a middle past the end, so with 4 matching runs and a most of 10
  // only 4 are sorted and kept.
  const std::size_t kept = std::min(most, best.size());
  std::partial_sort(best.begin(), best.begin() + static_cast<std::ptrdiff_t>(kept), best.end(), Better);
  best.resize(kept);
  return best;
}

int RunnerRunPlace(const std::vector<RunnerRun>& runs, const RunnerRun& run, std::size_t most) {
  std::size_t better = 0;
  for (const RunnerRun& r : runs) better += r.mode == run.mode && r.contest == run.contest && Better(r, run);
  // With a most of 10, nine better runs give place 10 and ten give 0. A run already in the list
  // does not count against itself.
  return better < most ? static_cast<int>(better) + 1 : 0;
}

std::string RunnerRunsStore::Read() {
  if (read_) return {};
  // Set before loading, so a file that cannot be used is not tried again.
  read_ = true;
  const LoadedFile loaded =
      LoadRepairableValue(path_, "The runner's best runs", "This run will not be saved.", "a new table begins",
                          kMaxRunnerFileBytes, ParseRunnerRuns, SerializeRunnerRuns, &runs_);
  writable_ = loaded.status != RepairableStatus::kUnusable;
  return loaded.message;
}

bool RunnerRunsStore::Add(const RunnerRun& run, std::string* error) {
  // Without this, a first Add would replace the file's earlier runs with the new one alone.
  Read();
  runs_.push_back(run);
  // After a failed write the run stays in runs_, so the next Add that succeeds writes it too.
  if (!writable_ || WriteFileAtomically(path_, SerializeRunnerRuns(runs_), error)) return true;
  *error = "The runner's run could not be saved: " + *error;
  return false;
}

}  // namespace vellicord
