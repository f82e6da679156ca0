#include "playback/output_holder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vellicord {
namespace {

TEST(OutputHolderTest, OneUserAtATimeAndEveryChangeIsToldOnce) {
  OutputHolder output;
  std::string seen;  // what the observer saw, one letter a change
  auto subscription = output.Observe([&] { seen += output.Busy() ? 'B' : 'f'; });

  EXPECT_TRUE(output.Take(OutputUser::kPractice));
  EXPECT_TRUE(output.Take(OutputUser::kPractice));  // already held: no change
  EXPECT_FALSE(output.Take(OutputUser::kPlayback));
  EXPECT_FALSE(output.Take(OutputUser::kSave));
  EXPECT_TRUE(output.BusyFor(OutputUser::kPlayback));
  EXPECT_FALSE(output.BusyFor(OutputUser::kPractice));
  output.Release(OutputUser::kPlayback);  // not the holder: nothing
  EXPECT_TRUE(output.HeldBy(OutputUser::kPractice));
  output.Release(OutputUser::kPractice);
  EXPECT_FALSE(output.Busy());
  EXPECT_FALSE(output.Take(OutputUser::kNone));
  EXPECT_FALSE(output.HeldBy(OutputUser::kNone));
  EXPECT_EQ(seen, "Bf");

  // A window gone is no longer told.
  subscription = {};
  EXPECT_TRUE(output.Take(OutputUser::kSave));
  EXPECT_EQ(seen, "Bf");
}

TEST(OutputHolderTest, AnObserverMayTakeOrLeaveWhileTold) {
  OutputHolder output;
  std::optional<OutputHolder::Subscription> second;
  int second_calls = 0;
  // The first observer gives a finished playback's output to a waiting
  // save and drops the second observer before its turn.
  auto first = output.Observe([&] {
    if (!output.Busy()) {
      second.reset();
      output.Take(OutputUser::kSave);
    }
  });
  second = output.Observe([&] { ++second_calls; });
  ASSERT_TRUE(output.Take(OutputUser::kPlayback));
  EXPECT_EQ(second_calls, 1);
  output.Release(OutputUser::kPlayback);
  EXPECT_TRUE(output.HeldBy(OutputUser::kSave));
  EXPECT_EQ(second_calls, 1);
}

}  // namespace
}  // namespace vellicord
