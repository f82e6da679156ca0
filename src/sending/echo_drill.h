// The echo drill of sending practice: a group (a Koch lesson's characters,
// chosen characters, a callsign or a word) is drawn and sounds, the learner
// keys it back, and the copy decoded from the keying is scored as receiving
// is; the tally counts the groups since it was reset.
//
// It keeps no time and plays nothing: the page plays the group and says
// when it has sounded (or could not), and hands it the key movements and
// the characters the decoder decides.
//
//   Draw -> Playing -> Played -> (first key-down) keying -> Decoded: scored
//        -> Shown (not played)  -^
//
// A key is not taken while the group plays: it would sound over it. The
// copy is scored once it holds as many characters as the group, or when a
// word space ends it.
//
// Plain value; one thread at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sending/keying_decoder.h"
#include "sending/send_settings.h"
#include "model/code_table.h"
#include "practice/copy_score.h"

namespace vellicord {

// The characters of an echo group drawn from a lesson or chosen characters.
inline constexpr int kEchoGroupSize = 5;

class EchoDrill {
 public:
  enum class State { kOff, kPlaying, kWaiting, kKeying };

  // Words are drawn from the list at word_list, read when first needed.
  explicit EchoDrill(std::filesystem::path word_list) : word_list_(std::move(word_list)) {}

  // Draws the next group from what settings choose, seeded; the state is
  // then kOff until Playing or Shown. False with *error when there is
  // nothing to draw from (the group and the state are then unchanged).
  bool Draw(const SendSettings& settings, const CodeTable& table, std::uint64_t seed,
            std::string* error);
  void Playing() { state_ = State::kPlaying; }
  // The group has sounded, or is shown instead of played: keying it back
  // may begin.
  void Played() { state_ = State::kWaiting; }
  void Stop() { state_ = State::kOff; }

  // A key moved: false when the keyer is not to have it (the group plays).
  // The first key-down after the group begins the copy.
  bool KeyMoved(bool down);
  // Characters the decoder decided. The copy's score once it is complete
  // (the state then kOff); none otherwise, or with *error when the texts
  // cannot be scored (the state kOff all the same).
  std::optional<CopyScore> Decoded(const std::vector<DecodedChar>& chars, const CodeTable& table,
                                   std::string* error);

  State CurrentState() const { return state_; }
  const std::string& Group() const { return group_; }
  const std::optional<CopyScore>& LastScore() const { return score_; }

  // The groups scored since ResetTally, and their characters and errors.
  int Groups() const { return groups_; }
  int SentCharacters() const { return sent_; }
  double Accuracy() const;
  void ResetTally() { groups_ = sent_ = errors_ = 0; }

 private:
  std::filesystem::path word_list_;
  std::vector<std::string> words_;  // once read
  State state_ = State::kOff;
  std::string group_;
  std::string copy_;  // what the keying decoded to, this group
  std::optional<CopyScore> score_;
  int groups_ = 0;
  int sent_ = 0;
  int errors_ = 0;
};

}  // namespace vellicord
