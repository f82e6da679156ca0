/*
 * Checks settings access on real files, each test that needs one working in its own temporary
 * directory. The ProfileTest cases compare whole file contents after writes, so a changed line end
 * or a moved blank line fails them, and they check who hears of a failed write. The StartupTest
 * cases build on this: stored hundredfold values become a WeightModel's parameters through
 * LoadStartupValues, and WriteWeightSettings turns parameters back into key lines.
 */
#include "model/profile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "model/startup.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Names are asked for in other letter cases than the file's, and "SPEED = 1500" has blanks around
// its '='. Values that begin with no number give the default, 1.
TEST(ProfileTest, ReadsWholeNumbersCaseInsensitively) {
  TempDir dir;
  WriteFile(dir / "v.ini",
            "; comment\r\n[waight]\r\nSPEED = 1500\r\nletters=abc\r\nempty=\r\nneg=-20\r\n"
            "huge=99999999999999\r\nfrac=12.75\r\nlead=42xyz\r\n[DISP]\r\nTop=7\r\n");
  ProfileFile f(dir / "v.ini");
  EXPECT_EQ(f.GetInt("WAIGHT", "speed", 1), 1500);
  EXPECT_EQ(f.GetInt("WAIGHT", "letters", 1), 1);
  EXPECT_EQ(f.GetInt("WAIGHT", "empty", 1), 1);
  EXPECT_EQ(f.GetInt("WAIGHT", "neg", 1), -20);
  EXPECT_EQ(f.GetInt("WAIGHT", "huge", 1), 4294967295);
  EXPECT_EQ(f.GetInt("WAIGHT", "frac", 1), 12);
  EXPECT_EQ(f.GetInt("WAIGHT", "lead", 1), 42);
  EXPECT_EQ(f.GetInt("WAIGHT", "Top", 1), 1);  // other section
  EXPECT_EQ(f.GetInt("disp", "TOP", 1), 7);
  EXPECT_EQ(f.GetInt("NONE", "Top", 3), 3);
  EXPECT_EQ(ProfileFile(dir / "missing.ini").GetInt("DISP", "Top", 100), 100);
}

TEST(ProfileTest, WritesChangeOnlyTheirKey) {
  TempDir dir;
  ProfileFile f(dir / "v.ini");
  ASSERT_TRUE(f.WriteString("WAIGHT", "Speed", "200"));  // creates the file
  EXPECT_EQ(ReadFile(dir / "v.ini"), "[WAIGHT]\nSpeed=200\n");
  // The header keeps its spelling, but the key's line is replaced whole and so takes the caller's:
  // Speed becomes SPEED.
  ASSERT_TRUE(f.WriteString("waight", "SPEED", "2500"));
  ASSERT_TRUE(f.WriteString("DISP", "Top", "100"));
  ASSERT_TRUE(f.WriteString("DISP", "Left", "-5"));
  EXPECT_EQ(ReadFile(dir / "v.ini"), "[WAIGHT]\nSPEED=2500\n[DISP]\nTop=100\nLeft=-5\n");
  EXPECT_EQ(f.GetInt("DISP", "Left", 0), -5);

  // A hand-written file with CR LF, comments, blank lines and other keys.
  WriteFile(dir / "w.ini",
            "; mine\r\n[Other]\r\nx = 1\r\n\r\n[WAIGHT]\r\nTone=800\r\nkeep=me\r\n\r\n[Z]\r\n");
  ProfileFile w(dir / "w.ini");
  ASSERT_TRUE(w.WriteString("WAIGHT", "Tone", "850"));
  // Speed is new to this section, so it lands after keep=me and before the blank line above [Z],
  // with the file's own CR LF.
  ASSERT_TRUE(w.WriteString("WAIGHT", "Speed", "1500"));
  EXPECT_EQ(ReadFile(dir / "w.ini"),
            "; mine\r\n[Other]\r\nx = 1\r\n\r\n[WAIGHT]\r\nTone=850\r\nkeep=me\r\nSpeed=1500\r\n"
            "\r\n[Z]\r\n");

  std::string error;
  EXPECT_FALSE(ProfileFile(dir / "no-dir" / "v.ini").WriteString("A", "b", "1", &error));
  EXPECT_NE(error.find("no-dir"), std::string::npos) << error;
}

// CRs ending the last line without a LF: read as a line end, so that the
// LF a write puts after that line does not make a CR LF that turns the file
// into another on the next write.
// A failed write is heard by the listener unless its caller took the
// reason, and so says it itself.
TEST(ProfileTest, FailuresNoCallerTellsOfReachTheListener) {
  TempDir dir;
  std::filesystem::create_directory(dir / "v.ini");  // not a file: every write fails
  ProfileFile settings(dir / "v.ini");
  std::vector<std::string> heard;
  const Subscription listening =
      settings.OnWriteFailed([&](const std::string& error) { heard.push_back(error); });
  std::string error;
  EXPECT_FALSE(settings.WriteString("DISP", "Top", "1", &error));
  EXPECT_NE(error.find("v.ini"), std::string::npos) << error;
  EXPECT_TRUE(heard.empty());
  EXPECT_FALSE(settings.WriteString("DISP", "Top", "1"));
  ASSERT_EQ(heard.size(), 1u);
  // Both calls fail for the same cause, so the listener must hear the very text the first caller
  // received.
  EXPECT_EQ(heard[0], error);
}

TEST(ProfileTest, RepeatedWritesOfAFileEndingInCrLeaveTheSameBytes) {
  TempDir dir;
  // The first text, "2" and two CRs, reads as the single line "2". The write adds the section and
  // key after it with LF ends, and the second write must reproduce those bytes.
  for (const char* original : {"2\r\r", "[WAIGHT]\nSpeed=1500\r", "x\r\n[DISP]\r\nTop=7\r\r"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(original)));
    WriteFile(dir / "v.ini", original);
    ProfileFile f(dir / "v.ini");
    ASSERT_TRUE(f.WriteString("WAIGHT", "RiseTime", "300"));
    const std::string once = ReadFile(dir / "v.ini");
    ASSERT_TRUE(f.WriteString("WAIGHT", "RiseTime", "300"));
    EXPECT_EQ(ReadFile(dir / "v.ini"), once);
    EXPECT_EQ(f.GetString("WAIGHT", "RiseTime"), "300");
  }
  EXPECT_EQ(ProfileFile(dir / "v.ini").GetString("DISP", "Top"), "7");
}

// What loading one [WAIGHT] text must lead to. The boxes are compared with SpeedBoxValue and the
// model's tone, the flags with what Moved reports, and the doubles with the model's parameters, no
// longer hundredfold.
struct StartupCase {
  const char* ini;  // the [WAIGHT] lines
  int speed_box;
  bool speed_changed;
  int tone_box;
  bool tone_changed;
  double speed, dush, rise;
};

// A clamped value still counts as moved: Speed=4500 gives 40 and true. Speed=1250 means 12.5 but
// ends at the default 12, so its flag stays false. RetioOfDush=306 means 3.06 and becomes 3.1,
// while 305 stays at 3.05.
TEST(StartupTest, DerivesTheValuesTheDesktopProgramStartsWith) {
  const StartupCase cases[] = {
      {"", 12, false, 800, false, 12, 3.0, 2.0},                        // no file content
      {"Speed=1500\n", 15, true, 800, false, 15, 3.0, 2.0},
      {"Speed=4500\nTone=20\n", 40, true, 100, true, 40, 3.0, 2.0},     // clamped
      {"Tone=850\n", 12, false, 850, true, 12, 3.0, 2.0},
      {"Tone=99999\n", 12, false, 3000, true, 12, 3.0, 2.0},
      {"Speed=1249\n", 12, false, 800, false, 12, 3.0, 2.0},            // 12.49 snaps to 12
      {"Speed=1250\n", 12, false, 800, false, 12, 3.0, 2.0},            // track bar first
      {"RetioOfDush=600\n", 12, false, 800, false, 12, 5.0, 2.0},       // snapped into range
      {"RetioOfDush=305\n", 12, false, 800, false, 12, 3.05, 2.0},      // ties stay put
      {"RetioOfDush=306\n", 12, false, 800, false, 12, 3.1, 2.0},
      {"RetioOfDush=0\n", 12, false, 800, false, 12, 1.0, 2.0},
      {"RiseTime=0\n", 12, false, 800, false, 12, 3.0, 0.0},
      // Values that cannot give a valid length fall back to the defaults.
      {"Speed=0\n", 12, false, 800, false, 12, 3.0, 2.0},
      {"Speed=-1500\nRetioOfDush=-300\n", 12, false, 800, false, 12, 3.0, 2.0},
      {"Speed=fast\nRiseTime=\n", 12, false, 800, false, 12, 3.0, 2.0},
      {"Speed=99999999999\n", 40, true, 800, false, 40, 3.0, 2.0},
  };
  for (const StartupCase& c : cases) {
    TempDir dir;
    WriteFile(dir / "v.ini", std::string("[WAIGHT]\n") + c.ini);
    // A new model for each case, since loading changes it and one case's values would carry over
    // into the next.
    WeightModel weight;
    const StartupValues v = LoadStartupValues(ProfileFile(dir / "v.ini"), weight);
    SCOPED_TRACE(c.ini);
    EXPECT_EQ(SpeedBoxValue(weight.Params().Speed), c.speed_box);
    EXPECT_EQ(v.Moved(&KeyingParameters::Speed), c.speed_changed);
    EXPECT_EQ(weight.Params().Tone, c.tone_box);
    EXPECT_EQ(v.Moved(&KeyingParameters::Tone), c.tone_changed);
    EXPECT_DOUBLE_EQ(weight.Params().Speed, c.speed);
    EXPECT_DOUBLE_EQ(weight.Params().DushRatio, c.dush);
    EXPECT_DOUBLE_EQ(weight.Params().RiseTime, c.rise);
    // This must hold for every row, including those with a zero or negative speed.
    EXPECT_TRUE(std::isfinite(v.producers.DotLen) && v.producers.DotLen > 0);
    EXPECT_DOUBLE_EQ(v.producers.Tone, c.tone_box);
    EXPECT_DOUBLE_EQ(v.producers.DushLen, weight.Params().DushLen);
  }
}

TEST(StartupTest, HundredfoldValuesRoundTrip) {
  // The double nearest 2.3 lies just below it, so cutting off the fraction of its hundredfold
  // would give "229".
  EXPECT_EQ(HundredfoldText(2.3), "230");
  EXPECT_EQ(HundredfoldText(0.1), "10");
  EXPECT_EQ(HundredfoldText(3.0000000000000004), "300");
  for (int k : {0, 1, 10, 99, 305, 1099, 1100, 4294967}) {
    // The product is formed in long double and then rounded to double; the text must still give
    // back exactly k.
    const double v = static_cast<double>(static_cast<long double>(k) * 0.01L);
    EXPECT_EQ(HundredfoldText(v), std::to_string(k));
  }
}

TEST(StartupTest, WritesTheWeightKeysInOrder) {
  TempDir dir;
  ProfileFile settings(dir / "v.ini");
  KeyingParameters p;
  p.Speed = 12.4;  // as the speed box holds it: 12
  p.DushRatio = 3.05;
  p.MarkSpaceRatio = 0.1;
  p.WordSpaceRatio = 2.3 + 5;
  p.FallTime = 0;
  ASSERT_TRUE(WriteWeightSettings(settings, p));
  const std::string text = ReadFile(dir / "v.ini");
  // RetioOfCharSpace and RiseTime are not set above: their 300 and 200 come from a default
  // KeyingParameters.
  const char* keys[] = {"Speed=1200", "RetioOfDush=305", "RetioOfMarkSpace=10",
                        "RetioOfCharSpace=300", "RetioOfWordSpace=730", "RiseTime=200",
                        "FallTime=0"};
  std::size_t at = text.find("[WAIGHT]");
  ASSERT_NE(at, std::string::npos) << text;
  // Each search starts where the last key was found, so the keys must stand in this order, not
  // merely be present.
  for (const char* key : keys) {
    const std::size_t next = text.find(key, at);
    ASSERT_NE(next, std::string::npos) << key << " in\n" << text;
    at = next;
  }
  // The tone shares the section but is not among the values written here, although p has one.
  EXPECT_EQ(text.find("Tone"), std::string::npos);

  std::string error;
  ProfileFile unwritable(dir / "no-dir" / "v.ini");
  EXPECT_FALSE(WriteWeightSettings(unwritable, p, &error));
  EXPECT_NE(error.find("no-dir"), std::string::npos) << error;
}

}  // namespace
}  // namespace vellicord
