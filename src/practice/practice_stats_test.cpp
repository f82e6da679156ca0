/*
 * Exercises the practice statistics through gtest: scored copies go in, and the totals, the
 * serialized text and the files on disk that result are compared. The usual path runs from
 * ScoreCopy through Add or AddKeyed to SerializePracticeStats and back through ParsePracticeStats,
 * ending with the parsed value equal to the one written. The header number is checked along the
 * way, since it has to follow the newest kind of line present. Damage is tested for single lines
 * through the parse, and for files through LoadPracticeFile in a temporary directory. Expected
 * texts are exact, so a change of key order, line order or decimals fails here.
 */
#include "practice/practice_stats.h"

#include <gtest/gtest.h>

#include "test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Two clean character sessions that several tests start from. The first has M copied as T, 1 error
// in 5 characters; the second loses ﾉ and has K copied as M, 2 errors in 4. Totals, R lines and
// header 2 expected elsewhere follow from these copies, so a change here changes those tests too.
PracticeStats TwoSessions() {
  PracticeStats stats;
  CopyScore score;
  std::string error;
  EXPECT_TRUE(ScoreCopy("KM=K [AR]", "KT=K [AR]", &score, &error));
  // The tab is deliberate: tabs separate the fields of an S line, so Add has to turn it into a
  // blank, and the record is expected as "Koch 5".
  stats.Add(score, "2026-12-16 09:05", "Koch\t5");
  EXPECT_TRUE(ScoreCopy("ｲﾉﾝ K", "ｲﾝ M", &score, &error));
  stats.Add(score, "2026-12-16 10:00", "Wabun 3");
  return stats;
}

TEST(PracticeStatsTest, SessionsAddUpAndRoundTrip) {
  PracticeStats stats = TwoSessions();
  // K is sent three times over both sessions: right twice in the first, taken for M in the second.
  EXPECT_EQ(stats.chars.at("K"), (CharTally{3, 2, {{"M", 1}}}));
  EXPECT_EQ(stats.chars.at("M"), (CharTally{1, 0, {{"T", 1}}}));
  // ﾉ was left out of the copy, so it counts as sent and not right but names no character it was
  // taken for. The taken-for counts may therefore add up to less than sent minus right; the parse
  // refuses more.
  EXPECT_EQ(stats.chars.at("ﾉ"), (CharTally{1, 0, {}}));
  ASSERT_EQ(stats.sessions.size(), 2u);
  EXPECT_EQ(stats.sessions[0], (SessionRecord{"2026-12-16 09:05", "Koch 5", 80, 5, 1}));
  EXPECT_EQ(stats.sessions[1].errors, 2);
  // K's answers in order: right, right, taken for M; the older ones fade.
  EXPECT_EQ(stats.recent.at("K"), (RecentTally{2899, 1899, {{"M", 1000}}}));

  // Words, callsigns and QSOs are totalled apart from the characters.
  const PracticeStats before = stats;
  CopyScore score;
  std::string error;
  ASSERT_TRUE(ScoreCopy("K1ABC", "K1ABD", &score, &error));
  stats.Add(score, "2026-12-16 11:00", "Callsigns", Practised::kText);
  EXPECT_EQ(stats.chars, before.chars);
  EXPECT_EQ(stats.recent, before.recent);
  EXPECT_EQ(stats.text_chars.at("C"), (CharTally{1, 0, {{"D", 1}}}));

  const std::string text = SerializePracticeStats(stats);
  // The lines go by kind, then by the bytes of the token: = before K before [, with the multi-byte
  // kana last. Sessions keep the order they were added in. Recent tallies are held in thousandths,
  // so 2899 is written 2.899.
  EXPECT_EQ(text,
            "Vellicord practice 2\n"
            "C\t=\t1\t1\n"
            "C\tK\t3\t2\tM\t1\n"
            "C\tM\t1\t0\tT\t1\n"
            "C\t[AR]\t1\t1\n"
            "C\tｲ\t1\t1\n"
            "C\tﾉ\t1\t0\n"
            "C\tﾝ\t1\t1\n"
            "R\t=\t1.000\t1.000\n"
            "R\tK\t2.899\t1.899\tM\t1.000\n"
            "R\tM\t1.000\t0.000\tT\t1.000\n"
            "R\t[AR]\t1.000\t1.000\n"
            "R\tｲ\t1.000\t1.000\n"
            "R\tﾉ\t1.000\t0.000\n"
            "R\tﾝ\t1.000\t1.000\n"
            "T\t1\t1\t1\n"
            "T\tA\t1\t1\n"
            "T\tB\t1\t1\n"
            "T\tC\t1\t0\tD\t1\n"
            "T\tK\t1\t1\n"
            "S\t2026-12-16 09:05\tKoch 5\t80.0\t5\t1\n"
            "S\t2026-12-16 10:00\tWabun 3\t50.0\t4\t2\n"
            "S\t2026-12-16 11:00\tCallsigns\t80.0\t5\t1\n");
  PracticeStats back;
  SkippedLines skipped;
  ASSERT_TRUE(ParsePracticeStats(text, &back, &error, &skipped)) << error;
  EXPECT_EQ(skipped.count, 0);
  EXPECT_EQ(back, stats);

  // A file from before recent answers: the first header, and a character's
  // recent answers start from its totals.
  const std::string old = "Vellicord practice 1\r\nC\tK\t10\t0\r\n\r\nS\tw\tKoch 2\t0.0\t10\t10\n";
  ASSERT_TRUE(ParsePracticeStats(old, &back, &error, &skipped)) << error;
  EXPECT_EQ(skipped.count, 0);
  // The CRLF ends and the blank line were accepted without counting as damage, and reading alone
  // adds no R line: the text keeps header 1.
  EXPECT_EQ(SerializePracticeStats(back), "Vellicord practice 1\nC\tK\t10\t0\nS\tw\tKoch 2\t0.0\t10\t10\n");
  ASSERT_TRUE(ScoreCopy("K", "K", &score, &error));
  back.Add(score, "w", "Koch 2");
  // The totals seed the tally at the first new answer: 10 sent become 10000 thousandths, fade by a
  // factor of about 0.966 to 9659, and the new right answer adds 1000. The same fading gave K its
  // 2899 above: 933 + 966 + 1000.
  EXPECT_EQ(back.recent.at("K"), (RecentTally{10659, 1000, {}}));
}

TEST(PracticeStatsTest, RecognitionAnswersKeepTheRecentTwentyInAVersion7File) {
  PracticeStats stats;
  // Only a total is set and recent stays empty, so a C line is all there is to write.
  stats.chars["K"] = {4, 3, {}};
  const std::string v1 = SerializePracticeStats(stats);
  EXPECT_TRUE(v1.starts_with("Vellicord practice 1\n")) << "no newer line, the oldest header";
  // Times from 100 to 124 make the answers distinguishable, so the checks below can tell which
  // ones were dropped.
  for (int i = 0; i < 25; ++i) stats.AddRecognition("K", {RecognitionMark::kRight, 100 + i});
  stats.AddRecognition("K", {RecognitionMark::kMissed, 900});
  stats.AddRecognition("K", {RecognitionMark::kWrong, 70000});
  const RecognitionTally& k = stats.recognition.at("K");
  // The totals go on counting after recent is full: 27 answers came, though only 20 are kept.
  EXPECT_EQ(k.sent, 27);
  EXPECT_EQ(k.right, 25);
  EXPECT_EQ(k.missed, 1);
  ASSERT_EQ(k.recent.size(), kRecentRecognition);
  // Keeping 20 of 27 answers drops the first seven, 100 to 106 ms. The miss, at index 25 before
  // the drop, moves to 18.
  EXPECT_EQ(k.recent.front(), (RecognitionAnswer{RecognitionMark::kRight, 107}));
  EXPECT_EQ(k.recent[18], (RecognitionAnswer{RecognitionMark::kMissed, 0})) << "a miss has no time";
  // AddRecognition clamps 70000 ms to the limit, while the parse refuses a time beyond it as
  // damage.
  EXPECT_EQ(k.recent.back(), (RecognitionAnswer{RecognitionMark::kWrong, kMaxReactionMs}));
  const std::string text = SerializePracticeStats(stats);
  EXPECT_TRUE(text.starts_with("Vellicord practice 7\n")) << text;
  EXPECT_NE(text.find("\tR124\tM\tW60000\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\nO\t"), std::string::npos) << "every answer at the drill's speed";
  PracticeStats back;
  std::string error;
  SkippedLines skipped;
  ASSERT_TRUE(ParsePracticeStats(text, &back, &error, &skipped)) << error;
  EXPECT_EQ(skipped.count, 0) << skipped.first;
  EXPECT_EQ(back, stats);
}

// The answers of a file before version 7 were given while every character
// sounded at one speed: they read as such, are written back so (an O line
// after the Q line), and leave as newer answers push them out of the recent
// ones. An O line that does not fit its Q line is damage.
TEST(PracticeStatsTest, RecognitionAnswersOfAFileBeforeVersion7StayMarkedOneSpeed) {
  // The header alone makes the parse mark these answers: without O lines, one_speed becomes the
  // length of recent, 3 for K and 1 for M. Under header 7 the same Q lines would leave it at 0.
  const std::string v5 = "Vellicord practice 5\nQ\tK\t3\t2\t1\tR300\tM\tR250\nQ\tM\t1\t1\t0\tR400\n";
  PracticeStats stats;
  std::string error;
  SkippedLines skipped;
  ASSERT_TRUE(ParsePracticeStats(v5, &stats, &error, &skipped)) << error;
  EXPECT_EQ(stats.recognition.at("K").one_speed, 3u);
  EXPECT_EQ(stats.recognition.at("M").one_speed, 1u);
  stats.AddRecognition("K", {RecognitionMark::kRight, 200});
  // one_speed counts from the oldest end of recent, so an answer appended at the other end does
  // not change it.
  EXPECT_EQ(stats.recognition.at("K").one_speed, 3u) << "the new answer is not";
  const std::string v7 = SerializePracticeStats(stats);
  EXPECT_EQ(v7,
            "Vellicord practice 7\nQ\tK\t4\t3\t1\tR300\tM\tR250\tR200\nO\tK\t3\n"
            "Q\tM\t1\t1\t0\tR400\nO\tM\t1\n");
  PracticeStats back;
  ASSERT_TRUE(ParsePracticeStats(v7, &back, &error, &skipped)) << error;
  EXPECT_EQ(skipped.count, 0) << skipped.first;
  EXPECT_EQ(back, stats);
  // K has 4 recent answers; 18 more make 22, so the two oldest go and one_speed falls from 3 to 1.
  // Without that step the count would spread over answers given at the drill's speed.
  for (int i = 0; i < 18; ++i) back.AddRecognition("K", {RecognitionMark::kRight, 200});
  EXPECT_EQ(back.recognition.at("K").one_speed, 1u) << "two of the three pushed out";

  // In turn: a count of 2 for one recent answer, an O line for M after the Q line of K, and a
  // count of 0. The O line alone is lost; the Q line before it stays, unmarked.
  for (const char* line : {"Q\tK\t1\t1\t0\tR300\nO\tK\t2\n", "Q\tK\t1\t1\t0\tR300\nO\tM\t1\n",
                           "Q\tK\t1\t1\t0\tR300\nO\tK\t0\n"}) {
    SCOPED_TRACE(line);
    // back and skipped still hold earlier results here, so the parse has to start both afresh;
    // otherwise the count would grow from round to round.
    ASSERT_TRUE(ParsePracticeStats(std::string("Vellicord practice 7\n") + line, &back, &error,
                                   &skipped));
    EXPECT_EQ(skipped.count, 1);
    EXPECT_EQ(back.recognition.at("K").one_speed, 0u);
  }
}

TEST(PracticeStatsTest, ADamagedLineIsSkippedAndNamed) {
  const std::string head = "Vellicord practice 2\n";
  const std::string good_char = "C\tE\t2\t2\n";
  const std::string good_session = "S\twhen\tKoch 2\t80.0\t5\t1\n";
  // Several cases sit just past a limit. Taken-for counts may add up to sent minus right: 3 sent
  // and 1 right leave 2, so 3 times M fails, and 2.000 less 1.000 leaves 1.000, so 1.001 fails.
  // Two counts of the largest signed 64-bit value would wrap if simply added. 922337203685477581.0
  // percent is just beyond that range when counted in tenths. In a Q line, right plus missed may
  // not exceed sent, nor may the recent answers outnumber it.
  const struct {
    std::string line;
    std::string error;
  } cases[] = {
      {"C\tK\t3\n", "a character line needs"},
      {"C\t\t3\t1\n", "a character line names no character"},
      {"C\tK\t3\t4\n", "the counts"},
      {"C\tK\t3\t-1\n", "the counts"},
      {"C\tK\t3\t1\tM\t3\n", "a character was taken for others more often"},
      // Counts whose sum overflows.
      {"C\tK\t9223372036854775807\t0\tM\t9223372036854775807\tT\t9223372036854775807\n",
       "a character was taken for others more often"},
      {"C\tK\t3\t1\tM\t0\n", "a taken-for entry"},
      {"C\tK\t3\t1\tM\t1\tM\t1\n", "a taken-for entry"},
      {"C\tE\t1\t1\n", "the character E has a second line"},
      {"R\tK\t3.5\t1.000\n", "the counts"},
      {"R\tK\t3\t1\n", "the counts"},
      {"R\tK\t1.000\t2.000\n", "the counts"},
      {"R\tK\t9999999999999.000\t0.000\n", "the counts"},
      {"R\tK\t2.000\t1.000\tM\t1.001\n", "a character was taken for others more often"},
      {"T\tK\t3\t1\tM\t0\n", "a taken-for entry"},
      {"S\twhen\tKoch 2\t100.1\t5\t0\n", "a session line needs"},
      {"S\twhen\tKoch 2\t922337203685477581.0\t5\t0\n", "a session line needs"},
      {"S\twhen\tKoch 2\t80\t5\t1\n", "a session line needs"},
      {"S\t\tKoch 2\t80.0\t5\t1\n", "a session line needs"},
      {"Q\tK\t3\t2\t2\n", "a recognition line needs"},
      {"Q\tK\t1\t1\t0\tR100\tR100\n", "a recognition line needs"},
      {"Q\tK\t3\t1\t0\tR\n", "a recognition answer"},
      {"Q\tK\t3\t1\t0\tW60001\n", "a recognition answer"},
      {"Q\tK\t3\t1\t0\tM12\n", "a recognition answer"},
      {"O\tK\t1\n", "a one-speed line follows its character's recognition line"},
      {"X\tK\n", "a line starts with none of C, S, R, T, B, K, N, Q and O"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    PracticeStats stats;
    std::string error;
    SkippedLines skipped;
    ASSERT_TRUE(ParsePracticeStats(head + good_char + c.line + good_session, &stats, &error,
                                   &skipped))
        << error;
    EXPECT_EQ(skipped.count, 1);
    EXPECT_TRUE(skipped.first.starts_with("line 3: " + c.error)) << skipped.first;
    // The good lines around it are kept.
    EXPECT_EQ(stats.chars, (CharTallies{{"E", {2, 2, {}}}}));
    // A refused R or T line must leave no half-read entry behind, so these stay empty rather than
    // holding a K.
    EXPECT_TRUE(stats.recent.empty());
    EXPECT_TRUE(stats.text_chars.empty());
    EXPECT_EQ(stats.sessions.size(), 1u);
  }
  // What is not this format at all is not read.
  for (const auto& [text, why] : std::vector<std::pair<std::string, std::string>>{
           {"", "the file is empty"},
           {"Vellicord practice 9\n" + good_char, "line 1: it does not start"},
           {"Vellicord practice 02\n" + good_char, "line 1: it does not start"},
           {"Vellicord practice 0\n" + good_char, "line 1: it does not start"},
           {good_char, "line 1: it does not start"}}) {
    PracticeStats stats;
    std::string error;
    SkippedLines skipped;
    // The header has to match exactly: 9 is above the newest version, 0 below the oldest, and 02
    // is refused although its value is 2. The parse then returns false instead of counting a
    // skipped line, which separates a foreign file from a damaged one.
    EXPECT_FALSE(ParsePracticeStats(text, &stats, &error, &skipped)) << text;
    EXPECT_TRUE(error.starts_with(why)) << text << " gave " << error;
  }
}

TEST(PracticeStatsTest, AConditionsLineStatesItsSnrInItsBandwidthAndReadsAsTheSameDensity) {
  // The line keeps the SNR and the threshold in the session's bandwidth,
  // as it always has; held in 500 Hz, the same noise is 6.8 dB more SNR in
  // 2400 Hz. Written back, the line is the same; tuning shows only when set.
  const std::string head = "Vellicord practice 3\nS\t2027-01-03 05:10\tSNR ladder 2\t80.0\t5\t1\n";
  for (const std::string line :
       {"B\tSnr=6\tBandwidth=2400\tFading=off\tStatic=0\tOtherStations=0\tChirp=0\tFistSpread=0"
        "\tFist=steady\tSeed=1\tThreshold=-3.4\n",
        "B\tSnr=6\tBandwidth=2400\tRit=50\tFading=off\tStatic=0\tOtherStations=0\tChirp=0"
        "\tFistSpread=0\tFist=steady\tSeed=1\tThreshold=-3.4\n"}) {
    SCOPED_TRACE(line);
    PracticeStats stats;
    std::string error;
    SkippedLines skipped;
    ASSERT_TRUE(ParsePracticeStats(head + line, &stats, &error, &skipped)) << error;
    ASSERT_EQ(skipped.count, 0) << skipped.first;
    ASSERT_TRUE(stats.sessions[0].band);
    const SessionBand& band = *stats.sessions[0].band;
    // The difference is 10 * log10(2400 / 500) = 6.81 dB, so 6 in the file is held as 12.81 and
    // the threshold of -3.4 as 3.41. Writing takes the same amount off and has to round back to
    // exactly "6" and "-3.4".
    EXPECT_NEAR(*band.conditions.snr_db, 12.81, 0.01);
    ASSERT_TRUE(band.threshold);
    EXPECT_NEAR(band.threshold->snr_db, 3.41, 0.01);
    EXPECT_EQ(band.conditions.rit_hz, line.find("Rit=50") != std::string::npos ? 50 : 0);
    EXPECT_EQ(SerializePracticeStats(stats), head + line);
  }
}

TEST(PracticeStatsTest, ASessionKeepsItsConditionsAndThresholdInAVersion3File) {
  PracticeStats stats = TwoSessions();
  CopyScore score;
  std::string error;
  // The last K is not copied: 1 error in 5, hence the 80.0, 5 and 1 in the S lines expected below.
  ASSERT_TRUE(ScoreCopy("KMKMK", "KMKM", &score, &error));
  SessionBand band;
  band.conditions.fading_hz = 0.4;
  band.conditions.static_level = 2;
  band.conditions.qrm_stations = 1;
  band.conditions.fist = {FistKind::kStraight, 12.5};
  band.conditions.seed = 77;
  band.threshold = LadderThreshold{ThresholdKind::kCrossed, -3.4};
  // Practised as text, so the answers stay out of band_chars; an N line would raise the header to
  // 6, and 3 is expected.
  stats.Add(score, "2027-01-03 05:10", "SNR ladder 2", Practised::kText, band);
  // Plain conditions record nothing.
  stats.Add(score, "2027-01-03 05:20", "Koch 2", Practised::kCharacters, SessionBand{});
  // The answers of this lesson count as clean as well: taken as band answers they would bring N
  // lines and header 6.
  EXPECT_FALSE(stats.sessions.back().band);
  // For a threshold off either end the value is the end step itself, 10 or -10, and the kind
  // supplies the > or < in front of it.
  for (const LadderThreshold& t : {LadderThreshold{ThresholdKind::kAboveTop, 10},
                                   LadderThreshold{ThresholdKind::kBelowBottom, -10}}) {
    band.threshold = t;
    stats.Add(score, "2027-01-03 05:30", "SNR ladder 2", Practised::kText, band);
  }

  const std::string text = SerializePracticeStats(stats);
  EXPECT_TRUE(text.starts_with("Vellicord practice 3\n")) << text;
  // Keys are written even at their defaults, as Bandwidth=500 and Chirp=0 show, and an empty SNR
  // is written as off. Rit is left out when it is 0.
  const std::string fields =
      "\tSnr=off\tBandwidth=500\tFading=0.4\tStatic=2\tOtherStations=1\tChirp=0"
      "\tFistSpread=12.5\tFist=straight\tSeed=77";
  EXPECT_NE(text.find("S\t2027-01-03 05:10\tSNR ladder 2\t80.0\t5\t1\nB" + fields +
                      "\tThreshold=-3.4\nS\t2027-01-03 05:20\tKoch 2\t80.0\t5\t1\nS\t"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("B" + fields + "\tThreshold=>10\n"), std::string::npos) << text;
  EXPECT_NE(text.find("B" + fields + "\tThreshold=<-10\n"), std::string::npos) << text;
  PracticeStats back;
  SkippedLines skipped;
  ASSERT_TRUE(ParsePracticeStats(text, &back, &error, &skipped)) << error;
  EXPECT_EQ(skipped.count, 0) << skipped.first;
  EXPECT_EQ(back, stats);

  // Keys left out keep their defaults; a line of conditions alone has no threshold.
  ASSERT_TRUE(ParsePracticeStats("Vellicord practice 3\nS\tw\tKoch 2\t0.0\t10\t10\nB\tSnr=6\n",
                                 &back, &error, &skipped));
  ASSERT_TRUE(back.sessions[0].band);
  BandConditions noise;
  noise.snr_db = 6;
  // With Bandwidth left out the default of 500 Hz holds, so the SNR of 6 is kept without
  // conversion.
  EXPECT_EQ(*back.sessions[0].band, (SessionBand{noise, std::nullopt}));
}

TEST(PracticeStatsTest, KeyedCharactersAreTotalledApartInAVersion4File) {
  PracticeStats stats = TwoSessions();
  const PracticeStats receiving = stats;
  CopyScore score;
  std::string error;
  ASSERT_TRUE(ScoreCopy("KM KM", "KM KT", &score, &error));
  stats.AddKeyed(score);
  stats.AddKeyed(score);
  // The blank between the groups is not counted. One score holds K twice, both right, and M twice,
  // once taken for T; adding it twice doubles these counts.
  EXPECT_EQ(stats.keyed.at("K"), (CharTally{4, 4, {}}));
  EXPECT_EQ(stats.keyed.at("M"), (CharTally{4, 2, {{"T", 2}}}));
  // Receiving's totals, weights and sessions are untouched.
  EXPECT_EQ(stats.chars, receiving.chars);
  EXPECT_EQ(stats.recent, receiving.recent);
  EXPECT_EQ(stats.sessions, receiving.sessions);

  const std::string text = SerializePracticeStats(stats);
  EXPECT_TRUE(text.starts_with("Vellicord practice 4\n")) << text;
  // The first K is the kind of line, the second the character, so a K line about K is not a
  // repeated field.
  EXPECT_NE(text.find("K\tK\t4\t4\nK\tM\t4\t2\tT\t2\n"), std::string::npos) << text;
  PracticeStats back;
  SkippedLines skipped;
  ASSERT_TRUE(ParsePracticeStats(text, &back, &error, &skipped)) << error;
  EXPECT_EQ(skipped.count, 0) << skipped.first;
  EXPECT_EQ(back, stats);
  // Without keyed characters the file keeps the header older versions read.
  EXPECT_TRUE(SerializePracticeStats(receiving).starts_with("Vellicord practice 2\n"));
}

// A lesson copied under band conditions keeps its session and conditions,
// but its answers are totalled apart: the noise made some of its errors,
// and the weights and the bars come from clean copies.
TEST(PracticeStatsTest, ALessonUnderBandConditionsIsTotalledApartInAVersion6File) {
  PracticeStats stats = TwoSessions();
  // The clean totals already hold K and M, the characters of the lesson below, so band answers
  // mixed into them would show as a difference.
  const PracticeStats clean = stats;
  CopyScore score;
  std::string error;
  ASSERT_TRUE(ScoreCopy("KMKMK", "KMKTK", &score, &error));
  SessionBand band;
  band.conditions.snr_db = 3;
  band.conditions.seed = 12;
  stats.Add(score, "2027-01-04 10:00", "Koch 2", Practised::kCharacters, band);
  EXPECT_EQ(stats.chars, clean.chars);
  EXPECT_EQ(stats.recent, clean.recent);
  // KMKMK copied as KMKTK gives K 3 of 3 and M 1 of 2.
  EXPECT_EQ(stats.band_chars.at("M"), (CharTally{2, 1, {{"T", 1}}}));
  EXPECT_EQ(stats.sessions.back().band, band);
  EXPECT_EQ(stats.sessions.back().accuracy, 80);

  const std::string text = SerializePracticeStats(stats);
  // The B line alone would need only header 3; the N lines raise it to 6.
  EXPECT_TRUE(text.starts_with("Vellicord practice 6\n")) << text;
  EXPECT_NE(text.find("N\tK\t3\t3\nN\tM\t2\t1\tT\t1\n"), std::string::npos) << text;
  PracticeStats back;
  SkippedLines skipped;
  ASSERT_TRUE(ParsePracticeStats(text, &back, &error, &skipped)) << error;
  EXPECT_EQ(skipped.count, 0) << skipped.first;
  EXPECT_EQ(back, stats);
  // Without such lessons the file keeps the header older versions read.
  EXPECT_TRUE(SerializePracticeStats(clean).starts_with("Vellicord practice 2\n"));
}

TEST(PracticeStatsTest, ADamagedConditionsLineIsSkippedAndItsSessionKept) {
  const std::string head = "Vellicord practice 3\nS\twhen\tKoch 2\t80.0\t5\t1\n";
  // "off" is a value of Snr and Fading but not of Bandwidth. "nan" needs care because common
  // number parsers accept it and comparisons with it are false, so a range test can let it
  // through. In the case with two B lines the first belongs to the session, and the second finds
  // none waiting.
  const struct {
    std::string line;
    std::string error;
  } cases[] = {
      {"B\tSnr\n", "a conditions line needs KEY=VALUE"},
      {"B\tSnr=3\tSnr=3\n", "a conditions line needs KEY=VALUE"},
      {"B\tLoud=3\n", "a conditions line's Loud"},
      {"B\tSnr=abc\n", "a conditions line's Snr"},
      {"B\tSnr=51\n", "a conditions line's Snr"},
      {"B\tSnr=nan\n", "a conditions line's Snr"},
      {"B\tBandwidth=off\n", "a conditions line's Bandwidth"},
      {"B\tStatic=3.5\n", "a conditions line's Static"},
      {"B\tFist=wobbly\n", "a conditions line's Fist"},
      {"B\tSeed=-1\n", "a conditions line's Seed"},
      {"B\tThreshold=~3\n", "a conditions line's Threshold"},
      {"B\tThreshold=>99\n", "a conditions line's Threshold"},
      // Only right after its session line.
      {"B\tSnr=3\nB\tSnr=4\n", "a conditions line follows no session line"},
      {"C\tE\t2\t2\nB\tSnr=3\n", "a conditions line follows no session line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    PracticeStats stats;
    std::string error;
    SkippedLines skipped;
    ASSERT_TRUE(ParsePracticeStats(head + c.line, &stats, &error, &skipped)) << error;
    EXPECT_EQ(skipped.count, 1);
    EXPECT_NE(skipped.first.find(c.error), std::string::npos) << skipped.first;
    ASSERT_EQ(stats.sessions.size(), 1u);
  }
  // A damaged session line takes no conditions line.
  PracticeStats stats;
  std::string error;
  SkippedLines skipped;
  // The good session from head is still the last in the list when the B line comes, so the parse
  // has to remember that the S line in between was damaged. Otherwise Snr=3 would be attached to a
  // session it does not belong to.
  ASSERT_TRUE(ParsePracticeStats(head + "S\tbroken\nB\tSnr=3\n", &stats, &error, &skipped));
  EXPECT_EQ(skipped.count, 2);
  EXPECT_FALSE(stats.sessions[0].band);
}

TEST(PracticeStatsTest, OneDamagedLineAmongAHundredKeepsTheRest) {
  TempDir dir;
  const auto path = dir / kPracticeFileName;
  std::string text = "Vellicord practice 1\n";
  for (int i = 0; i < 100; ++i) {
    text += "S\t2026-12-16 09:05\tKoch 2\t" + std::to_string(i) + ".0\t10\t1\n";
    if (i == 49) text += "S\tbroken\n";
  }
  WriteFile(path, text);
  LoadedPractice loaded = LoadPracticeFile(path);
  EXPECT_EQ(loaded.status, PracticeFileStatus::kRepaired);
  EXPECT_EQ(loaded.skipped, 1);
  EXPECT_EQ(loaded.stats.sessions.size(), 100u);
  EXPECT_EQ(loaded.set_aside, path.string() + ".damaged");
  // The copy holds the original bytes, broken line included, while the file at path now holds only
  // what was read, serialized again.
  EXPECT_EQ(ReadFile(loaded.set_aside), text);
  EXPECT_EQ(ReadFile(path), SerializePracticeStats(loaded.stats));
  for (const std::string& said : std::vector<std::string>{"had 1 damaged line (line 52: a session line needs",
                                 "kept as '" + loaded.set_aside.string() + "'"}) {
    EXPECT_NE(loaded.message.find(said), std::string::npos) << loaded.message;
  }
  // The next start reads the rest without a word and keeps no second copy.
  const LoadedPractice again = LoadPracticeFile(path);
  EXPECT_EQ(again.status, PracticeFileStatus::kRead);
  EXPECT_EQ(again.message, "");
  EXPECT_EQ(again.stats, loaded.stats);
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".damaged-2"));
}

TEST(PracticeStatsTest, TheFileIsSavedReadAndADamagedOneSetAside) {
  TempDir dir;
  const auto path = dir / kPracticeFileName;
  LoadedPractice loaded = LoadPracticeFile(path);
  EXPECT_EQ(loaded.status, PracticeFileStatus::kMissing);
  EXPECT_EQ(loaded.message, "");

  std::string error;
  ASSERT_TRUE(SavePracticeFile(path, TwoSessions(), &error)) << error;
  loaded = LoadPracticeFile(path);
  EXPECT_EQ(loaded.status, PracticeFileStatus::kRead);
  EXPECT_EQ(loaded.stats, TwoSessions());

  // Not this format at all, twice: each file is kept under its own name.
  for (const char* suffix : {".damaged", ".damaged-2"}) {
    // One changed letter in the header is enough to make the file foreign, although its C line
    // would read. The suffix makes the two files differ, so the comparison below would notice the
    // second one overwriting the first.
    const std::string damaged = "Vellicord practise 1\nC\tK\t1\t1\n" + std::string(suffix);
    WriteFile(path, damaged);
    loaded = LoadPracticeFile(path);
    EXPECT_EQ(loaded.status, PracticeFileStatus::kSetAside);
    EXPECT_EQ(loaded.stats, PracticeStats());
    EXPECT_EQ(loaded.set_aside, path.string() + suffix);
    EXPECT_EQ(ReadFile(loaded.set_aside), damaged);
    // A foreign file is renamed, not copied as a repaired one is. That leaves path free, so the
    // second round writes a new file and finds ".damaged" taken.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_NE(loaded.message.find(path.string() + "' were damaged (line 1: it does not start"),
              std::string::npos)
        << loaded.message;
    EXPECT_NE(loaded.message.find("kept as '" + loaded.set_aside.string() + "'"),
              std::string::npos)
        << loaded.message;
  }

  // What cannot be read is left where it is, and the caller is told not to save.
  std::filesystem::create_directory(path);
  // A directory at path cannot be read as a file. The status differs from kSetAside because
  // nothing was moved, so the caller must not treat path as free.
  loaded = LoadPracticeFile(path);
  EXPECT_EQ(loaded.status, PracticeFileStatus::kUnusable);
  EXPECT_NE(loaded.message.find("will not be saved"), std::string::npos) << loaded.message;
  EXPECT_TRUE(std::filesystem::is_directory(path));

  EXPECT_FALSE(SavePracticeFile(path, TwoSessions(), &error));
  EXPECT_NE(error.find(path.string()), std::string::npos) << error;
}

TEST(PracticeStatsTest, TheMostFrequentConfusionsComeFirst) {
  const CharTallies tallies = {
      {"M", {40, 10, {{"N", 12}, {"T", 3}}}},
      {"N", {30, 20, {{"M", 3}}}},
      {"K", {10, 8, {{"R", 2}}}},
  };
  // The two confusions seen 3 times tie; M comes before N as the sent character, so M taken for T
  // is second. K taken for R, seen twice, is cut off by the limit.
  EXPECT_EQ(TopConfusions(tallies, 3),
            (std::vector<Confusion>{{"M", "N", 12}, {"M", "T", 3}, {"N", "M", 3}}));
  // Asking for more than there are returns the four that exist, without padding.
  EXPECT_EQ(TopConfusions(tallies, 10).size(), 4u);
  EXPECT_TRUE(TopConfusions({}, 5).empty());
}

TEST(PracticeStatsTest, AFileTooLargeIsSetAsideNotRead) {
  TempDir dir;
  const auto path = dir / kPracticeFileName;
  std::string big = "Vellicord practice 1\n";
  // One byte over the limit of 16 << 20 = 16777216 bytes. The header is valid and blank lines are
  // no damage, so size is the only reason to refuse this file.
  big.resize(kMaxPracticeFileBytes + 1, '\n');
  WriteFile(path, big);
  const LoadedPractice loaded = LoadPracticeFile(path);
  EXPECT_EQ(loaded.status, PracticeFileStatus::kSetAside);
  EXPECT_NE(loaded.message.find("16 MiB"), std::string::npos) << loaded.message;
  // The equal size shows that the file was moved whole and not cut at the limit.
  EXPECT_EQ(std::filesystem::file_size(loaded.set_aside), big.size());
}

}  // namespace
}  // namespace vellicord
