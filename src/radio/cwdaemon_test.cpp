#include "radio/cwdaemon_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "playback/buffer_output.h"
#include "playback/virtual_device.h"
#include "radio/fake_modem_lines.h"
#include "test_util.h"

namespace vellicord {
namespace {

using std::chrono::milliseconds;

const std::string kEsc = "\x1b";

TEST(CwdaemonProtocolTest, RequestsAndTheirRanges) {
  const struct {
    std::string packet;
    CwRequestKind kind;
    int value;
    std::string text;
  } cases[] = {
      {"CQ TEST\r\n", CwRequestKind::kText, 0, "CQ TEST"},
      {kEsc + "0", CwRequestKind::kReset, 0, ""},
      {kEsc + "224", CwRequestKind::kSpeed, 24, ""},
      {kEsc + "2 28", CwRequestKind::kSpeed, 28, ""},
      {kEsc + "23", CwRequestKind::kInvalid, 0, ""},
      {kEsc + "261", CwRequestKind::kInvalid, 0, ""},
      {kEsc + "2", CwRequestKind::kInvalid, 0, ""},
      {kEsc + "2x", CwRequestKind::kInvalid, 0, ""},
      {kEsc + "30", CwRequestKind::kTone, 0, ""},
      {kEsc + "3700", CwRequestKind::kTone, 700, ""},
      {kEsc + "34001", CwRequestKind::kInvalid, 0, ""},
      {kEsc + "4", CwRequestKind::kAbort, 0, ""},
      {kEsc + "5", CwRequestKind::kExit, 0, ""},
      {kEsc + "6", CwRequestKind::kWordMode, 0, ""},
      {kEsc + "7-50", CwRequestKind::kWeight, -50, ""},
      {kEsc + "751", CwRequestKind::kInvalid, 0, ""},
      {kEsc + "8ttyS0", CwRequestKind::kDevice, 0, "ttyS0"},
      {kEsc + "a1", CwRequestKind::kPtt, 1, ""},
      {kEsc + "a2", CwRequestKind::kInvalid, 0, ""},
      {kEsc + "b0", CwRequestKind::kSsbWay, 0, ""},
      {kEsc + "c3", CwRequestKind::kTune, 3, ""},
      {kEsc + "c30", CwRequestKind::kTune, 10, ""},   // held to the limit
      {kEsc + "d100", CwRequestKind::kPttDelay, 50, ""},  // clipped
      {kEsc + "d-1", CwRequestKind::kInvalid, 0, ""},
      {kEsc + "e1001", CwRequestKind::kBandSwitch, 1001, ""},
      {kEsc + "fp", CwRequestKind::kSoundSystem, 0, "p"},
      {kEsc + "fq", CwRequestKind::kInvalid, 0, ""},
      {kEsc + "g100", CwRequestKind::kVolume, 100, ""},
      {kEsc + "g101", CwRequestKind::kInvalid, 0, ""},
      {kEsc + "hcat", CwRequestKind::kReply, 0, "cat"},
      {kEsc + "h", CwRequestKind::kReply, 0, ""},
      {kEsc + "z", CwRequestKind::kInvalid, 0, ""},
      {kEsc, CwRequestKind::kInvalid, 0, ""},
      {kEsc + "0x", CwRequestKind::kInvalid, 0, ""},
      {"\xff\xfe", CwRequestKind::kInvalid, 0, ""},
      {std::string("a\x01", 2) + "b", CwRequestKind::kInvalid, 0, ""},
      {std::string(kCwdaemonMaxPacket + 1, 'E'), CwRequestKind::kInvalid, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.packet);
    const CwRequest r = ParseCwdaemonPacket(c.packet);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.value, c.value);
    EXPECT_EQ(r.text, c.text);
  }
}

TEST(CwdaemonProtocolTest, SpeedStepsHalfSpacesAndProsigns) {
  const auto pieces = SplitCwdaemonText("qrz de d~l ++test-- *=<(!&>");
  ASSERT_EQ(pieces.size(), 5u);
  EXPECT_EQ(pieces[0].text, "QRZ DE D");
  EXPECT_EQ(pieces[1].kind, CwTextPiece::kHalfSpace);
  EXPECT_EQ(pieces[2].text, "L ");
  EXPECT_EQ(pieces[3].text, "TEST");
  EXPECT_EQ(pieces[3].speed_steps, 2);
  EXPECT_EQ(pieces[4].text, " [AR][BT][SK][KN][SN][AS][BK]");
  EXPECT_EQ(pieces[4].speed_steps, 0);
}

// A logger on loopback: it sends datagrams and reads the replies.
class Client {
 public:
  explicit Client(int port) : fd_(socket(AF_INET, SOCK_DGRAM, 0)) {
    to_.sin_family = AF_INET;
    to_.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to_.sin_addr);
  }
  ~Client() { close(fd_); }
  void Send(const std::string& packet) {
    sendto(fd_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to_), sizeof to_);
  }
  std::optional<std::string> Receive(milliseconds within) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(within.count())) <= 0) return std::nullopt;
    char buf[512];
    const ssize_t n = recv(fd_, buf, sizeof buf, 0);
    return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  }

 private:
  int fd_;
  sockaddr_in to_{};
};

class CwdaemonServerTest : public ::testing::Test {
 protected:
  CwdaemonServerTest() : table_(testing::ShippedCodeTable()) {
    auto device = std::make_unique<VirtualDevice>();
    device_ = device.get();
    sender_ = std::make_unique<TCWSend>(table_, std::move(device), [](const std::string&) {});
    KeyLineSettings key_line;
    key_line.ptt_lead = milliseconds(0);
    key_line.ptt_tail = milliseconds(0);
    line_ = std::make_unique<SerialKeyLine>(std::make_unique<testing::FakeModemLines>(*device_, record_),
                                            key_line);
  }
  ~CwdaemonServerTest() override {
    server_.reset();
    sender_->SetKeyLine(nullptr);
    line_.reset();  // while the clock it notes by is there
    sender_.reset();
  }
  void StartServer(bool allow_exit = false) {
    CwdaemonSettings settings;
    settings.port = 0;
    settings.allow_exit = allow_exit;
    settings.keying.Speed = 24;
    std::string error;
    server_ = CwdaemonServer::Start(*sender_, line_.get(), settings, &error);
    ASSERT_TRUE(server_) << error;
    client_ = std::make_unique<Client>(server_->Port());
  }
  // Waits (in real time) until the server has keyed everything it was given.
  void WaitIdle() {
    for (int i = 0; i < 500; ++i) {
      std::this_thread::sleep_for(milliseconds(10));
      if (!server_->Busy()) return;
    }
    ADD_FAILURE() << "the server is still keying";
  }
  // The plays' lengths (ms) and the gaps between them (ms).
  std::vector<double> Lengths() {
    std::vector<double> out;
    for (const auto& p : device_->Plays()) out.push_back(std::chrono::duration<double, std::milli>(FramesToDuration(p.frames)).count());
    return out;
  }
  std::vector<double> Gaps() {
    std::vector<double> out;
    const auto plays = device_->Plays();
    for (std::size_t i = 1; i < plays.size(); ++i) {
      out.push_back(std::chrono::duration<double, std::milli>(
                        plays[i].start - plays[i - 1].start - FramesToDuration(plays[i - 1].frames))
                        .count());
    }
    return out;
  }

  CodeTable table_;
  VirtualDevice* device_;
  testing::FakeModemLines::Record record_;
  std::unique_ptr<TCWSend> sender_;
  std::unique_ptr<SerialKeyLine> line_;
  std::unique_ptr<CwdaemonServer> server_;
  std::unique_ptr<Client> client_;
};

// A text is keyed at the speed asked, '+' raising it 2 WPM for the rest,
// '~' adding half a character space; the reply asked for comes once the
// text has been keyed, and only for that text.
TEST_F(CwdaemonServerTest, KeysTextAtTheSpeedAskedAndReplies) {
  StartServer();
  client_->Send(kEsc + "230");  // 40 ms dots
  client_->Send(kEsc + "hcat");
  client_->Send("e~e+e");
  const auto reply = client_->Receive(milliseconds(5000));
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, "hcat\r\n");
  EXPECT_FALSE(server_->Busy());
  const auto lengths = Lengths();
  ASSERT_EQ(lengths.size(), 3u);
  EXPECT_NEAR(lengths[0], 40, 0.05);
  EXPECT_NEAR(lengths[1], 40, 0.05);
  EXPECT_NEAR(lengths[2], 1200.0 / 32, 0.05);
  const auto gaps = Gaps();
  EXPECT_NEAR(gaps[0], 60 + 120, 1.0);  // half a character space, then the character space
  // The step comes within the word: the character space before it is kept,
  // at the speed it follows (the virtual device opens again at once).
  EXPECT_NEAR(gaps[1], 120, 1.0);
  client_->Send("e");
  WaitIdle();
  EXPECT_FALSE(client_->Receive(milliseconds(100)));
  EXPECT_EQ(server_->Counts().texts, 2u);
  EXPECT_EQ(server_->Counts().replies, 1u);
  // The key line keyed every tone, within the PTT.
  int downs = 0;
  for (const auto& c : record_.Changes()) downs += c.line == ModemLine::kDtr && c.high;
  EXPECT_EQ(downs, 4);
  EXPECT_FALSE(record_.High(ModemLine::kDtr));
}

// Weight lengthens each mark by its share of a dot and shortens the gap
// after it as much; tone 0 keys silence (the key line still keys); a reset
// goes back to the start values.
TEST_F(CwdaemonServerTest, WeightSilenceAndReset) {
  StartServer();
  // Whether the tone of the next play sounds, looked at while it plays.
  const auto next_sounds = [&](std::size_t n) {
    device_->HoldCompletions();
    EXPECT_TRUE(device_->WaitForPlays(n, milliseconds(5000)));
    const auto play = device_->Plays().at(n - 1);
    bool sounds = false;
    for (std::size_t i = 0; i < 2 * play.frames; ++i) sounds = sounds || play.data[i] != 0;
    device_->ReleaseCompletions();
    return sounds;
  };
  client_->Send(kEsc + "720");
  client_->Send(kEsc + "30");
  client_->Send("ee");
  EXPECT_FALSE(next_sounds(1));
  WaitIdle();
  client_->Send(kEsc + "0");
  client_->Send("e");
  EXPECT_TRUE(next_sounds(3));
  WaitIdle();
  const auto lengths = Lengths();
  ASSERT_EQ(lengths.size(), 3u);
  EXPECT_NEAR(lengths[0], 50 * 1.2, 0.05);
  EXPECT_NEAR(Gaps()[0], 150 - 10, 1.0);  // a character space less the weight
  EXPECT_NEAR(lengths[2], 50, 0.05);
  int downs = 0;
  for (const auto& c : record_.Changes()) downs += c.line == ModemLine::kDtr && c.high;
  EXPECT_EQ(downs, 3);  // the silent tones too
}

// An abort stops the text in play after its tone and drops what waits; no
// reply is said for it.
TEST_F(CwdaemonServerTest, AbortStopsAfterTheToneInPlay) {
  StartServer();
  device_->HoldCompletions();
  client_->Send(kEsc + "hdog");
  client_->Send("tttttttttt");
  client_->Send("eeeee");
  ASSERT_TRUE(device_->WaitForPlays(1, milliseconds(5000)));
  client_->Send(kEsc + "4");
  while (device_->cut_at_us.load() < 0) std::this_thread::sleep_for(milliseconds(1));
  device_->ReleaseCompletions();
  WaitIdle();
  EXPECT_LE(device_->Plays().size(), 2u);
  EXPECT_FALSE(client_->Receive(milliseconds(100)));
  EXPECT_FALSE(record_.High(ModemLine::kDtr));
  // Keying goes on with the next text.
  client_->Send("e");
  WaitIdle();
  EXPECT_EQ(server_->Counts().texts, 1u);
}

// Datagrams that are not the protocol, and an exit that was not allowed,
// are counted and change nothing; the server keys on.
TEST_F(CwdaemonServerTest, WhatIsNotTheProtocolIsIgnoredAndCounted) {
  StartServer();
  client_->Send("\xff\xfe\xfd");
  client_->Send(kEsc + "z9");
  client_->Send(kEsc + "2999");
  client_->Send(kEsc + "5");
  client_->Send(kEsc + "h");
  client_->Send("e");
  ASSERT_TRUE(client_->Receive(milliseconds(5000)));
  EXPECT_EQ(server_->Counts().ignored, 4u);
  EXPECT_FALSE(server_->ExitAsked());
  EXPECT_NEAR(Lengths().at(0), 50, 0.05);  // the speed as it was

  // A flood of texts while one plays: what finds no room is dropped and
  // counted, and the server stays as large as its queue.
  device_->HoldCompletions();
  client_->Send("e");
  ASSERT_TRUE(device_->WaitForPlays(2, milliseconds(5000)));
  for (int i = 0; i < 400; ++i) {
    client_->Send("e");
    if (i % 20 == 19) std::this_thread::sleep_for(milliseconds(2));  // within the socket's buffer
  }
  client_->Send(kEsc + "4");
  for (int i = 0; i < 500 && device_->cut_at_us.load() < 0; ++i) std::this_thread::sleep_for(milliseconds(2));
  device_->ReleaseCompletions();
  WaitIdle();
  EXPECT_EQ(server_->Counts().ignored, 4u + 400 - 256);
}

// Where exit is allowed, it is asked of the owner; PTT requests hold the
// key line's PTT; a tune keys one tone of that many seconds within the PTT.
TEST_F(CwdaemonServerTest, ExitPttAndTune) {
  StartServer(/*allow_exit=*/true);
  client_->Send(kEsc + "a1");
  for (int i = 0; i < 500 && !record_.High(ModemLine::kRts); ++i) std::this_thread::sleep_for(milliseconds(2));
  EXPECT_TRUE(record_.High(ModemLine::kRts));
  client_->Send(kEsc + "a0");
  client_->Send(kEsc + "c2");
  std::this_thread::sleep_for(milliseconds(50));
  WaitIdle();
  EXPECT_FALSE(record_.High(ModemLine::kRts));
  ASSERT_EQ(Lengths().size(), 1u);
  EXPECT_NEAR(Lengths()[0], 2000, 0.05);
  client_->Send(kEsc + "5");
  for (int i = 0; i < 500 && !server_->ExitAsked(); ++i) std::this_thread::sleep_for(milliseconds(2));
  EXPECT_TRUE(server_->ExitAsked());
}

// A port taken is said with the address and the reason.
TEST_F(CwdaemonServerTest, APortTakenIsRefusedWithTheReason) {
  StartServer();
  CwdaemonSettings settings;
  settings.port = server_->Port();
  std::string error;
  EXPECT_FALSE(CwdaemonServer::Start(*sender_, nullptr, settings, &error));
  EXPECT_EQ(error, "cannot listen on 127.0.0.1:" + std::to_string(settings.port) +
                       ": Address already in use");
}

}  // namespace
}  // namespace vellicord
