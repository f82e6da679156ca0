#include "conditions/fist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace vellicord {
namespace {

// The relative spread (standard deviation over nominal) and mean of each
// element's lengths over a long run of a fixed pattern of elements.
struct Spread {
  // Both arrays are indexed by the Element's integer value.
  double sd[5] = {};
  double mean[5] = {};
  double dot_space_sd = 0;  // mark spaces that follow a dot
};

Spread Measure(const Fist& fist, std::uint64_t seed) {
  FistModel model(fist, seed, 0);
  // Each round has one mark space after a dot and one after a dash, so a kind that treats them
  // differently shows a mixture in the overall figure.
  const Element pattern[] = {Element::kDot,      Element::kMarkSpace, Element::kDash,
                             Element::kMarkSpace, Element::kDot,      Element::kCharSpace,
                             Element::kDash,     Element::kWordSpace};
  double s1[5] = {}, s2[5] = {}, n[5] = {};
  double d1 = 0, d2 = 0, dn = 0;
  Element last_mark = Element::kDash;
  for (int r = 0; r < 20000; ++r) {
    for (Element e : pattern) {
      // The relative error: 112 ms for a nominal 100 ms counts as 0.12.
      const double x = model.Length(e, 100) / 100 - 1;
      const int i = static_cast<int>(e);
      s1[i] += x, s2[i] += x * x, ++n[i];
      if (e == Element::kMarkSpace && last_mark == Element::kDot) d1 += x, d2 += x * x, ++dn;
      if (IsMark(e)) last_mark = e;
    }
  }
  Spread s;
  for (int i = 0; i < 5; ++i) {
    s.mean[i] = s1[i] / n[i];
    s.sd[i] = std::sqrt(s2[i] / n[i] - s.mean[i] * s.mean[i]);
  }
  s.dot_space_sd = std::sqrt(d2 / dn - (d1 / dn) * (d1 / dn));
  return s;
}

// Indices into the Spread arrays; they have to match the integer values of Element.
constexpr int kDot = 0, kDash = 1, kMark = 2, kChar = 3, kWord = 4;

TEST(FistModel, SpreadsEachElementAsItsKindSays) {
  struct Case {
    FistKind kind;
    double factor[5];  // expected spread per element, in units of the set spread
    double after_dot;  // for mark spaces after a dot
  };
  // A spread above 20 % makes a straight key's spaces vary by more than
  // the floor of a tenth of the nominal length leaves room for in a
  // normal law: they still vary as set.
  for (const double set : {0.10, 0.40}) {
  for (const Case& k : {Case{FistKind::kSteady, {0, 0, 0, 0, 0}, 0},
                        Case{FistKind::kPercent, {1, 1, 1, 1, 1}, 1},
                        Case{FistKind::kStraight, {1, 1.5, 1.5, 2, 2}, 1.5},
                        Case{FistKind::kBug, {0, 1.5, -1, 2, 2}, 0}}) {
    const Spread s = Measure({k.kind, set * 100}, 3);
    SCOPED_TRACE("spread " + std::to_string(set));
    for (int e : {kDot, kDash, kMark, kChar, kWord}) {
      if (k.factor[e] < 0) continue;  // a mix, checked below
      EXPECT_NEAR(s.sd[e], k.factor[e] * set, 0.06 * k.factor[e] * set + 1e-12)
          << "kind " << static_cast<int>(k.kind) << " element " << e;
      EXPECT_NEAR(s.mean[e], 0, 0.01 + 0.02 * k.factor[e] * set);
    }
    EXPECT_NEAR(s.dot_space_sd, k.after_dot * set, 0.06 * k.after_dot * set + 1e-12);
  }
  }
}

TEST(FistModel, BugKeepsDotsExactAndSameSeedSameLengths) {
  FistModel bug({FistKind::kBug, 30}, 1, 0);
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(bug.Length(Element::kDot, 60), 60);
    EXPECT_EQ(bug.Length(Element::kMarkSpace, 60), 60);
    // The dash makes the model forget the last dot, so the next round's dot has to set that state
    // again.
    bug.Length(Element::kDash, 180);
  }
  BandConditions conditions;
  conditions.fist = {FistKind::kStraight, 20};
  conditions.seed = 5;
  FistModel a(conditions);
  FistModel b(conditions);
  // The models a and b were built with seed 5; only c gets the new one.
  conditions.seed = 6;
  FistModel c(conditions);
  int differ = 0;
  for (int i = 0; i < 100; ++i) {
    const double x = a.Length(Element::kDash, 300);
    EXPECT_EQ(x, b.Length(Element::kDash, 300));
    differ += x != c.Length(Element::kDash, 300);
    // A spread of 20 % times 1.5 is 0.3, so the cut-off at -3 lands just on the floor: 300 · (1 -
    // 0.9) = 30.
    EXPECT_GE(x, 30);  // never below a tenth
  }
  EXPECT_GT(differ, 90);
}

}  // namespace
}  // namespace vellicord
