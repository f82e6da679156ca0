// Runs the vellicord-cli binary the way a user would.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "cli/options.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

struct CliRun {
  int exit_code;
  std::string output;  // stdout and stderr
};

// Runs the CLI in dir with the given arguments (already shell-quoted) and
// environment assignments.
CliRun RunCli(const TempDir& dir, const std::string& args, const std::string& env = "") {
  const std::string cmd = "cd '" + dir.path().string() + "' && " + env + " '" VELLICORD_CLI
                          "' </dev/null " + args + " 2>&1";
  CliRun r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
  const int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::uint32_t DataFrames(const std::string& wav) {
  if (wav.size() < 44) return 0;
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(wav[40 + i]);
  return v / 4;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "Vellicord.dat", ReadFile(testing::ShippedTable()));
  }
  // Renders text with extra arguments; returns the WAV bytes ("" on failure).
  std::string RenderText(const std::string& text, const std::string& args = "") {
    WriteFile(dir_ / "in.txt", text);
    std::filesystem::remove(dir_ / "out.wav");
    CliRun r = RunCli(dir_, "render " + args + " in.txt out.wav");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return ReadFile(dir_ / "out.wav");
  }
  TempDir dir_;
};

TEST_F(CliTest, RendersParisAtTheDefaults) {
  WriteFile(dir_ / "in.txt", "PARIS ");
  CliRun r = RunCli(dir_, "render in.txt out.wav");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(DataFrames(ReadFile(dir_ / "out.wav")), 220501u);
  EXPECT_NE(r.output.find("220501 frames, 5.000 s"), std::string::npos) << r.output;

  // Standard input works the same.
  r = RunCli(dir_, "render - stdin.wav < in.txt");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(ReadFile(dir_ / "stdin.wav"), ReadFile(dir_ / "out.wav"));
}

TEST_F(CliTest, KeysProsignsFiguresPunctuationAndKanaAsTheTableSays) {
  // Each pair has the same code in the shipped table.
  const std::pair<std::string, std::string> same[] = {
      {"[AR]", "+"}, {"[bt]", "="}, {"ｲ", "A"}, {"ﾍ", "E"}, {"ﾞ", "I"}};
  for (const auto& [a, b] : same) {
    const std::string wa = RenderText(a), wb = RenderText(b);
    EXPECT_GT(DataFrames(wa), 0u) << a;
    EXPECT_EQ(wa.substr(40), wb.substr(40)) << a << " vs " << b;
  }
  EXPECT_NE(RenderText("5").substr(40), RenderText("[HH]").substr(40));  // ..... vs ........
  // A Shift-JIS input file from the Windows era: ｲ is the byte B2.
  EXPECT_EQ(RenderText("\xB2"), RenderText("A"));
}

TEST_F(CliTest, UsesTheSettingsFileAndOptions) {
  WriteFile(dir_ / "Vellicord.ini", "[WAIGHT]\r\nSpeed=2000\r\nTone=600\r\n");
  const std::string from_settings = RenderText("PARIS");
  std::filesystem::remove(dir_ / "Vellicord.ini");
  EXPECT_EQ(from_settings, RenderText("PARIS", "--wpm 20 --tone=600"));
  EXPECT_NE(from_settings, RenderText("PARIS"));
  EXPECT_EQ(DataFrames(RenderText("PARIS ", "--wpm 20")), 132301u);

  // Settings that make no valid length fall back to the defaults.
  const std::string defaults = RenderText("PARIS ");
  for (const char* ini : {"Speed=0", "Speed=-1200", "Speed=abc", "Speed=", "RetioOfDush=-5"}) {
    WriteFile(dir_ / "Vellicord.ini", std::string("[WAIGHT]\n") + ini + "\n");
    EXPECT_EQ(RenderText("PARIS "), defaults) << ini;
  }
}

TEST_F(CliTest, FailuresExitNonZeroWithAOneLineReason) {
  WriteFile(dir_ / "in.txt", "PARIS");
  WriteFile(dir_ / "garbage.dat", "\x7f" "ELF binary junk\n");
  WriteFile(dir_ / "cut.dat", "~1\r\nA\r\n.-\r\n~2\r\n");
  WriteFile(dir_ / "empty.dat", "~1\r\n~2\r\n~3\r\n~4\r\n~5\r\n~6\r\n");
  const struct {
    std::string args;
    std::string says;
  } cases[] = {
      {"render --table none.dat in.txt out.wav", "none.dat"},
      {"render --table garbage.dat in.txt out.wav", "garbage.dat"},
      {"render --table cut.dat in.txt out.wav", "cut.dat"},
      {"render --table empty.dat in.txt out.wav", "empty.dat"},
      {"render --settings none.ini in.txt out.wav", "none.ini"},
      {"render missing.txt out.wav", "missing.txt"},
      {"render in.txt no/such/dir/out.wav", "no/such/dir/out.wav"},
      {"render in.txt /dev/full", "No space left on device"},
      {"render --wpm 0 in.txt out.wav", "--wpm"},
      {"render --tone x in.txt out.wav", "--tone"},
      {"render --bogus in.txt out.wav", "--bogus"},
      {"render in.txt", "render needs"},
      {"dance", "unknown command"},
  };
  for (const auto& c : cases) {
    CliRun r = RunCli(dir_, c.args);
    EXPECT_NE(r.exit_code, 0) << c.args;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << ": " << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.wav")) << c.args;
  }
  EXPECT_EQ(RunCli(dir_, "--help").exit_code, 0);
  CliRun v = RunCli(dir_, "--version");
  EXPECT_EQ(v.exit_code, 0);
  EXPECT_NE(v.output.find("vellicord-cli"), std::string::npos);
}

TEST_F(CliTest, PlayWithoutASoundDeviceSaysSo) {
  WriteFile(dir_ / "in.txt", "PARIS");
  // The only output is a sound server that is not there.
  WriteFile(dir_ / "alsa.conf", "pcm.!default { type pulse }\nctl.!default { type pulse }\n");
  CliRun r = RunCli(dir_, "play in.txt",
                    "ALSA_CONFIG_PATH=alsa.conf PULSE_SERVER=unix:/nonexistent JACK_NO_START_SERVER=1");
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.output.find("cannot play on the default sound output: Open "), std::string::npos)
      << r.output;
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
}

}  // namespace
}  // namespace vellicord
