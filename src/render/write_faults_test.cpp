// Every write path (WAV file, code table, settings) under injected failures
// of each system call in turn: the previous file stays intact, nothing is
// left beside it, and the message names the file and the reason.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "model/atomic_file.h"
#include "model/code_table.h"
#include "model/profile.h"
#include "render/cw_write.h"
#include "render/sound_file_writer.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::Names;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

struct WritePath {
  const char* name;
  const char* file;
  // Writes the file; false with *error on failure.
  std::function<bool(const std::filesystem::path&, std::string*)> write;
};

// The lambdas for the WAV file and the code table hold table by reference, so it must outlive the
// returned list.
std::vector<WritePath> WritePaths(const CodeTable& table) {
  std::vector<WritePath> paths = {
      {"wav", "out.wav",
       [&table](const std::filesystem::path& p, std::string* error) {
         TCWWrite w(table);
         const bool ok = w.OpenFile(p) == 0 && w.WriteText("PARIS") == 0 && w.CloseFile() == 0;
         *error = w.ErrorText();
         return ok;
       }},
      {"code table", "Vellicord.dat",
       [&table](const std::filesystem::path& p, std::string* error) {
         return table.SaveCodeTable(p, error) == kTableOk;
       }},
      {"settings", "Vellicord.ini",
       [](const std::filesystem::path& p, std::string* error) {
         return ProfileFile(p).WriteString("WAIGHT", "Speed", "2500", error);
       }},
  };
  // Static because WritePath keeps only the character pointers, which must stay valid after this
  // function returns.
  static const std::string names[] = {"out.ogg", "out.opus", "out.flac", "out.mp3"};
  const AudioFormat formats[] = {AudioFormat::kOgg, AudioFormat::kOpus, AudioFormat::kFlac,
                                 AudioFormat::kMp3};
  for (int i = 0; i < 4; ++i) {
    const AudioFormat format = formats[i];
    paths.push_back({names[i].c_str(), names[i].c_str(),
                     [format](const std::filesystem::path& p, std::string* error) {
                       // Local, so a write that stops half-way is abandoned by the destructor
                       // before the test looks at the folder.
                       SoundFileWriter w;
                       SoundFileSettings s;
                       s.format = format;
                       // 20,000 frames are less than one block of 65,536, so Write only stores
                       // them and Close hands them to the encoder.
                       const std::vector<std::int16_t> tone(20000, 1000);
                       const bool ok = w.Open(p, s) && w.Write(tone.data(), tone.size()) && w.Close();
                       *error = w.ErrorText();
                       return ok;
                     }});
  }
  return paths;
}

// The steps up to and including the rename, where a failure must leave the old file. kSyncFolder
// is tested apart because it comes after the rename.
constexpr FileOp kFailingOps[] = {FileOp::kCreate, FileOp::kChmod, FileOp::kWrite, FileOp::kSeek,
                                  FileOp::kSync,   FileOp::kClose, FileOp::kRename};

TEST(WriteFaultsTest, EachFailingCallKeepsThePreviousFileAndSaysWhy) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  const std::string old_settings = "[WAIGHT]\r\nSpeed=1200\r\n";
  for (const WritePath& path : WritePaths(table)) {
    SCOPED_TRACE(path.name);
    TempDir dir;
    const auto file = dir / path.file;
    // The settings case sets one key, so its old file is real INI text rather than a bare word.
    // Comparing with a std::string compares characters, not pointers.
    const std::string old = path.file == std::string("Vellicord.ini") ? old_settings : "previous";

    // A clean run counts the calls each step makes.
    WriteFile(file, old);
    std::string error;
    // Call number 0 selects no call to fail, since calls are numbered from 1.
    InjectFileFault(FileOp::kCreate, 0, 0);
    ASSERT_TRUE(path.write(file, &error)) << error;
    int calls[static_cast<int>(FileOp::kCount)];
    for (FileOp op : kFailingOps) calls[static_cast<int>(op)] = FileOpCalls(op);
    // Zero writes would make the loop below skip kWrite and prove nothing.
    EXPECT_GT(calls[static_cast<int>(FileOp::kWrite)], 0);

    for (FileOp op : kFailingOps) {
      // If the clean run made three writes, three runs follow, failing the first, the second and
      // the third; an operation with no calls is passed over.
      for (int n = 1; n <= calls[static_cast<int>(op)]; ++n) {
        SCOPED_TRACE("call " + std::to_string(n) + " of op " + std::to_string(static_cast<int>(op)));
        WriteFile(file, old);
        InjectFileFault(op, n, EIO);
        error.clear();
        EXPECT_FALSE(path.write(file, &error));
        EXPECT_EQ(ReadFile(file), old);
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{path.file});
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(EIO)), std::string::npos) << error;
      }
    }

    // After the rename only the folder sync can fail: the new file is in
    // place, and the message says it may not survive a crash.
    WriteFile(file, old);
    InjectFileFault(FileOp::kSyncFolder, 1, EIO);
    EXPECT_FALSE(path.write(file, &error));
    // Unlike above, false here goes with a replaced file.
    EXPECT_NE(ReadFile(file), old);
    EXPECT_NE(error.find("may not survive a crash"), std::string::npos) << error;
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{path.file});
  }
  // Turns injection off again, as the setting outlasts this test's objects and would reach later
  // tests in the process.
  InjectFileFault(FileOp::kCreate, 0, 0);
}

}  // namespace
}  // namespace vellicord
