#include "app/deferred_device.h"

#include <gtest/gtest.h>

#include <chrono>

#include "playback/virtual_device.h"

namespace vellicord {
namespace {

// A device with something to say beyond the defaults.
class TellingDevice : public VirtualDevice {
 public:
  std::uint64_t Underruns() const override { return 3; }
  DeviceClock::duration WriteSlack() const override { return std::chrono::milliseconds(90); }
  DeviceClock::duration WriteAhead() const override { return std::chrono::milliseconds(400); }
  TimePoint EarliestStart() const override { return Now() + std::chrono::milliseconds(170); }
};

// The window's sender sees the real device through this wrapper: what the
// device reports must come through, not the interface's defaults.
TEST(DeferredDeviceTest, PassesOnWhatTheRealDeviceReports) {
  DeferredDevice device([] { return std::make_unique<TellingDevice>(); });
  EXPECT_EQ(device.Underruns(), 3u);
  EXPECT_EQ(device.WriteSlack(), std::chrono::milliseconds(90));
  EXPECT_EQ(device.WriteAhead(), std::chrono::milliseconds(400));
  EXPECT_EQ(device.EarliestStart() - device.Now(), std::chrono::milliseconds(170));
}

}  // namespace
}  // namespace vellicord
