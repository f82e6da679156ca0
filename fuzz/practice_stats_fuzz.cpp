// Practice statistics file: any file either loads, possibly skipping damaged
// lines (the file as it was is then kept beside, and the file holds what was
// read), and saving what it loaded writes a file that loads back to the same
// statistics and saves to the same bytes; or it is set aside whole under a
// new name with a message that names it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

#include "fuzz_util.h"
#include "practice/practice_stats.h"

using namespace vellicord;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto path = fuzz::ScratchDir() / kPracticeFileName;
  fuzz::WriteBytes(path, bytes);

  const LoadedPractice loaded = LoadPracticeFile(path);
  if (loaded.status == PracticeFileStatus::kSetAside) {
    FUZZ_CHECK(loaded.stats == PracticeStats(), "a damaged file left statistics behind");
    FUZZ_CHECK(loaded.message.find(path.string()) != std::string::npos &&
                   loaded.message.find(loaded.set_aside.string()) != std::string::npos,
               "the message does not name both files: " + loaded.message);
    FUZZ_CHECK(fuzz::ReadBytes(loaded.set_aside) == bytes, "the set-aside file is not the damaged one");
    FUZZ_CHECK(fuzz::ListScratch() == std::vector<std::string>{loaded.set_aside.filename().string()},
               "the damaged file is still in place, or something else was written");
    std::error_code ec;
    std::filesystem::remove(loaded.set_aside, ec);
    return 0;
  }
  if (loaded.status == PracticeFileStatus::kRepaired) {
    FUZZ_CHECK(loaded.skipped > 0, "repaired without a skipped line");
    FUZZ_CHECK(loaded.message.find(path.string()) != std::string::npos &&
                   loaded.message.find(loaded.set_aside.string()) != std::string::npos,
               "the message does not name both files: " + loaded.message);
    FUZZ_CHECK(fuzz::ReadBytes(loaded.set_aside) == bytes, "the kept file is not the damaged one");
    FUZZ_CHECK(fuzz::ReadBytes(path) == SerializePracticeStats(loaded.stats),
               "the file does not hold what was read");
    std::error_code ec;
    std::filesystem::remove(loaded.set_aside, ec);
  } else {
    FUZZ_CHECK(loaded.status == PracticeFileStatus::kRead,
               "neither read nor repaired nor set aside: " + loaded.message);
    FUZZ_CHECK(loaded.message.empty() && loaded.skipped == 0,
               "a message for a file that was read: " + loaded.message);
  }

  std::string error;
  FUZZ_CHECK(SavePracticeFile(path, loaded.stats, &error), error);
  const std::string saved = fuzz::ReadBytes(path);
  FUZZ_CHECK(fuzz::ListScratch() == std::vector<std::string>{kPracticeFileName},
             "a temporary file was left behind");
  const LoadedPractice again = LoadPracticeFile(path);
  FUZZ_CHECK(again.status == PracticeFileStatus::kRead, "a saved file does not load: " + again.message);
  FUZZ_CHECK(again.stats == loaded.stats, "saving and loading changed the statistics");
  FUZZ_CHECK(SerializePracticeStats(again.stats) == saved, "saving twice gives different files");
  return 0;
}
