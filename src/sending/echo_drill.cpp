/*
 * Draws a group to key back, gathers the characters decoded from the keying and scores them
 * against it. state_ decides what a call does: decoded characters count only after KeyMoved has
 * seen a key-down in kWaiting, and scoring returns the state to kOff.
 */
#include "sending/echo_drill.h"

#include "practice/lessons.h"
#include "practice/practice_text.h"

namespace vellicord {

bool EchoDrill::Draw(const SendSettings& settings, const CodeTable& table, std::uint64_t seed,
                     std::string* error) {
  std::string group;
  switch (settings.source) {
    case EchoSource::kKoch:
    case EchoSource::kChosen: {
      std::vector<std::string> tokens;
      if (settings.source == EchoSource::kKoch) {
        if (!LessonTokens(LessonOrder(LessonKind::kKoch, table), settings.koch_lesson, &tokens,
                          error)) {
          return false;
        }
      } else {
        std::string too_many;
        ScoringTokens(settings.chosen, &tokens, &too_many);
        tokens = ChosenCharacters(tokens, table);
        if (tokens.empty()) {
          *error = "Type the characters to key under Groups from.";
          return false;
        }
      }
      group = DrawGroups(tokens, std::vector<double>(tokens.size(), 1.0), 1, kEchoGroupSize, seed);
      break;
    }
    case EchoSource::kCallsigns:
      group = DrawCallsigns(1, seed);
      break;
    case EchoSource::kWords:
      // A list once read is kept for later draws; while words_ is empty, the next draw tries the
      // file again.
      if (words_.empty() && !LoadWordList(word_list_, &words_, error)) return false;
      group = DrawWords(words_, 1, seed);
      break;
  }
  // The group is committed only here, so the early returns above leave the last group, copy and
  // score as they were.
  group_ = std::move(group);
  copy_.clear();
  score_.reset();
  state_ = State::kOff;
  return true;
}

bool EchoDrill::KeyMoved(bool down) {
  if (state_ == State::kPlaying) return false;  // listen first
  if (down && state_ == State::kWaiting) {
    state_ = State::kKeying;
    copy_.clear();
  }
  return true;
}

std::optional<CopyScore> EchoDrill::Decoded(const std::vector<DecodedChar>& chars,
                                            const CodeTable& table, std::string* error) {
  if (state_ != State::kKeying) return std::nullopt;
  bool word_ended = false;
  for (const DecodedChar& c : chars) {
    if (c.IsWordSpace()) {
      // A space before the first character ends nothing, as there is no copy to score yet.
      word_ended = !copy_.empty();
    } else {
      copy_ += c.text;
    }
  }
  std::vector<std::string> sent, keyed;
  std::string ignored;
  ScoringTokens(group_, &sent, &ignored);
  ScoringTokens(copy_, &keyed, &ignored);
  // Lengths are compared in scoring tokens, not bytes, so a sign such as [AR] counts once. Against
  // a group of 5, a copy of 2 waits for more unless a word space has ended it.
  if (!word_ended && keyed.size() < sent.size()) return std::nullopt;
  state_ = State::kOff;
  CopyScore score;
  if (!ScoreCopy(group_, copy_, &score, error, &table)) return std::nullopt;
  // The tally moves only once ScoreCopy has succeeded, so a copy that cannot be scored adds
  // nothing.
  ++groups_;
  sent_ += score.sent;
  errors_ += score.errors;
  score_ = score;
  return score;
}

double EchoDrill::Accuracy() const { return vellicord::Accuracy(sent_, errors_); }

}  // namespace vellicord
