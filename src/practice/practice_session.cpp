#include "practice/practice_session.h"

#include <algorithm>
#include <cmath>

#include "model/keyer.h"
#include "practice/lessons.h"

namespace vellicord {

std::string DescribeChoice(const PracticeChoice& choice) {
  switch (choice.mode) {
    case PracticeMode::kKoch: return "Koch " + std::to_string(choice.lesson);
    case PracticeMode::kWabun: return "Wabun " + std::to_string(choice.lesson);
    case PracticeMode::kChosen: {
      std::string tokens;
      for (const std::string& t : choice.chosen) tokens += t;
      return "Chosen " + tokens;
    }
    case PracticeMode::kCallsigns: return "Callsigns";
    case PracticeMode::kWords: return "Words";
    case PracticeMode::kQso: return "QSO";
  }
  return "";
}

std::optional<LessonKind> LessonKindOf(PracticeMode mode) {
  switch (mode) {
    case PracticeMode::kKoch: return LessonKind::kKoch;
    case PracticeMode::kWabun: return LessonKind::kWabun;
    default: return std::nullopt;
  }
}

bool MakePracticeText(const PracticeChoice& choice, const CodeTable& table,
                      const CharTallies& tallies, const std::vector<std::string>& words,
                      std::uint64_t seed, std::string* text, std::string* error) {
  switch (choice.mode) {
    case PracticeMode::kKoch:
    case PracticeMode::kWabun: {
      std::vector<std::string> tokens;
      if (!LessonTokens(LessonOrder(*LessonKindOf(choice.mode), table), choice.lesson, &tokens,
                        error)) {
        return false;
      }
      *text = DrawGroups(tokens, DrawWeights(tokens, tallies, true), choice.groups,
                         choice.group_size, seed);
      return true;
    }
    case PracticeMode::kChosen:
      if (choice.chosen.empty()) {
        *error = "no character is ticked";
        return false;
      }
      *text = DrawGroups(choice.chosen, DrawWeights(choice.chosen, tallies, false), choice.groups,
                         choice.group_size, seed);
      return true;
    case PracticeMode::kCallsigns:
      *text = DrawCallsigns(choice.groups, seed);
      return true;
    case PracticeMode::kWords:
      if (words.empty()) {
        *error = "the word list holds no word";
        return false;
      }
      *text = DrawWords(words, choice.groups, seed);
      return true;
    case PracticeMode::kQso:
      *text = DrawQso(seed);
      return true;
  }
  return false;
}

std::string KeepMinutes(const std::string& text, const CodeTable& table, const KeyingCopy& keying,
                        double minutes) {
  const double limit_ms = minutes * 60000;
  Keyer keyer(table, BlankCode::kExactlyBlank);
  double ms = 0;
  std::size_t kept = 0;  // bytes of the groups that fit
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    // The blank before a group sounds before it.
    const std::size_t from = pos == 0 ? 0 : pos - 1;
    keyer.Feed(std::string_view(text).substr(from, end - from), [&](Element e, const TextToken&) {
      ms += ElementLength(keying, e);
      return true;
    });
    if (ms > limit_ms && kept > 0) break;
    kept = end;
    pos = end + 1;
  }
  return text.substr(0, kept);
}

int GroupsForMinutes(double minutes) {
  // No group is shorter than a dot and a space of a dot's length (an edited
  // weight may shorten the word space that far): 2 * 1200 / 40 = 60 ms.
  const double shortest_ms = 2 * 1200.0 / kMaxSpeedWpm;
  return static_cast<int>(std::ceil(minutes * 60000 / shortest_ms)) + 1;
}

}  // namespace vellicord
