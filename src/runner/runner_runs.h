// Every run's result, in a file of its own beside the settings file, for
// the best runs of each mode and contest:
//
//   Vellicord runner 1
//   RUN <tab> WHEN <tab> MODE <tab> CONTEST <tab> MINUTES <tab> QSOS <tab> GOOD <tab> RAW <tab> SCORE
//
// one line a run in the order run, LF line ends; WHEN is "YYYY-MM-DD HH:MM"
// local time, MODE a stored mode name ("pileup"), CONTEST a contest's id
// ("wpx"), MINUTES how long the run went (whole minutes), QSOS the entries
// logged (dupes too), GOOD those the check found good, RAW and SCORE the raw
// and verified scores. The file is replaced atomically; a damaged one is
// repaired or set aside as the practice statistics are
// (LoadRepairableFile), with a message naming it.
//
// Plain values and functions of files, and RunnerRunsStore, the runs of one
// file as the runner's page records them; one thread at a time per file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "practice/repairable_file.h"
#include "runner/runner.h"

namespace vellicord {

inline constexpr std::size_t kBestRunnerRuns = 10;

struct RunnerRun {
  std::string when;  // "YYYY-MM-DD HH:MM"
  RunMode mode = RunMode::kPileUp;
  std::string contest;  // a Contests() id
  int minutes = 0;
  int qsos = 0;
  int good = 0;
  int raw_score = 0;
  int score = 0;  // verified
  bool operator==(const RunnerRun&) const = default;
};

std::string SerializeRunnerRuns(const std::vector<RunnerRun>& runs);
// Skips damaged lines into *skipped; false with *error when the text is not
// this format at all.
bool ParseRunnerRuns(std::string_view text, std::vector<RunnerRun>* runs, std::string* error,
                     SkippedLines* skipped);

// The runs of that mode and contest, at most `most`: the highest verified
// score first, then more good contacts, then the earlier run.
std::vector<RunnerRun> BestRunnerRuns(const std::vector<RunnerRun>& runs, RunMode mode,
                                      std::string_view contest, std::size_t most = kBestRunnerRuns);
// The place (from 1) run would take among the best `most` of its mode and
// contest, or 0 when it would not be among them.
int RunnerRunPlace(const std::vector<RunnerRun>& runs, const RunnerRun& run,
                   std::size_t most = kBestRunnerRuns);

// The runs file of a folder: read once, each run added and written back.
class RunnerRunsStore {
 public:
  explicit RunnerRunsStore(std::filesystem::path path) : path_(std::move(path)) {}
  RunnerRunsStore(const RunnerRunsStore&) = delete;
  RunnerRunsStore& operator=(const RunnerRunsStore&) = delete;

  // Reads the file, once: a message for the user when it was damaged or
  // cannot be used, else empty (and empty on every later call).
  std::string Read();
  const std::vector<RunnerRun>& Runs() const { return runs_; }
  const std::filesystem::path& Path() const { return path_; }
  // False when the file could not be used: runs stay in memory.
  bool Writable() const { return writable_; }
  // Adds a run (reading the file first if it was not yet) and writes the
  // file. False with *error when it could not be written; true without
  // writing when it is not usable.
  bool Add(const RunnerRun& run, std::string* error);

 private:
  std::filesystem::path path_;
  bool read_ = false;
  bool writable_ = true;
  std::vector<RunnerRun> runs_;
};

}  // namespace vellicord
