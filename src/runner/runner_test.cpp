/*
 * Drives whole runs through a simulated operator and checks who answers, when, with what text, and
 * what the stations log. Band holds the clock: each over is handed to the runner first, then the
 * runner is asked for all that starts up to the end of a listening time, and the next over begins
 * after the last answer heard. Tests pick stations from what was heard and read the runner's
 * callers, events and logs as the truth to compare with. Seeds are fixed, so the results repeat,
 * and many tests loop over seeds and require a least number of hits, so that a case that never
 * came up fails.
 */
#include "runner/runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "model/keying.h"
#include "test_util.h"

namespace vellicord {
namespace {

// Runner::Send is given only times, so this speed shows in nothing but the length of the
// operator's overs.
constexpr int kOperatorWpm = 30;
// How long the operator listens after sending before the test looks at
// what came back: longer than any reaction and a call, shorter than the
// pause after which an unanswered caller calls again.
constexpr double kListenMs = 2500;

// A run driven as an operator would: send, listen, send.
class Band {
 public:
  // The setup must be a good one: Make's result is dereferenced without a look at whether it holds
  // a run.
  explicit Band(RunnerSetup setup) : run_(*Runner::Make(setup, testing::ShippedCodeTable())) {}

  // The operator sends text now; returns what the stations send from its
  // start to the end of the listening time after it, and moves the clock
  // past their last.
  std::vector<Transmission> Send(const std::string& text, double listen_ms = kListenMs) {
    const double start = now_;
    last_end_ = now_ + run_.KeyedMs(text, kOperatorWpm);
    last_start_ = start;
    // The over has to reach the runner before Due is asked past its start, or stations could not
    // hold back for it.
    run_.Send(text, start, last_end_);
    std::vector<Transmission> heard = Listen(last_end_ + listen_ms);
    // Due may still hand out a station that began before this over. If listening stopped at 5000
    // and the last one heard ended at 6200, the clock went to 6500; a station that began at 5800
    // comes out only now and is no answer to this over.
    std::erase_if(heard, [&](const Transmission& t) { return t.start_ms < start; });
    return heard;
  }
  std::vector<Transmission> Listen(double until_ms) {
    std::vector<Transmission> heard = run_.Due(until_ms);
    now_ = until_ms;
    // The next over starts at least 300 ms after the last station heard has finished, so the
    // operator does not send over an answer.
    for (const Transmission& t : heard) now_ = std::max(now_, t.end_ms + 300);
    return heard;
  }
  // A CQ answered by at least one caller (CQs are repeated until one is).
  std::vector<Transmission> CallersAfterCq() {
    // At activity 2 a CQ draws one new caller on average, so by the Poisson law about 37 CQs in
    // 100 (e to the -1) draw nobody; a single CQ would not do.
    for (int i = 0; i < 20; ++i) {
      auto heard = Send("CQ TEST N0CALL");
      if (!heard.empty()) return heard;
    }
    ADD_FAILURE() << "nobody called";
    return {};
  }
  // The reference points into the runner's vector of callers, which may move when a caller joins.
  // Copy the call if it is needed after an over that brings new ones.
  const std::string& CallOf(int station) const {
    return run_.Callers()[static_cast<std::size_t>(station)].station.call;
  }
  // The exchange as this caller keys it, its cut numbers applied. Texts heard are compared with
  // this, logs with the plain Caller::exchange.
  std::string Exchange(int station) const {
    const Caller& c = run_.Callers()[static_cast<std::size_t>(station)];
    return KeyedExchange(run_.ContestRow(), c.exchange, c.cut_numbers);
  }
  Runner& Run() { return run_; }
  double LastStart() const { return last_start_; }
  double LastEnd() const { return last_end_; }

 private:
  Runner run_;
  // In ms since the run began; the next over starts here.
  double now_ = 0;
  double last_start_ = 0, last_end_ = 0;
};

// The contest stays the default, "wpx", unless a test changes it. Activity 6 means 0.5 * 6 = 3 new
// callers a CQ on average.
RunnerSetup PileUp(std::uint64_t seed, int activity = 6) {
  RunnerSetup setup;
  setup.seed = seed;
  setup.activity = activity;
  return setup;
}

// A set, so that neither the order of the answers nor a station heard twice matters in a
// comparison.
std::set<int> Stations(const std::vector<Transmission>& heard) {
  std::set<int> s;
  for (const Transmission& t : heard) s.insert(t.station);
  return s;
}

// Counts the callers that joined, whether or not they were heard within the listening time, after
// a single CQ of a fresh run. Mean and variance together tell a Poisson law from, say, a fixed
// number of callers, whose variance would be 0.
TEST(RunnerTest, ACqBringsCallersByAPoissonLawOfTheActivity) {
  for (const int activity : {2, 6, 9}) {
    double sum = 0, square = 0;
    constexpr int kRuns = 400;
    for (int seed = 1; seed <= kRuns; ++seed) {
      Band band(PileUp(static_cast<std::uint64_t>(seed), activity));
      band.Send("CQ TEST N0CALL");
      const double n = static_cast<double>(band.Run().Callers().size());
      sum += n;
      square += n * n;
    }
    const double mean = sum / kRuns, variance = square / kRuns - mean * mean;
    const double expected = kCallersPerActivity * activity;
    // At activity 9 the mean should be 4.5. Its standard error over 400 runs is sqrt(4.5 / 400),
    // about 0.11, so 0.25 leaves room for more than two of them.
    EXPECT_NEAR(mean, expected, 0.25) << "activity " << activity;
    // A Poisson law's variance is its mean.
    EXPECT_NEAR(variance, expected, 0.2 * expected + 0.2) << "activity " << activity;
  }
}

// The table of what the operator sends to a pile and who answers how.
TEST(RunnerTest, WholeAndPartialCallsBringOnlyTheStationsTheyFit) {
  // Each case is a pair of functions: one makes the operator's text from the call, the other tells
  // whether a given call fits that text. Both must cut the call alike, or the expected stations
  // are wrong.
  struct Case {
    const char* what;
    // The operator's text for the pile's first caller's call.
    std::string (*text)(const std::string& call);
    // Which stations answer: those whose calls fit.
    bool (*fits)(const std::string& call, const std::string& sent_for);
    bool exchange;  // the answer is the exchange, else the call again
  };
  // For K1ABC the four texts are "K1ABC 5NN 001", "K1?", "ABC?" and "K1". The last goes without a
  // question mark because it holds a digit; letters alone would be taken for an exchange.
  const Case cases[] = {
      {"whole call and exchange", [](const std::string& c) { return c + " 5NN 001"; },
       [](const std::string& c, const std::string& x) { return c == x; }, true},
      {"its first two characters", [](const std::string& c) { return c.substr(0, 2) + "?"; },
       [](const std::string& c, const std::string& x) { return c.find(x.substr(0, 2)) != std::string::npos; },
       false},
      {"its last three", [](const std::string& c) { return c.substr(c.size() - 3) + "?"; },
       [](const std::string& c, const std::string& x) {
         // The part may stand anywhere in a call, not just at the end it was cut from.
         return c.find(x.substr(x.size() - 3)) != std::string::npos;
       },
       false},
      {"a prefix without a question mark",
       [](const std::string& c) { return c.substr(0, c.find_first_of("0123456789", 1) + 1); },
       [](const std::string& c, const std::string& x) {
         // The digit is looked for from the second character, so that a call starting with one
         // keeps its whole prefix: "9A1AA" gives "9A1", "K1ABC" gives "K1".
         return c.find(x.substr(0, x.find_first_of("0123456789", 1) + 1)) != std::string::npos;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int tried = 0;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
      Band band(PileUp(seed));
      const auto pile = band.CallersAfterCq();
      const int first = pile.front().station;
      const std::string call = band.CallOf(first);
      if (call.find('/') != std::string::npos) continue;  // the cases cut plain calls
      ++tried;
      auto heard = band.Send(c.text(call));
      std::set<int> expected;
      for (const Transmission& t : pile) {
        // Another caller's call may hold the same part, so the expected answers are worked out
        // over the whole pile heard, not just its first station.
        if (c.fits(band.CallOf(t.station), call)) expected.insert(t.station);
      }
      // Equal sets mean both that each fitting station answered and that no other did.
      EXPECT_EQ(Stations(heard), expected) << c.text(call);

      for (const Transmission& t : heard) {
        if (c.exchange) {
          // Only the end is compared, which leaves room for words sent before the exchange.
          EXPECT_TRUE(t.text.ends_with(band.Exchange(t.station))) << t.text;
        } else {
          EXPECT_NE(t.text.find(band.CallOf(t.station)), std::string::npos) << t.text;
        }
      }
    }
    // Seeds whose first call has a stroke are skipped; this keeps the loop from passing with
    // hardly any seed tried.
    EXPECT_GE(tried, 20);
  }
}

// Each seed ends in one of two branches, told apart by the answer: the bare call, once or twice,
// means the station is correcting it, anything else that it took the wrong call for its own. The
// totals then require both kinds to occur.
TEST(RunnerTest, ACallSentWrongIsCorrectedAndSlowerAfterQrs) {
  int corrected = 0, taken = 0, slower = 0;
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    Band band(PileUp(seed, 2));
    const auto pile = band.CallersAfterCq();
    const int station = pile.front().station;
    std::string wrong = band.CallOf(station);
    // The changed letter must differ from the old one: K1ABC becomes K1ABX, and a call that ends
    // in X ends in Y.
    wrong.back() = wrong.back() == 'X' ? 'Y' : 'X';
    const auto heard = band.Send(wrong + " 5NN 001");
    ASSERT_EQ(Stations(heard), std::set<int>{station}) << wrong;
    const std::string& call = band.CallOf(station);
    if (heard[0].text == call || heard[0].text == call + " " + call) {
      ++corrected;
      // Asked to send slower, it sends its call again, slower.
      const auto again = band.Send("QRS");
      ASSERT_EQ(again.size(), 1u);
      EXPECT_EQ(again[0].text, heard[0].text);
      // Adds 1 when the speed dropped. The last check wants this total equal to the corrected
      // ones, so one station that did not slow down fails the test.
      slower += again[0].wpm < heard[0].wpm;
      // Then its call, right, brings its exchange.
      const auto right = band.Send(call + " 5NN 001");
      ASSERT_EQ(right.size(), 1u);
      EXPECT_TRUE(right[0].text.ends_with(band.Exchange(station))) << right[0].text;
      // In whole wpm this means no faster than its first call: the station stays slowed after its
      // call is put right.
      EXPECT_LT(right[0].wpm, pile.front().wpm + 1);
    } else {
      // The less skilled take a call one off for their own.
      ++taken;
      // A station that took the call as its own goes on with the contact: it gives its exchange,
      // or asks for the operator's again.
      EXPECT_TRUE(heard[0].text.ends_with(band.Exchange(station)) || heard[0].text == "NR?" ||
                  heard[0].text == "AGN?")
          << heard[0].text;
    }
  }
  EXPECT_GT(corrected, 40);
  EXPECT_GT(taken, 0);
  EXPECT_EQ(slower, corrected);
}

// Each fill is sent right after the station's first answer, so the answer's text is what "AGN" and
// "?" must bring back word for word.
TEST(RunnerTest, FillsAreAnsweredByTheStationWorked) {
  struct Case {
    const char* fill;
    // A plain function pointer, so the lambdas capture nothing; call, exchange and last answer are
    // passed to each, used or not.
    std::string (*expected)(const std::string& call, const std::string& exchange, const std::string& last);
  };
  const Case cases[] = {
      {"NR?", [](const std::string&, const std::string& x, const std::string&) {
         // The report and its space take four characters: "5NN 15" leaves "15", which the station
         // sends as "15 15".
         const std::string n = x.substr(4);  // without the report
         return n + " " + n;
       }},
      {"AGN", [](const std::string&, const std::string&, const std::string& last) { return last; }},
      {"?", [](const std::string&, const std::string&, const std::string& last) { return last; }},
      {"CALL?", [](const std::string& c, const std::string&, const std::string&) { return c + " " + c; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fill);
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
      Band band(PileUp(seed));
      const int station = band.CallersAfterCq().front().station;
      const auto answer = band.Send(band.CallOf(station) + " 5NN 001");
      ASSERT_EQ(answer.size(), 1u);
      const auto filled = band.Send(c.fill);
      ASSERT_EQ(Stations(filled), std::set<int>{station});
      EXPECT_EQ(filled[0].text, c.expected(band.CallOf(station), band.Exchange(station), answer[0].text));
    }
  }
  // With nobody worked, "?" and "AGN" have the pile call again.
  for (const char* fill : {"?", "AGN"}) {
    Band band(PileUp(3));
    const auto pile = band.CallersAfterCq();
    EXPECT_EQ(Stations(band.Send(fill)), Stations(pile)) << fill;
  }
}

// The TU is the latest over when the starts are compared, so LastStart and LastEnd are its times.
// Activity 8 brings four callers a CQ on average, enough to leave a pile behind the station
// worked.
TEST(RunnerTest, ATuLogsTheContactAndTheTailEndersCallAtOnce) {
  for (const bool qsk : {false, true}) {
    SCOPED_TRACE(qsk ? "break-in" : "no break-in");
    int tail_enders = 0;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
      RunnerSetup setup = PileUp(seed, 8);
      setup.qsk = qsk;
      Band band(setup);
      const int station = band.CallersAfterCq().front().station;
      band.Send(band.CallOf(station) + " 5NN 001");
      const auto after = band.Send("TU N0CALL");
      const auto& logs = band.Run().TheirLogs();
      ASSERT_EQ(logs.size(), 1u);
      EXPECT_EQ(logs[0].call, band.CallOf(station));
      EXPECT_EQ(logs[0].exchange, band.Run().Callers()[static_cast<std::size_t>(station)].exchange);
      // The station may neither call again nor answer the TU within the listening time.
      EXPECT_EQ(Stations(after).count(station), 0u) << "the station worked has gone";
      for (const Transmission& t : after) {
        const Caller& c = band.Run().Callers()[static_cast<std::size_t>(t.station)];
        if (!c.tail_ender) {
          // Ordinary callers wait out their own reaction time, counted from the end of the TU.
          EXPECT_GE(t.start_ms, band.LastEnd() + c.reaction_ms);
          continue;
        }
        ++tail_enders;
        // Tail-enders do not wait for their reaction time: they begin at most 150 ms after the
        // TU's end, and with break-in perhaps before it.
        EXPECT_LT(t.start_ms, band.LastEnd() + 150);
        if (qsk) {
          // Over the TU's last letters.
          EXPECT_GE(t.start_ms, band.LastStart());
        } else {
          EXPECT_GE(t.start_ms, band.LastEnd());
        }
      }
    }
    EXPECT_GT(tail_enders, 5);
  }
}

// Runs the same seeds with and without break-in and counts the starts that fall before the end of
// the operator's over, apart for the exchange and for the TU.
TEST(RunnerTest, WithoutBreakInNobodyStartsWhileTheOperatorSends) {
  for (const bool qsk : {false, true}) {
    SCOPED_TRACE(qsk ? "break-in" : "no break-in");
    int lids_over = 0, tail_over = 0;
    for (std::uint64_t seed = 1; seed <= 30; ++seed) {
      RunnerSetup setup = PileUp(seed, 9);
      setup.qsk = qsk;
      Band band(setup);
      for (int q = 0; q < 4; ++q) {
        const auto pile = band.CallersAfterCq();
        const int station = pile.front().station;
        for (const Transmission& t : band.Send(band.CallOf(station) + " 5NN 001")) {
          // Only what starts during the exchange is looked at; later transmissions are the normal
          // answers.
          if (t.start_ms >= band.LastEnd()) continue;
          // A LID calling out of turn while the operator sends.
          ++lids_over;
          EXPECT_TRUE(band.Run().Callers()[static_cast<std::size_t>(t.station)].lid);
          EXPECT_EQ(t.text, band.CallOf(t.station) + " " + band.CallOf(t.station));
        }
        for (const Transmission& t : band.Send("TU N0CALL")) tail_over += t.start_ms < band.LastEnd();
      }
    }
    // Checks both ways: with break-in at least one such start must occur, without it not one may.
    EXPECT_EQ(lids_over > 0, qsk);
    EXPECT_EQ(tail_over > 0, qsk);
  }
}

// A contact is logged only if the station was called right, got the operator's exchange and had
// the time to send its own. Each case leaves out one of these or gives them in another order.
TEST(RunnerTest, AStationLogsTheContactOnlyWhenTheOperatorsExchangeReachedIt) {
  struct Case {
    const char* what;
    // After the pile's call: "$" stands for the first caller's call; a
    // line starting "!" is followed at once by the next.
    std::vector<std::string> lines;
    bool logged;
  };
  const Case cases[] = {
      {"call and exchange", {"$ 5NN 001", "TU"}, true},
      {"the call alone", {"$", "TU"}, false},
      {"the call, then the exchange", {"$", "5NN 001", "TU"}, true},
      {"a CQ ends it as a TU does", {"$ 5NN 001", "CQ TEST N0CALL"}, true},
      {"its call never sent right", {"$X 5NN 001", "TU"}, false},
      {"a TU before its exchange", {"!$ 5NN 001", "TU"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
      Band band(PileUp(seed, 2));
      const int station = band.CallersAfterCq().front().station;
      std::string call = band.CallOf(station);
      for (std::string line : c.lines) {
        const bool at_once = line.starts_with("!");
        if (at_once) line.erase(0, 1);
        // "$X" serves as the mark for a wrong call. For K1ABC, "$X 5NN 001" first becomes "K1ABCX
        // 5NN 001"; the six characters are then replaced to give "K1ABQ 5NN 001".
        if (const std::size_t at = line.find('$'); at != std::string::npos) {
          line.replace(at, 1, call);
          // A call sent wrong: the last letter changed, not added.
          if (line.find(call + "X") != std::string::npos) {
            std::string wrong = call;
            wrong.back() = wrong.back() == 'Q' ? 'Z' : 'Q';
            line.replace(at, call.size() + 1, wrong);
          }
        }
        // With no listening time the clock stops at the over's end, so the TU follows before the
        // station's reaction time is over and its exchange has not gone out.
        band.Send(line, at_once ? 0 : kListenMs);
      }
      const auto& logs = band.Run().TheirLogs();
      // Looks for this call instead of counting the logs, so that a contact with another station
      // would not pass for it.
      const bool logged = std::any_of(logs.begin(), logs.end(), [&](const StationQso& q) { return q.call == call; });
      if (std::string(c.what) == "its call never sent right" && logged) {
        // A caller of little skill takes the wrong call for its own: then it
        // logged the contact, and the operator's log busts its call.
        continue;
      }
      EXPECT_EQ(logged, c.logged) << call;
    }
  }
}

// Counts from the run's events, not from what Listen returns, so the first call after the CQ is in
// the count too.
TEST(RunnerTest, UnansweredCallersCallAsOftenAsTheirPatienceAllowsThenLeave) {
  Band band(PileUp(5, 7));
  const auto pile = band.CallersAfterCq();
  // The operator says nothing for two minutes.
  band.Listen(band.LastEnd() + 120000);
  std::map<int, int> calls;
  std::set<int> left;
  for (const RunnerEvent& e : band.Run().Events()) {
    if (e.kind == RunnerEvent::Kind::kSent && e.station != kOperator) ++calls[e.station];
    if (e.kind == RunnerEvent::Kind::kLeft) {
      EXPECT_EQ(e.text, "gave up");
      left.insert(e.station);
    }
  }
  // Everyone heard must have left, and each for the same reason, as nobody was worked.
  EXPECT_EQ(left, Stations(pile));
  for (const auto& [station, n] : calls) {
    // Patience is the exact number of calls, the first included: a station with a patience of 3
    // calls three times and leaves.
    EXPECT_EQ(n, band.Run().Callers()[static_cast<std::size_t>(station)].patience) << band.CallOf(station);
  }
  // With all callers gone there is no transmission or decision left to plan.
  EXPECT_FALSE(band.Run().NextMs().has_value());
}

// One new caller in twenty is a dupe, so the test works one station after another, over as many
// seeds as it needs, until it has met four dupes.
TEST(RunnerTest, AStationWorkedBeforeCallsAgainAndB4SendsItAway) {
  int dupes = 0;
  for (std::uint64_t seed = 1; seed <= 40 && dupes < 4; ++seed) {
    Band band(PileUp(seed, 6));
    std::set<std::string> worked;
    for (int q = 0; q < 40; ++q) {
      const auto pile = band.CallersAfterCq();
      // Work the first caller; one worked before is told B4.
      const int station = pile.front().station;
      const std::string call = band.CallOf(station);
      // Stations are remembered by call, since the call is what makes a caller a dupe, whatever
      // its index.
      if (worked.count(call)) {
        ++dupes;
        const std::size_t logged = band.Run().TheirLogs().size();
        // Told at once, or after its call was sent back to it.
        if (dupes % 2 == 0) band.Send(call);
        const auto heard = band.Send(dupes % 2 == 0 ? "B4" : call + " B4");
        EXPECT_EQ(Stations(heard).count(station), 0u);
        // B4 ends the contact without a log entry.
        EXPECT_EQ(band.Run().TheirLogs().size(), logged);
        EXPECT_EQ(band.Run().Events().back().text, "B4");
        // The rest of the pile, unanswered, calls again (or gives up) when
        // the operator stays silent.
        const double told = band.LastEnd();
        // Splits the events into those up to the B4 with its listening time and those of the
        // silence that follows.
        const std::size_t seen = band.Run().Events().size();
        band.Listen(told + 10000);
        std::set<int> heard_from, gone;
        const auto& events = band.Run().Events();
        for (std::size_t e = 0; e < events.size(); ++e) {
          // Any later event counts, so a station that gave up passes as well as one that called
          // again.
          if (e >= seen) heard_from.insert(events[e].station);
          if (e < seen && events[e].kind == RunnerEvent::Kind::kLeft) gone.insert(events[e].station);
        }
        for (const Transmission& t : pile) {
          // Stations that had left before the silence have nothing more to send and are not
          // expected.
          if (t.station != station && !gone.count(t.station)) {
            EXPECT_TRUE(heard_from.count(t.station)) << band.CallOf(t.station);
          }
        }
        continue;
      }
      band.Send(call + " 5NN 001");
      band.Send("TU N0CALL");
      worked.insert(call);
    }
  }
  EXPECT_GE(dupes, 4);
}

TEST(RunnerTest, ModesSetWhoCallsAndWhen) {
  // Single calls: one caller each time.
  {
    // Activity 9 would bring 4.5 callers on average in a pile-up, so exactly one caller each time
    // shows that the mode overrides it.
    RunnerSetup setup = PileUp(2, 9);
    setup.mode = RunMode::kSingle;
    Band band(setup);
    for (int q = 0; q < 10; ++q) {
      const auto heard = band.CallersAfterCq();
      ASSERT_EQ(Stations(heard).size(), 1u);
      const int station = heard.front().station;
      band.Send(band.CallOf(station) + " 5NN 001");
      band.Send("TU N0CALL");
    }
    EXPECT_EQ(band.Run().TheirLogs().size(), 10u);
  }
  // A high-speed test: each call copied brings the next one faster.
  {
    RunnerSetup setup = PileUp(2);
    setup.mode = RunMode::kHighSpeed;
    setup.contest = "hst";
    setup.callers.wpm = 20;
    Band band(setup);
    int expected = 20;
    for (int q = 0; q < 12; ++q) {
      const auto heard = band.CallersAfterCq();
      ASSERT_EQ(heard.size(), 1u);
      // Rises by 2 wpm a contact, 20, 22, 24 and so on to 42 for the twelfth, unless the table's
      // top speed is reached first.
      EXPECT_EQ(heard[0].wpm, std::min(expected, kMaxSpeedWpm));
      band.Send(band.CallOf(heard[0].station));
      band.Send("TU");
      expected += kHighSpeedStepWpm;
    }
  }
  // A competition: nobody new comes once its minutes are over.
  {
    RunnerSetup setup = PileUp(2, 9);
    setup.mode = RunMode::kCompetition;
    setup.minutes = 1;
    Band band(setup);
    band.CallersAfterCq();
    // One minute is 60000 ms, and the run counts as finished at that very moment, not after it.
    EXPECT_FALSE(band.Run().Finished(59999));
    EXPECT_TRUE(band.Run().Finished(60000));
    band.Listen(61000);
    const std::size_t callers = band.Run().Callers().size();
    for (int q = 0; q < 5; ++q) band.Send("CQ TEST N0CALL");
    // Only the number that ever joined is compared; callers from before the end may still be
    // heard.
    EXPECT_EQ(band.Run().Callers().size(), callers);
  }
}

TEST(RunnerTest, TheSetupIsCheckedAndEveryContestRuns) {
  std::vector<std::string> problems;
  RunnerSetup bad;
  bad.contest = "nosuch";
  bad.activity = 10;
  bad.callers.wpm = 80;
  EXPECT_FALSE(Runner::Make(bad, testing::ShippedCodeTable(), &problems));
  // One message for each bad setting: the unknown contest, activity 10 where 9 is the most, and
  // the speed of 80 wpm.
  EXPECT_EQ(problems.size(), 3u);
  for (const Contest& contest : Contests()) {
    RunnerSetup setup = PileUp(4);
    setup.contest = std::string(contest.id);
    Band band(setup);
    const auto pile = band.CallersAfterCq();
    const int station = pile.front().station;
    auto answer = band.Send(band.CallOf(station) + " 5NN 001");
    std::erase_if(answer, [&](const Transmission& t) { return t.station != station; });  // LIDs
    ASSERT_EQ(answer.size(), 1u) << contest.name;
    // A contest without exchange fields leaves nothing to give, so the station's answer ends in
    // "R".
    EXPECT_TRUE(answer[0].text.ends_with(contest.fields.empty() ? "R" : band.Exchange(station)))
        << contest.name << ": " << answer[0].text;
    band.Send("TU");
    EXPECT_EQ(band.Run().TheirLogs().size(), 1u) << contest.name;
  }
}

// Builds a log whose entries each meet one verdict: the first is right, the second has a wrong
// call, the third a wrong number, the fourth was never worked, and the fifth repeats the first.
TEST(RunnerTest, ARunsLogIsCheckedAgainstWhatTheStationsReallySent) {
  Band band(PileUp(9, 4));
  std::vector<LogEntry> log;
  std::string never_worked;
  double t_first = 0;
  for (int q = 0; q < 4; ++q) {
    const auto pile = band.CallersAfterCq();
    const int station = pile.front().station;
    if (q == 3) {
      // One that only called: logged from its call, never worked.
      never_worked = band.CallOf(station);
      log.push_back({band.LastEnd(), never_worked, {"599", "1"}});
      break;
    }
    band.Send(band.CallOf(station) + " 5NN 00" + std::to_string(q + 1));
    const double at = band.LastEnd();
    band.Send("TU N0CALL");
    const Caller& c = band.Run().Callers()[static_cast<std::size_t>(station)];
    // Starts from the station's true call and exchange, so that the change made below is the only
    // thing wrong in an entry.
    LogEntry entry{at, c.station.call, c.exchange};
    if (q == 0) t_first = at;
    if (q == 1) entry.call.back() = entry.call.back() == 'Q' ? 'Z' : 'Q';  // typed wrong
    // The second field is the number in this contest's exchange; 15 becomes 16, and the report
    // stays right.
    if (q == 2) entry.exchange[1] = std::to_string(std::stoi(entry.exchange[1]) + 1);
    log.push_back(entry);
  }
  LogEntry again = log.front();
  // The same call again 200 seconds later, which has to count as a dupe though its first entry is
  // good.
  again.time_ms = t_first + 200000;
  log.push_back(again);
  const LogCheck check = CheckLog(band.Run().ContestRow(), log, band.Run().TheirLogs());
  const Verdict expected[] = {Verdict::kGood, Verdict::kBustedCall, Verdict::kBustedExchange,
                              Verdict::kNotInLog, Verdict::kDupe};
  ASSERT_EQ(check.entries.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(check.entries[i].verdict, expected[i]) << log[i].call;
  }
  // For a busted call the check names the call that was really worked, taken from the station's
  // own log.
  EXPECT_EQ(check.entries[1].true_call, band.Run().TheirLogs()[1].call);
  EXPECT_EQ(check.verified_qsos, 1);
  // Five entries less the dupe; the busted ones and the one never worked still count in the raw
  // number, while only the first is verified.
  EXPECT_EQ(check.raw_qsos, 4);
}

// Each case is one contact of three overs plus a repeat: what the operator leaves out of the first
// over decides what the partner asks back, and the second over brings rig or weather.
TEST(RunnerTest, AContactPartnerGivesARealExchangeAsksBackAndFollowsTheChat) {
  struct Case {
    const char* what;
    std::string first;   // the operator's first over ("$" the partner's call)
    std::string second;  // and the second
    std::vector<std::string> first_has, first_lacks, second_has;
  };
  // In the last case the QTH is never given, so the partner has to ask for it in both of its
  // overs; in the second the name comes late and is used from then on.
  const Case cases[] = {
      {"a full first over, a question of the rig",
       "$ DE N0CALL GE TNX FER CALL UR RST 579 579 NAME TOM TOM QTH LONDON HW? $ DE N0CALL K",
       "$ DE N0CALL R FB RIG? $ DE N0CALL K",
       {"N0CALL DE $ = R ", " TOM TNX FER CALL", "UR RST {0} {0}", "NAME {1} {1}", "QTH {2} {2}", "HW?"},
       {"UR NAME?", "UR QTH?"},
       {"R R TOM FB", "RIG {rig}"}},
      {"no name given: it is asked for", "$ DE N0CALL UR RST 599 QTH LONDON K", "$ DE N0CALL NAME TOM K",
       {" OM TNX FER CALL", "UR NAME?"}, {"UR QTH?"}, {"R R TOM", "RIG {rig}", "WX {wx}"}},
      {"a name, no QTH", "$ DE N0CALL UR RST 599 NAME TOM K", "$ DE N0CALL WX? K",
       {" TOM TNX FER CALL", "UR QTH?"}, {"UR NAME?"}, {"WX {wx}", "UR QTH?"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunnerSetup setup = PileUp(3);
    setup.mode = RunMode::kContact;
    setup.my_call = "n0call";  // as typed; sent in capitals
    Band band(setup);
    const auto answer = band.CallersAfterCq();
    ASSERT_EQ(answer.size(), 1u);
    const int station = answer[0].station;
    const Caller& partner = band.Run().Callers()[static_cast<std::size_t>(station)];
    const std::string& call = partner.station.call;
    EXPECT_EQ(answer[0].text, "N0CALL DE " + call + " " + call + " K");
    // Fills the operator's lines and the expected parts from the same partner, so both hold its
    // real call, report, name, QTH, rig and weather.
    auto fill = [&](std::string text) {
      const std::pair<std::string, std::string> marks[] = {
          {"$", call}, {"{0}", partner.exchange[0]}, {"{1}", partner.exchange[1]},
          {"{2}", partner.exchange[2]}, {"{rig}", partner.details.rig}, {"{wx}", partner.details.weather}};
      for (const auto& [mark, value] : marks) {
        // Searches from the start until no mark is left: with a report of 579, "RST {0} {0}" takes
        // two rounds to become "RST 579 579". A value that held its own mark would never let it
        // end.
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), value);
      }
      return text;
    };
    const auto first = band.Send(fill(c.first));
    ASSERT_EQ(first.size(), 1u);
    for (const std::string& part : c.first_has) {
      EXPECT_NE(first[0].text.find(fill(part)), std::string::npos) << fill(part) << "\n" << first[0].text;
    }
    for (const std::string& part : c.first_lacks) {
      // What the operator has given must not be asked for.
      EXPECT_EQ(first[0].text.find(fill(part)), std::string::npos) << part << "\n" << first[0].text;
    }
    const auto second = band.Send(fill(c.second));
    ASSERT_EQ(second.size(), 1u);
    for (const std::string& part : c.second_has) {
      EXPECT_NE(second[0].text.find(fill(part)), std::string::npos) << fill(part) << "\n" << second[0].text;
    }
    // "AGN" repeats the over; "73" closes, and the contact is logged.
    const auto again = band.Send("AGN");
    ASSERT_EQ(again.size(), 1u);
    // Compared with the second over, the partner's latest, so a repeat does not move the chat on.
    EXPECT_EQ(again[0].text, second[0].text);
    const auto last = band.Send(fill("$ DE N0CALL TNX FER QSO 73 $ DE N0CALL SK"));
    ASSERT_EQ(last.size(), 1u);
    EXPECT_NE(last[0].text.find("73"), std::string::npos) << last[0].text;
    ASSERT_EQ(band.Run().TheirLogs().size(), 1u);
    // The entry holds what the partner really has to give, so a good verdict shows that the same
    // went into the station's log.
    const LogCheck check = CheckLog(band.Run().ContestRow(), {{0, call, partner.exchange}}, band.Run().TheirLogs());
    EXPECT_EQ(check.entries[0].verdict, Verdict::kGood);
    EXPECT_TRUE(band.Send("CQ CQ DE N0CALL K").size() <= 1) << "one partner at a time";
  }
}

// A run of the operator's transmissions at set times.
std::vector<RunnerEvent> Replay(std::uint64_t seed, double step_ms) {
  Runner run = *Runner::Make(PileUp(seed, 7), testing::ShippedCodeTable());
  struct Line {
    double at_ms;
    const char* text;
  };
  // Not reacting to what comes back: the same script for any pile.
  const Line script[] = {{0, "CQ TEST N0CALL"}, {9000, "K1?"}, {14000, "AGN"},   {20000, "QRS"},
                         {26000, "TU N0CALL"},  {33000, "?"},  {40000, "CQ TEST N0CALL"}};
  std::size_t next = 0;
  for (double now = 0; now <= 90000; now += step_ms) {
    // Lines go in before Due is asked for the same moment. Their times are multiples of 1000, so
    // with steps of 10 ms or of a second each is sent exactly when it starts.
    while (next < std::size(script) && script[next].at_ms <= now) {
      const double end = script[next].at_ms + run.KeyedMs(script[next].text, kOperatorWpm);
      run.Send(script[next].text, script[next].at_ms, end);
      ++next;
    }
    // The transmissions handed out are dropped; the run's events record them anyway.
    run.Due(now);
  }
  return run.Events();
}

TEST(RunnerTest, TheSameSeedAndTheSameActionsGiveTheSameRunHoweverOftenItIsAsked) {
  const auto once = Replay(11, 10);
  // Keeps the comparisons below from passing on runs in which hardly anything happened.
  ASSERT_GT(once.size(), 20u);
  EXPECT_EQ(Replay(11, 10), once);
  EXPECT_EQ(Replay(11, 1000), once) << "asked every second instead of every 10 ms";
  // A run that paid no heed to its seed would pass the two checks above but not this one.
  EXPECT_NE(Replay(12, 10), once);

  // And with contacts made, the stations' logs too.
  auto worked = [](std::uint64_t seed) {
    Band band(PileUp(seed, 5));
    for (int q = 0; q < 5; ++q) {
      const auto pile = band.CallersAfterCq();
      // Works the last station that was heard to begin, not the first as elsewhere, with the
      // numbers 000 to 004.
      band.Send(band.CallOf(pile.back().station) + " 5NN 00" + std::to_string(q));
      band.Send("TU N0CALL");
    }
    std::vector<std::string> logs;
    for (const StationQso& q : band.Run().TheirLogs()) {
      // The time is part of the compared text, so contacts logged at other moments make the runs
      // differ.
      logs.push_back(q.call + " " + std::to_string(q.time_ms));
    }
    return std::pair(band.Run().Events(), logs);
  };
  EXPECT_EQ(worked(21), worked(21));
}

}  // namespace
}  // namespace vellicord

namespace vellicord {
namespace {

// A run for head copy: each call heard is said spelled, and while it is
// said no station begins; what was planned after waits as long as the voice.
TEST(RunnerTest, SpokenAnswersSpellTheCallsAndHoldTheStationsBack) {
  const struct {
    const char* text;
    std::optional<std::string> said;
  } cases[] = {
      {"K1ABC", "K 1 A B C"},
      {"JA1XYZ JA1XYZ", "J A 1 X Y Z, J A 1 X Y Z"},
      {"5NN 15", std::nullopt},
      {"R TU", std::nullopt},
  };
  for (const auto& c : cases) {
    Transmission t;
    // A new Transmission belongs to the operator, for whom nothing is said, so a station has to be
    // set.
    t.station = 0;
    t.text = c.text;
    EXPECT_EQ(Runner::SpokenAnswer(t), c.said) << c.text;
  }
  Transmission own;
  own.text = "K1ABC";
  EXPECT_EQ(Runner::SpokenAnswer(own), std::nullopt);

  // Two runs alike; the second holds the band for 3 s after the operator's
  // CQ ends: its stations begin 3 s later, each as the first run has it.
  Band plain(PileUp(7));
  Band held(PileUp(7));
  const double cq_ms = plain.Run().KeyedMs("CQ TEST N0CALL", 25);
  plain.Run().Send("CQ TEST N0CALL", 0, cq_ms);
  held.Run().Send("CQ TEST N0CALL", 0, cq_ms);
  // Hold comes after the CQ is sent and before Due, since only what is planned and not yet handed
  // out is moved.
  held.Run().Hold(cq_ms, cq_ms + 3000);
  const std::vector<Transmission> first = plain.Run().Due(cq_ms + 5000);
  // Asked 3 s further on, so both runs are looked at over the same stretch: a station at 1200 ms
  // after the CQ in the first comes at 4200 ms in the second.
  const std::vector<Transmission> later = held.Run().Due(cq_ms + 8000);
  ASSERT_FALSE(first.empty());
  ASSERT_EQ(later.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(later[i].text, first[i].text);
    // Compared within a tiny margin because the times are floating-point sums.
    EXPECT_NEAR(later[i].start_ms - first[i].start_ms, 3000, 1e-6);
    EXPECT_GE(later[i].start_ms, cq_ms + 3000);
  }
}

}  // namespace
}  // namespace vellicord
