// Every callsign run's result, in a file of its own beside the settings
// file, for the high-score table (the best ten) and the plot of every run's
// score and top speed over time:
//
//   Vellicord runs 1
//   RUN <tab> WHEN <tab> SCORE <tab> TOP-WPM <tab> RIGHT <tab> CALLS
//
// one line a run in the order run, LF line ends; WHEN is "YYYY-MM-DD HH:MM"
// local time. The file is replaced atomically; a damaged one is repaired or
// set aside as the practice statistics are (LoadRepairableFile).
//
// Plain values and functions of files; one thread at a time per file.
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
  bool operator==(const RunRecord&) const = default;
};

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
