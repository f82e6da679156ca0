#include "drills/drill_turns.h"

#include <gtest/gtest.h>

namespace vellicord {
namespace {

TEST(DrillTurnsTest, ACallIsAnsweredOnceAfterItIsSent) {
  DrillTurns turns;
  EXPECT_FALSE(turns.CanAnswer()) << "nothing sent yet";
  turns.Sent();
  EXPECT_TRUE(turns.CanAnswer());
  turns.Answered();
  EXPECT_FALSE(turns.CanAnswer()) << "answered twice";
  // Answered after it sounded: the pause starts at once, and the end of a
  // sounding already over starts none.
  EXPECT_TRUE(turns.PauseNow(false));
  EXPECT_FALSE(turns.SoundEnded());

  // Answered while it sounds: no repeat, no second answer, and the pause
  // waits for the end of the sounding, once.
  turns.Sent();
  turns.Answered();
  EXPECT_FALSE(turns.PauseNow(true));
  EXPECT_FALSE(turns.Actions(true, true, true, true).repeat);
  EXPECT_FALSE(turns.Actions(true, false, false, true).repeat);
  turns.Sent();  // a repeat asked for regardless is still not answerable
  EXPECT_FALSE(turns.CanAnswer());
  EXPECT_TRUE(turns.SoundEnded());
  EXPECT_FALSE(turns.SoundEnded());
  EXPECT_TRUE(turns.Actions(true, false, false, true).repeat);

  // A drill stopped with an answer waiting leaves nothing to the next one.
  turns.Sent();
  turns.Answered();
  EXPECT_FALSE(turns.PauseNow(true));
  turns.Begin();
  EXPECT_FALSE(turns.SoundEnded());
  EXPECT_FALSE(turns.CanAnswer());
}

TEST(DrillTurnsTest, TheControlsFollowTheDrillAndTheOutput) {
  const struct {
    const char* name;
    bool running, output_busy, sounding, repeat_left;
    DrillActions can;
  } cases[] = {
      {"idle", false, false, false, false, {true, false, true, false}},
      {"another page plays", false, true, false, false, {false, false, true, false}},
      {"a call sounds", true, true, true, true, {false, true, false, false}},
      {"between calls", true, false, false, true, {false, true, false, true}},
      {"repeat used", true, false, false, false, {false, true, false, false}},
  };
  const DrillTurns turns;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(turns.Actions(c.running, c.output_busy, c.sounding, c.repeat_left), c.can);
  }
}

}  // namespace
}  // namespace vellicord
