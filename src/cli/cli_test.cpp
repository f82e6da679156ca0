// Runs the vellicord-cli binary the way a user would.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <regex>
#include <set>

#include <array>
#include <cstdio>
#include <cstdlib>

#include <sndfile.h>

#include "cli/command_line.h"
#include "sending/key_timings.h"
#include "practice/copy_score.h"
#include "receive/keyed_stations.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::Names;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// An exit_code of -1 means that the command could not be started or that its shell did not exit
// normally.
struct CliRun {
  int exit_code;
  std::string output;  // stdout and stderr
};

// Runs the CLI in dir with the given arguments (already shell-quoted) and
// environment assignments. The user's own data folder is kept out unless
// env names one.
CliRun RunCli(const TempDir& dir, const std::string& args, const std::string& env = "") {
  // The order of the parts matters. env comes after the export, so an XDG_DATA_HOME in it wins,
  // and it may also be a shell prefix such as "ulimit -f 64 &&". /dev/null comes before args, so a
  // "< file" in args takes over standard input. 2>&1 comes last, so a "> file" in args takes the
  // error text along and leaves output empty.
  const std::string cmd = "cd '" + dir.path().string() +
                          "' && export XDG_DATA_HOME=/nonexistent/vellicord-test && " + env +
                          " '" VELLICORD_CLI "' </dev/null " + args + " 2>&1";
  CliRun r{-1, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
  // pclose gives a wait status, not an exit code, so it has to be unpacked before the tests can
  // compare it.
  const int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Reads the size of the data from bytes 40 to 43 of a 44-byte WAV header, lowest byte first, and
// divides it by the 4 bytes of a frame. A size of 882004 bytes is 220501 frames. A file too short
// for the header counts as 0 frames, so a failed render shows as a wrong count and not as a read
// past the end.
std::uint32_t DataFrames(const std::string& wav) {
  if (wav.size() < 44) return 0;
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<std::uint8_t>(wav[40 + i]);
  return v / 4;
}

// Gives each test a temporary folder of its own that holds the shipped table as Vellicord.dat and
// no settings file. The CLI runs inside that folder, so it keys with this table and the default
// settings until a test writes a Vellicord.ini there. Tests that list the folder's files count
// Vellicord.dat among them.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFile(dir_ / "Vellicord.dat", ReadFile(testing::ShippedTable()));
  }
  // Renders text with extra arguments; returns the WAV bytes ("" on failure).
  std::string RenderText(const std::string& text, const std::string& args = "") {
    WriteFile(dir_ / "in.txt", text);
    // Without this a failed render would return the bytes of the call before, and a comparison of
    // two renders could pass by mistake.
    std::filesystem::remove(dir_ / "out.wav");
    CliRun r = RunCli(dir_, "render " + args + " in.txt out.wav");
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return ReadFile(dir_ / "out.wav");
  }
  TempDir dir_;
};

// Without ./Vellicord.dat and ./Vellicord.ini the desktop program's files
// in the user's data folder are used, and failing those the shipped table
// and the defaults; --verbose says which.
TEST(CliDataFilesTest, WorkingFolderThenUserFolderThenShipped) {
  TempDir work, data;
  WriteFile(work / "in.txt", "PARIS ");
  const std::string env = "XDG_DATA_HOME='" + data.path().string() + "'";
  const std::filesystem::path user = data / "vellicord";
  const std::string shipped = std::string(VELLICORD_SOURCE_DIR) + "/Vellicord.dat";
  // Checks that the run worked before counting, and reads the same out.wav each time, which each
  // render replaces.
  auto frames = [&](const CliRun& r) {
    EXPECT_EQ(r.exit_code, 0) << r.output;
    return DataFrames(ReadFile(work / "out.wav"));
  };

  // Neither the working folder nor the user's folder holds a table or settings yet, so this run
  // reaches the last choice of both.
  CliRun r = RunCli(work, "render --verbose in.txt out.wav", env);
  EXPECT_NE(r.output.find("code table: " + shipped + " (the shipped one)"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("settings: none found, the defaults"), std::string::npos) << r.output;
  // PARIS with its word space is 50 dots. At 12 WPM a dot is 100 ms, which makes 5 s or 220500
  // frames at 44100 a second, and the file holds one more.
  EXPECT_EQ(frames(r), 220501u);  // PARIS at 12 WPM

  std::filesystem::create_directories(user);
  WriteFile(user / "Vellicord.dat", ReadFile(testing::ShippedTable()));
  // Speed is in hundredths of a WPM, so 2400 is 24 WPM. Being twice the default, it shows in the
  // frame count which settings were read.
  WriteFile(user / "Vellicord.ini", "[WAIGHT]\r\nSpeed=2400\r\n");
  r = RunCli(work, "render --verbose in.txt out.wav", env);
  EXPECT_NE(r.output.find("code table: " + (user / "Vellicord.dat").string() +
                          " (the desktop program's)"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("settings: " + (user / "Vellicord.ini").string()), std::string::npos)
      << r.output;
  // Half the length at 12 WPM: 2.5 s is 110250 frames, and again one more.
  EXPECT_EQ(frames(r), 110251u);  // at 24 WPM

  // The working folder's own files win; without --verbose nothing is said.
  WriteFile(work / "Vellicord.dat", ReadFile(testing::ShippedTable()));
  // Set to 12 WPM against the 24 WPM in the user's folder, so the count below can only come out if
  // this file wins.
  WriteFile(work / "Vellicord.ini", "[WAIGHT]\r\nSpeed=1200\r\n");
  r = RunCli(work, "render in.txt out.wav", env);
  EXPECT_EQ(r.output.find("code table"), std::string::npos) << r.output;
  EXPECT_EQ(frames(r), 220501u);
  r = RunCli(work, "render --verbose in.txt out.wav", env);
  EXPECT_NE(r.output.find("code table: Vellicord.dat (the working folder's)"), std::string::npos)
      << r.output;

  // --folder names the data folder (relative to the working folder); its
  // files come before the working folder's, and where it lacks one, the
  // defaults do, not the working folder's.
  const std::filesystem::path own = work / "own";
  // The folder is created inside the working folder, so that the relative name "own" finds it,
  // while the verbose line is expected to give its full path.
  std::filesystem::create_directories(own);
  WriteFile(own / "Vellicord.dat", ReadFile(testing::ShippedTable()));
  WriteFile(own / "Vellicord.ini", "[WAIGHT]\r\nSpeed=2400\r\n");
  r = RunCli(work, "render --verbose --folder own in.txt out.wav", env);
  EXPECT_NE(r.output.find("settings: " + (own / "Vellicord.ini").string() + " (--folder)"),
            std::string::npos)
      << r.output;
  EXPECT_EQ(frames(r), 110251u);
  // The count below rules out the 24 WPM of the user's folder. It cannot rule out the working
  // folder's file, which also says 12 WPM; the line that says no settings were found does that.
  std::filesystem::remove(own / "Vellicord.ini");
  r = RunCli(work, "render --verbose --folder own in.txt out.wav", env);
  EXPECT_NE(r.output.find("settings: none found, the defaults"), std::string::npos) << r.output;
  EXPECT_EQ(frames(r), 220501u);
}

// A callsign run records its score in the data folder, whichever folder it
// runs in and whatever settings file it keys with there; --folder names
// another data folder. Played into the private sound server.
TEST(CliRunTest, RecordsRunsInTheDataFolderWhereverItRuns) {
  TempDir work, data;
  WriteFile(work / "Vellicord.dat", ReadFile(testing::ShippedTable()));
  WriteFile(work / "Vellicord.ini", "[WAIGHT]\r\nSpeed=3000\r\n");
  WriteFile(work / "calls.txt", "K1ABC\n");
  const std::filesystem::path own = work / "own";
  // The first case records in the user's data folder and the second in the folder named. Each has
  // a table of its own, so both report one run.
  const struct {
    std::string args;
    std::filesystem::path recorded;
  } cases[] = {{"", data / "vellicord"}, {"--folder own", own}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // printf types the answer to the one call, so the run does not wait for a person.
    // XDG_DATA_HOME is set for the command after the pipe, which is the one that records.
    const std::string cmd = "cd '" + work.path().string() + "' && printf 'K1ABC\\n' | " +
                            "XDG_DATA_HOME='" + data.path().string() + "' '" VELLICORD_SOURCE_DIR
                            "/scripts/pulse-sandbox.sh' rec.wav -- '" VELLICORD_CLI
                            "' run --calls calls.txt --count 1 --seed 1 --wpm 40 " +
                            c.args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    std::array<char, 4096> buf;
    while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) output.append(buf.data(), n);
    const int status = pclose(p);
    // A pipeline's status is that of its last command, so this judges the run and not printf.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    const std::filesystem::path table = c.recorded / "Vellicord-runs.tsv";
    EXPECT_NE(output.find("1 run in " + table.string()), std::string::npos) << output;
    EXPECT_TRUE(std::filesystem::is_regular_file(table)) << output;
    // Checked in both cases: the working folder holds the table, settings and calls the run uses,
    // and still must not receive the scores.
    EXPECT_FALSE(std::filesystem::exists(work / "Vellicord-runs.tsv")) << output;
  }
}

// Every command the declaration names reaches the function that runs it:
// each is given operands that parse; one that reads a file is given one
// that is not there (listen: a sound input), so it fails on its own terms,
// and lesson and keying print what they make.
TEST_F(CliTest, EveryDeclaredCommandRuns) {
  // The loop goes over the declaration itself, so a command added there is tested without an entry
  // here, as long as it accepts the made-up operands below.
  for (const cli::DeclaredCommand& command : cli::DeclaredCommandLine().commands) {
    std::string args = command.name;
    if (command.name == "lesson") {
      args += " 2 --groups 1";
    } else if (command.name == "run") {
      args += " --calls missing.txt";
    } else if (command.name == "listen") {
      args += " --device missing";
    } else if (command.name == "cwdaemon") {
      args += " --key-line missing0";  // else it serves until stopped
    } else {
      // Gives as many operands as the command declares, missing0, missing1 and so on. For a
      // command that reads files these name nothing; for keying, missing0 is simply the text to
      // key.
      for (std::size_t i = 0; i < command.operands.size(); ++i) args += " missing" + std::to_string(i);
    }
    const CliRun r = RunCli(dir_, args);
    // This message would mean that a command is declared but has no function behind it, so it must
    // not appear even where the run fails.
    EXPECT_EQ(r.output.find("nothing to run it"), std::string::npos) << args << ": " << r.output;
    // Commands that need a file or a device are expected to fail with 1, because theirs does not
    // exist. lesson and keying need neither and must succeed.
    const bool reads_a_file = command.operand_files || command.name == "run" ||
                              command.name == "listen" || command.name == "cwdaemon";
    EXPECT_EQ(r.exit_code, reads_a_file ? 1 : 0) << args << ": " << r.output;
  }
}

TEST_F(CliTest, RendersParisAtTheDefaults) {
  WriteFile(dir_ / "in.txt", "PARIS ");
  CliRun r = RunCli(dir_, "render in.txt out.wav");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(DataFrames(ReadFile(dir_ / "out.wav")), 220501u);
  // The report gives the same frame count as the file's header, here with the duration beside it.
  EXPECT_NE(r.output.find("220501 frames, 5.000 s"), std::string::npos) << r.output;

  // Standard input works the same.
  r = RunCli(dir_, "render - stdin.wav < in.txt");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // The whole files are compared, header included, so reading from standard input may change
  // nothing.
  EXPECT_EQ(ReadFile(dir_ / "stdin.wav"), ReadFile(dir_ / "out.wav"));
}

TEST_F(CliTest, KeysProsignsFiguresPunctuationAndKanaAsTheTableSays) {
  // Each pair has the same code in the shipped table.
  const std::pair<std::string, std::string> same[] = {
      {"[AR]", "+"}, {"[bt]", "="}, {"ｲ", "A"}, {"ﾍ", "E"}, {"ﾞ", "I"}};
  // Each pair is rendered on its own. The first check makes sure there is sound at all, since two
  // empty results would also be equal.
  for (const auto& [a, b] : same) {
    const std::string wa = RenderText(a), wb = RenderText(b);
    EXPECT_GT(DataFrames(wa), 0u) << a;
    // From byte 40 on come the data size and the samples, so both the length and the sound must
    // agree.
    EXPECT_EQ(wa.substr(40), wb.substr(40)) << a << " vs " << b;
  }
  // Guards against a comparison that would pass for any two texts: five dots and eight dots must
  // differ.
  EXPECT_NE(RenderText("5").substr(40), RenderText("[HH]").substr(40));  // ..... vs ........
  // A Shift-JIS input file from the Windows era: ｲ is the byte B2.
  EXPECT_EQ(RenderText("\xB2"), RenderText("A"));
}

TEST_F(CliTest, UsesTheSettingsFileAndOptions) {
  WriteFile(dir_ / "Vellicord.ini", "[WAIGHT]\r\nSpeed=2000\r\nTone=600\r\n");
  const std::string from_settings = RenderText("PARIS");
  // Removed so that the next renders depend on their options alone.
  std::filesystem::remove(dir_ / "Vellicord.ini");
  // The settings give the speed as 2000 and the option as 20, and both must lead to the same
  // bytes. The render with neither must differ, or the settings and options would have had no
  // effect.
  EXPECT_EQ(from_settings, RenderText("PARIS", "--wpm 20 --tone=600"));
  EXPECT_NE(from_settings, RenderText("PARIS"));
  // At 20 WPM a dot is 60 ms, so 50 dots take 3 s: 132300 frames and one more.
  EXPECT_EQ(DataFrames(RenderText("PARIS ", "--wpm 20")), 132301u);

  // The effective speed: from its own key, or the option, which wins; a
  // file without the key keys plainly (above).
  const std::string farnsworth = RenderText("PARIS PARIS ", "--wpm 20 --effective-wpm 10");
  // At an effective 10 WPM a word takes 6 s, or 264600 frames. The extra frame comes once per
  // file, not once per word.
  EXPECT_EQ(DataFrames(farnsworth), 2u * 264600 + 1);
  WriteFile(dir_ / "Vellicord.ini", "[WAIGHT]\r\nSpeed=2000\r\n[KEYING]\r\nEffectiveSpeed=10\r\n");
  EXPECT_EQ(RenderText("PARIS PARIS "), farnsworth);
  // The settings file still says 10 here. An effective speed equal to the speed adds no space, so
  // the plain length shows that the option won.
  EXPECT_EQ(DataFrames(RenderText("PARIS ", "--effective-wpm 20")), 132301u);
  std::filesystem::remove(dir_ / "Vellicord.ini");

  // Settings that make no valid length fall back to the defaults.
  const std::string defaults = RenderText("PARIS ");
  // Zero, negative, unreadable and empty values each go into a file of their own, and every one
  // must render just as no file does.
  for (const char* ini : {"Speed=0", "Speed=-1200", "Speed=abc", "Speed=", "RetioOfDush=-5"}) {
    WriteFile(dir_ / "Vellicord.ini", std::string("[WAIGHT]\n") + ini + "\n");
    EXPECT_EQ(RenderText("PARIS "), defaults) << ini;
  }
}

TEST_F(CliTest, FailuresExitNonZeroWithAOneLineReason) {
  WriteFile(dir_ / "in.txt", "PARIS");
  std::string long_text;
  // At about 35281 frames for each "E ", 31000 of them make some 1093.7 million frames, just past
  // the limit of one WAV file.
  for (int i = 0; i < 31000; ++i) long_text += "E ";
  WriteFile(dir_ / "long.txt", long_text);
  std::string longer;
  // The limit for compressed files is far higher, so this text is longer and is rendered at 5 WPM:
  // 850000 * 84674 is about 72.0 thousand million frames, against a limit of 68.7.
  for (int i = 0; i < 850000; ++i) longer += "E ";
  WriteFile(dir_ / "longer.txt", longer);
  // The literal is split because E is a hex digit: written as one, the escape would run on into
  // it.
  WriteFile(dir_ / "garbage.dat", "\x7f" "ELF binary junk\n");
  // A table that stops after its second section mark, where the other tables in these tests have
  // six.
  WriteFile(dir_ / "cut.dat", "~1\r\nA\r\n.-\r\n~2\r\n");
  // The six section marks are there but no character is, so the table can be read and still has
  // nothing to key with.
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
      {"render --settings /dev/zero in.txt out.wav", "'/dev/zero': it is a character device"},
      {"render --settings . in.txt out.wav", "it is a folder"},
      {"render --table /dev/zero in.txt out.wav", "'/dev/zero' is larger than the limit of 16 MiB"},
      {"render /dev/zero out.wav", "'/dev/zero' is larger than the limit of 64 MiB"},
      {"render - out.wav < /dev/zero", "'standard input' is larger than the limit of 64 MiB"},
      // About 35281 frames per "E ": past the format's 1073741814 frames.
      {"render long.txt out.wav", "too long for one WAV file"},
      {"render missing.txt out.wav", "missing.txt"},
      {"render in.txt no/such/dir/out.wav", "no/such/dir/out.wav"},
      {"render in.txt /dev/full", "No space left on device"},
      {"render --wpm 0 in.txt out.wav", "--wpm"},
      {"render --tone x in.txt out.wav", "--tone"},
      {"render --wpm 20 --effective-wpm 25 in.txt out.wav", "above the speed of 20 WPM"},
      {"render --bogus in.txt out.wav", "--bogus"},
      {"render --format aiff in.txt out.wav", "--format takes wav, ogg, opus, flac or mp3"},
      {"render --quality 1.5 in.txt out.wav", "--quality"},
      // At 5 WPM "E " takes about 84674 frames: past the 68719476735
      // frames of one compressed file.
      {"render --wpm 5 longer.txt out.wav --format mp3",
       "too long for one MP3 file: it would take more than the 68719476735 frames (432 h 51 min)"},
      {"render in.txt", "render needs"},
      {"dance", "unknown command"},
  };
  for (const auto& c : cases) {
    CliRun r = RunCli(dir_, c.args);
    EXPECT_NE(r.exit_code, 0) << c.args;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << ": " << r.output;
    // A single newline means a single line: the reason alone, with no usage text after it.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    // The cases share the folder, so this also makes sure that one case's output cannot be
    // mistaken for the next one's.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.wav")) << c.args;
  }
  EXPECT_EQ(RunCli(dir_, "--help").exit_code, 0);
  CliRun v = RunCli(dir_, "--version");
  EXPECT_EQ(v.exit_code, 0);
  EXPECT_NE(v.output.find("vellicord-cli " VELLICORD_VERSION), std::string::npos);
}

// A file-size limit and the longest file names are ordinary cases: the
// first is a write error that keeps the previous file and leaves nothing
// behind, the second just works.
TEST_F(CliTest, FileSizeLimitsAndLongNames) {
  WriteFile(dir_ / "in.txt", "PARIS");
  WriteFile(dir_ / "out.wav", "previous");
  // The limit is set in the shell that starts the program, which inherits it. PARIS without its
  // word space takes 189631 * 4 bytes, about 740 KiB, so the write has to run into it.
  CliRun r = RunCli(dir_, "render in.txt out.wav", "ulimit -f 64 &&");  // 64 blocks, 32 KiB at least
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("cannot write 'out.wav': File too large"), std::string::npos) << r.output;
  // The old content must survive, and the listing after it must show no half-written file beside
  // it.
  EXPECT_EQ(ReadFile(dir_ / "out.wav"), "previous");
  EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{"Vellicord.dat", "in.txt", "out.wav"}));

  // With ".wav" the name has 255 bytes, the most that common Linux file systems allow. A temporary
  // file in the same folder therefore cannot be named by adding to this name.
  const std::string longest(251, 'w');
  r = RunCli(dir_, "render in.txt " + longest + ".wav");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // Without the trailing space the 7 dots of the word space are not sent: 43 dots of 100 ms are
  // 4.3 s, or 189630 frames and one more.
  EXPECT_EQ(DataFrames(ReadFile(dir_ / (longest + ".wav"))), 189631u);
}

// Ctrl+C or SIGTERM ends a run that waits for its input: a FIFO that no
// one opens for writing, or a pipe that never ends.
// The format comes from the extension (any case) or --format; each file
// starts as its format does, and --format wav is the WAV writer's file.
TEST_F(CliTest, RendersEachFormatByExtensionOrOption) {
  WriteFile(dir_ / "in.txt", "PARIS ");
  const struct {
    std::string args;
    std::string file;
    std::string magic;
  } cases[] = {
      {"", "out.ogg", "OggS"},        {"", "out.opus", "OggS"},
      {"", "out.flac", "fLaC"},       {"", "out.mp3", "\xFF\xFB"},
      {"", "OUT.MP3", "\xFF\xFB"},         {"--format flac", "out.audio", "fLaC"},
      {"--format wav", "out.ogg.wav", "RIFF"}, {"--format wav", "as-wav.mp3", "RIFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args + " " + c.file);
    // Quality and title are given for every format, WAV too, so the options must be accepted even
    // where the format is WAV.
    CliRun r = RunCli(dir_, "render " + c.args + " --quality 0.5 --title T in.txt " + c.file);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("220501 frames, 5.000 s"), std::string::npos) << r.output;
    // Only the first bytes are compared, as many as the expected mark has; what follows depends on
    // the encoder.
    EXPECT_EQ(ReadFile(dir_ / c.file).substr(0, c.magic.size()), c.magic);
  }
  CliRun r = RunCli(dir_, "render in.txt out.wav");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // as-wav.mp3 was rendered with a quality and a title and out.wav without. Equal bytes show that
  // neither changes a WAV file, and that --format wins over the extension.
  EXPECT_EQ(ReadFile(dir_ / "as-wav.mp3"), ReadFile(dir_ / "out.wav"));
}

// Ctrl+C in the middle of a compressed render leaves the existing file as
// it was and nothing beside it.
TEST_F(CliTest, InterruptedCompressedRenderKeepsTheOldFile) {
  std::string text;
  // At 40 WPM a word takes 1.5 s, so the text is 6000 s of sound. The render has to last long
  // enough to be caught while it is still writing.
  for (int i = 0; i < 4000; ++i) text += "PARIS ";
  WriteFile(dir_ / "in.txt", text);
  WriteFile(dir_ / "out.mp3", "previous");
  // Forked by hand and not run through RunCli, because the test needs the program's own process id
  // to send the signal to, with no shell in between.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The codes 100 and 101 tell a child that could not be set up from one that was interrupted,
    // which exits with 130. _exit leaves without running the exit handlers copied from the test
    // process.
    if (::chdir(dir_.path().c_str()) != 0) ::_exit(100);
    const int out = ::open("/dev/null", O_WRONLY);
    ::dup2(out, 2);
    ::execl(VELLICORD_CLI, VELLICORD_CLI, "render", "--wpm", "40", "in.txt", "out.mp3", nullptr);
    ::_exit(101);
  }
  // Signal once the temporary file is there (the render has begun).
  bool begun = false;
  for (int i = 0; i < 10000 && !begun; ++i) {
    // Three files are there from the start: the table, the text and the old out.mp3. A fourth is
    // the render's temporary file.
    begun = Names(dir_.path()).size() > 3;
    if (!begun) ::usleep(1000);
  }
  // Stops the test when no temporary file appeared within about 10 s, since a signal sent then
  // would prove nothing.
  ASSERT_TRUE(begun);
  ::kill(pid, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // 130 is 128 plus SIGINT's number 2. The program must exit with it by itself; ending through the
  // signal would fail WIFEXITED.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
  EXPECT_EQ(ReadFile(dir_ / "out.mp3"), "previous");
  // The temporary file that started the signal must be gone again.
  EXPECT_EQ(Names(dir_.path()), (std::set<std::string>{"Vellicord.dat", "in.txt", "out.mp3"}));
}

TEST_F(CliTest, SignalsEndAWaitForInput) {
  // Opening a FIFO for reading blocks until someone opens it for writing, which no one does here,
  // so the program hangs in its open.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  int never_ending[2];
  // The test keeps the writing end open and writes nothing, so the program's read neither returns
  // data nor meets the end of the file.
  ASSERT_EQ(::pipe(never_ending), 0);
  const struct {
    const char* input;
    int stdin_fd;
    int signal;
  } cases[] = {
      {"fifo", -1, SIGINT},
      {"fifo", -1, SIGTERM},
      {"-", never_ending[0], SIGINT},
      {"-", never_ending[0], SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.input) + " " + std::to_string(c.signal));
    const auto log = dir_ / "log.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir_.path().c_str()) != 0) ::_exit(100);
      // -1 leaves standard input as it is, for the cases that name the FIFO as their input file.
      if (c.stdin_fd >= 0) ::dup2(c.stdin_fd, 0);
      // The error text goes to a file because there is no pipe to read it from; it is read after
      // the program has ended. Each case empties it first.
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, 2);
      ::execl(VELLICORD_CLI, VELLICORD_CLI, "render", c.input, "out.wav", nullptr);
      ::_exit(101);
    }
    // Signal once the program has its handler, then wait (at most 10 s).
    const std::string status_file = "/proc/" + std::to_string(pid) + "/status";
    // The kernel lists caught signals as a bit mask in which signal n is bit n - 1: SIGINT, 2, is
    // 0x2 and SIGTERM, 15, is 0x4000.
    const unsigned long long bit = 1ull << (c.signal - 1);
    bool caught = false;
    // Asks up to 1000 times, 10 ms apart. A signal sent before the handler is installed would kill
    // the program outright and the exit code would be lost.
    for (int i = 0; i < 1000 && !caught; ++i) {
      std::string status = ReadFile(status_file);
      auto at = status.find("SigCgt:");
      // The 7 skips "SigCgt:" itself; stoull passes over the white space after it and reads the
      // mask as hexadecimal.
      caught = at != std::string::npos && (std::stoull(status.substr(at + 7), nullptr, 16) & bit);
      if (!caught) ::usleep(10000);
    }
    ASSERT_TRUE(caught);
    ::usleep(50000);  // let it reach the blocking open or read
    ::kill(pid, c.signal);
    int status = 0;
    // With WNOHANG waitpid returns 0 while the child still runs, so this waits up to about 10 s
    // and stops as soon as the child is collected, with its status kept.
    for (int i = 0; i < 1000 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) ::usleep(10000);
    // 0 here means the child is still running. If the loop has already collected it, this call
    // fails with -1 and leaves status alone. A child that hangs is killed and collected, so that
    // it does not outlive the test.
    if (::waitpid(pid, &status, WNOHANG) == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "still waiting after the signal";
    }
    EXPECT_TRUE(WIFEXITED(status));
    // The code is 130 for SIGTERM as well as for SIGINT.
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_NE(ReadFile(log).find("was interrupted"), std::string::npos) << ReadFile(log);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "out.wav"));
  }
  ::close(never_ending[0]);
  ::close(never_ending[1]);
}

TEST_F(CliTest, PlayWithoutASoundDeviceSaysSo) {
  WriteFile(dir_ / "in.txt", "PARIS");
  // The only output is a sound server that is not there.
  WriteFile(dir_ / "alsa.conf", "pcm.!default { type pulse }\nctl.!default { type pulse }\n");
  // The sound configuration is the file just written, and its one output points at a server socket
  // that does not exist. So the test fails to play in the same way on a machine that has a sound
  // card.
  CliRun r = RunCli(dir_, "play in.txt",
                    "ALSA_CONFIG_PATH=alsa.conf PULSE_SERVER=unix:/nonexistent JACK_NO_START_SERVER=1");
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.output.find("cannot play on the default sound output: Open "), std::string::npos)
      << r.output;
  // The sound libraries may print messages of their own on failure; one newline means that none of
  // them reached the user.
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
}

// args parse, or (error not empty) are refused with a message that begins
// with error.
void ExpectParsesOrSays(const std::vector<std::string>& args, const std::string& error_start) {
  // Only for the failure messages, so that a failing table entry shows which arguments it was.
  std::string joined;
  for (const auto& a : args) joined += a + " ";
  cli::Options o;
  std::string error;
  const bool ok = cli::ParseOptions(args, &o, &error);
  // The two must agree: arguments that should parse have an empty error_start, and the others must
  // be refused.
  EXPECT_EQ(ok, error_start.empty()) << joined << error;
  if (!ok) {
    // Compares only the beginning, so that a table entry may stop early where the rest of the
    // message has been checked by another entry.
    EXPECT_TRUE(error.starts_with(error_start)) << joined << "gave " << error;
  }
}

TEST(OptionsTest, PracticeCommandsParseOrSayWhy) {
  // Bounds are tried on both sides: 0 and 10001 groups for a range of 1 to 10000, and seeds of
  // 18446744073709551615, the largest 64-bit number, and one more. Other entries give an option to
  // a command it does not belong to, and the message must list those it does.
  const struct {
    std::vector<std::string> args;
    std::string error;  // empty: parses
  } cases[] = {
      {{"lesson", "--list"}, ""},
      {{"lesson", "--list", "--wabun"}, ""},
      {{"lesson", "5", "--groups", "3", "--group-size=random", "--seed", "18446744073709551615"}, ""},
      {{"score", "a.txt", "-", "--json"}, ""},
      {{"lesson"}, "lesson needs a lesson number N, or --list"},
      {{"lesson", "--list", "5"}, "lesson --list takes no lesson number"},
      {{"lesson", "five"}, "lesson takes a lesson number from 2, not 'five'"},
      {{"lesson", "5", "--groups", "0"}, "option --groups takes a whole number from 1 to 10000"},
      {{"lesson", "5", "--groups", "10001"}, "option --groups takes"},
      {{"lesson", "5", "--group-size", "-1"}, "option --group-size takes"},
      {{"lesson", "5", "--group-size", "101"}, "option --group-size takes"},
      {{"lesson", "5", "--seed", "18446744073709551616"}, "option --seed takes"},
      {{"lesson", "5", "--seed"}, "option --seed needs a value"},
      {{"lesson", "5", "--wpm", "20"}, "option --wpm applies to render, play, keying, run and cwdaemon, not to lesson"},
      {{"lesson", "5", "--json"}, "option --json applies to score, decode-keying and decode-audio, not to lesson"},
      {{"score", "a", "b", "--wabun"}, "option --wabun applies to lesson, decode-keying, decode-audio and listen, not to score"},
      {{"score", "a", "b", "--table", "t.dat"}, ""},
      {{"score", "a", "b", "--settings", "s.ini"}, "option --settings applies to render, play, decode-keying, keying, run and cwdaemon"},
      {{"score", "a", "b", "--seed", "1"}, "option --seed applies to render, play, lesson, keying and run, not to score"},
      {{"keying", "E", "--snr", "3"}, "option --snr applies to render, play and run, not to keying"},
      {{"run", "--calls", "calls.txt", "--count", "3", "--seed", "7", "--wpm", "25"}, ""},
      {{"run", "--count", "0"}, "option --count takes a whole number from 1 to 500"},
      {{"run", "calls.txt"}, "run takes no operand, not 'calls.txt'"},
      {{"lesson", "5", "--calls", "c.txt"}, "option --calls applies to run, not to lesson"},
      {{"score", "a"}, "score needs SENT and COPIED"},
      {{"lesson", "3", "extra"}, "lesson takes one lesson number, not also 'extra'"},
      {{"--groups", "3", "lesson", "3"}, "option --groups applies to lesson: give it after the command"},
      {{"score", "-", "-"}, "score can read only one of SENT and COPIED from standard input"},
      {{"decode-keying", "-", "--json", "--wabun", "--table", "t.dat", "--settings", "s.ini"}, ""},
      {{"keying", "CQ DE JA1ABC", "--wpm", "20", "--dash-ratio", "3.5"}, ""},
      {{"keying"}, "keying needs TEXT"},
      {{"decode-keying", "a", "b"}, "decode-keying needs FILE"},
      {{"decode-keying", "a", "--wpm", "20"}, "option --wpm applies to render, play, keying, run and cwdaemon, not to decode-keying"},
      {{"keying", "E", "--json"}, "option --json applies to score, decode-keying and decode-audio, not to keying"},
      {{"keying", "E", "--fist", "bug:5", "--seed", "3"}, ""},
      {{"decode-keying", "-", "--fist", "5"}, "option --fist applies to render, play, keying and run, not to decode-keying"},
  };
  for (const auto& c : cases) ExpectParsesOrSays(c.args, c.error);
  cli::Options o;
  std::string error;
  ASSERT_TRUE(cli::ParseOptions({"lesson", "7", "--group-size", "random", "--seed", "9", "--wabun"},
                                &o, &error));
  EXPECT_EQ(o.lesson, 7);
  // "random" is stored as a group size of 0.
  EXPECT_EQ(o.group_size, 0);
  // No --groups was given, so this is the default.
  EXPECT_EQ(o.groups, 20);
  EXPECT_EQ(o.seed, 9u);
  EXPECT_TRUE(o.wabun);
}

TEST(OptionsTest, KeyingOutOptionsParseOrSayWhy) {
  // Beside the refusals, this checks that values at the edge are taken, such as a --ptt-tail of 0,
  // and that values one step outside are not: 1001 and -1 for 0 to 1000, and port 0 for 1 to
  // 65535.
  const struct {
    std::vector<std::string> args;
    std::string error;  // empty: parses
  } cases[] = {
      {{"play", "t.txt", "--key-line", "/dev/ttyUSB0", "--key-with", "rts", "--ptt-lead", "30",
        "--ptt-tail", "0"}, ""},
      {{"run", "--key-line", "/dev/ttyUSB0", "--no-ptt"}, ""},
      {{"play", "t.txt", "--rigctld", "localhost:4532"}, ""},
      {{"play", "t.txt", "--rig", "1", "--rig-port", "/dev/ttyUSB0"}, ""},
      {{"cwdaemon", "--listen", "0.0.0.0", "--port", "6790", "--allow-exit", "--wpm", "30",
        "--key-line", "/dev/ttyS0"}, ""},
      {{"play", "t.txt", "--key-with", "cts"}, "option --key-with takes 'dtr' or 'rts', not 'cts'"},
      {{"play", "t.txt", "--ptt-lead", "1001"}, "option --ptt-lead takes a whole number from 0 to 1000"},
      {{"play", "t.txt", "--ptt-tail", "-1"}, "option --ptt-tail takes a whole number from 0 to 1000"},
      {{"play", "t.txt", "--rig", "radio"}, "option --rig takes a Hamlib model number, not 'radio'"},
      {{"play", "t.txt", "--rigctld", ":4532"}, "option --rigctld takes a host"},
      {{"cwdaemon", "--port", "0"}, "option --port takes a whole number from 1 to 65535, not '0'"},
      {{"cwdaemon", "--listen", "localhost"}, "option --listen takes an IPv4 address, not 'localhost'"},
      {{"cwdaemon", "x"}, "cwdaemon takes no operand, not 'x'"},
      {{"cwdaemon", "--snr", "3"}, "option --snr applies to render, play and run, not to cwdaemon"},
      {{"render", "a", "b", "--key-line", "x"}, "option --key-line applies to play, run and cwdaemon, not to render"},
      {{"run", "--rig", "1"}, "option --rig applies to play, not to run"},
  };
  for (const auto& c : cases) ExpectParsesOrSays(c.args, c.error);
}

// What play and cwdaemon refuse before they key anything, in a line that
// says why.
TEST_F(CliTest, KeyingOutsThatCannotBeAreRefused) {
  WriteFile(dir_ / "in.txt", "PARIS");
  // The first four cases are options that parse one by one but do not fit together. The last two
  // name something that cannot serve as a serial port: /dev/null exists but is no port, and
  // missing0 does not exist.
  const struct {
    const char* args;
    const char* says;
  } cases[] = {
      {"play in.txt --rig 1", "--rig needs --rig-port, the rig's port"},
      {"play in.txt --rig-port /dev/ttyUSB0", "--rig-port needs --rig, the rig's model"},
      {"play in.txt --rig 1 --rig-port x --rigctld localhost", "--rig and --rigctld name two rigs"},
      {"play in.txt --rigctld localhost --key-line /dev/ttyS0", "play keys either the sound output"},
      {"play in.txt --key-line /dev/null", "the serial port '/dev/null' is not a serial port: "},
      {"cwdaemon --key-line missing0", "the serial port 'missing0' cannot be opened: No such file"},
  };
  for (const auto& c : cases) {
    const CliRun r = RunCli(dir_, c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args << ": " << r.output;
    // The program's name is joined to the expected text, so the reason must follow it directly.
    EXPECT_NE(r.output.find(std::string("vellicord-cli: ") + c.says), std::string::npos)
        << c.args << ": " << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << c.args << ": " << r.output;
  }
}

TEST(OptionsTest, BandConditionFlagsParseOrSayWhy) {
  // The entries hold only the flags; the loop below puts "play" before them and an input file
  // after them. "off" is tried both where it is a value, as for --snr, and where it is not, as for
  // --bandwidth.
  const struct {
    std::vector<std::string> args;
    std::string error;  // empty: parses
  } cases[] = {
      {{"--snr", "-20", "--bandwidth", "3000", "--fading", "0.05", "--static", "10", "--qrm", "6",
        "--chirp", "50", "--fist", "40", "--seed", "18446744073709551615"}, ""},
      {{"--snr", "off", "--fading", "off", "--fist", "bug:0", "--conditions", "weak-and-fading"}, ""},
      {{"--snr", "50.5"}, "option --snr takes a number from -30 to 50 or 'off', not '50.5'"},
      {{"--snr", "6dB"}, "option --snr takes"},
      {{"--bandwidth", "off"}, "option --bandwidth takes a whole number from 100 to 3000, not 'off'"},
      {{"--bandwidth", "99"}, "option --bandwidth takes"},
      {{"--fading", "0"}, "option --fading takes a number from 0.05 to 30 or 'off'"},
      {{"--static", "2.5"}, "option --static takes a whole number from 0 to 10, not '2.5'"},
      {{"--qrm", "7"}, "option --qrm takes a whole number from 0 to 6"},
      {{"--chirp", "-1"}, "option --chirp takes"},
      {{"--fist", "41"}, "option --fist takes a percentage from 0 to 40, 'straight' or 'bug'"},
      {{"--fist", "straight:x"}, "option --fist takes"},
      {{"--fist", "wobbly"}, "option --fist takes"},
      {{"--conditions", "weak and fading"}, ""},
      {{"--conditions", "weak_and_fading"}, "option --conditions takes clean, good, weak-and-fading"},
      {{"--seed", "-1"}, "option --seed takes"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"play"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("in.txt");
    ExpectParsesOrSays(args, c.error);
  }
  cli::Options o;
  std::string error;
  // The same flag that play accepts is refused for a lesson, and the message names the commands
  // that take it.
  EXPECT_FALSE(cli::ParseOptions({"lesson", "5", "--snr", "3"}, &o, &error));
  EXPECT_EQ(error, "option --snr applies to render, play and run, not to lesson");
}

// The settings file's conditions apply; a preset replaces them but for the
// seed, and each flag overrides its own value.
TEST(OptionsTest, BandConditionsComeFromTheSettingsThenThePresetThenTheFlags) {
  TempDir dir;
  // Each value here differs from what a plain render has, so that it can be seen which of them a
  // preset or a flag replaces.
  WriteFile(dir / "Vellicord.ini", "[CONDITIONS]\nSnr=3\nStatic=2\nFist=bug\nFistSpread=5\nSeed=7\n");
  auto resolve = [&](std::vector<std::string> flags) {
    std::vector<std::string> args = {"render"};
    args.insert(args.end(), flags.begin(), flags.end());
    args.insert(args.end(), {"in.txt", "out.wav"});
    cli::Options o;
    std::string error;
    EXPECT_TRUE(cli::ParseOptions(args, &o, &error)) << error;
    // Set after parsing, so the flag lists below need not name the file. An empty list then gives
    // the file's conditions alone.
    o.settings = dir / "Vellicord.ini";
    return cli::ResolveConditions(o);
  };
  BandConditions stored;
  stored.snr_db = 3;
  stored.static_level = 2;
  stored.fist = {FistKind::kBug, 5};
  stored.seed = 7;
  EXPECT_EQ(resolve({}), stored);

  // The expected value is the preset with just the seed from the file. Snr, Static and Fist must
  // leave no trace, even where the preset does not set them.
  BandConditions weak = *PresetConditions("weak and fading");
  weak.seed = 7;
  for (const char* name : {"weak-and-fading", "weak and fading"}) {
    EXPECT_EQ(resolve({"--conditions", name}), weak) << name;
  }
  BandConditions expected = *PresetConditions("contest");
  expected.seed = 7;
  EXPECT_EQ(resolve({"--conditions", "contest"}), expected);
  // The expected value builds on the contest preset and changes only what the four flags name, so
  // any other field a flag touched would show.
  expected.qrm_stations = 1;
  // "off" clears a value that the file or the preset has set, which is different from setting it
  // to some number.
  expected.snr_db.reset();
  // "straight" without a number takes the default spread, and not the 5 from the settings file.
  expected.fist = {FistKind::kStraight, kDefaultHandSpreadPercent};
  expected.seed = 9;
  EXPECT_EQ(resolve({"--conditions", "contest", "--qrm", "1", "--snr", "off", "--fist", "straight",
                     "--seed", "9"}),
            expected);

  // Conditions with a seed and nothing else still count as plain.
  EXPECT_TRUE(resolve({"--conditions", "clean", "--seed", "1"}).IsPlain());
  // A spread of 0 must give the same value as no fist at all.
  EXPECT_EQ(resolve({"--conditions", "clean", "--fist", "0"}).fist, Fist{});
  // Kind and spread come from one flag, parted by the colon, and the spread may have a fraction.
  EXPECT_EQ(resolve({"--fist", "bug:12.5"}).fist, (Fist{FistKind::kBug, 12.5}));
}

// Each keying flag overrides its own value, and the override reaches what
// the producers key with.
TEST(OptionsTest, EachKeyingFlagReachesTheKeying) {
  TempDir dir;
  const KeyingParameters defaults;
  const KeyingCopy plain = KeyingCopy::From(defaults);
  // Goes over the table of keying values, so a value added there is tested here as well.
  for (const KeyingValue& v : kKeyingValues) {
    SCOPED_TRACE(v.flag.name);
    // The value must differ from the default and still be accepted. Where another member sets a
    // ceiling, it is 2 below that member's default; otherwise it is 1 above the value's own
    // default.
    const double value = v.at_most ? defaults.*v.at_most - 2 : v.default_value + 1;
    cli::Options o;
    std::string error;
    ASSERT_TRUE(cli::ParseOptions(
        {"render", v.flag.name, std::to_string(value), "in.txt", "out.wav"}, &o, &error))
        << error;
    // No such file is written, so the values the flag does not name must come out as the defaults.
    o.settings = dir / "none.ini";
    KeyingCopy copy;
    KeyingParameters values;
    ASSERT_TRUE(cli::ResolveKeying(o, &copy, &error, &values)) << error;
    EXPECT_EQ(values.*v.member, value);
    // Makes sure that a flag is tied to its own member and does not change a second one.
    for (const KeyingValue& other : kKeyingValues) {
      if (&other != &v) {
        EXPECT_EQ(values.*other.member, defaults.*other.member) << other.name;
      }
    }
    // Some flags change only one length and others several, so a difference in any one of these is
    // enough. Without this check a value could be stored and yet not change what is keyed.
    const bool reached = copy.Tone != plain.Tone || copy.DotLen != plain.DotLen ||
                         copy.DushLen != plain.DushLen || copy.MarkSpaceLen != plain.MarkSpaceLen ||
                         copy.CharSpaceLen != plain.CharSpaceLen ||
                         copy.WordSpaceLen != plain.WordSpaceLen ||
                         copy.RiseTime != plain.RiseTime || copy.FallTime != plain.FallTime;
    EXPECT_TRUE(reached);
  }
}

TEST_F(CliTest, LessonsListAndDraw) {
  CliRun r = RunCli(dir_, "lesson --list");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // These are 44 characters in the order they are taught, and lesson N takes the first N. That is
  // why lesson 2 below draws only K and M, and why the last lesson is 44.
  EXPECT_EQ(r.output,
            "K M U R E S N A P T L W I . J Z = F O Y , V G 5 / Q 9 2 H 3 8 B ? 4 7 C 1 D 6 0 X "
            "[AR] [SK] [KN]\n");
  r = RunCli(dir_, "lesson --list --wabun");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(r.output.starts_with("ｲ ﾉ ﾝ ﾄ ")) << r.output;

  // The defaults: 20 groups of 5 on one line; the same seed, the same text.
  r = RunCli(dir_, "lesson 2 --seed 5");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // 20 groups of 5 letters, each followed by one separator, are 120 bytes.
  ASSERT_EQ(r.output.size(), 20 * 6u);
  for (std::size_t i = 0; i < r.output.size(); ++i) {
    const char c = r.output[i];
    // Every sixth byte is a separator: a space between groups, and a newline after the last one.
    if (i % 6 == 5) {
      EXPECT_EQ(c, i + 1 == r.output.size() ? '\n' : ' ') << r.output;
    } else {
      EXPECT_TRUE(c == 'K' || c == 'M') << r.output;
    }
  }
  EXPECT_EQ(RunCli(dir_, "lesson 2 --seed 5").output, r.output);
  // A different seed must give a different text, or the equality above would also hold for a
  // generator that ignores its seed.
  EXPECT_NE(RunCli(dir_, "lesson 2 --seed 6").output, r.output);

  r = RunCli(dir_, "lesson 44 --groups 3 --group-size 2 --seed 1 --wabun");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output.size(), 3 * (2 * 3 + 1u)) << r.output;  // half-width kana: 3 bytes

  // Only what the table keys: a table of M and R alone has one lesson.
  WriteFile(dir_ / "mr.dat", "~1\r\nM\r\n--\r\nR\r\n.-.\r\n~2\r\n~3\r\n~4\r\n~5\r\n~6\r\n");
  // The table decides which characters there are, while the order stays that of the course. Two
  // characters leave lesson 2 as the only one.
  EXPECT_EQ(RunCli(dir_, "lesson --list --table mr.dat").output, "M R\n");
  r = RunCli(dir_, "lesson 3 --table mr.dat");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, "vellicord-cli: lesson 3: there are lessons 2 to 2, not 3\n");
  r = RunCli(dir_, "lesson 45");
  EXPECT_EQ(r.output, "vellicord-cli: lesson 45: there are lessons 2 to 44, not 45\n");
}

// A copy saved as UTF-16 (with its byte-order mark) scores as the same copy
// in UTF-8; characters that could not be read are scored as U+FFFD, and a
// warning names the file and says how many.
TEST_F(CliTest, ScoresACopyInUtf16AndWarnsOfUnreadableCharacters) {
  WriteFile(dir_ / "sent.txt", "PARIS ｲ\n");
  WriteFile(dir_ / "utf8.txt", "paris ｲ\n");
  // The text holds zero bytes, so its length of 18 has to be given. After the byte-order mark each
  // character is two bytes, low byte first: 72 FF is U+FF72, the kana ｲ.
  WriteFile(dir_ / "utf16.txt", std::string("\xFF\xFE" "p\0a\0r\0i\0s\0 \0\x72\xFF\n\0", 18));
  WriteFile(dir_ / "latin1.txt", "par\x80s \xFF\n");  // neither UTF-8 nor Shift-JIS
  WriteFile(dir_ / "lossy.txt", "par\uFFFDs ｲ\n");  // from a converter that lost a character
  const std::string right = RunCli(dir_, "score sent.txt utf8.txt").output;
  // The six characters are P, A, R, I, S and ｲ. The space is not counted, and a copy in small
  // letters is right.
  ASSERT_EQ(right.substr(0, right.find('\n')), "accuracy 100.0 % (0 errors, 6 sent, 6 copied)");
  EXPECT_EQ(RunCli(dir_, "score sent.txt utf16.txt").output, right);

  // The first copy has two bytes that cannot be read, so 4 of 6 are right, or 66.7 %. The second
  // has one lost character, so 5 of 6 are right, or 83.3 %. The two also cover the plural and the
  // singular of the warning.
  const struct {
    const char* args;
    const char* warning;
    const char* first_line;
  } cases[] = {
      {"score sent.txt latin1.txt",
       "vellicord-cli: warning: 'latin1.txt': 2 characters could not be read (neither UTF-8, "
       "UTF-16 nor Shift-JIS) and are scored as \uFFFD\n",
       "accuracy 66.7 % (2 errors, 6 sent, 6 copied)"},
      {"score sent.txt - < lossy.txt",
       "vellicord-cli: warning: 'standard input': 1 character could not be read (neither UTF-8, "
       "UTF-16 nor Shift-JIS) and is scored as \uFFFD\n",
       "accuracy 83.3 % (1 error, 6 sent, 6 copied)"},
  };
  for (const auto& c : cases) {
    const CliRun r = RunCli(dir_, c.args);
    EXPECT_EQ(r.exit_code, 0) << c.args;
    ASSERT_TRUE(r.output.starts_with(c.warning)) << r.output;
    // Takes the warning off the front, so that what is left must begin with the score.
    const std::string score = r.output.substr(std::string(c.warning).size());
    EXPECT_EQ(score.substr(0, score.find('\n')), c.first_line);
    // The unreadable characters must appear in the score as what the sent one was taken for.
    EXPECT_NE(score.find("taken for \uFFFD 1"), std::string::npos) << score;
  }
}

TEST_F(CliTest, ScoresACopy) {
  // Nine characters are sent and eight copied, [AR] being one character. Two Ms are copied wrongly
  // and ﾛ is missing, so 3 errors leave 6 of 9 right, or 66.7 %.
  WriteFile(dir_ / "sent.txt", "KMK MKU [AR] ｲﾛ\n");
  WriteFile(dir_ / "copy.txt", "ktk nku [ar] ｲ");
  CliRun r = RunCli(dir_, "score sent.txt copy.txt");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output,
            "accuracy 66.7 % (3 errors, 9 sent, 8 copied)\n"
            "K     sent 3, right 3\n"
            "M     sent 2, right 0, taken for N 1, T 1\n"
            "U     sent 1, right 1\n"
            "[AR]  sent 1, right 1\n"
            "ｲ     sent 1, right 1\n"
            "ﾛ     sent 1, right 0, missed 1\n");

  // The same texts again, with the sent one from standard input, so the numbers must match those
  // above.
  r = RunCli(dir_, "score - copy.txt --json < sent.txt");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output,
            "{\"sent\": 9, \"copied\": 8, \"errors\": 3, \"accuracy\": 66.7, \"characters\": {"
            "\"K\": {\"sent\": 3, \"right\": 3, \"taken_for\": {}, \"missed\": 0}, "
            "\"M\": {\"sent\": 2, \"right\": 0, \"taken_for\": {\"N\": 1, \"T\": 1}, "
            "\"missed\": 0}, "
            "\"U\": {\"sent\": 1, \"right\": 1, \"taken_for\": {}, \"missed\": 0}, "
            "\"[AR]\": {\"sent\": 1, \"right\": 1, \"taken_for\": {}, \"missed\": 0}, "
            "\"ｲ\": {\"sent\": 1, \"right\": 1, \"taken_for\": {}, \"missed\": 0}, "
            "\"ﾛ\": {\"sent\": 1, \"right\": 0, \"taken_for\": {}, \"missed\": 1}}}\n");

  // Characters the table keys alike count as one: the shipped table's [KN]
  // and "(", or a table of one's own (--table) where K and M share a code.
  WriteFile(dir_ / "kn.txt", "[KN] K M");
  // Sent is [KN] K M and copied is ( M K. With the shipped table only the first is right, 1 of 3.
  WriteFile(dir_ / "paren.txt", "( M K");
  // K and M share a code here, so the swapped letters are right, while [KN] and ( are not in this
  // table and no longer count as alike: 2 of 3.
  WriteFile(dir_ / "alike.dat", "~1\r\nK\r\n--\r\nM\r\n--\r\n~2\r\n~3\r\n~4\r\n~5\r\n~6\r\n");
  r = RunCli(dir_, "score kn.txt paren.txt");
  EXPECT_EQ(r.output.substr(0, r.output.find('\n')), "accuracy 33.3 % (2 errors, 3 sent, 3 copied)");
  EXPECT_NE(r.output.find("[KN]  sent 1, right 1\n"), std::string::npos) << r.output;
  r = RunCli(dir_, "score kn.txt paren.txt --table alike.dat");
  EXPECT_EQ(r.output.substr(0, r.output.find('\n')), "accuracy 66.7 % (1 error, 3 sent, 3 copied)");
  r = RunCli(dir_, "score kn.txt paren.txt --table missing.dat");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("missing.dat"), std::string::npos) << r.output;

  // Quotes and backslashes are escaped.
  WriteFile(dir_ / "q.txt", "\"\\");
  // The sent text is a quote and a backslash, and the copy is two backslashes. So the quote is an
  // error, and both characters have to be escaped in the JSON.
  WriteFile(dir_ / "q2.txt", "\\\\");
  r = RunCli(dir_, "score q.txt q2.txt --json");
  EXPECT_NE(r.output.find("\"\\\"\": {\"sent\": 1, \"right\": 0, \"taken_for\": {\"\\\\\": 1}, "
                          "\"missed\": 0}"),
            std::string::npos)
      << r.output;

  // Failures say which file and why, on one line.
  WriteFile(dir_ / "long.txt", std::string(kMaxScoredTokens + 1, 'E'));
  WriteFile(dir_ / "empty.txt", "");
  WriteFile(dir_ / "blank.txt", " \r\n\t\n");
  const struct {
    std::string args;
    std::string says;
  } failures[] = {
      {"score missing.txt copy.txt", "missing.txt"},
      {"score sent.txt missing.txt", "missing.txt"},
      {"score long.txt copy.txt", "cannot score: the sent text has more than 5000 characters"},
      {"score sent.txt /dev/zero", "'/dev/zero' is larger than the limit of 64 MiB"},
      // Nothing sent would score as 0 % or 100 % of nothing.
      {"score empty.txt copy.txt", "cannot score: the sent text holds no character"},
      {"score blank.txt empty.txt", "cannot score: the sent text holds no character"},
  };
  for (const auto& c : failures) {
    r = RunCli(dir_, c.args);
    EXPECT_EQ(r.exit_code, 1) << c.args;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << ": " << r.output;
    // One newline for each failure, so a reason stays on a single line.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  }
}

}  // namespace
}  // namespace vellicord

namespace vellicord {
namespace {

TEST_F(CliTest, KeyingAndDecodeKeyingPipeTogether) {
  // The shell writes the timings to t.txt, which the later commands read; on success r.output is
  // empty here.
  CliRun r = RunCli(dir_, "keying --wpm 20 'CQ DE JA1ABC [SK]' > t.txt");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  const std::string timings = ReadFile(dir_ / "t.txt");
  // A dot at 20 WPM is 60 ms. C is dash dot dash dot: down from 0 to 180, a gap of 60, down from
  // 240 to 300, a gap, and down from 360 to 540.
  EXPECT_TRUE(timings.starts_with("0 180\n240 300\n360 540\n")) << timings;  // C at 60 ms a dot
  r = RunCli(dir_, "decode-keying t.txt");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, "CQ DE JA1ABC [SK]\n");
  r = RunCli(dir_, "decode-keying --json - < t.txt");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // The eleven characters count [SK] as one and leave out the spaces. Keyed by the program, the
  // lengths do not vary, so each spread is 0 and the ratios are the standard 3, 1, 3 and 7.
  EXPECT_EQ(r.output,
            "{\"text\": \"CQ DE JA1ABC [SK]\", \"characters\": 11, \"unknown\": 0, "
            "\"wpm\": 20.00, \"wpm_spread\": 0.0, \"dot_ms\": 60.00, \"dot_ms_spread\": 0.0, "
            "\"dash_ratio\": 3.00, \"dash_ratio_spread\": 0.0, \"mark_space\": 1.00, "
            "\"mark_space_spread\": 0.0, \"char_space\": 3.00, \"char_space_spread\": 0.0, "
            "\"word_space\": 7.00, \"word_space_spread\": 0.0}\n");

  // A fist varies the lengths, the same seed alike; the text still decodes.
  r = RunCli(dir_, "keying --wpm 20 --fist straight --seed 4 'CQ DE JA1ABC [SK]' > f.txt");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  // The fist must change the lengths. The next two checks tie the change to the seed: the same
  // seed repeats it and another one does not.
  EXPECT_NE(ReadFile(dir_ / "f.txt"), timings);
  EXPECT_EQ(RunCli(dir_, "keying --wpm 20 --fist straight --seed 4 'CQ DE JA1ABC [SK]'").output,
            ReadFile(dir_ / "f.txt"));
  EXPECT_NE(RunCli(dir_, "keying --wpm 20 --fist straight --seed 5 'CQ DE JA1ABC [SK]'").output,
            ReadFile(dir_ / "f.txt"));
  EXPECT_EQ(RunCli(dir_, "decode-keying f.txt").output, "CQ DE JA1ABC [SK]\n");

  // An effective speed stretches the spaces heard, not those a hand keys:
  // set in the settings, the plain word spaces still part the words.
  for (const char* effective : {"12", "15"}) {
    WriteFile(dir_ / "farnsworth.ini",
              std::string("[WAIGHT]\nSpeed=2000\n[KEYING]\nEffectiveSpeed=") + effective + "\n");
    // t.txt has the plain word spaces of 20 WPM, 7 dots or 420 ms. If the decoder expected the
    // longer spaces of the effective speed, the words would run together.
    EXPECT_EQ(RunCli(dir_, "decode-keying --settings farnsworth.ini t.txt").output,
              "CQ DE JA1ABC [SK]\n")
        << "effective " << effective;
  }

  // The ratios of the settings file, the kana with --wabun, times before 0.
  WriteFile(dir_ / "Vellicord.ini", "[WAIGHT]\nSpeed=2500\nRetioOfDush=400\nRetioOfCharSpace=350\n");
  WriteFile(dir_ / "kana.txt", "ｲﾛﾊ");
  r = RunCli(dir_, "keying - > k.txt < kana.txt");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  std::string shifted;
  std::vector<KeySpan> spans;
  std::string error;
  ASSERT_TRUE(ParseKeyTimings(ReadFile(dir_ / "k.txt"), &spans, &error)) << error;
  // Moves each time back by 1000 s, which makes them all negative. Only the differences between
  // times should matter to the decoder.
  for (const KeySpan& s : spans) shifted += FormatKeyTimings({{s.down_ms - 1e6, s.up_ms - 1e6}});
  WriteFile(dir_ / "k.txt", shifted);
  r = RunCli(dir_, "decode-keying --wabun --json k.txt");
  // With a dash of 4 dots and a character space of 3.5, PARIS takes 56 dots and not 50. At 25 WPM
  // it lasts 2400 ms, so a dot is 42.86 ms. The report counts 1200 / 42.86 = 28 WPM from the dot.
  // One word has no word space, hence null.
  EXPECT_TRUE(r.output.starts_with("{\"text\": \"ｲﾛﾊ\", \"characters\": 3, \"unknown\": 0, "
                                   "\"wpm\": 28.00, \"wpm_spread\": 0.0, \"dot_ms\": 42.86, "
                                   "\"dot_ms_spread\": 0.0, \"dash_ratio\": 4.00, "
                                   "\"dash_ratio_spread\": 0.0, \"mark_space\": 1.00, "
                                   "\"mark_space_spread\": 0.0, \"char_space\": 3.50, "
                                   "\"char_space_spread\": 0.0, \"word_space\": null"))
      << r.output;
  // The same key timings read as letters: ｲ is the code of A, ﾛ that of [AA] and ﾊ that of B.
  r = RunCli(dir_, "decode-keying k.txt");
  EXPECT_EQ(r.output, "A[AA]B\n") << "the letters and prosigns without --wabun";
}

TEST_F(CliTest, RenderAndDecodeAudioPipeTogether) {
  // A render under noise, as a file of each kind and through a pipe:
  // decoded with the pitch found or given, the JSON with the times.
  WriteFile(dir_ / "in.txt", "CQ DE JA1ABC K");
  // Noise, a tone of 650 Hz and 25 WPM: the decoder is told none of these and has to find the text
  // by itself.
  CliRun r = RunCli(dir_, "render --wpm 25 --tone 650 --snr 10 in.txt noisy.wav");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  r = RunCli(dir_, "render --wpm 18 in.txt clean.flac");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  r = RunCli(dir_, "render --wpm 30 in.txt clean.mp3");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(RunCli(dir_, "decode-audio noisy.wav").output, "CQ DE JA1ABC K\n");
  EXPECT_EQ(RunCli(dir_, "decode-audio clean.mp3").output, "CQ DE JA1ABC K\n");
  EXPECT_EQ(RunCli(dir_, "decode-audio --pitch 800 clean.flac").output, "CQ DE JA1ABC K\n");
  r = RunCli(dir_, "decode-audio --json - < noisy.wav");
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(r.output.starts_with("{\"text\": \"CQ DE JA1ABC K\", \"pitch_hz\": 65")) << r.output;
  // 12 is the length of the searched key with its quotes, colon and space. atof reads the number
  // from there and stops at the comma.
  const double pitch = std::atof(r.output.c_str() + r.output.find("\"pitch_hz\": ") + 12);
  EXPECT_NEAR(pitch, 650, 1) << r.output;
  EXPECT_NE(r.output.find("\"wpm\": 2"), std::string::npos) << r.output;
  // C starts the file (the render's first frame), K ends it.
  EXPECT_NE(r.output.find("\"characters\": [{\"text\": \"C\", \"start_ms\": "), std::string::npos);
  EXPECT_NE(r.output.find("{\"text\": \"K\", \"start_ms\": "), std::string::npos);
}

TEST_F(CliTest, DecodeAudioSaysWhatItCannotRead) {
  WriteFile(dir_ / "text.wav", "not audio\n");
  CliRun r = RunCli(dir_, "decode-audio text.wav");
  EXPECT_EQ(r.exit_code, 1);
  // Only the beginning is compared, since the rest of the message is the reason for the failure.
  EXPECT_TRUE(r.output.starts_with("vellicord-cli: cannot read 'text.wav' as audio: ")) << r.output;
  r = RunCli(dir_, "decode-audio missing.wav");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.output.starts_with("vellicord-cli: cannot read 'missing.wav' as audio: ")) << r.output;
  // text.wav is not audio either, but the complaint is about the option: it is checked before the
  // file is opened.
  r = RunCli(dir_, "decode-audio --pitch 50 text.wav");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, "vellicord-cli: option --pitch takes a number from 200 to 3000, not '50'\n");
}

// Channels of audio (full scale 1) written as a sound file of a major
// format (SF_FORMAT_WAV, _FLAC, _OGG) at a rate.
void WriteSound(const std::filesystem::path& path, int format, int rate,
                const std::vector<std::vector<float>>& channels) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = static_cast<int>(channels.size());
  // Each container gets an encoding it can hold: Vorbis in Ogg, floating point in WAV and 16-bit
  // samples in FLAC.
  info.format = format | (format == SF_FORMAT_OGG ? SF_FORMAT_VORBIS : format == SF_FORMAT_WAV ? SF_FORMAT_FLOAT
                                                                                                  : SF_FORMAT_PCM_16);
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  std::vector<float> frames;
  // Sound files interleave their channels: the first sample of every channel, then the second of
  // each. The first channel gives the length, so the others must be at least as long.
  for (std::size_t i = 0; i < channels[0].size(); ++i) {
    for (const auto& c : channels) frames.push_back(std::clamp(c[i], -1.0f, 1.0f));
  }
  // This function counts frames, not single samples, so the number does not depend on how many
  // channels there are.
  sf_writef_float(f, frames.data(), static_cast<sf_count_t>(channels[0].size()));
  sf_close(f);
}

// Any format and rate, either channel of a stereo file: the strongest
// signal's text, or every signal's line with its calls marked.
TEST_F(CliTest, DecodeAudioHearsEverySignalOfAnyFileAndChannel) {
  using testing::Mix;
  // Two stations at 700 and 800 Hz. Without --all the louder one, DL1ABC, is expected alone.
  const std::vector<testing::Station> band = {{"CQ DE DL1ABC K", 22, 700, 0.4, 0.5},
                                              {"QRZ DE G4XYZ", 28, 800, 0.15, 1}};
  struct Case {
    const char* name;
    int format, rate;
  };
  // Rates from 8000 to 192000 a second, among them 22050, in three formats: the same text must
  // come out whatever the decoder has to convert.
  for (const Case& c : {Case{"a.wav", SF_FORMAT_WAV, 8000}, Case{"b.flac", SF_FORMAT_FLAC, 96000},
                        Case{"c.ogg", SF_FORMAT_OGG, 22050}, Case{"d.wav", SF_FORMAT_WAV, 192000}}) {
    SCOPED_TRACE(c.name);
    WriteSound(dir_ / c.name, c.format, c.rate, {Mix(band, c.rate, -40).audio});
    EXPECT_EQ(RunCli(dir_, std::string("decode-audio ") + c.name).output, "CQ DE DL1ABC K\n");
  }
  const CliRun r = RunCli(dir_, "decode-audio --all a.wav");
  EXPECT_EQ(r.exit_code, 0);
  // One line for each signal, the lower pitch first, with the call in angle brackets. Pitch, speed
  // and level are measured, so the pattern leaves room: the second pitch may fall just below or
  // just above 800.
  EXPECT_TRUE(std::regex_match(r.output, std::regex("  70[0-9][.][0-9] Hz  2[0-9][.][0-9] WPM  [+][0-9 .]+ dB  CQ DE <DL1ABC> K\n"
                                                    "  (79|80)[0-9][.][0-9] Hz  2[0-9][.][0-9] WPM  [+][0-9 .]+ dB  QRZ DE <G4XYZ>\n")))
      << r.output;
  const CliRun json = RunCli(dir_, "decode-audio --all --json a.wav");
  EXPECT_TRUE(json.output.starts_with("{\"signals\": [{\"text\": \"CQ DE DL1ABC K\", \"pitch_hz\": ")) << json.output;
  // The second station begins 1 s into the recording, so its first character starts at a little
  // over 1000 ms.
  EXPECT_NE(json.output.find("\"calls\": [\"G4XYZ\"], \"characters\": [{\"text\": \"Q\", \"start_ms\": 10"), std::string::npos)
      << json.output;

  // One station in each channel.
  WriteSound(dir_ / "stereo.wav", SF_FORMAT_WAV, 44100,
             {Mix({band[1]}, 44100, -40, 10).audio, Mix({band[0]}, 44100, -40, 10).audio});
  // Without --channel the first channel is heard, which holds the weaker of the two stations. So
  // the choice goes by channel and not by strength.
  EXPECT_EQ(RunCli(dir_, "decode-audio stereo.wav").output, "QRZ DE G4XYZ\n");
  EXPECT_EQ(RunCli(dir_, "decode-audio --channel 2 stereo.wav").output, "CQ DE DL1ABC K\n");
  // Channels are counted from 1, so 3 is the first number past the end of a stereo file.
  EXPECT_EQ(RunCli(dir_, "decode-audio --channel 3 stereo.wav").output,
            "vellicord-cli: 'stereo.wav' has 2 channels: there is no channel 3\n");
  EXPECT_EQ(RunCli(dir_, "decode-audio --all --pitch 700 stereo.wav").output,
            "vellicord-cli: decode-audio takes --pitch (one tone) or --all (every signal), not both\n");
  // A station that pauses longer than the skimmer follows a silent signal
  // is still one station, its text whole.
  std::vector<float> twice = Mix({band[0]}, 8000, -40, 36).audio;
  // The station comes back at 703 Hz, 3 Hz off, and must still be taken for the same one.
  const std::vector<float> again = Mix({{"TU 73 SK", 22, 703, 0.4, 0.5}}, 8000, -40).audio;
  twice.insert(twice.end(), again.begin(), again.end());
  WriteSound(dir_ / "twice.wav", SF_FORMAT_WAV, 8000, {twice});
  EXPECT_EQ(RunCli(dir_, "decode-audio twice.wav").output, "CQ DE DL1ABC K TU 73 SK\n");
  // The first newline being the last byte means that there is exactly one line: the pause did not
  // split the station in two.
  EXPECT_EQ(RunCli(dir_, "decode-audio --all twice.wav").output.find('\n'), RunCli(dir_, "decode-audio --all twice.wav").output.size() - 1);
  // Nothing heard: an empty text, and no line at all.
  WriteSound(dir_ / "silence.wav", SF_FORMAT_WAV, 8000, {std::vector<float>(8000 * 5)});
  // Five seconds of zeros. The plain form still ends its empty text with a newline, while --all
  // prints a line for each signal and so prints nothing.
  EXPECT_EQ(RunCli(dir_, "decode-audio silence.wav").output, "\n");
  EXPECT_EQ(RunCli(dir_, "decode-audio --all silence.wav").output, "");
}

TEST_F(CliTest, KeyTimingsThatAreWrongSayWhereAndWhy) {
  // The third mark starts at 170, before the second has ended at 180. The message must name both
  // lines, so the user can see which two overlap.
  WriteFile(dir_ / "bad.txt", "0 60\n120 180\n170 200\n");
  CliRun r = RunCli(dir_, "decode-keying bad.txt");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output,
            "vellicord-cli: bad.txt: line 3: the key-down 170 comes before the key-up 180 of "
            "line 2\n");
  WriteFile(dir_ / "sixty.txt", "0 sixty\n");
  // Read from standard input, the error gives that name in the place where a file's name would
  // stand.
  r = RunCli(dir_, "decode-keying - < sixty.txt");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output,
            "vellicord-cli: standard input: line 1: '0 sixty' is not two numbers DOWN_MS UP_MS\n");
  r = RunCli(dir_, "decode-keying missing.txt");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.output.find("missing.txt"), std::string::npos) << r.output;
  // Neither character has a code in the table, so nothing would be keyed. That is a failure and
  // not an empty result, and the message names the table that was used.
  r = RunCli(dir_, "keying '~~'");
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, "vellicord-cli: the text keys no character with the code table 'Vellicord.dat'\n");
}

}  // namespace
}  // namespace vellicord
