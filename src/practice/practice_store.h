// The practice statistics file of a folder, read once and shared by every
// part of the program that records into it: the receiving practice's
// sessions, the sending practice's keyed groups and the recognition drill's
// answers all go into one PracticeStats and one file, and whoever shows
// them follows Changed.
//
// The file is read at the first Read (or the first record, which reads it
// first); a damaged one is repaired or set aside as LoadPracticeFile says,
// and one that cannot be used keeps this run's records in memory only.
// Not thread-safe: one thread (the user-interface thread in the program).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "model/listeners.h"
#include "practice/practice_stats.h"

namespace vellicord {

class PracticeStore {
 public:
  explicit PracticeStore(std::filesystem::path path);
  PracticeStore(const PracticeStore&) = delete;
  PracticeStore& operator=(const PracticeStore&) = delete;

  // Reads the file, once: a message for the user when it was damaged or
  // cannot be used, else empty (and empty on every later call).
  std::string Read();
  const PracticeStats& Stats() const { return stats_; }
  const std::filesystem::path& Path() const { return path_; }
  // False when the file could not be used: records stay in memory.
  bool Writable() const { return writable_; }
  // What the user is told of records kept in memory only.
  std::string NotSavedText() const;

  // A scored receiving session, added and written. False with *error when
  // the file could not be written; true without writing when it is not
  // usable.
  bool AddSession(const CopyScore& score, std::string when, std::string what,
                  Practised practised, std::optional<SessionBand> band, std::string* error);
  // A sending score, added and written; the file is read first if it was
  // not yet (*error then holds what Read said, if anything). False with
  // *error when the file could not be used (NotSavedText, unless Read said
  // why) or written.
  bool RecordKeyed(const CopyScore& score, std::string* error);
  // A recognition answer, in memory until Save (a drill writes its answers
  // when it stops, not at each key).
  void AddRecognition(const std::string& token, RecognitionAnswer answer);
  // Writes what is held. False with *error when the file could not be
  // written; true without writing when it is not usable.
  bool Save(std::string* error);

  // After every change of Stats().
  [[nodiscard]] Subscription OnChanged(std::function<void()> callback) {
    return changed_.Add(std::move(callback));
  }

 private:
  std::filesystem::path path_;
  bool read_ = false;
  bool writable_ = true;
  PracticeStats stats_;
  Listeners<> changed_;
};

}  // namespace vellicord
