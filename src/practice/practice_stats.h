// The practice statistics: per character how often it was sent, copied
// right and taken for what, and per session when, what and how well. They
// live in a file of our own beside the settings file:
//
//   Vellicord practice 1
//   C <tab> TOKEN <tab> SENT <tab> RIGHT [<tab> TAKEN-FOR <tab> TIMES]...
//   S <tab> WHEN <tab> WHAT <tab> ACCURACY <tab> SENT <tab> ERRORS
//
// one line each, LF line ends, UTF-8; WHEN is "YYYY-MM-DD HH:MM" local
// time, WHAT says what was practised ("Koch 5", "Callsigns"), ACCURACY is in
// percent with one decimal. The file is replaced atomically. A file that
// does not read as this format is never overwritten: it is set aside under
// a new name, and the message says where it went.
//
// Plain values and functions of files; one thread at a time per file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/settings_names.h"
#include "practice/copy_score.h"
#include "practice/practice_text.h"

namespace vellicord {

// A lesson copied with this accuracy (percent) or better is passed: the next
// one is offered, and the charts draw a line there.
inline constexpr double kPassPercent = 90;

// No practice file larger than this is read; a larger one is set aside.
inline constexpr std::uint64_t kMaxPracticeFileBytes = 16ull << 20;

struct SessionRecord {
  std::string when;  // "YYYY-MM-DD HH:MM"
  std::string what;  // what was practised; tabs and line breaks become blanks
  double accuracy = 0;
  int sent = 0;
  int errors = 0;
  bool operator==(const SessionRecord&) const = default;
};

struct PracticeStats {
  CharTallies chars;
  std::vector<SessionRecord> sessions;
  bool operator==(const PracticeStats&) const = default;

  // Adds a scored session: its per-character totals and its record (whose
  // accuracy, sent and errors are taken from the score).
  void Add(const CopyScore& score, std::string when, std::string what);
};

// The file's text for the statistics.
std::string SerializePracticeStats(const PracticeStats& stats);

// Parses the file's text; false with *error ("line 3: ...") when it is not
// in the format.
bool ParsePracticeStats(std::string_view text, PracticeStats* stats, std::string* error);

enum class PracticeFileStatus {
  kRead,       // read as it was
  kMissing,    // no file yet: empty statistics
  kSetAside,   // damaged, renamed: empty statistics, message names both files
  kUnusable,   // cannot be read or set aside: message says why; do not save
};

struct LoadedPractice {
  PracticeStats stats;
  PracticeFileStatus status = PracticeFileStatus::kMissing;
  std::string message;              // for the user; empty when kRead or kMissing
  std::filesystem::path set_aside;  // where a damaged file went
};

// Reads the practice file at path, setting a damaged one aside as
// "NAME.damaged" (or "NAME.damaged-2", ... when that exists).
LoadedPractice LoadPracticeFile(const std::filesystem::path& path);

// Replaces the practice file atomically; false with *error naming the file.
bool SavePracticeFile(const std::filesystem::path& path, const PracticeStats& stats,
                      std::string* error);

// "92.0": an accuracy as the file and the command line show it.
std::string FormatAccuracy(double percent);

}  // namespace vellicord
