#include "playback/text_feeder.h"

#include <gtest/gtest.h>

#include <thread>

#include "playback/virtual_device.h"
#include "test_util.h"

namespace vellicord {
namespace {

using std::chrono::milliseconds;

class FeederTest : public ::testing::Test {
 protected:
  // A suspended sender's worker plays nothing until Start: the ring fills.
  explicit FeederTest(bool suspended = false) {
    EXPECT_EQ(table_.LoadCodeTable(testing::ShippedTable()), kTableOk);
    auto device = std::make_unique<VirtualDevice>();
    device_ = device.get();
    sender_ = std::make_unique<TCWSend>(table_, std::move(device), nullptr, suspended);
  }
  // Ticks until the feeder says the text has played.
  void TickUntilPlayed(TextFeeder& feeder) {
    while (!feeder.Tick()) std::this_thread::sleep_for(milliseconds(1));
  }

  CodeTable table_;
  VirtualDevice* device_;
  std::unique_ptr<TCWSend> sender_;
};

class FullRingFeederTest : public FeederTest {
 protected:
  FullRingFeederTest() : FeederTest(/*suspended=*/true) {}
};

// One character a tick while the ring has room; a refused one is offered
// again, and the count stands still meanwhile. Line breaks count two.
TEST_F(FullRingFeederTest, TakesACharacterATickWhileTheRingHasRoom) {
  ASSERT_EQ(sender_->OpenDevice(0, KeyingCopy{}), SendResult::kDone);
  TextFeeder feeder(*sender_, "HHSE\r\n");
  EXPECT_EQ(feeder.Total(), 6);
  for (const std::int64_t taken : {1, 2, 3, 3, 3}) {  // H, H, S: 13 elements queued
    EXPECT_FALSE(feeder.Tick());
    EXPECT_EQ(feeder.Taken(), taken);
  }
  sender_->Start();
  TickUntilPlayed(feeder);
  EXPECT_EQ(feeder.Taken(), 6);
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  EXPECT_EQ(device_->Plays().size(), 4u + 4 + 3 + 1);  // "E" was keyed, once
}

// The end comes only once everything taken has been played, and at once for
// an empty text.
TEST_F(FeederTest, SaysPlayedOnlyOnceTheRingHasPlayedOut) {
  device_->HoldCompletions();  // the dot sounds until released
  ASSERT_EQ(sender_->OpenDevice(0, KeyingCopy{}), SendResult::kDone);
  TextFeeder feeder(*sender_, "E\r\n");
  for (const std::int64_t taken : {1, 2, 3}) {
    EXPECT_FALSE(feeder.Tick());
    EXPECT_EQ(feeder.Taken(), taken);
  }
  ASSERT_TRUE(device_->WaitForPlays(1, milliseconds(5000)));
  EXPECT_FALSE(feeder.Tick());
  device_->ReleaseCompletions();
  TickUntilPlayed(feeder);
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);

  ASSERT_EQ(sender_->OpenDevice(0, KeyingCopy{}), SendResult::kDone);
  feeder.Start("");
  EXPECT_TRUE(feeder.Tick());
  EXPECT_EQ(feeder.Total(), 0);
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
}

// Stop, then Play again: the text starts over from its first character. A
// closed device takes nothing, and the feeder waits for it.
TEST_F(FeederTest, StartsOverAndWaitsForAnOpenDevice) {
  TextFeeder feeder(*sender_, "TE");
  EXPECT_FALSE(feeder.Tick());
  EXPECT_EQ(feeder.Taken(), 0);
  ASSERT_EQ(sender_->OpenDevice(0, KeyingCopy{}), SendResult::kDone);
  EXPECT_FALSE(feeder.Tick());
  EXPECT_EQ(feeder.Taken(), 1);
  ASSERT_EQ(sender_->CloseDevice(), SendResult::kDone);
  const std::size_t before = device_->Plays().size();

  ASSERT_EQ(sender_->OpenDevice(0, KeyingCopy{}), SendResult::kDone);
  feeder.Start("TE");
  TickUntilPlayed(feeder);
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  const auto plays = device_->Plays();
  ASSERT_EQ(plays.size(), before + 2);  // T and E
  EXPECT_GT(plays[before].frames, plays[before + 1].frames);  // a dash, then a dot
}

}  // namespace
}  // namespace vellicord
