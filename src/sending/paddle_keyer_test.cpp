/*
 * Plays timelines of presses and releases into a PaddleKeyer and compares the key-downs that come
 * out with times worked out by hand. KeyTimeline runs one timeline on a new keyer and pairs its
 * edges into spans; a table of cases goes through it twice, once with Advance called only at the
 * events and once also at the times NextEventMs names, so a result that depends on how often
 * Advance is called shows up. Two further tests drive the keyer directly, since they change its
 * lengths or its mode in the middle of an element.
 */
#include "sending/paddle_keyer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vellicord {
namespace {

// 20 WPM: a 60 ms dot, a 180 ms dash, 60 ms between elements.
KeyingCopy Keying20() {
  // With these lengths the next choice comes 120 ms after a dot begins and 240 ms after a dash
  // begins. The expected times in the tests below are sums of these, so a change here changes
  // nearly all of them.
  KeyingCopy k;
  k.DotLen = 60;
  k.DushLen = 180;
  k.MarkSpaceLen = 60;
  return k;
}

struct Event {
  double t_ms;
  KeyInput input;
  bool press;
};
using Span = std::pair<double, double>;

// The key-downs an event timeline gives. With step, Advance is called at
// every time NextEventMs names as well as at the events, as a window's
// timer would; either way the key-downs must be the same.
std::vector<Span> KeyTimeline(PaddleSettings settings, const std::vector<Event>& events, bool step) {
  // A new keyer for each run, so that no held paddle or memory passes from one case to the next.
  PaddleKeyer keyer(Keying20(), settings);
  std::vector<KeyEdge> edges;
  auto advance = [&](double t) {
    for (const KeyEdge& e : keyer.Advance(t)) edges.push_back(e);
  };
  // Stops short of t itself: a choice due at the very time of an event is left for Press or
  // Release to settle. The loop ends because each Advance should move NextEventMs on or leave it
  // empty.
  auto step_to = [&](double t) {
    while (step && keyer.NextEventMs() && *keyer.NextEventMs() < t) advance(*keyer.NextEventMs());
  };
  for (const Event& e : events) {
    step_to(e.t_ms);
    if (e.press) {
      keyer.Press(e.input, e.t_ms);
    } else {
      keyer.Release(e.input, e.t_ms);
    }
    // Collects the edges up to and including the event's own time, among them a key-down the event
    // has just caused.
    advance(e.t_ms);
  }
  // Far beyond the last event of each case, so whatever is still to come is given here. A timeline
  // must open all its inputs by its end: a paddle left closed would go on keying up to this time,
  // and the keyer would not be idle below.
  step_to(1e9);
  advance(1e9);
  EXPECT_FALSE(keyer.Busy());
  EXPECT_FALSE(keyer.NextEventMs());
  std::vector<Span> spans;
  // Even places hold key-downs and odd ones key-ups, so each odd edge closes the span begun by the
  // one before it.
  for (std::size_t i = 0; i < edges.size(); ++i) {
    EXPECT_EQ(edges[i].down, i % 2 == 0) << "edges alternate, down first";
    if (i % 2 == 1) spans.push_back({edges[i - 1].t_ms, edges[i].t_ms});
  }
  return spans;
}

constexpr KeyInput kDot = KeyInput::kDot;
constexpr KeyInput kDash = KeyInput::kDash;
// The values are the mode, the dot memory and the dash memory, in that order. The pairs without
// memories show what the squeeze of mode B does by itself: a dash tapped within a dot is lost in A
// but still follows in B.
constexpr PaddleSettings kA{KeyerMode::kIambicA, true, true};
constexpr PaddleSettings kB{KeyerMode::kIambicB, true, true};
constexpr PaddleSettings kANoMemory{KeyerMode::kIambicA, false, false};
constexpr PaddleSettings kBNoMemory{KeyerMode::kIambicB, false, false};

struct Case {
  const char* what;
  PaddleSettings settings;
  std::vector<Event> events;
  std::vector<Span> keyed;
};

TEST(PaddleKeyerTest, PaddleTimelinesKeyTheirElements) {
  // A squeeze held from dot into dash: dot, dash, dot, dash; both let go
  // during that dash.
  const std::vector<Event> squeeze = {
      {0, kDot, true}, {10, kDash, true}, {500, kDot, false}, {500, kDash, false}};
  // Choices fall at 120, 360 and 480, all with both paddles held, so the kinds alternate. The dash
  // begun at 480 runs its full 180 ms although both paddles open at 500.
  const std::vector<Span> squeezed = {{0, 60}, {120, 300}, {360, 420}, {480, 660}};
  std::vector<Span> squeezed_b = squeezed;
  // The dash ends at 660 and its space at 720, where B adds the dot the squeeze left behind.
  squeezed_b.push_back({720, 780});
  // The dash paddle closed and opened again within a dot.
  const std::vector<Event> tap_in_dot = {
      {0, kDot, true}, {10, kDash, true}, {30, kDash, false}, {40, kDot, false}};
  // Where the straight key and a paddle overlap, the expected span is their union. A dot begun at
  // 50 under a straight key released at 100 ends at 110, so the mark is 0 to 110. When the
  // straight key closes at 60, just as the dot ends, the two edges at 60 must cancel and leave one
  // mark up to 90.
  const Case cases[] = {
      {"a dot tapped", kA, {{0, kDot, true}, {10, kDot, false}}, {{0, 60}}},
      {"times before 0", kA, {{-300, kDot, true}, {-290, kDot, false}}, {{-300, -240}}},
      {"a dot held repeats while held at each choice", kB,
       {{0, kDot, true}, {250, kDot, false}}, {{0, 60}, {120, 180}, {240, 300}}},
      {"a dash held past one choice", kB, {{0, kDash, true}, {250, kDash, false}},
       {{0, 180}, {240, 420}}},
      {"released at the very time of a choice: one more", kA,
       {{0, kDot, true}, {120, kDot, false}}, {{0, 60}, {120, 180}}},
      {"squeeze released during a dash, A: stops after it", kA, squeeze, squeezed},
      {"squeeze released during a dash, B: one more dot", kB, squeeze, squeezed_b},
      {"the same without memories: A stops", kANoMemory, squeeze, squeezed},
      {"the same without memories: B still adds the dot", kBNoMemory, squeeze, squeezed_b},
      {"dash tapped during a dot: remembered", kA, tap_in_dot, {{0, 60}, {120, 300}}},
      {"dash tapped during a dot, no memory, A: lost", kANoMemory, tap_in_dot, {{0, 60}}},
      {"dash tapped during a dot, no memory, B: the squeeze keeps it", kBNoMemory, tap_in_dot,
       {{0, 60}, {120, 300}}},
      {"dot tapped during a held dash: the dot comes next", kA,
       {{0, kDash, true}, {50, kDot, true}, {70, kDot, false}, {300, kDash, false}},
       {{0, 180}, {240, 300}}},
      {"dot tapped during a held dash, no dot memory: dash again", kANoMemory,
       {{0, kDash, true}, {50, kDot, true}, {70, kDot, false}, {300, kDash, false}},
       {{0, 180}, {240, 420}}},
      {"dot tapped in the space after a dash: remembered", kA,
       {{0, kDash, true}, {100, kDash, false}, {200, kDot, true}, {210, kDot, false}},
       {{0, 180}, {240, 300}}},
      {"pressed while idle: begins at once", kB,
       {{0, kDot, true}, {5, kDot, false}, {1000, kDash, true}, {1001, kDash, false}},
       {{0, 60}, {1000, 1180}}},
      {"the straight key passes through", {KeyerMode::kStraight, true, true},
       {{0, KeyInput::kStraight, true}, {75, KeyInput::kStraight, false},
        {150, KeyInput::kStraight, true}, {400.5, KeyInput::kStraight, false}},
       {{0, 75}, {150, 400.5}}},
      {"straight: a paddle key works as the key, down while either is held",
       {KeyerMode::kStraight, true, true},
       {{0, kDot, true}, {20, kDash, true}, {30, kDot, false}, {90, kDash, false}},
       {{0, 90}}},
      // The straight key beside the paddles, whatever the keyer.
      {"iambic: the straight key passes through", kB,
       {{0, KeyInput::kStraight, true}, {75, KeyInput::kStraight, false}}, {{0, 75}}},
      {"a straight key held over a paddle's dot: one mark to the later key-up", kA,
       {{0, KeyInput::kStraight, true}, {50, kDot, true}, {55, kDot, false},
        {100, KeyInput::kStraight, false}},
       {{0, 110}}},
      {"a straight key closed and opened within a dash changes nothing", kB,
       {{0, kDash, true}, {10, kDash, false}, {50, KeyInput::kStraight, true},
        {100, KeyInput::kStraight, false}},
       {{0, 180}}},
      {"the straight key in a dot's mark space, then the dot paddle again", kB,
       {{0, kDot, true}, {10, kDot, false}, {80, KeyInput::kStraight, true},
        {150, KeyInput::kStraight, false}, {200, kDot, true}, {210, kDot, false}},
       {{0, 60}, {80, 150}, {200, 260}}},
      {"the straight key down as a dot ends: the key stays down", kA,
       {{0, kDot, true}, {10, kDot, false}, {60, KeyInput::kStraight, true},
        {90, KeyInput::kStraight, false}},
       {{0, 90}}},
  };
  for (const Case& c : cases) {
    // Both ways of calling Advance must give the same spans; the failure text tells which one did
    // not.
    for (const bool step : {false, true}) {
      EXPECT_EQ(KeyTimeline(c.settings, c.events, step), c.keyed) << c.what << (step ? ", stepped" : "");
    }
  }
}

TEST(PaddleKeyerTest, NewLengthsTakeEffectFromTheNextElement) {
  PaddleKeyer keyer(Keying20(), kB);
  keyer.Press(kDot, 0);
  // Advance includes its own time, so the key-down at 0 is given here and the element has begun
  // before the lengths change.
  EXPECT_EQ(keyer.Advance(0), (std::vector<KeyEdge>{{0, true}}));
  KeyingCopy slow = Keying20();
  slow.DotLen = 100;
  slow.MarkSpaceLen = 100;
  keyer.SetKeying(slow);
  // Still held at 120, the dot paddle gets a second element. Had the first dot's space grown to
  // 100 ms, the choice would come at 160, after this release, and there would be no second dot.
  keyer.Release(kDot, 130);
  // The dot begun keeps 60 ms and its space; the one chosen at 120 is slow.
  EXPECT_EQ(keyer.Advance(500),
            (std::vector<KeyEdge>{{60, false}, {120, true}, {220, false}}));
}

TEST(PaddleKeyerTest, ChangingTheModeLetsTheKeyUpAtOnce) {
  PaddleKeyer keyer(Keying20(), kB);
  keyer.Press(kDash, 0);
  keyer.Advance(50);
  ASSERT_TRUE(keyer.KeyDown());
  // The dash would have lasted until 180; a change of settings is the one thing here that ends an
  // element early.
  keyer.SetSettings({KeyerMode::kStraight, true, true});
  EXPECT_EQ(keyer.Advance(50), (std::vector<KeyEdge>{{50, false}}));
  EXPECT_FALSE(keyer.KeyDown());
  EXPECT_FALSE(keyer.Busy());
  // So does a straight key held as the mode changes: the key is up, and
  // the straight key's own release later gives nothing.
  keyer.Press(KeyInput::kStraight, 100);
  // The dash paddle was never released, yet this press gives a new key-down: the change of mode
  // has made the keyer forget what was held.
  EXPECT_EQ(keyer.Advance(100), (std::vector<KeyEdge>{{100, true}}));
  keyer.SetSettings(kB);
  // SetSettings is given no time, so the key-up takes that of the next Advance, 120 rather than
  // 100.
  EXPECT_EQ(keyer.Advance(120), (std::vector<KeyEdge>{{100, false}}));
  keyer.Release(KeyInput::kStraight, 150);
  EXPECT_TRUE(keyer.Advance(200).empty());
}

}  // namespace
}  // namespace vellicord
