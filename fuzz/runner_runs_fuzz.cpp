// The runner's best runs' file: any file loads (damaged lines skipped, the
// file as it was kept beside and the file holding what was read) or is set
// aside whole, with a message naming it; what loaded saves and loads back
// the same; the best runs of each mode and contest come in order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

#include "fuzz_util.h"
#include "model/atomic_file.h"
#include "model/settings_names.h"
#include "runner/runner_runs.h"

using namespace vellicord;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto path = fuzz::ScratchDir() / kRunnerRunsFileName;
  fuzz::WriteBytes(path, bytes);

  RunnerRunsStore store(path);
  const std::string message = store.Read();
  const bool kept_aside = fuzz::ListScratch().size() > 1;
  if (kept_aside) {
    FUZZ_CHECK(message.find(path.string()) != std::string::npos, "the message does not name the file: " + message);
  }
  if (!std::filesystem::exists(path)) {
    FUZZ_CHECK(store.Runs().empty(), "a file set aside left runs behind");
  } else if (kept_aside) {
    FUZZ_CHECK(fuzz::ReadBytes(path) == SerializeRunnerRuns(store.Runs()), "the file does not hold what was read");
  } else {
    FUZZ_CHECK(message.empty(), "a message for a file that was read: " + message);
  }
  for (const std::string& name : fuzz::ListScratch()) {
    if (name != path.filename().string()) {
      FUZZ_CHECK(fuzz::ReadBytes(fuzz::ScratchDir() / name) == bytes, "the kept file is not the damaged one");
      std::error_code ec;
      std::filesystem::remove(fuzz::ScratchDir() / name, ec);
    }
  }

  for (const RunnerRun& run : store.Runs()) {
    const std::vector<RunnerRun> best = BestRunnerRuns(store.Runs(), run.mode, run.contest);
    for (std::size_t i = 1; i < best.size(); ++i) {
      FUZZ_CHECK(best[i - 1].score >= best[i].score, "the best runs are out of order");
    }
    FUZZ_CHECK(RunnerRunPlace(store.Runs(), run) >= 0, "a negative place");
  }

  std::string error;
  FUZZ_CHECK(WriteFileAtomically(path, SerializeRunnerRuns(store.Runs()), &error), error);
  std::vector<RunnerRun> again;
  SkippedLines skipped;
  FUZZ_CHECK(ParseRunnerRuns(fuzz::ReadBytes(path), &again, &error, &skipped) || store.Runs().empty(),
             "a saved file does not parse: " + error);
  FUZZ_CHECK(skipped.count == 0, "a saved file has damaged lines");
  FUZZ_CHECK(store.Runs().empty() || again == store.Runs(), "saving and loading changed the runs");
  return 0;
}
