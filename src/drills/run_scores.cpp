/*
 * Turns lists of runs into tab-separated text and back, keeps them on disk, and ranks and plots
 * them. LoadRunsFile hands both ParseRuns and SerializeRuns to LoadRepairableValue, so the two
 * must agree on the format. RunsStore sits on top: its first Read or Add loads the file, and each
 * Add appends to the list in memory and, while the file is usable, writes the whole list again.
 * HighScores and HighScorePlace rank by the same rule, Better.
 */
#include "drills/run_scores.h"

#include <algorithm>

#include "model/atomic_file.h"
#include "model/keying.h"
#include "model/numbers.h"

namespace vellicord {
namespace {

constexpr std::string_view kHeader = "Vellicord runs 2";
// Every run of a file with this header sounded at one speed.
constexpr std::string_view kOneSpeedHeader = "Vellicord runs 1";
constexpr std::string_view kOneSpeedMark = "one-speed";
constexpr std::uint64_t kMaxRunsFileBytes = 4ull << 20;

bool ParseField(std::string_view text, int max, int* value) {
  const ParsedNumber<std::int64_t> parsed = ParseWhole(text, 0, max);
  if (!parsed) return false;
  *value = static_cast<int>(*parsed);
  return true;
}

// "YYYY-MM-DD HH:MM", digits where digits go.
bool IsStamp(std::string_view when) {
  constexpr std::string_view kShape = "dddd-dd-dd dd:dd";
  if (when.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < when.size(); ++i) {
    const bool digit = when[i] >= '0' && when[i] <= '9';
    if (kShape[i] == 'd' ? !digit : when[i] != kShape[i]) return false;
  }
  return true;
}

// Six fields make a plain run, seven one that must end in the mark. CALLS (f[5]) is parsed before
// RIGHT (f[4]) because it is the upper limit for it: 51 right of 50 calls fails. On false *run may
// be partly filled, so the caller must drop it.
bool ParseRunLine(std::string_view line, RunRecord* run) {
  std::string_view f[7];
  std::size_t n = 0;
  for (std::size_t pos = 0; n < 7;) {
    const std::size_t tab = line.find('\t', pos);
    f[n++] = line.substr(pos, tab == std::string_view::npos ? tab : tab - pos);
    if (tab == std::string_view::npos) break;
    pos = tab + 1;
    if (n == 7) return false;  // an eighth field
  }
  if (n == 7 && f[6] != kOneSpeedMark) return false;
  run->one_speed = n == 7;
  // A score is at most every call at the top speed with the longest calls.
  return n >= 6 && f[0] == "RUN" && IsStamp(f[1]) && ParseField(f[2], 100000000, &run->score) &&
         ParseField(f[3], kMaxSpeedWpm, &run->top_wpm) && ParseField(f[5], 1000000, &run->calls) &&
         ParseField(f[4], run->calls, &run->right) && (run->when = std::string(f[1]), true);
}

bool Better(const RunRecord& a, const RunRecord& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.top_wpm != b.top_wpm) return a.top_wpm > b.top_wpm;
  // Stamps have a fixed width with the year first, so comparing them as text puts them in order of
  // time.
  return a.when < b.when;
}

}  // namespace

// The header written is the newer one even for runs read from an older file, so the mark on each
// line is what carries one_speed over.
std::string SerializeRuns(const std::vector<RunRecord>& runs) {
  std::string out(kHeader);
  out += '\n';
  for (const RunRecord& r : runs) {
    out += "RUN\t" + r.when + "\t" + std::to_string(r.score) + "\t" + std::to_string(r.top_wpm) +
           "\t" + std::to_string(r.right) + "\t" + std::to_string(r.calls);
    if (r.one_speed) out += "\t" + std::string(kOneSpeedMark);
    out += '\n';
  }
  return out;
}

std::string OneSpeedNote(std::size_t marked) {
  if (marked == 0) return {};
  // A whole sentence for each count, so that a translation can inflect it.
  if (marked == 1) {
    return "recorded before the calls sounded at the speeds a run shows: every call then sounded "
           "at one speed, so its score and top speed are as shown, not as heard";
  }
  return "recorded before the calls sounded at the speeds a run shows: every call then sounded at "
         "one speed, so their scores and top speeds are as shown, not as heard";
}

bool ParseRuns(std::string_view text, std::vector<RunRecord>* runs, std::string* error,
               SkippedLines* skipped) {
  std::vector<RunRecord> parsed;
  bool one_speed_file = false;
  const auto line = [&](std::string_view l) -> std::string {
    RunRecord run;
    // The older header already says this of every run, so a mark on a line under it counts as
    // damage.
    if (!ParseRunLine(l, &run) || (one_speed_file && run.one_speed)) {
      return "a run needs RUN, when (YYYY-MM-DD HH:MM), score, top speed (WPM), the calls right "
             "and the calls";
    }
    run.one_speed = run.one_speed || one_speed_file;
    parsed.push_back(std::move(run));
    return {};
  };
  const auto header = [&](std::string_view l) {
    // Kept for the line callback, which needs to know the header's kind before it sees a run.
    one_speed_file = l == kOneSpeedHeader;
    return l == kHeader || one_speed_file;
  };
  if (!ParseLines(text, header, kHeader, line, skipped, error)) return false;
  *runs = std::move(parsed);
  return true;
}

LoadedRuns LoadRunsFile(const std::filesystem::path& path) {
  LoadedRuns result;
  result.file = LoadRepairableValue(path, "The callsign runs' scores",
                                    "This run's score will not be saved.", "a new table begins",
                                    kMaxRunsFileBytes, ParseRuns, SerializeRuns, &result.runs);
  return result;
}

bool SaveRunsFile(const std::filesystem::path& path, const std::vector<RunRecord>& runs,
                  std::string* error) {
  if (WriteFileAtomically(path, SerializeRuns(runs), error)) return true;
  *error = "The callsign run's score could not be saved: " + *error;
  return false;
}

std::string RunsStore::Read() {
  if (read_) return {};
  // Set before loading, so a file that could not be used is not tried again.
  read_ = true;
  LoadedRuns loaded = LoadRunsFile(path_);
  runs_ = std::move(loaded.runs);
  writable_ = loaded.file.status != RepairableStatus::kUnusable;
  return loaded.file.message;
}

bool RunsStore::Add(const RunRecord& run, std::string* error) {
  Read();
  // The run stays in the list even if the save fails, and the next Add then writes it along with
  // its own.
  runs_.push_back(run);
  return !writable_ || SaveRunsFile(path_, runs_, error);
}

std::vector<RunRecord> HighScores(const std::vector<RunRecord>& runs, std::size_t most) {
  std::vector<RunRecord> best = runs;
  const std::size_t kept = std::min(most, best.size());
  std::partial_sort(best.begin(), best.begin() + static_cast<std::ptrdiff_t>(kept), best.end(),
                    Better);
  // partial_sort leaves the elements after the first `kept` in no particular order, so they are
  // cut off.
  best.resize(kept);
  return best;
}

// Counts the runs strictly better than this one: with `most` 10, nine better give place 10 and ten
// give 0. Better is false for equal runs, so a run already in the list does not count against
// itself.
int HighScorePlace(const std::vector<RunRecord>& runs, const RunRecord& run, std::size_t most) {
  std::size_t better = 0;
  for (const RunRecord& r : runs) better += Better(r, run);
  return better < most ? static_cast<int>(better) + 1 : 0;
}

RunPlot LayoutRunPlot(const std::vector<RunRecord>& runs, const ChartRect& area) {
  RunPlot plot;
  for (const RunRecord& r : runs) plot.score_top = std::max(plot.score_top, r.score);
  std::vector<double> scores, speeds;
  for (const RunRecord& r : runs) {
    // Percent of the best score: 500 beside a best of 1000 gives 50. When every score is 0 the
    // division is skipped and the points lie at 0.
    scores.push_back(plot.score_top > 0 ? 100.0 * r.score / plot.score_top : 0);
    speeds.push_back(100.0 * r.top_wpm / kMaxSpeedWpm);
  }
  plot.score = LayoutPercentPlot(scores, area);
  plot.speed = LayoutPercentPlot(speeds, area);
  return plot;
}

}  // namespace vellicord
