#include "app/wording.h"

#include <gtest/gtest.h>

namespace vellicord {
namespace {

TEST(Wording, ListsReadAsASentence) {
  EXPECT_EQ(JoinedList({}), "");
  EXPECT_EQ(JoinedList({"A"}), "A");
  EXPECT_EQ(JoinedList({"A", "B"}), "A and B");
  EXPECT_EQ(JoinedList({"A", "B", "C", "D"}), "A, B, C and D");
  // Items are taken as they are, markers and all.
  EXPECT_EQ(JoinedList({"%1", "%2"}), "%1 and %2");
}

// The English counts come out whole; a source text without "(s)" is left to
// Qt (no translation).
TEST(Wording, EnglishPluralsByTheCount) {
  const EnglishPlurals english;
  EXPECT_EQ(english.translate("C", "%n error(s)", nullptr, 1), "%n error");
  EXPECT_EQ(english.translate("C", "%n error(s)", nullptr, 0), "%n errors");
  EXPECT_EQ(english.translate("C", "%n error(s)", nullptr, 2), "%n errors");
  EXPECT_TRUE(english.translate("C", "Play", nullptr, -1).isNull());
  // As the windows ask for it, once installed (the test program does).
  EXPECT_EQ(QCoreApplication::translate("C", "%n group(s)", nullptr, 1), "1 group");
  EXPECT_EQ(QCoreApplication::translate("C", "%n group(s)", nullptr, 12), "12 groups");
}

}  // namespace
}  // namespace vellicord
