// Scoring a copy against the text that was sent.
//
// Both texts are upper-cased, their whitespace removed, and split into
// tokens by the keyer's rule (a bracketed prosign or a kana is one token).
// The errors are the fewest substitutions, insertions and deletions that
// turn the sent tokens into the copied ones; the accuracy is
// max(0, N - errors) / N x 100 with N sent tokens (with nothing sent: 100
// when nothing was copied either, 0 otherwise). The alignment behind the
// count says for each sent token whether it was copied right, taken for
// another token, or missed, and which copied tokens were extra.
//
// Given a code table, two tokens that it keys alike (the same dots and
// dashes, such as [SK] and [VA], or M and the kana keyed "--") are the same
// character: either copy of one counts right for the other, since a
// listener cannot tell them apart. Without a table, or for a token the
// table lacks, tokens are alike only when equal.
//
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/code_table.h"

namespace vellicord {

// Scoring takes time and memory in proportion to the product of the two
// token counts; a text with more tokens than this is refused.
inline constexpr int kMaxScoredTokens = 5000;

enum class CopyMark : std::int8_t {
  kRight,   // sent and copied alike
  kWrong,   // sent, and another token copied in its place
  kMissed,  // sent, nothing copied for it
  kExtra,   // copied, nothing sent there
};

// One step of the alignment: sent is empty for kExtra, copied for kMissed.
struct AlignedToken {
  std::string sent;
  std::string copied;
  CopyMark mark = CopyMark::kRight;
  bool operator==(const AlignedToken&) const = default;
};

// Totals for one sent token.
struct CharTally {
  std::int64_t sent = 0;
  std::int64_t right = 0;
  std::map<std::string, std::int64_t> taken_for;  // copied token -> times
  bool operator==(const CharTally&) const = default;
};

struct CopyScore {
  int sent = 0;    // N
  int copied = 0;  // M
  int errors = 0;
  double accuracy = 100;  // percent
  std::vector<AlignedToken> alignment;
  std::map<std::string, CharTally> chars;  // by sent token
};

// The accuracy of sent tokens copied with errors, percent, as above.
double Accuracy(int sent, int errors);

// The tokens a text is scored by: upper-cased, whitespace removed, split by
// the keyer's rule. False with *error when there are more than max_tokens
// (the count stops there, so a huge text costs no memory).
bool ScoringTokens(std::string_view text, std::vector<std::string>* tokens, std::string* error,
                   int max_tokens = kMaxScoredTokens);

// Scores copied against sent, tokens the table keys alike counting as one
// (no table: only equal tokens). False with *error (which names which text
// is too long) when either has more than kMaxScoredTokens tokens.
bool ScoreCopy(std::string_view sent, std::string_view copied, CopyScore* score,
               std::string* error, const CodeTable* table = nullptr);

// The same for texts already split.
CopyScore ScoreTokens(const std::vector<std::string>& sent, const std::vector<std::string>& copied,
                      const CodeTable* table = nullptr);

// The score an alignment makes: its sent and copied tokens, its steps not
// right as the errors, the per-character answers.
CopyScore ScoreAlignment(std::vector<AlignedToken> alignment);

// The alignment of a score cut at the groups of the sent text (the runs of
// tokens between blanks and line breaks), so that an error can be placed:
// a group of five, a word, a callsign. A copied token extra between two
// groups goes with the one before it. When sent is not the text the score
// was made from, everything is one group.
struct AlignedGroup {
  std::vector<AlignedToken> steps;
  bool line_start = false;  // the first group of a line of the sent text
  int errors = 0;           // steps not right
  bool operator==(const AlignedGroup&) const = default;
};
std::vector<AlignedGroup> GroupAlignment(std::string_view sent, const CopyScore& score);

// The groups in rows of at most `columns` characters (a group's width is
// its steps' widths, given, plus one between groups), a row starting at
// every line start; a group wider than a row has a row of its own. Each row
// as the index of its first group.
std::vector<std::size_t> ResultRows(const std::vector<AlignedGroup>& groups,
                                    const std::vector<int>& widths, int columns);

// How a token sounds: the dots and dashes the table keys for it; empty
// when the table lacks it or its code keys no dot or dash.
std::string SoundOf(const CodeTable& table, std::string_view token);

// Chosen characters as practice draws from them: the tokens the table keys
// (SoundOf), each once, in the order first given.
std::vector<std::string> ChosenCharacters(const std::vector<std::string>& tokens,
                                          const CodeTable& table);

// The tokens that sound alike, as groups of two or more in the order given
// (each token once).
std::vector<std::vector<std::string>> SoundAlikeGroups(const std::vector<std::string>& tokens,
                                                       const CodeTable& table);

}  // namespace vellicord
