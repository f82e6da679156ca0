#include "practice/practice_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "model/keyer.h"
#include "model/settings_names.h"
#include "model/text.h"
#include "playback/cw_send.h"
#include "playback/text_feeder.h"
#include "playback/virtual_device.h"
#include "test_util.h"

namespace vellicord {
namespace {

TEST(PracticeSessionTest, EachChoiceMakesItsTextOrSaysWhyNot) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  const std::vector<std::string> words = {"QTH", "TNX"};
  const struct {
    PracticeChoice choice;
    std::string described;
    std::string only;   // every token of the text is one of these ("" = any)
    std::string error;  // "" = works
  } cases[] = {
      {{PracticeMode::kKoch, 3, {}, 4, 5}, "Koch 3", "KMU ", ""},
      {{PracticeMode::kWabun, 2, {}, 4, 5}, "Wabun 2", "ｲﾉ ", ""},
      {{PracticeMode::kChosen, 2, {"[AR]", "5"}, 4, 5}, "Chosen [AR]5", "[AR]5 ", ""},
      {{PracticeMode::kWords, 2, {}, 4, 5}, "Words", "QTHNX ", ""},
      {{PracticeMode::kCallsigns, 2, {}, 4, 5}, "Callsigns", "", ""},
      {{PracticeMode::kQso, 2, {}, 4, 5}, "QSO", "", ""},
      {{PracticeMode::kKoch, 45, {}, 4, 5}, "Koch 45", "", "there are lessons 2 to 44, not 45"},
      {{PracticeMode::kChosen, 2, {}, 4, 5}, "Chosen ", "", "no character is ticked"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.described);
    EXPECT_EQ(DescribeChoice(c.choice), c.described);
    std::string text, error;
    const bool ok = MakePracticeText(c.choice, table, {}, words, 3, &text, &error);
    EXPECT_EQ(ok, c.error.empty()) << error;
    EXPECT_EQ(error, c.error);
    if (!ok) continue;
    EXPECT_FALSE(text.empty());
    const auto allowed = SplitTokens(c.only);
    for (const TextToken& t : SplitTokens(text)) {
      if (c.only.empty()) break;
      EXPECT_TRUE(std::any_of(allowed.begin(), allowed.end(),
                              [&](const TextToken& a) { return a.token == t.token; }))
          << t.token;
    }
  }
  std::string text, error;
  EXPECT_FALSE(MakePracticeText({PracticeMode::kWords, 2, {}, 4, 5}, table, {}, {}, 3, &text,
                                &error));
  EXPECT_EQ(error, "the word list holds no word");
}

TEST(PracticeSessionTest, MinutesKeepTheGroupsThatSoundInTime) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  KeyingParameters p;  // 12 WPM: PARIS with its word space lasts 5 s
  ASSERT_TRUE(p.ComputeLengths());
  const KeyingCopy keying = KeyingCopy::From(p);
  std::string paris;
  for (int i = 0; i < 20; ++i) paris += i ? " PARIS" : "PARIS";
  auto groups = [](const std::string& text) {
    return text.empty() ? 0 : static_cast<int>(std::count(text.begin(), text.end(), ' ')) + 1;
  };
  // The 12th PARIS ends at 59.3 s, the 13th at 64.3 s.
  EXPECT_EQ(groups(KeepMinutes(paris, table, keying, 1)), 12);
  EXPECT_EQ(groups(KeepMinutes(paris, table, keying, 0.5)), 6);
  EXPECT_EQ(KeepMinutes(paris, table, keying, 0.01), "PARIS");  // at least one group
  EXPECT_EQ(KeepMinutes(paris, table, keying, 10), paris);      // all there is
  // Slower spaces (an effective speed) keep fewer groups.
  p.EffectiveSpeed = 6;
  EXPECT_EQ(groups(KeepMinutes(paris, table, KeyingCopy::From(p), 1)), 6);

  // Enough groups are drawn for the fastest speed.
  PracticeChoice choice{PracticeMode::kChosen, 2, {"E"}, GroupsForMinutes(1), 1};
  std::string text, error;
  ASSERT_TRUE(MakePracticeText(choice, table, {}, {}, 1, &text, &error));
  p = KeyingParameters();
  p.Speed = kMaxSpeedWpm;
  ASSERT_TRUE(p.ComputeLengths());
  const std::string kept = KeepMinutes(text, table, KeyingCopy::From(p), 1);
  EXPECT_LT(kept.size(), text.size());
}

// A simulated learner of Koch lesson 6 (K M U R E S) who takes M for K for
// thirty sessions, then copies everything right. The weak M is drilled while
// it is weak, and after three perfect sessions comes at most twice as often
// as the average character of the lesson.
TEST(PracticeSessionTest, AWeakCharacterRecoversAfterThreePerfectSessions) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  const PracticeChoice lesson{PracticeMode::kKoch, 6, {}, kDefaultGroups, kDefaultGroupSize};
  PracticeStats stats;
  std::uint64_t seed = 1;
  auto practise = [&](bool confused) {
    std::string text, error;
    ASSERT_TRUE(MakePracticeText(lesson, table, stats, {}, seed++, &text, &error)) << error;
    std::string copy = text;
    if (confused) std::replace(copy.begin(), copy.end(), 'M', 'K');
    CopyScore score;
    ASSERT_TRUE(ScoreCopy(text, copy, &score, &error)) << error;
    stats.Add(score, "2026-12-16 09:00", DescribeChoice(lesson));
  };
  // M's share of a long text against the average character's.
  auto m_against_average = [&] {
    PracticeChoice many = lesson;
    many.groups = 400;
    std::string text, error;
    EXPECT_TRUE(MakePracticeText(many, table, stats, {}, 999, &text, &error)) << error;
    const double m = static_cast<double>(std::count(text.begin(), text.end(), 'M'));
    return m / (400.0 * kDefaultGroupSize / 6);
  };

  for (int i = 0; i < 30; ++i) practise(true);
  EXPECT_GT(m_against_average(), 2);
  for (int i = 0; i < 3; ++i) practise(false);
  const double recovered = m_against_average();
  EXPECT_LE(recovered, 2);
  RecordProperty("m_against_average_after_three_perfect_sessions", std::to_string(recovered));
}

// The keying of the default settings.
KeyingCopy DefaultKeying() {
  KeyingParameters p;
  EXPECT_TRUE(p.ComputeLengths());
  return KeyingCopy::From(p);
}

TEST(PracticeSessionTest, CallsignsAndQsosAreKeptApartFromTheCharacters) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  testing::TempDir dir;
  PracticeSession session(table, dir.path());
  EXPECT_EQ(session.ReadStats(), "");
  std::string error;
  for (const PracticeMode mode : {PracticeMode::kCallsigns, PracticeMode::kQso}) {
    session.SetMode(mode);
    ASSERT_TRUE(session.Make(5, DefaultKeying(), &error)) << error;
    session.Played();
    session.SetMode(PracticeMode::kKoch);  // what counts is the mode of the text played
    PracticeSession::Checked checked;
    ASSERT_TRUE(session.Check("E", "2026-12-17 09:00", &checked, &error)) << error;
  }
  PracticeSession again(table, dir.path());
  EXPECT_EQ(again.ReadStats(), "");
  for (const PracticeStats* stats : {&session.Stats(), &again.Stats()}) {
    EXPECT_TRUE(stats->chars.empty());
    EXPECT_TRUE(stats->recent.empty());
    EXPECT_GT(stats->text_chars.size(), 10u);
    EXPECT_EQ(stats->sessions.size(), 2u);
  }
}

// Plays text through a sender on a virtual device as the window's playback
// does, a character at a time, and drains it; the tones written.
std::size_t PlayOnVirtualDevice(const CodeTable& table, const std::string& text) {
  auto device = std::make_unique<VirtualDevice>();
  VirtualDevice& played = *device;
  std::atomic<int> failures{0};
  TCWSend sender(table, std::move(device), [&](const std::string&) { ++failures; });
  EXPECT_EQ(sender.OpenDevice(0, KeyingCopy{}), SendResult::kDone);
  TextFeeder feeder(sender, text);
  while (!feeder.Tick() && sender.DeviceOpen()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(feeder.Taken(), feeder.Total());
  EXPECT_EQ(sender.Drain(), SendResult::kDone);
  EXPECT_EQ(failures.load(), 0);
  return played.Plays().size();
}

TEST(PracticeSessionTest, ALessonIsMadePlayedCopiedScoredRecordedAndPassed) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  testing::TempDir dir;
  KeyingParameters p;
  ASSERT_TRUE(p.ComputeLengths());
  const KeyingCopy keying = KeyingCopy::From(p);

  PracticeSession session(table, dir.path());
  EXPECT_EQ(session.ReadStats(), "");  // no file yet
  EXPECT_EQ(session.Choice().lesson, kFirstLesson);
  session.SetLength(3);
  std::string error;
  PracticeSession::Checked checked;

  // A stopped text is not scored.
  ASSERT_TRUE(session.Make(1, keying, &error)) << error;
  session.Stopped();
  EXPECT_FALSE(session.Check("KMKMK", "2026-12-17 09:00", &checked, &error));
  EXPECT_TRUE(session.Text().empty());
  EXPECT_FALSE(std::filesystem::exists(session.StatsPath()));

  // Lesson 2: three groups of K and M, played to the end; the copy takes
  // one of 15 characters for the other: 93.3 % passes, and the next lesson
  // is open once.
  ASSERT_TRUE(session.Make(7, keying, &error)) << error;
  const std::string sent = session.Text();
  ASSERT_EQ(sent.size(), 17u) << sent;
  std::size_t tones = 0;
  for (char c : sent) tones += c == 'K' ? 3 : c == 'M' ? 2 : 0;
  EXPECT_FALSE(session.Check(sent, "2026-12-17 09:00", &checked, &error));  // still playing
  EXPECT_EQ(PlayOnVirtualDevice(table, sent), tones);
  session.Played();
  // A copy of nothing is refused, not scored as 0 %: the text waits for it.
  for (const char* nothing : {"", " \r\n "}) {
    EXPECT_FALSE(session.Check(nothing, "2026-12-17 09:00", &checked, &error));
    EXPECT_EQ(error, "nothing is copied; type what you heard first");
    EXPECT_EQ(session.CurrentStage(), PracticeSession::Stage::kPlayed);
  }
  EXPECT_FALSE(std::filesystem::exists(session.StatsPath()));
  std::string copy = sent;
  copy[0] = copy[0] == 'K' ? 'M' : 'K';
  ASSERT_TRUE(session.Check(copy, "2026-12-17 09:00", &checked, &error)) << error;
  EXPECT_EQ(checked.score.errors, 1);
  EXPECT_EQ(checked.verdict, PracticeSession::Verdict::kNextOpen);
  EXPECT_TRUE(checked.record_error.empty()) << checked.record_error;
  EXPECT_NE(testing::ReadFile(session.StatsPath()).find("S\t2026-12-17 09:00\tKoch 2\t93.3\t15\t1\n"),
            std::string::npos);
  EXPECT_FALSE(session.Check(copy, "2026-12-17 09:00", &checked, &error));  // scored once
  // The offer is for the lesson passed: not for another lesson or mode
  // chosen since, but again when it is chosen back.
  ASSERT_TRUE(session.CanAdvance());
  session.SetLesson(5);
  EXPECT_FALSE(session.CanAdvance());
  session.SetLesson(2);
  EXPECT_TRUE(session.CanAdvance());
  session.SetMode(PracticeMode::kWabun);
  EXPECT_FALSE(session.CanAdvance());
  session.SetMode(PracticeMode::kChosen);
  EXPECT_FALSE(session.CanAdvance());
  session.SetMode(PracticeMode::kKoch);
  ASSERT_TRUE(session.CanAdvance());
  session.Advance();
  session.Advance();
  EXPECT_EQ(session.Choice().lesson, 3);

  // Below the pass mark the lesson stays; at it, with "go on" set, the
  // session goes on by itself, once.
  session.SetAdvanceWhenPassed(true);
  const struct {
    bool perfect;
    PracticeSession::Verdict verdict;
    int lesson_after;
  } rounds[] = {{false, PracticeSession::Verdict::kAgain, 3},
                {true, PracticeSession::Verdict::kAdvanced, 4}};
  for (const auto& round : rounds) {
    ASSERT_TRUE(session.Make(8, keying, &error)) << error;
    session.Played();
    ASSERT_TRUE(session.Check(round.perfect ? session.Text() : "T", "2026-12-17 09:05", &checked,
                              &error));
    EXPECT_EQ(checked.verdict, round.verdict);
    EXPECT_EQ(session.Choice().lesson, round.lesson_after);
    EXPECT_FALSE(session.CanAdvance());
  }

  // The last lesson passed goes nowhere, and says so.
  session.SetLesson(1000);
  ASSERT_EQ(session.Choice().lesson, session.LastLesson());
  ASSERT_TRUE(session.Make(9, keying, &error)) << error;
  session.Played();
  ASSERT_TRUE(session.Check(session.Text(), "2026-12-17 09:10", &checked, &error));
  EXPECT_EQ(checked.verdict, PracticeSession::Verdict::kLastPassed);
  EXPECT_FALSE(session.CanAdvance());

  // Another session over the folder reads what was recorded.
  PracticeSession next(table, dir.path());
  EXPECT_EQ(next.ReadStats(), "");
  EXPECT_EQ(next.Stats().chars, session.Stats().chars);
  EXPECT_EQ(next.Stats().sessions.size(), 4u);
}

// A lesson passed is open in the next run too, until it is taken; a later
// copy below the mark does not close it, nor go on by itself.
TEST(PracticeSessionTest, APassedLessonStaysOpenAcrossARestart) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  testing::TempDir dir;
  std::string error;
  PracticeSession::Checked checked;
  {
    PracticeSession first(table, dir.path());
    first.ReadStats();
    ASSERT_TRUE(first.Make(7, KeyingCopy{}, &error)) << error;
    first.Played();
    ASSERT_TRUE(first.Check(first.Text(), "2026-12-17 09:00", &checked, &error)) << error;
    ASSERT_EQ(checked.verdict, PracticeSession::Verdict::kNextOpen);
  }
  PracticeSession session(table, dir.path());
  EXPECT_FALSE(session.CanAdvance());  // nothing read yet
  session.ReadStats();
  EXPECT_TRUE(session.CanAdvance());
  session.SetMode(PracticeMode::kWabun);  // Wabun 2 was never passed
  EXPECT_FALSE(session.CanAdvance());
  session.SetMode(PracticeMode::kKoch);

  session.SetAdvanceWhenPassed(true);
  ASSERT_TRUE(session.Make(8, KeyingCopy{}, &error)) << error;
  EXPECT_FALSE(session.CanAdvance());  // its text waits to be scored
  session.Played();
  ASSERT_TRUE(session.Check("T", "2026-12-17 09:05", &checked, &error)) << error;
  EXPECT_EQ(checked.verdict, PracticeSession::Verdict::kAgain);
  EXPECT_EQ(session.Choice().lesson, 2);
  ASSERT_TRUE(session.CanAdvance());
  session.Advance();
  EXPECT_EQ(session.Choice().lesson, 3);
  EXPECT_FALSE(session.CanAdvance());
}

// Each session draws its own band (noise, fading, other stations) from the
// seed that draws its text, and records it; asked for, the band conditions'
// own seed sounds every time, and that choice is there at the next start.
TEST(PracticeSessionTest, EachSessionDrawsItsOwnBandUnlessTheSameIsAskedFor) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  testing::TempDir dir;
  ProfileFile settings(dir.path() / kSettingsFileName);
  BandConditions set;
  set.snr_db = 3;
  set.fading_hz = 0.4;
  set.seed = 9;
  std::string error;
  PracticeSession::Checked checked;
  const auto seed_of = [&](PracticeSession& session, std::uint64_t seed) {
    EXPECT_TRUE(session.Make(seed, KeyingCopy{}, &error, set)) << error;
    EXPECT_EQ(session.Parts().size(), 1u);
    BandConditions other = session.Parts()[0].conditions;
    const std::uint64_t drawn = other.seed;
    other.seed = set.seed;
    EXPECT_EQ(other, set);  // all else as set
    return drawn;
  };
  {
    PracticeSession session(table, dir.path());
    session.RestoreChoice(settings);  // no file: a new band each session
    EXPECT_FALSE(session.SameBand());
    EXPECT_EQ(seed_of(session, 41), 41u);
    EXPECT_EQ(seed_of(session, 42), 42u);
    session.Played();
    ASSERT_TRUE(session.Check("K", "2027-01-04 10:00", &checked, &error)) << error;
    EXPECT_EQ(session.Stats().sessions.back().band->conditions.seed, 42u);
    // An SNR ladder's steps move on from the session's seed.
    session.SetMode(PracticeMode::kSnrLadder);
    ASSERT_TRUE(session.Make(50, KeyingCopy{}, &error, set)) << error;
    EXPECT_EQ(session.Parts()[3].conditions.seed, 53u);

    session.SetMode(PracticeMode::kKoch);
    session.SetSameBand(true);
    session.StoreChoice(settings);
  }
  PracticeSession next(table, dir.path());
  next.RestoreChoice(settings);
  EXPECT_TRUE(next.SameBand());
  EXPECT_EQ(seed_of(next, 41), 9u);
  EXPECT_EQ(seed_of(next, 42), 9u);
}

// Chosen [SK] and [VA] sound alike: a copy that swaps them is right, and
// the statistics record each sent prosign as copied right.
TEST(PracticeSessionTest, ChosenCharactersThatSoundAlikeAreScoredAsOne) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  testing::TempDir dir;
  PracticeSession session(table, dir.path());
  session.SetMode(PracticeMode::kChosen);
  session.SetChosen({"[SK]", "[VA]"});
  std::string error;
  ASSERT_TRUE(session.Make(3, KeyingCopy{}, &error)) << error;
  session.Played();
  std::string copy;
  for (const TextToken& t : SplitTokens(session.Text())) {
    copy += t.token == "[SK]" ? "[VA]" : t.token == "[VA]" ? "[SK]" : t.token;
  }
  ASSERT_NE(copy, session.Text());
  PracticeSession::Checked checked;
  ASSERT_TRUE(session.Check(copy, "2026-12-17 09:00", &checked, &error)) << error;
  EXPECT_EQ(checked.score.accuracy, 100);
  for (const auto& [token, tally] : session.Stats().chars) {
    EXPECT_EQ(tally.right, tally.sent) << token;
    EXPECT_TRUE(tally.taken_for.empty()) << token;
  }
}

TEST(PracticeSessionTest, TheChoiceStaysInRange) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  testing::TempDir dir;
  PracticeSession session(table, dir.path());
  session.SetLesson(1);
  EXPECT_EQ(session.Choice().lesson, kFirstLesson);
  session.SetLesson(12);
  // Each lesson mode keeps a lesson of its own; Wabun has more of them.
  session.SetMode(PracticeMode::kCallsigns);
  session.SetMode(PracticeMode::kWabun);
  EXPECT_EQ(session.Choice().lesson, kFirstLesson);
  session.SetLesson(1000);
  EXPECT_EQ(session.Choice().lesson, static_cast<int>(LessonOrder(LessonKind::kWabun, table).size()));
  session.SetMode(PracticeMode::kKoch);
  EXPECT_EQ(session.Choice().lesson, 12);
  session.SetLesson(1000);
  EXPECT_EQ(session.Choice().lesson, 44);
  EXPECT_EQ(session.LessonChars().size(), 44u);

  // Each unit has its default and its limit.
  EXPECT_EQ(session.Length(), kDefaultGroups);
  session.SetByMinutes(true);
  EXPECT_EQ(session.Length(), kDefaultMinutes);
  session.SetLength(kMaxMinutes + 1);
  EXPECT_EQ(session.Length(), kMaxMinutes);
  session.SetByMinutes(false);
  EXPECT_EQ(session.Length(), kDefaultGroups);
  session.SetLength(0);
  EXPECT_EQ(session.Length(), 1);
  EXPECT_EQ(session.LengthUnit(), "group");
  session.SetLength(2);
  EXPECT_EQ(session.LengthUnit(), "groups");
  // A QSO's length is in overs, never in minutes, and kept apart from the
  // groups' count.
  session.SetByMinutes(true);
  session.SetMode(PracticeMode::kQso);
  EXPECT_FALSE(session.ByMinutes());
  EXPECT_EQ(session.Length(), kQsoOvers);
  session.SetLength(kQsoOvers + 1);
  EXPECT_EQ(session.Length(), kQsoOvers);
  session.SetLength(2);
  EXPECT_EQ(session.LengthUnit(), "overs");
  std::string error;
  ASSERT_TRUE(session.Make(4, KeyingCopy{}, &error)) << error;
  const std::string two = session.Text();
  EXPECT_EQ(std::count(two.begin(), two.end(), '\n'), 1) << two;
  EXPECT_EQ(two.rfind("CQ CQ CQ DE ", 0), 0u) << two;
  session.SetLength(kQsoOvers);
  ASSERT_TRUE(session.Make(4, KeyingCopy{}, &error)) << error;
  EXPECT_EQ(std::count(session.Text().begin(), session.Text().end(), '\n'), kQsoOvers - 1);
  session.SetLength(1);
  EXPECT_EQ(session.LengthUnit(), "over");
  session.SetMode(PracticeMode::kKoch);
  EXPECT_EQ(session.Length(), kDefaultMinutes);
  EXPECT_EQ(session.LengthUnit(), "min");

  session.SetStartDelay(-1);
  EXPECT_EQ(session.StartDelay(), 0);
  session.SetStartDelay(kMaxStartDelay + 1);
  EXPECT_EQ(session.StartDelay(), kMaxStartDelay);
}

}  // namespace
}  // namespace vellicord

namespace vellicord {
namespace {

// Each mode keeps its lesson, group size, length and advance tick while
// another is chosen, and the settings file brings all of them back, with the
// mode chosen last, at the next start.
TEST(PracticeSessionTest, EachModeIsRememberedAcrossARestart) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  testing::TempDir dir;
  ProfileFile settings(dir.path() / kSettingsFileName);
  {
    PracticeSession session(table, dir.path());
    session.RestoreChoice(settings);  // no file: the defaults
    EXPECT_EQ(session.Choice().mode, PracticeMode::kKoch);
    EXPECT_EQ(session.Length(), kDefaultGroups);
    // As the window does: stored after each change.
    auto change = [&](auto set) {
      set();
      session.StoreChoice(settings);
    };
    change([&] { session.SetLesson(7); });
    change([&] { session.SetGroupSize(kRandomGroupSize); });
    change([&] { session.SetLength(30); });
    change([&] { session.SetAdvanceWhenPassed(true); });
    change([&] { session.SetMode(PracticeMode::kWabun); });
    EXPECT_EQ(session.Choice().lesson, kFirstLesson);
    EXPECT_FALSE(session.AdvanceWhenPassed());
    change([&] { session.SetLesson(5); });
    change([&] { session.SetByMinutes(true); });
    change([&] { session.SetLength(3); });
    change([&] { session.SetMode(PracticeMode::kChosen); });
    change([&] { session.SetChosen({"K", "[AR]"}); });
    change([&] { session.SetMode(PracticeMode::kQso); });
    change([&] { session.SetLength(2); });
    change([&] { session.SetMode(PracticeMode::kKoch); });
    EXPECT_EQ(session.Choice().lesson, 7);
    EXPECT_EQ(session.Length(), 30);
    change([&] { session.SetMode(PracticeMode::kWabun); });
    change([&] { session.SetMode(PracticeMode::kMisses); });  // this run's alone
  }
  EXPECT_NE(testing::ReadFile(settings.path()).find("KochLesson=7"), std::string::npos);

  PracticeSession next(table, dir.path());
  next.RestoreChoice(settings);
  const struct {
    PracticeMode mode;
    int lesson, group_size, length;
    bool minutes, advance;
  } remembered[] = {
      {PracticeMode::kWabun, 5, kDefaultGroupSize, 3, true, false},
      {PracticeMode::kKoch, 7, kRandomGroupSize, 30, false, true},
      {PracticeMode::kQso, kFirstLesson, kDefaultGroupSize, 2, false, false},
      {PracticeMode::kWords, kFirstLesson, kDefaultGroupSize, kDefaultGroups, false, false},
  };
  for (const auto& r : remembered) {
    SCOPED_TRACE(ModeInfo(r.mode).title);
    if (r.mode != PracticeMode::kWabun) next.SetMode(r.mode);  // the mode chosen last comes first
    EXPECT_EQ(next.Choice().mode, r.mode);
    EXPECT_EQ(next.Choice().lesson, r.lesson);
    EXPECT_EQ(next.Choice().group_size, r.group_size);
    EXPECT_EQ(next.Length(), r.length);
    EXPECT_EQ(next.ByMinutes(), r.minutes);
    EXPECT_EQ(next.AdvanceWhenPassed(), r.advance);
  }
  EXPECT_EQ(next.Choice().chosen, (std::vector<std::string>{"K", "[AR]"}));

  // Values a hand edited into the file are brought into range; an unknown
  // mode is the first, a character the table does not key is left out.
  for (const auto& [key, value] : {std::pair{"Mode", "Nonsense"}, {"KochLesson", "99"},
                                   {"KochLength", "0"}, {"KochGroupSize", "-4"},
                                   {"ChosenCharacters", "K ~ K  M"}}) {
    ASSERT_TRUE(settings.WriteString(kPracticeChoiceSection, key, value));
  }
  PracticeSession edited(table, dir.path());
  edited.RestoreChoice(settings);
  EXPECT_EQ(edited.Choice().mode, PracticeMode::kKoch);
  EXPECT_EQ(edited.Choice().lesson, 44);
  EXPECT_EQ(edited.Length(), 1);
  EXPECT_EQ(edited.Choice().group_size, kRandomGroupSize);
  EXPECT_EQ(edited.Choice().chosen, (std::vector<std::string>{"K", "M"}));
}

// "My misses" plays the characters the last check missed, and the ones
// they were taken for; it records as character practice. An SNR ladder
// leaves none.
TEST(PracticeSessionTest, MissesMakeATextOfWhatTheLastCheckMissed) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  testing::TempDir dir;
  PracticeSession session(table, dir.path());
  std::string error;
  PracticeSession::Checked checked;
  session.SetMode(PracticeMode::kMisses);
  EXPECT_FALSE(session.Make(1, KeyingCopy{}, &error));
  EXPECT_EQ(error, "no session is checked yet; its misses make this text");

  session.SetMode(PracticeMode::kKoch);
  session.SetLesson(4);  // K M U R
  ASSERT_TRUE(session.Make(2, KeyingCopy{}, &error)) << error;
  session.Played();
  // M taken for K, U left out; R copied right.
  std::string copy;
  for (char c : session.Text()) {
    if (c != 'U') copy += c == 'M' ? 'K' : c;
  }
  ASSERT_TRUE(session.Check(copy, "2026-12-17 09:00", &checked, &error)) << error;
  const MissedDraw draw = MissesOf(session.LastSession(), table);
  EXPECT_EQ(draw.tokens, (std::vector<std::string>{"K", "M", "U"}));
  const CharTallies& last = session.LastSession();
  EXPECT_EQ(draw.weights[1], last.at("M").sent);      // every M missed
  EXPECT_EQ(draw.weights[0], last.at("M").sent);      // as often taken for it
  EXPECT_EQ(draw.weights[2], last.at("U").sent);

  session.SetMode(PracticeMode::kMisses);
  session.SetLength(40);
  ASSERT_TRUE(session.Make(3, KeyingCopy{}, &error)) << error;
  const std::string misses = session.Text();
  EXPECT_EQ(misses.find_first_not_of("KMU "), std::string::npos) << misses;
  for (char c : {'K', 'M', 'U'}) EXPECT_NE(misses.find(c), std::string::npos) << c;
  session.Played();
  ASSERT_TRUE(session.Check(misses, "2026-12-17 09:05", &checked, &error)) << error;
  EXPECT_EQ(session.Stats().sessions.back().what, "Misses");
  EXPECT_GT(session.Stats().chars.at("U").right, 0);  // weighs the characters as a lesson does
  // That check was perfect: nothing is left to drill.
  EXPECT_FALSE(session.Make(5, KeyingCopy{}, &error));
  EXPECT_EQ(error, "the session checked last has no misses");

  // An SNR ladder's misses, where the noise took the lower steps, are not
  // the listener's to drill.
  session.SetMode(PracticeMode::kSnrLadder);
  ASSERT_TRUE(session.Make(6, KeyingCopy{}, &error)) << error;
  session.Played();
  const std::vector<PracticePart> steps = session.Parts();
  ASSERT_TRUE(session.Check(steps[0].text, "2026-12-17 09:10", &checked, &error)) << error;
  ASSERT_LT(checked.score.accuracy, 50);
  EXPECT_TRUE(session.LastSession().empty());
  session.SetMode(PracticeMode::kMisses);
  EXPECT_FALSE(session.Make(7, KeyingCopy{}, &error));
  EXPECT_EQ(error, "the SNR ladder checked last leaves no misses to practise (the noise made them)");
}

TEST(PracticeSessionTest, TheHistoryOfEachLessonInOrder) {
  auto at = [](const char* what, double accuracy) {
    return SessionRecord{"2026-12-17 09:00", what, accuracy, 10, 0};
  };
  const std::vector<SessionRecord> sessions = {
      at("Koch 4", 82),  at("Words", 50),    at("Koch 10", 60), at("Wabun 3", 70),
      at("Koch 4", 91),  at("Chosen K", 40), at("Koch x", 30),  at("Koch 2", 95),
      at("Misses", 20),  at("Koch 4 ", 10),  at("Koch", 10),
  };
  EXPECT_EQ(HistoryByLesson(sessions),
            (std::vector<LessonHistory>{{PracticeMode::kKoch, 2, {95}, {}},
                                        {PracticeMode::kKoch, 4, {82, 91}, {}},
                                        {PracticeMode::kKoch, 10, {60}, {}},
                                        {PracticeMode::kWabun, 3, {70}, {}}}));

  // Under band conditions a lesson's sessions stand apart, with their
  // conditions; a lesson copied only so has no clean accuracy.
  BandConditions weak;
  weak.snr_db = 3;
  std::vector<SessionRecord> banded = sessions;
  banded.push_back(at("Koch 4", 40));
  banded.back().band = SessionBand{weak, std::nullopt};
  banded.push_back(at("Koch 5", 70));
  banded.back().band = SessionBand{weak, std::nullopt};
  const std::vector<LessonHistory> history = HistoryByLesson(banded);
  ASSERT_EQ(history.size(), 5u);
  EXPECT_EQ(history[1], (LessonHistory{PracticeMode::kKoch, 4, {82, 91}, {{40, weak}}}));
  EXPECT_EQ(history[2], (LessonHistory{PracticeMode::kKoch, 5, {}, {{70, weak}}}));
}

}  // namespace
}  // namespace vellicord
