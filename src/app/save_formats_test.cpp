// File > Save wave file... in the compressed formats: the filter offers
// them, the name's extension or the chosen filter decides, the choice is
// remembered in its own settings key, and Cancel keeps an existing file.
#include "app/save_formats.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include "app/main_window.h"
#include "dialogs/prompts.h"
#include "playback/virtual_device.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::Names;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Each case pairs a name with the filter selected beside it. "/x/LESSON.FLAC" shows that the
// extension counts in any case of letters, "/x/lesson.txt" that an extension naming no format
// leaves the choice to the filter, and "/x.mp3/lesson" that a dot in a folder's name is not taken
// for the file's extension.
TEST(SaveFormatsTest, NameThenFilterDecides) {
  const struct {
    const char* name;
    AudioFormat filter;
    AudioFormat want;
  } cases[] = {
      {"/x/lesson", AudioFormat::kMp3, AudioFormat::kMp3},
      {"/x/lesson.ogg", AudioFormat::kMp3, AudioFormat::kOgg},
      {"/x/LESSON.FLAC", AudioFormat::kWav, AudioFormat::kFlac},
      {"/x/lesson.txt", AudioFormat::kOpus, AudioFormat::kOpus},
      {"/x.mp3/lesson", AudioFormat::kWav, AudioFormat::kWav},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChosenFormat(c.name, SaveFilter(c.filter)), c.want) << c.name;
  }
  // A filter that equals no entry leaves WAV, the last resort.
  EXPECT_EQ(ChosenFormat("/x/lesson", "something else"), AudioFormat::kWav);
  EXPECT_EQ(SaveFilters(),
            "Wave file(*.wav);;Ogg Vorbis file(*.ogg);;Opus file(*.opus);;FLAC file(*.flac);;"
            "MP3 file(*.mp3)");
}

class SaveFormatWindowTest : public ::testing::Test {
 protected:
  // The table and the settings file are in the folder before the workspace is made on it, so it
  // finds them whenever it comes to read them.
  void SetUp() override {
    std::filesystem::copy_file(testing::ShippedTable(), dir_ / "Vellicord.dat");
    WriteFile(dir_ / "Vellicord.ini", "[WAIGHT]\r\nSpeed=2000\r\n");
    workspace_ = std::make_unique<Workspace>(
        dir_.path(), [] { return std::make_unique<VirtualDevice>(); });
    window_ = std::make_unique<TFormMain>(*workspace_);
    window_->MemoMain().setPlainText("PARIS PARIS");
  }
  // Scripts the name the save prompt answers with and clicks the menu entry. The save goes on
  // after the click returns, so the event loop is run until the saver is idle, for 20 s at most.
  // True says only that the saver came to rest, not that a file was written.
  bool SaveAs(const std::string& name) {
    prompts_.file_names = {QString::fromStdString((dir_ / name).string())};
    window_->SavewavefileClick();
    return QTest::qWaitFor([&] { return !window_->Saver().Busy(); }, 20000);
  }

  // Destroyed from the last to the first: the window goes before the workspace it refers to, and
  // the folder goes after both.
  TempDir dir_;
  ui::ScriptedPrompts prompts_;
  std::unique_ptr<Workspace> workspace_;
  std::unique_ptr<TFormMain> window_;
};

TEST_F(SaveFormatWindowTest, OffersTheFormatsAndRemembersTheChoice) {
  prompts_.chosen_filter = SaveFilter(AudioFormat::kMp3);
  ASSERT_TRUE(SaveAs("lesson"));
  EXPECT_EQ(prompts_.offered_filter, "Wave file(*.wav)");  // nothing remembered yet
  EXPECT_EQ(prompts_.save_filters, SaveFilters());
  EXPECT_TRUE(prompts_.messages.empty());
  // The name was given without an extension, so the suffix comes from the chosen filter.
  EXPECT_EQ(ReadFile(dir_ / "lesson.mp3").substr(0, 2), "\xFF\xFB");
  EXPECT_EQ(workspace_->Settings().GetString(kExportSection, kExportFormatKey), "mp3");
  // The weight keys are not touched by it.
  EXPECT_EQ(workspace_->Settings().GetString("WAIGHT", "Speed"), "2000");

  // Offered again first; a name's own extension wins over the filter.
  prompts_.chosen_filter.clear();
  window_->MemoMain().setPlainText("PARIS");
  ASSERT_TRUE(SaveAs("other.ogg"));
  EXPECT_EQ(prompts_.offered_filter, SaveFilter(AudioFormat::kMp3));
  EXPECT_EQ(ReadFile(dir_ / "other.ogg").substr(0, 4), "OggS");
  EXPECT_EQ(workspace_->Settings().GetString(kExportSection, kExportFormatKey), "ogg");
}

TEST_F(SaveFormatWindowTest, CancelOrFailureKeepsTheOldFile) {
  WriteFile(dir_ / "old.opus", "previous");
  std::string text;
  // 3000 words make 18000 characters, long enough that the save should still be at work when
  // Cancel follows.
  for (int i = 0; i < 3000; ++i) text += "PARIS ";
  WaveSaver saver(workspace_->Writer());
  QSignalSpy finished(&saver, &WaveSaver::Finished);
  SoundFileSettings s;
  s.format = AudioFormat::kOpus;
  saver.Start(dir_ / "old.opus", text, static_cast<std::int64_t>(text.size()), KeyingCopy{},
              BandConditions{}, s);
  saver.Cancel();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !saver.Busy(); }, 20000));
  // The spy counts over both saves: one signal after this one, two after the next.
  ASSERT_EQ(finished.count(), 1);
  EXPECT_EQ(finished[0][0].value<WaveSaver::Outcome>(), WaveSaver::Outcome::Cancelled);
  EXPECT_EQ(ReadFile(dir_ / "old.opus"), "previous");

  // A folder that is not there: the error names the file.
  const auto missing = dir_ / "none" / "x.flac";
  s.format = AudioFormat::kFlac;
  saver.Start(missing, "PARIS", 5, KeyingCopy{}, BandConditions{}, s);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !saver.Busy(); }, 20000));
  ASSERT_EQ(finished.count(), 2);
  EXPECT_EQ(finished[1][0].value<WaveSaver::Outcome>(), WaveSaver::Outcome::Failed);
  EXPECT_TRUE(finished[1][1].toString().contains(QString::fromStdString(missing.string())));
  // Neither the cancelled nor the failed save leaves a partial file behind.
  EXPECT_EQ(Names(dir_.path()),
            (std::set<std::string>{"Vellicord.dat", "Vellicord.ini", "old.opus"}));
}

}  // namespace
}  // namespace vellicord
