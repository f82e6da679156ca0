// The callsign runs' file: any file loads (damaged lines skipped, the file
// as it was kept beside and the file holding what was read) or is set aside
// whole; what loaded saves and loads back the same; the best runs come in
// order and the plot stays within its area.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

#include "drills/run_scores.h"
#include "fuzz_util.h"
#include "model/settings_names.h"

using namespace vellicord;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // Every input uses this same name in a folder that lasts as long as the process, so files kept
  // beside it have to be removed before the next input.
  const auto path = fuzz::ScratchDir() / kRunScoresFileName;
  fuzz::WriteBytes(path, bytes);

  const LoadedRuns loaded = LoadRunsFile(path);
  const LoadedFile& file = loaded.file;
  // Both outcomes keep the input as it was under another name, so the message and the kept bytes
  // are checked alike for the two.
  if (file.status == RepairableStatus::kSetAside || file.status == RepairableStatus::kRepaired) {
    FUZZ_CHECK(file.message.find(path.string()) != std::string::npos &&
                   file.message.find(file.set_aside.string()) != std::string::npos,
               "the message does not name both files: " + file.message);
    FUZZ_CHECK(fuzz::ReadBytes(file.set_aside) == bytes, "the kept file is not the damaged one");
  }
  if (file.status == RepairableStatus::kSetAside) {
    FUZZ_CHECK(loaded.runs.empty(), "a damaged file left runs behind");
    // Comparing the whole listing with one name shows at once that the original name is gone and
    // that no other file was left.
    FUZZ_CHECK(fuzz::ListScratch() == std::vector<std::string>{file.set_aside.filename().string()},
               "the damaged file is still in place, or something else was written");
    std::error_code ec;
    // A file left here would spoil the listing check of a later input.
    std::filesystem::remove(file.set_aside, ec);
    return 0;
  }
  if (file.status == RepairableStatus::kRepaired) {
    FUZZ_CHECK(file.skipped > 0, "repaired without a skipped line");
    // Loading itself must have rewritten the file by now; the save further down has not run yet.
    FUZZ_CHECK(fuzz::ReadBytes(path) == SerializeRuns(loaded.runs),
               "the file does not hold what was read");
    std::error_code ec;
    std::filesystem::remove(file.set_aside, ec);
  } else {
    // Any status besides the three named ends here, with the loader's message as the detail.
    FUZZ_CHECK(file.status == RepairableStatus::kRead,
               "neither read nor repaired nor set aside: " + file.message);
    FUZZ_CHECK(file.message.empty(), "a message for a file that was read: " + file.message);
  }

  const auto best = HighScores(loaded.runs);
  // With fewer runs than kHighScores every run must be returned, and with none the list is empty.
  FUZZ_CHECK(best.size() == std::min(kHighScores, loaded.runs.size()), "not the best ten");
  for (std::size_t i = 1; i < best.size(); ++i) {
    // Equal scores may stand in either order.
    FUZZ_CHECK(best[i - 1].score >= best[i].score, "the best runs are out of order");
  }
  // The corner is off zero so that a layout which ignores the origin shows: x must lie in 5 to 305
  // and y in 7 to 127, edges included.
  const ChartRect area{5, 7, 300, 120};
  const RunPlot plot = LayoutRunPlot(loaded.runs, area);
  for (const auto* line : {&plot.score, &plot.speed}) {
    // Both lines need a point for every run, so no runs means two empty lines.
    FUZZ_CHECK(line->size() == loaded.runs.size(), "a point missing from the plot");
    for (const PlotPoint& p : *line) {
      FUZZ_CHECK(p.x >= area.x && p.x <= area.x + area.w && p.y >= area.y && p.y <= area.y + area.h,
                 "a point outside the plot");
    }
  }

  std::string error;
  FUZZ_CHECK(SaveRunsFile(path, loaded.runs, &error), error);
  const std::string saved = fuzz::ReadBytes(path);
  const LoadedRuns again = LoadRunsFile(path);
  // A repaired status fails too: it would mean that saving wrote a line the loader skips.
  FUZZ_CHECK(again.file.status == RepairableStatus::kRead,
             "a saved file does not load: " + again.file.message);
  FUZZ_CHECK(again.runs == loaded.runs, "saving and loading changed the runs");
  // The runs are written out again and compared with the bytes on disk, which catches a difference
  // in the text that comparing the runs alone could miss.
  FUZZ_CHECK(SerializeRuns(again.runs) == saved, "saving twice gives different files");
  return 0;
}
