// Reading a file of ours made of lines, of which a damaged one can be
// skipped: the practice statistics, the callsign runs' scores. One rule for
// all of them:
// - a missing file is no error (nothing recorded yet);
// - a file with damaged lines is read without them; the file as it was is
//   kept beside as "NAME.damaged" (or "NAME.damaged-2", ...), and the file
//   then holds what was read;
// - a file that does not read as its format at all (another first line,
//   too large) is never overwritten: it is renamed so, and new records
//   begin;
// - a file that can be neither read nor set aside is unusable: the caller
//   must not save over it.
// Each outcome that is not plain comes with a message for the user naming
// the file and the reason.
//
// Functions of files; one thread at a time per file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace vellicord {

// The damaged lines a parse skipped.
struct SkippedLines {
  int count = 0;
  std::string first;  // "line 3: ..." for the first one
};

enum class RepairableStatus {
  kRead,      // read as it was
  kMissing,   // no file yet: nothing recorded
  kRepaired,  // damaged lines skipped, the rest read; the file as it was is
              // kept beside, the file holds the rest; message says so
  kSetAside,  // damaged, renamed: nothing read, message names both files
  kUnusable,  // cannot be read, set aside or repaired: message says why; do
              // not save (the caller holds what could be read)
};

struct LoadedFile {
  RepairableStatus status = RepairableStatus::kMissing;
  std::string message;              // for the user; empty when kRead or kMissing
  std::filesystem::path set_aside;  // where a damaged file went, or its copy
  int skipped = 0;                  // damaged lines skipped
};

struct RepairableFormat {
  std::string what;     // "The practice statistics": how messages name the file
  std::string unsaved;  // what follows when nothing can be saved: "This session's results ..."
  std::string begin;    // what a set-aside file leaves: "new statistics begin"
  std::uint64_t max_bytes = 0;
  // Parses the whole text into the caller's value, skipping damaged lines
  // into *skipped; false with *why when the text is not the format at all.
  std::function<bool(std::string_view text, std::string* why, SkippedLines* skipped)> parse;
  // The file's text for what parse read (written back after a repair).
  std::function<std::string()> serialize;
};

// Walks a file's text a line at a time (LF or CR LF ends). The first line
// must satisfy header (else false, with *error quoting expected_header);
// every later line that is not empty goes to line, which says why it is
// damaged (empty: it was read). The damaged lines are counted into
// *skipped, the first one quoted. False with *error also for an empty text.
bool ParseLines(std::string_view text, const std::function<bool(std::string_view)>& header,
                std::string_view expected_header,
                const std::function<std::string(std::string_view)>& line, SkippedLines* skipped,
                std::string* error);

// Reads path by format's rules. The value parse fills holds what was read
// (nothing after kSetAside, and whatever parse left after a failed parse:
// the caller starts it empty).
LoadedFile LoadRepairableFile(const std::filesystem::path& path, const RepairableFormat& format);

// The same for a file that reads into one value of type T by
// parse(text, value, why, skipped) and is written by serialize(value): the
// value holds what was read, and is T() after kSetAside. Messages name the
// file by `what`; `unsaved` and `begin` as in RepairableFormat.
template <typename T>
LoadedFile LoadRepairableValue(const std::filesystem::path& path, std::string what,
                               std::string unsaved, std::string begin, std::uint64_t max_bytes,
                               bool (*parse)(std::string_view, T*, std::string*, SkippedLines*),
                               std::string (*serialize)(const T&), T* value) {
  RepairableFormat format{std::move(what), std::move(unsaved), std::move(begin), max_bytes,
                          [&](std::string_view text, std::string* why, SkippedLines* skipped) {
                            return parse(text, value, why, skipped);
                          },
                          [&] { return serialize(*value); }};
  LoadedFile loaded = LoadRepairableFile(path, format);
  if (loaded.status == RepairableStatus::kSetAside) *value = T();
  return loaded;
}

// The name a damaged file is kept under: "NAME.damaged", or the first
// "NAME.damaged-N" (N from 2) that does not exist.
std::filesystem::path SetAsideName(const std::filesystem::path& path);

}  // namespace vellicord
