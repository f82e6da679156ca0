// Practice texts: groups drawn from a lesson's characters, callsigns, words
// and QSO exchanges. Every generator takes a seed: the same seed gives the
// same text.
//
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "practice/copy_score.h"

namespace vellicord {

// Per character: how often it was sent, copied right, and taken for what.
using CharTallies = std::map<std::string, CharTally>;

// No character's weight falls below this, however well it is copied.
inline constexpr double kWeightFloor = 0.05;

// Recent answers weigh more than old ones: an answer counts half as much
// after this many later answers for the same character.
inline constexpr double kHalfLifeAnswers = 20;

// A character's recent answers, older ones fading by the half-life, in
// thousandths of an answer (kept whole so that the file reads back exactly).
// What is not right or taken for another was missed.
inline constexpr std::int64_t kRecentUnit = 1000;
struct RecentTally {
  std::int64_t sent = 0;
  std::int64_t right = 0;
  std::map<std::string, std::int64_t> taken_for;  // copied token -> fading times
  bool operator==(const RecentTally&) const = default;
};
using RecentTallies = std::map<std::string, RecentTally>;

// The recent answers of a character known only by its totals (statistics
// from before recent answers were kept): the totals' proportions, with as
// much weight as an unbroken run of answers has at most.
RecentTally RecentFromTotals(const CharTally& totals);

// Adds one answer (right, wrong or missed; copied is what was taken for it
// when wrong): the older ones fade by one answer's worth.
void AddRecentAnswer(RecentTally* recent, CopyMark mark, const std::string& copied);

// The recent answers of token: its entry in recent, else made from its
// totals, else none.
RecentTally RecentOf(const std::string& token, const CharTallies& totals,
                     const RecentTallies& recent);

// At most this share of the characters drawn for a lesson is its newest one
// (or its even share, in a lesson of two).
inline constexpr double kNewestShare = 1.0 / 3;

// How often each token is drawn, relative to the others. Every token's
// weight is its recent error rate (RecentOf), counting one right and one
// wrong copy more than recorded (so an unseen token has 0.5), plus for each
// other token of the list the recent rate at which that one was taken for
// it (its confusion partner comes more too), never below kWeightFloor. With
// newest_first, the last token (the one the lesson adds) weighs 1 + n / 4
// times more, n being the number of tokens, but is at most kNewestShare of
// the total.
//
// weak, when given, holds other drills' weakness of tokens (a rate from 0 to
// 1, RecognitionWeakness): a token found there weighs the larger of its copy
// error rate and that rate, before its confusion partners add to it.
std::vector<double> DrawWeights(const std::vector<std::string>& tokens, const CharTallies& totals,
                                const RecentTallies& recent, bool newest_first,
                                const std::map<std::string, double>* weak = nullptr);

// Group sizes: a fixed number of tokens, or each group 2 to 7 at random.
inline constexpr int kRandomGroupSize = 0;
inline constexpr int kMinRandomGroup = 2;
inline constexpr int kMaxRandomGroup = 7;

// `groups` groups of tokens drawn by weight (weights as many as tokens,
// none negative, some positive), separated by single blanks.
std::string DrawGroups(const std::vector<std::string>& tokens, const std::vector<double>& weights,
                       int groups, int group_size, std::uint64_t seed);

// `count` callsigns of real shape, from the program's one generator of
// calls (callsigns.h): DL1ABC, K7XY, JA1ZZZ, 9A3BC/P, EA8/DL1ABC, GB70ABC.
std::string DrawCallsigns(int count, std::uint64_t seed);

// `count` words drawn from the list, separated by single blanks.
std::string DrawWords(const std::vector<std::string>& words, int count, std::uint64_t seed);

// One QSO: a call, the answer, and the exchange of RST, name, QTH, rig and
// weather, closed with 73; lines separated by "\n".
std::string DrawQso(std::uint64_t seed);

// Reads a word list: one word a line; blank lines and lines starting with
// "#" are skipped; a word is upper-cased. False with *error naming the file
// when it cannot be read or holds no word.
bool LoadWordList(const std::filesystem::path& path, std::vector<std::string>* words,
                  std::string* error);
// The same for any list of one item a line: *error says "the WHAT 'FILE'
// holds no ITEM" when there is none.
bool LoadListFile(const std::filesystem::path& path, std::string_view what,
                  std::string_view item, std::vector<std::string>* words, std::string* error);

}  // namespace vellicord
