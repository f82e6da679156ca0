/*
 * Names a practice choice for display and draws the text to practise for it. Both functions switch
 * on the mode, and MakePracticeText hands the caller's seed to whichever drawing function the mode
 * selects. Lesson and chosen-character modes first turn their tokens and the tallies into weights,
 * then draw groups from them. Modes that depend on a list check it before drawing.
 */
#include "model/practice_session.h"

#include "model/lessons.h"

namespace vellicord {

std::string DescribeChoice(const PracticeChoice& choice) {
  switch (choice.mode) {
    case PracticeMode::kKoch: return "Koch " + std::to_string(choice.lesson);
    case PracticeMode::kWabun: return "Wabun " + std::to_string(choice.lesson);
    case PracticeMode::kChosen: {
      // The tokens are joined without a separator, in the order chosen: K and M give "Chosen KM".
      std::string tokens;
      for (const std::string& t : choice.chosen) tokens += t;
      return "Chosen " + tokens;
    }
    case PracticeMode::kCallsigns: return "Callsigns";
    case PracticeMode::kWords: return "Words";
    case PracticeMode::kQso: return "QSO";
  }
  // Reached only by a value outside the listed modes.
  return "";
}

// When this returns false, *text is unchanged. error must not be null, since the empty-list cases
// write through it directly.
bool MakePracticeText(const PracticeChoice& choice, const CodeTable& table,
                      const CharTallies& tallies, const std::vector<std::string>& words,
                      std::uint64_t seed, std::string* text, std::string* error) {
  switch (choice.mode) {
    case PracticeMode::kKoch:
    case PracticeMode::kWabun: {
      const LessonKind kind =
          choice.mode == PracticeMode::kKoch ? LessonKind::kKoch : LessonKind::kWabun;
      std::vector<std::string> tokens;
      if (!LessonTokens(LessonOrder(kind, table), choice.lesson, &tokens, error)) return false;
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

}  // namespace vellicord
