#include "radio/pass_through.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellicord {
namespace {

// Notes the calls in order, with the time the test says it is.
class NotedLine : public KeyLine {
 public:
  explicit NotedLine(PttTiming ptt) : ptt_(ptt) {}
  void KeyDown(TimePoint) override { calls.push_back("down@" + Now()); }
  void KeyUp(TimePoint) override { calls.push_back("up@" + Now()); }
  PttTiming Ptt() const override { return ptt_; }
  void PttOn(TimePoint) override { calls.push_back("ptt on@" + Now()); }
  void PttOff(TimePoint) override { calls.push_back("ptt off@" + Now()); }
  std::string Now() const { return std::to_string(static_cast<int>(now_ms)); }
  double now_ms = 0;
  std::vector<std::string> calls;

 private:
  PttTiming ptt_;
};

// The caller's loop: edges at their times, Run whenever NextMs says.
void Drive(PassThrough& p, NotedLine& line, const std::vector<std::pair<double, bool>>& edges,
           double until_ms) {
  std::size_t i = 0;
  for (;;) {
    const std::optional<double> next = p.NextMs();
    const bool edge_first = i < edges.size() && (!next || edges[i].first <= *next);
    if (edge_first) {
      line.now_ms = edges[i].first;
      p.Key(edges[i].second, edges[i].first);
      ++i;
    } else if (next && *next <= until_ms) {
      line.now_ms = *next;
      p.Run(*next);
    } else {
      return;
    }
  }
}

// The PTT goes on at the first key down and the key follows by the lead,
// the rhythm kept; within the tail the PTT stays; past it, it goes off, and
// the next key down begins a transmission of its own.
TEST(PassThroughTest, TheKeyFollowsByTheLeadWithinThePtt) {
  NotedLine line({true, std::chrono::milliseconds(20), std::chrono::milliseconds(100)});
  PassThrough p(line);
  Drive(p, line, {{0, true}, {60, false}, {120, true}, {300, false}, {1000, true}, {1060, false}},
        5000);
  const std::vector<std::string> want = {
      "ptt on@0",  "down@20",   "up@80",      "down@140",   "up@320",
      "ptt off@420", "ptt on@1000", "down@1020", "up@1080", "ptt off@1180"};
  EXPECT_EQ(line.calls, want);
}

// Without a PTT the key follows the hand at once; End leaves the key up and
// the PTT off whatever was held back.
TEST(PassThroughTest, WithoutAPttAtOnceAndEndLeavesItUp) {
  NotedLine plain({});
  {
    PassThrough p(plain);
    Drive(p, plain, {{0, true}, {50, false}}, 1000);
  }
  EXPECT_EQ(plain.calls, (std::vector<std::string>{"down@0", "up@50"}));

  NotedLine line({true, std::chrono::milliseconds(20), std::chrono::milliseconds(100)});
  PassThrough p(line);
  p.Key(true, 0);
  p.Run(30);
  line.now_ms = 35;
  p.End();
  p.End();
  EXPECT_EQ(line.calls, (std::vector<std::string>{"ptt on@0", "down@0", "up@35", "ptt off@35"}));
}

}  // namespace
}  // namespace vellicord
