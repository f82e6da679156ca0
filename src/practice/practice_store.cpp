/*
 * Holds one set of practice statistics in memory and hands it whole to SavePracticeFile after a
 * session, a keyed score or a Save. Read replaces that set with what the file holds, so it has to
 * run before AddSession or AddRecognition, which do not call it. Followers are notified last,
 * after any write was tried.
 */
#include "practice/practice_store.h"

namespace vellicord {

PracticeStore::PracticeStore(std::filesystem::path path) : path_(std::move(path)) {}

std::string PracticeStore::Read() {
  if (read_) return {};
  read_ = true;
  LoadedPractice loaded = LoadPracticeFile(path_);
  stats_ = std::move(loaded.stats);
  writable_ = loaded.status != PracticeFileStatus::kUnusable;
  changed_.Notify();
  return loaded.message;
}

bool PracticeStore::Save(std::string* error) {
  return !writable_ || SavePracticeFile(path_, stats_, error);
}

bool PracticeStore::AddSession(const CopyScore& score, std::string when, std::string what,
                               Practised practised, std::optional<SessionBand> band,
                               std::string* error) {
  stats_.Add(score, std::move(when), std::move(what), practised, std::move(band));
  const bool saved = Save(error);
  changed_.Notify();
  return saved;
}

std::string PracticeStore::NotSavedText() const {
  return "Not saved this run: " + path_.string() + " cannot be used.";
}

bool PracticeStore::RecordKeyed(const CopyScore& score, std::string* error) {
  *error = Read();
  stats_.AddKeyed(score);
  bool saved = false;
  if (!writable_) {
    if (error->empty()) *error = NotSavedText();
  } else {
    // Kept apart from *error so that a successful save leaves in place what Read said about a
    // damaged file.
    std::string failed;
    saved = SavePracticeFile(path_, stats_, &failed);
    if (!saved) *error = failed;
  }
  changed_.Notify();
  return saved;
}

void PracticeStore::AddRecognition(const std::string& token, RecognitionAnswer answer) {
  stats_.AddRecognition(token, answer);
  changed_.Notify();
}

}  // namespace vellicord
