// Every callsign run's result, in a file of its own beside the settings
// file, for the high-score table (the best ten) and the plot of every run's
// score and top speed over time:
//
//   Vellicord runs 2
//   RUN <tab> WHEN <tab> SCORE <tab> TOP-WPM <tab> RIGHT <tab> CALLS [<tab> one-speed]
//
// one line a run in the order run, LF line ends; WHEN is "YYYY-MM-DD HH:MM"
// local time. "one-speed" marks a run whose calls all sounded at one speed
// whatever speed the run showed and scored by: the versions that wrote
// "Vellicord runs 1" keyed every call so, and each run of such a file is
// read as marked (and written back marked). The file is replaced
// atomically; a damaged one is repaired or set aside as the practice
// statistics are (LoadRepairableFile).
//
// Plain values and functions of files, and RunsStore, the runs of one file
// as the drill page and the command line's run record them; one thread at
// a time per file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "practice/practice_charts.h"
#include "practice/repairable_file.h"

namespace vellicord {

inline constexpr std::size_t kHighScores = 10;

struct RunRecord {
  std::string when;  // "YYYY-MM-DD HH:MM"
  int score = 0;
  int top_wpm = 0;
  int right = 0;
  int calls = 0;
  // Its calls sounded at one speed, not at the speeds shown: its score and
  // top speed are those shown, not heard.
  bool one_speed = false;
  bool operator==(const RunRecord&) const = default;
};

// What the window and run say of the `marked` one_speed runs of a list
// ("recorded before ..., so their scores ... as heard"); empty when none.
std::string OneSpeedNote(std::size_t marked);

std::string SerializeRuns(const std::vector<RunRecord>& runs);
// Skips damaged lines into *skipped; false with *error when the text is not
// this format at all.
bool ParseRuns(std::string_view text, std::vector<RunRecord>* runs, std::string* error,
               SkippedLines* skipped);

struct LoadedRuns {
  std::vector<RunRecord> runs;
  LoadedFile file;
};
LoadedRuns LoadRunsFile(const std::filesystem::path& path);
bool SaveRunsFile(const std::filesystem::path& path, const std::vector<RunRecord>& runs,
                  std::string* error);

// The runs file of a folder: read once, each run added and written back.
class RunsStore {
 public:
  explicit RunsStore(std::filesystem::path path) : path_(std::move(path)) {}
  RunsStore(const RunsStore&) = delete;
  RunsStore& operator=(const RunsStore&) = delete;

  // Reads the file, once: a message for the user when it was damaged or
  // cannot be used, else empty (and empty on every later call).
  std::string Read();
  const std::vector<RunRecord>& Runs() const { return runs_; }
  const std::filesystem::path& Path() const { return path_; }
  // False when the file could not be used: runs stay in memory.
  bool Writable() const { return writable_; }
  // Adds a run (reading the file first if it was not yet) and writes the
  // file. False with *error when it could not be written; true without
  // writing when it is not usable.
  bool Add(const RunRecord& run, std::string* error);

 private:
  std::filesystem::path path_;
  bool read_ = false;
  bool writable_ = true;
  std::vector<RunRecord> runs_;
};

// The best runs, at most `most`: highest score first, then higher top speed,
// then the earlier run.
std::vector<RunRecord> HighScores(const std::vector<RunRecord>& runs,
                                  std::size_t most = kHighScores);
// The place (from 1) run would take among runs' best `most`, or 0 when it
// would not be among them.
int HighScorePlace(const std::vector<RunRecord>& runs, const RunRecord& run,
                   std::size_t most = kHighScores);

// The plot of every run over time: runs left to right at equal steps (one
// run in the middle), each as a point of its score, scaled so that the best
// score reaches the top, and a point of its top speed, scaled to the keying
// speed range's top (kMaxSpeedWpm at the top, 0 at the bottom).
struct RunPlot {
  std::vector<PlotPoint> score;
  std::vector<PlotPoint> speed;
  int score_top = 0;  // the score at the top edge
};
RunPlot LayoutRunPlot(const std::vector<RunRecord>& runs, const ChartRect& area);

}  // namespace vellicord
