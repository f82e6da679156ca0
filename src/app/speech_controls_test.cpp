// The practice window's speech row: spoken answers and spoken results, by
// keyboard, kept in [SPEECH], heard through the player's device.
#include "app/speech_controls.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTest>

#include "app/practice_window.h"
#include "app/window_test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::Soon;

// A voice whose writes are easy to find in the device's plays: no tone
// is as long.
constexpr std::size_t kVoiceFrames = 1000;
class RunVoice : public AnswerVoice {
 public:
  std::vector<std::int16_t> Speak(std::string_view text) override {
    said.emplace_back(text);
    return std::vector<std::int16_t>(kVoiceFrames, 1234);
  }
  std::vector<std::string> said;
};

class SpeechControlsTest : public testing::WindowFixture {
 protected:
  void SetUp() override {
    CopyTable();
    MakeWorkspaceAndWindow();
    workspace_->UseVoice(&voice_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(window_.get(), Qt::Key_R, Qt::ControlModifier);  // Sound > Practice...
    practice_ = &window_->Practice();
    ASSERT_TRUE(Soon([&] { return QApplication::activeWindow() == practice_; }));
    practice_->findChild<QSpinBox*>("PracticeStartDelay")->setValue(0);
  }
  template <typename T>
  T* Find(const char* name) {
    return practice_->findChild<T*>(name);
  }
  // The device's plays of a voice, and of tones.
  // The device's plays from the first-th on: of a voice, and of tones.
  std::pair<int, int> VoiceAndTones(std::size_t first = 0) {
    int voice = 0, tones = 0;
    const auto plays = device_->Plays();
    // (A tone's samples are the sender's buffers, gone once it has closed.)
    for (std::size_t i = first; i < plays.size(); ++i) (plays[i].frames == kVoiceFrames ? voice : tones)++;
    return {voice, tones};
  }
  std::string Speech() {
    const std::string ini = ReadFile(dir_ / kSettingsFileName);
    const auto at = ini.find("[SPEECH]");
    std::string speech = at == std::string::npos ? "" : ini.substr(at);
    std::erase(speech, '\r');
    return speech;
  }

  RunVoice voice_;
  PracticeWindow* practice_ = nullptr;
};

TEST_F(SpeechControlsTest, AnswersFollowEachCharacterOnceTickedByKeyboardAndAreKept) {
  // Off without a [SPEECH] section: the lesson plays tones alone.
  EXPECT_FALSE(Find<QCheckBox>("SpeechAnswers")->isChecked());
  QTest::keyClick(practice_, Qt::Key_S, Qt::AltModifier);
  ASSERT_TRUE(Soon([&] { return !device_->Plays().empty() && Idle(); }));
  EXPECT_EQ(VoiceAndTones().first, 0);
  EXPECT_TRUE(voice_.said.empty());
  EXPECT_EQ(Speech(), "");

  // Alt+U ticks it; the unit and the pause are chosen from the keyboard too.
  QTest::keyClick(practice_, Qt::Key_U, Qt::AltModifier);
  ASSERT_TRUE(Soon([&] { return Find<QCheckBox>("SpeechAnswers")->isChecked(); }));
  auto* delay = Find<QSpinBox>("SpeechDelay");
  delay->setFocus();
  QTest::keyClick(delay, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(delay, "500");
  QTest::keyClick(delay, Qt::Key_Tab);
  EXPECT_EQ(Speech(), "[SPEECH]\nAnswers=1\nAnswerDelay=500\n");

  const std::size_t before = device_->Plays().size();
  QTest::keyClick(practice_, Qt::Key_S, Qt::AltModifier);
  ASSERT_TRUE(Soon([&] { return device_->Plays().size() > before && Idle(); }));
  const std::string sent = practice_->SentText();
  std::size_t characters = 0;
  for (char c : sent) characters += c != ' ';
  EXPECT_EQ(voice_.said.size(), characters) << sent;
  EXPECT_EQ(static_cast<std::size_t>(VoiceAndTones(before).first), characters);

  auto* unit = Find<QComboBox>("SpeechUnit");
  unit->setCurrentIndex(unit->findText("Each group or call"));
  EXPECT_EQ(Speech(), "[SPEECH]\nAnswers=1\nAnswerDelay=500\nAnswerUnit=group\n");
}

TEST_F(SpeechControlsTest, ResultsAreSpokenOnlyOnceTheSoundIsFree) {
  workspace_->Results().Say("ignored: results are off");
  Find<QCheckBox>("SpeechResults")->setChecked(true);
  EXPECT_EQ(Speech(), "[SPEECH]\nSpeakResults=1\n");

  // While the main window's playback holds the output, the result waits.
  ASSERT_TRUE(workspace_->Output().Take(OutputUser::kPlayback));
  workspace_->Results().Say("Accuracy 80 %");
  QTest::qWait(50);
  EXPECT_TRUE(device_->Plays().empty());
  workspace_->Output().Release(OutputUser::kPlayback);
  ASSERT_TRUE(Soon([&] { return !device_->Plays().empty() && Idle(); }));
  EXPECT_EQ(voice_.said, std::vector<std::string>{"Accuracy 80 %"});
  EXPECT_EQ(VoiceAndTones(), std::make_pair(1, 0));
  EXPECT_FALSE(workspace_->Output().Busy());
}

}  // namespace
}  // namespace vellicord
