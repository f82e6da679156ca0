#include "radio/serial_key_line.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "playback/cw_send.h"
#include "playback/text_feeder.h"
#include "playback/virtual_device.h"
#include "radio/fake_modem_lines.h"
#include "test_util.h"

namespace vellicord {
namespace {

using std::chrono::milliseconds;
using testing::FakeModemLines;

class SerialKeyLineTest : public ::testing::Test {
 protected:
  SerialKeyLineTest() : table_(testing::ShippedCodeTable()) {
    auto device = std::make_unique<VirtualDevice>();
    device_ = device.get();
    device_->output_delay_us = 30000;
    sender_ = std::make_unique<TCWSend>(table_, std::move(device), [](const std::string&) {});
    KeyLineSettings settings;
    settings.port = "/dev/ttyFAKE0";
    line_ = std::make_unique<SerialKeyLine>(std::make_unique<FakeModemLines>(*device_, record_),
                                            settings);
    EXPECT_EQ(sender_->SetKeyLine(line_.get()), SendResult::kDone);
  }
  ~SerialKeyLineTest() override {
    line_.reset();
    sender_.reset();
    line_.reset();
  }
  void Send(std::string_view text) {
    TextFeeder feeder(*sender_, std::string(text));
    while (!feeder.Tick() && !feeder.HandedOver() && sender_->DeviceOpen()) {
      std::this_thread::sleep_for(milliseconds(1));
    }
  }
  // DTR keys only while RTS (the PTT) is up, and both end down.
  void ExpectKeyedWithinPttAndLeftUp() {
    bool dtr = false, rts = false;
    for (const auto& c : record_.Changes()) {
      (c.line == ModemLine::kDtr ? dtr : rts) = c.high;
      EXPECT_TRUE(!dtr || rts) << "the key down without the PTT";
    }
    EXPECT_FALSE(record_.High(ModemLine::kDtr));
    EXPECT_FALSE(record_.High(ModemLine::kRts));
  }
  int KeyDowns() {
    int n = 0;
    for (const auto& c : record_.Changes()) n += c.line == ModemLine::kDtr && c.high;
    return n;
  }

  CodeTable table_;
  FakeModemLines::Record record_;
  VirtualDevice* device_;
  std::unique_ptr<TCWSend> sender_;
  std::unique_ptr<SerialKeyLine> line_;
};

// However the playback ends, the port is left with the key off and the PTT
// off: the text's end, a stop, a device that fails, the program closing
// (the sender, then the line destroyed while it plays).
TEST_F(SerialKeyLineTest, EveryEndLeavesTheKeyAndPttOff) {
  for (const char* end : {"end of text", "stop", "failed write", "closing"}) {
    SCOPED_TRACE(end);
    const std::string e = end;
    ASSERT_EQ(sender_->OpenDevice(0, {}), SendResult::kDone);
    Send("TT");
    ASSERT_TRUE(device_->WaitForPlays(1, milliseconds(5000)));
    if (e == "failed write") device_->fail_write = true;
    Send("TTT");
    if (e == "stop") {
      sender_->CloseDevice();
    } else if (e == "closing") {
      {
        std::lock_guard<std::mutex> l(record_.mu);
        record_.device = nullptr;
      }
      sender_.reset();
      line_.reset();
    } else {
      sender_->Drain();
    }
    if (e == "end of text") {
      EXPECT_EQ(KeyDowns(), 5);
    }
    ExpectKeyedWithinPttAndLeftUp();
    if (e == "failed write") device_->fail_write = false;  // the device is gone after closing
  }
}

// Unplugged mid-run, the line says so once with the port's name, the
// playback goes on to its end, and nothing more is asked of the port.
TEST_F(SerialKeyLineTest, AnUnpluggedPortIsAFailureSaidOnce) {
  ASSERT_EQ(sender_->OpenDevice(0, {}), SendResult::kDone);
  Send("E");
  ASSERT_TRUE(device_->WaitForPlays(1, milliseconds(5000)));
  record_.unplugged = true;
  Send("EEE");
  EXPECT_EQ(sender_->Drain(), SendResult::kDone);
  ASSERT_TRUE(line_->Failure());
  EXPECT_EQ(*line_->Failure(), "the serial port '/dev/ttyFAKE0' failed: Input/output error");
  EXPECT_FALSE(sender_->DeviceOpen());
}

// A held PTT (a logger's request) and a key down left by a direct keying
// both go down when the line is destroyed, the key first; RTS keys and DTR
// switches the PTT when so chosen; without a PTT, RTS is never touched.
TEST_F(SerialKeyLineTest, DirectKeyingAndTheLinesChosen) {
  sender_->SetKeyLine(nullptr);
  line_->HoldPtt(true);
  line_->SetKey(true);
  EXPECT_TRUE(record_.High(ModemLine::kDtr));
  EXPECT_TRUE(record_.High(ModemLine::kRts));
  line_.reset();
  auto changes = record_.Changes();
  ASSERT_GE(changes.size(), 2u);
  EXPECT_EQ(changes[changes.size() - 2].line, ModemLine::kDtr);
  ExpectKeyedWithinPttAndLeftUp();

  FakeModemLines::Record swapped;
  KeyLineSettings rts_keys;
  rts_keys.key = ModemLine::kRts;
  {
    SerialKeyLine line(std::make_unique<FakeModemLines>(*device_, swapped), rts_keys);
    line.PttOn({});
    line.KeyDown({});
    EXPECT_TRUE(swapped.High(ModemLine::kRts));
    EXPECT_TRUE(swapped.High(ModemLine::kDtr));
  }
  EXPECT_FALSE(swapped.High(ModemLine::kRts));
  EXPECT_FALSE(swapped.High(ModemLine::kDtr));

  FakeModemLines::Record no_ptt;
  KeyLineSettings key_only;
  key_only.ptt = false;
  {
    SerialKeyLine line(std::make_unique<FakeModemLines>(*device_, no_ptt), key_only);
    EXPECT_FALSE(line.Ptt().used);
    line.PttOn({});
    line.KeyDown({});
    line.KeyUp({});
    line.PttOff({});
  }
  for (const auto& c : no_ptt.Changes()) EXPECT_EQ(c.line, ModemLine::kDtr);
}

// A port that cannot key is refused with its name and the reason.
TEST(SerialPortTest, PortsThatCannotKeyAreRefusedWithTheReason) {
  std::string error;
  EXPECT_EQ(SerialPort::Open("/dev/ttyNONE9", &error), nullptr);
  EXPECT_EQ(error, "the serial port '/dev/ttyNONE9' cannot be opened: No such file or directory");
  EXPECT_EQ(SerialPort::Open("/dev/null", &error), nullptr);
  EXPECT_EQ(error.rfind("the serial port '/dev/null' is not a serial port: ", 0), 0u) << error;
  // A pseudo-terminal is a terminal without modem lines.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const std::string pty = ptsname(master);
  EXPECT_EQ(SerialPort::Open(pty, &error), nullptr);
  EXPECT_EQ(error.rfind("the serial port '" + pty + "' has no modem lines to key with: ", 0), 0u)
      << error;
  close(master);
}

}  // namespace
}  // namespace vellicord
