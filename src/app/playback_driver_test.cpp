#include "app/playback_driver.h"

#include <gtest/gtest.h>

#include <latch>
#include <mutex>
#include <set>
#include <thread>

#include <QThreadPool>

#include "app/window_test_util.h"
#include "playback/virtual_device.h"

namespace vellicord {
namespace {

using testing::Soon;

// Notes the threads that open and close it.
class ThreadNotingDevice : public VirtualDevice {
 public:
  int Open(unsigned device_id, std::function<void()> on_done) override {
    Note();
    return VirtualDevice::Open(device_id, std::move(on_done));
  }
  int Close() override {
    Note();
    return VirtualDevice::Close();
  }
  std::set<std::thread::id> Threads() const {
    std::lock_guard<std::mutex> l(mu_);
    return threads_;
  }

 private:
  void Note() {
    std::lock_guard<std::mutex> l(mu_);
    threads_.insert(std::this_thread::get_id());
  }
  mutable std::mutex mu_;
  std::set<std::thread::id> threads_;
};

// Every playback opens and closes the device on the same thread, one that
// lives as long as the driver, even when the program's shared thread pool
// has idle threads to spare (a save through it leaves some): threads taking
// turns at the playbacks each get allocator memory of their own, and the
// program grows with every Play and Stop.
TEST(PlaybackDriverTest, EveryPlaybackOpensAndClosesOnOneLastingThread) {
  constexpr int kBusy = 4;
  std::latch all_started(kBusy), all_done(kBusy);
  for (int i = 0; i < kBusy; ++i) {
    QThreadPool::globalInstance()->start([&] {
      all_started.arrive_and_wait();
      all_done.count_down();
    });
  }
  all_done.wait();  // the pool keeps the threads, idle

  CodeTable table;
  table.AddEntry(Category::Letter, {"E", "."});
  auto device = std::make_unique<ThreadNotingDevice>();
  ThreadNotingDevice* noted = device.get();
  PlaybackDriver driver(table, std::move(device));
  for (int play = 0; play < 12; ++play) {
    driver.Play("E E E E E E", KeyingCopy{});
    ASSERT_TRUE(Soon([&] { return driver.state() == PlaybackDriver::State::Playing; }));
    if (play % 3 != 2) driver.Stop();  // and every third plays to its end
    ASSERT_TRUE(Soon([&] { return !driver.Busy(); }));
  }
  const std::set<std::thread::id> threads = noted->Threads();
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);  // never the window's
}

}  // namespace
}  // namespace vellicord
