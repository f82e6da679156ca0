// What a practice session plays: the learner's choice turned into a text.
//
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/code_table.h"
#include "model/keying.h"
#include "practice/lessons.h"
#include "practice/practice_text.h"

namespace vellicord {

enum class PracticeMode { kKoch, kWabun, kChosen, kCallsigns, kWords, kQso };

struct PracticeChoice {
  PracticeMode mode = PracticeMode::kKoch;
  int lesson = 2;                    // kKoch, kWabun
  std::vector<std::string> chosen;   // kChosen: the ticked tokens
  int groups = 20;                   // groups, callsigns or words; a QSO is one exchange
  int group_size = 5;                // kRandomGroupSize for 2 to 7
};

// The lesson order a mode draws from; none for the modes without lessons.
std::optional<LessonKind> LessonKindOf(PracticeMode mode);

// "Koch 5", "Wabun 12", "Chosen KMR", "Callsigns", "Words", "QSO": what the
// statistics file records for a session.
std::string DescribeChoice(const PracticeChoice& choice);

// The text to play for the choice. Groups are weighted by the tallies (the
// lesson's newest character more often); words come from the list. False
// with *error when there is nothing to draw from (a lesson the table does
// not have, no character chosen, an empty word list).
bool MakePracticeText(const PracticeChoice& choice, const CodeTable& table,
                      const CharTallies& tallies, const std::vector<std::string>& words,
                      std::uint64_t seed, std::string* text, std::string* error);

// The blank-separated groups of text from the start, as many as sound within
// `minutes` keyed with keying (a group counts when its last element ends in
// time), but at least one. Lines of the text are not cut.
std::string KeepMinutes(const std::string& text, const CodeTable& table, const KeyingCopy& keying,
                        double minutes);

// How many groups to draw so that KeepMinutes has enough at any speed up to
// kMaxSpeedWpm, even of single dots.
int GroupsForMinutes(double minutes);

}  // namespace vellicord
