// The lesson orders: the characters a learner meets one at a time. Lesson N
// practises the first N characters of an order (N from kFirstLesson).
//
// Latin: the usual Koch order of letters, figures and a few punctuation
// marks, then three prosigns ("=" is the BT sign, so [BT] is not a lesson of
// its own). Wabun: our own order of the half-width kana (see the README's
// section for learners for the reasoning).
//
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "model/code_table.h"

namespace vellicord {

enum class LessonKind { kKoch, kWabun };

// The first lesson: two characters to tell apart.
inline constexpr int kFirstLesson = 2;

// The order as documented, whatever the table holds.
const std::vector<std::string>& DocumentedOrder(LessonKind kind);

// The documented order without the tokens the table cannot key.
std::vector<std::string> LessonOrder(LessonKind kind, const CodeTable& table);

// The first n tokens of order; false with *error when n is below kFirstLesson or
// beyond the order's length.
bool LessonTokens(const std::vector<std::string>& order, int n, std::vector<std::string>* tokens,
                  std::string* error);

}  // namespace vellicord
