/*
 * Plays scripted line changes through a fake port and compares the edges, notices and failures
 * that reach the sink. Played does a whole run: it starts a source on the fake, waits until the
 * script is used up and stops it, so the checks come after the thread has been joined. The fake's
 * clock jumps from change to change, which makes the script's times exact and free of real
 * waiting. The tests of refusal, of a prompt Stop and of the real port leave Played aside.
 */
#include "keysource/serial_key_source.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace vellicord {
namespace {

// Modem lines that change as a script says, on a clock of their own: each
// wait gives the next change at its time, a sleep takes the changes up to
// its end silently (as the port's lines change while nothing waits on
// them). Once the script is out, the port fails (unplugged) or waits until
// interrupted.
class FakeModemInputs : public ModemInputs {
 public:
  // lines is the whole set from t_ms on, not the bits that flipped: {130, 0} opens every line. A
  // script's times must not decrease, as waits and sleeps both take changes from its front.
  struct Change {
    double t_ms;
    unsigned lines;
  };
  FakeModemInputs(unsigned at_start, std::vector<Change> script, bool unplug_at_end)
      : lines_(at_start), script_(script.begin(), script.end()), unplug_(unplug_at_end) {}

  bool Open(unsigned supply, std::string* error) override {
    if (fail_open_) {
      *error = "the serial port /dev/fake cannot be opened: No such file or directory";
      return false;
    }
    supply_ = supply;
    return true;
  }
  void Close() override {}
  std::string Device() const override { return "/dev/fake"; }
  bool Read(unsigned* lines, std::string* error) override {
    if (gone_) {
      *error = "Input/output error";
      return false;
    }
    *lines = lines_;
    return true;
  }
  // Gives each script entry as a change without comparing it with watched, so a change on an
  // unwired line still reaches the source, which has to ignore it.
  Wake WaitChange(unsigned watched, unsigned* lines, double* t_ms, std::string* error) override {
    watched_ = watched;
    for (;;) {
      std::unique_lock<std::mutex> lock(mutex_);
      if (interrupted_) return Wake::kInterrupted;
      if (!script_.empty()) {
        const Change c = script_.front();
        script_.pop_front();
        now_ = c.t_ms;
        lines_ = c.lines;
        *lines = lines_;
        *t_ms = now_;
        return Wake::kChanged;
      }
      if (unplug_) {
        gone_ = true;
        *error = "Input/output error";
        ended_ = true;
        ended_cv_.notify_all();
        return Wake::kFailed;
      }
      // Set under the mutex that the wait below releases, so once AwaitEnd has seen it, an
      // Interrupt cannot slip in ahead of that wait. The source waits for a change only when no
      // contact is pending, so by now each change held back has been settled too.
      ended_ = true;
      ended_cv_.notify_all();
      woken_.wait(lock);
    }
  }
  bool SleepUntil(double t_ms) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (interrupted_) return false;
    // Inclusive, so a change at exactly the hold's end is in the reading that follows.
    while (!script_.empty() && script_.front().t_ms <= t_ms) {
      lines_ = script_.front().lines;
      script_.pop_front();
    }
    now_ = t_ms;
    return true;
  }
  double NowMs() override { return now_; }
  void Interrupt() override {
    std::lock_guard<std::mutex> lock(mutex_);
    interrupted_ = true;
    woken_.notify_all();
  }
  void ClearInterrupt() override { interrupted_ = false; }

  // Until the script has been played out.
  void AwaitEnd() {
    // The limit keeps a source that stops asking for changes from hanging the test. Running into
    // it is not reported here; the caller's comparisons have to show it.
    std::unique_lock<std::mutex> lock(mutex_);
    ended_cv_.wait_for(lock, std::chrono::seconds(5), [this] { return ended_; });
  }
  unsigned Supply() const { return supply_; }
  unsigned Watched() const { return watched_; }
  void FailOpen() { fail_open_ = true; }

 private:
  std::mutex mutex_;
  std::condition_variable woken_, ended_cv_;
  unsigned lines_;
  std::deque<Change> script_;
  bool unplug_;
  bool gone_ = false;
  bool interrupted_ = false;
  bool ended_ = false;
  bool fail_open_ = false;
  double now_ = 0;
  unsigned supply_ = 0;
  unsigned watched_ = 0;
};

// Collects what the source sends. The callbacks capture this object's address, so it must stay in
// place and outlive the source's run. The lock is there because notices come on the thread that
// calls Start, and edges on the source's own.
struct Heard {
  std::mutex mutex;
  std::vector<KeySourceEdge> edges;
  std::vector<std::string> notices;
  std::vector<std::string> failures;

  KeySourceSink Sink() {
    return {[this](const KeySourceEdge& e) {
              std::lock_guard<std::mutex> l(mutex);
              edges.push_back(e);
            },
            [this](const std::string& t) {
              std::lock_guard<std::mutex> l(mutex);
              notices.push_back(t);
            },
            [this](const std::string& t) {
              std::lock_guard<std::mutex> l(mutex);
              failures.push_back(t);
            }};
  }
};

constexpr KeyInput kStraight = KeyInput::kStraight;
constexpr KeyInput kDot = KeyInput::kDot;
constexpr KeyInput kDash = KeyInput::kDash;

// Plays the script through a source wired as the defaults (straight key
// DCD, dot CTS, dash DSR; 5 ms debounce) and gives what it heard.
struct Played {
  explicit Played(unsigned at_start, std::vector<FakeModemInputs::Change> script, bool unplug = false,
               SerialKeyLines wiring = {}) {
    auto fake = std::make_unique<FakeModemInputs>(at_start, std::move(script), unplug);
    // The source takes ownership of the fake; this pointer stays good as long as source lives,
    // past Stop too.
    lines = fake.get();
    source = std::make_unique<SerialKeySource>(std::move(fake), wiring);
    std::string error;
    started = source->Start(heard.Sink(), &error);
    if (started) lines->AwaitEnd();
    source->Stop();
  }
  // Declared before source and so destroyed after it, as the source's sink points here.
  Heard heard;
  FakeModemInputs* lines;
  std::unique_ptr<SerialKeySource> source;
  bool started = false;
};

// Every step is at least 10 ms after the one before, beyond the 5 ms hold, so each edge carries
// its change's own time. Only the contact that moved is given: at 300 the reading still has DCD,
// and just the dash's release goes out.
TEST(SerialKeySourceTest, ContactsMoveAtTheTimesTheirLinesChange) {
  Played run(0, {{100, kLineCts},
              {130, 0},
              {200, kLineDsr},
              {290, kLineDsr | kLineDcd},  // the straight key while the dash is held
              {300, kLineDcd},
              {400, 0}});
  ASSERT_TRUE(run.started);
  EXPECT_EQ(run.lines->Supply(), kLineDtr | kLineRts);
  EXPECT_EQ(run.lines->Watched(), kLineCts | kLineDsr | kLineDcd);
  EXPECT_EQ(run.heard.edges, (std::vector<KeySourceEdge>{{kDot, true, 100},
                                                         {kDot, false, 130},
                                                         {kDash, true, 200},
                                                         {kStraight, true, 290},
                                                         {kDash, false, 300},
                                                         {kStraight, false, 400}}));
  EXPECT_TRUE(run.heard.failures.empty());
}

// In the first case the dot goes down at 100 and holds until 105. The opening at 100.4 is pending,
// and the sleep to 105 takes the changes up to 102.5, which ends closed; that matches what was
// given, so nothing goes out. The opening at 160 is past the hold and given at once, and the
// bounce after it is dropped the same way.
TEST(SerialKeySourceTest, BounceIsNotKeyedAndAShortClosingKeepsItsLength) {
  struct Case {
    const char* what;
    std::vector<FakeModemInputs::Change> script;
    std::vector<KeySourceEdge> edges;
  };
  const Case cases[] = {
      {"bounce on closing and on opening",
       {{100, kLineCts}, {100.4, 0}, {101, kLineCts}, {102, 0}, {102.5, kLineCts},
        {160, 0}, {160.3, kLineCts}, {161, 0}},
       {{kDot, true, 100}, {kDot, false, 160}}},
      {"a closing shorter than the debounce time",
       {{100, kLineCts}, {103, 0}},
       {{kDot, true, 100}, {kDot, false, 103}}},
      {"bounce that ends closed after an opening within the hold",
       {{100, kLineCts}, {101, 0}, {104.5, kLineCts}, {150, 0}},
       {{kDot, true, 100}, {kDot, false, 150}}},
      // Changes while the hold runs out go unseen (nothing waits on the
      // lines then): the last change seen is the time.
      {"an opening held back, with bounce unseen",
       {{100, kLineCts}, {101, 0}, {104, kLineCts}, {104.8, 0}},
       {{kDot, true, 100}, {kDot, false, 101}}},
  };
  // In the last case the opening at 101 is pending and the sleep to 105 passes over 104 and 104.8.
  // The reading is open, as last seen, so seen_ms stays 101 and the edge is given at max(101, 100)
  // = 101.
  for (const Case& c : cases) {
    Played run(0, c.script);
    EXPECT_EQ(run.heard.edges, c.edges) << c.what;
  }
}

// The dot begins unarmed and its opening at 120 only arms it, so the closing at 200 is its first
// edge. The dash is armed from the start and keys meanwhile.
TEST(SerialKeySourceTest, ALineClosedAtTheStartKeysOnlyOnceItHasOpened) {
  Played run(kLineCts, {{50, kLineCts | kLineDsr}, {80, kLineCts}, {120, 0}, {200, kLineCts}, {260, 0}});
  ASSERT_EQ(run.heard.notices.size(), 1u);
  EXPECT_NE(run.heard.notices[0].find("CTS (dot paddle) is closed"), std::string::npos)
      << run.heard.notices[0];
  EXPECT_EQ(run.heard.edges, (std::vector<KeySourceEdge>{{kDash, true, 50},
                                                         {kDash, false, 80},
                                                         {kDot, true, 200},
                                                         {kDot, false, 260}}));
}

// The releases carry 150, where the fake's clock stood when the wait failed, and come in kInputs
// order, straight key first.
TEST(SerialKeySourceTest, APortUnpluggedWithTheKeyDownReleasesItAndSaysSo) {
  Played run(0, {{100, kLineDcd}, {150, kLineDcd | kLineCts}}, /*unplug=*/true);
  ASSERT_EQ(run.heard.failures.size(), 1u);
  EXPECT_NE(run.heard.failures[0].find("/dev/fake"), std::string::npos) << run.heard.failures[0];
  EXPECT_NE(run.heard.failures[0].find("released"), std::string::npos) << run.heard.failures[0];
  EXPECT_EQ(run.heard.edges, (std::vector<KeySourceEdge>{{kStraight, true, 100},
                                                         {kDot, true, 150},
                                                         {kStraight, false, 150},
                                                         {kDot, false, 150}}));
}

// The straight key has no line, so DCD at 10 gives nothing though the fake reports it. CTS and DSR
// are swapped against the defaults, which makes CTS the dash.
TEST(SerialKeySourceTest, TheLinesAreWiredAsConfigured) {
  SerialKeyLines wiring;
  wiring.supply = kLineRts;
  wiring.input[0] = 0;
  wiring.input[1] = kLineDsr;
  wiring.input[2] = kLineCts;
  Played run(0, {{10, kLineDcd}, {20, kLineCts}, {30, 0}}, false, wiring);
  EXPECT_EQ(run.lines->Supply(), kLineRts);
  EXPECT_EQ(run.lines->Watched(), kLineDsr | kLineCts);
  EXPECT_EQ(run.heard.edges,
            (std::vector<KeySourceEdge>{{kDash, true, 20}, {kDash, false, 30}}));
}

// The first refusal comes from the port's Open, the second from the wiring check, before the port
// is touched.
TEST(SerialKeySourceTest, APortThatCannotBeOpenedOrHasNoKeyWiredIsRefused) {
  auto fake = std::make_unique<FakeModemInputs>(0, std::vector<FakeModemInputs::Change>{}, false);
  fake->FailOpen();
  SerialKeySource source(std::move(fake), {});
  Heard heard;
  std::string error;
  EXPECT_FALSE(source.Start(heard.Sink(), &error));
  EXPECT_NE(error.find("/dev/fake"), std::string::npos) << error;
  SerialKeyLines none;
  none.input[0] = none.input[1] = none.input[2] = 0;
  SerialKeySource unwired(std::make_unique<FakeModemInputs>(0, std::vector<FakeModemInputs::Change>{}, false),
                          none);
  EXPECT_FALSE(unwired.Start(heard.Sink(), &error));
  EXPECT_NE(error.find("no input line"), std::string::npos) << error;
  source.Stop();  // safe when it never started
}

TEST(SerialKeySourceTest, StopEndsAWaitInProgressAtOnce) {
  auto fake = std::make_unique<FakeModemInputs>(0, std::vector<FakeModemInputs::Change>{}, false);
  FakeModemInputs* lines = fake.get();
  SerialKeySource source(std::move(fake), {});
  Heard heard;
  std::string error;
  ASSERT_TRUE(source.Start(heard.Sink(), &error));
  // Once this returns the thread is waiting in the fake, so Stop has a real wait to end.
  lines->AwaitEnd();
  const auto before = std::chrono::steady_clock::now();
  source.Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  // And it starts again.
  ASSERT_TRUE(source.Start(heard.Sink(), &error));
  source.Stop();
}

// The real port, as far as this machine has one: a missing device and a
// terminal without modem lines (a pseudo-terminal) are refused by name.
TEST(SerialModemInputsTest, APortWithoutModemLinesIsRefusedWithItsName) {
  std::string error;
  SerialModemInputs missing("/dev/no-such-serial-port");
  EXPECT_FALSE(missing.Open(kLineDtr, &error));
  EXPECT_NE(error.find("/dev/no-such-serial-port cannot be opened"), std::string::npos) << error;
  // A Linux pseudo-terminal passes isatty but does not answer TIOCMGET, so this reaches Open's
  // second refusal, not its first. The master stays open until the check is done, as the slave can
  // be opened only while it exists.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string slave = ptsname(master);
  SerialModemInputs pty(slave);
  EXPECT_FALSE(pty.Open(kLineDtr, &error));
  EXPECT_NE(error.find(slave + " has no modem lines"), std::string::npos) << error;
  close(master);
}

}  // namespace
}  // namespace vellicord
