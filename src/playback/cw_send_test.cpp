#include "playback/cw_send.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <future>
#include <mutex>

#include "render/cw_write.h"
#include "playback/text_feeder.h"
#include "playback/virtual_device.h"
#include "test_util.h"

namespace vellicord {
namespace {

using std::chrono::milliseconds;

class SendTest : public ::testing::Test {
 protected:
  SendTest() {
    EXPECT_EQ(table_.LoadCodeTable(testing::ShippedTable()), kTableOk);
    MakeSender(false);
  }
  // A suspended sender's worker takes nothing from the ring until Start, so
  // a test can fill the ring while the worker cannot hold the lock.
  void MakeSender(bool suspended) {
    sender_.reset();
    auto device = std::make_unique<VirtualDevice>();
    device_ = device.get();
    sender_ = std::make_unique<TCWSend>(
        table_, std::move(device),
        [this](const std::string& m) {
          std::lock_guard<std::mutex> l(reports_mu_);
          reports_.push_back(m);
        },
        suspended);
  }
  std::vector<std::string> Reports() {
    std::lock_guard<std::mutex> l(reports_mu_);
    return reports_;
  }
  // Offers text as the playback driver does, through a feeder, ticked until
  // it has handed every character over. The worker keeps the device's time,
  // so the pace of the ticks (a millisecond) does not show in the rhythm.
  void Send(std::string_view text) {
    TextFeeder feeder(*sender_, std::string(text));
    while (!feeder.Tick() && !feeder.HandedOver() && sender_->DeviceOpen()) {
      std::this_thread::sleep_for(milliseconds(1));
    }
  }
  // Plays as (ms since the first play, frames).
  std::vector<std::pair<double, std::size_t>> Timeline() {
    std::vector<std::pair<double, std::size_t>> out;
    auto plays = device_->Plays();
    for (const auto& p : plays) {
      out.emplace_back(std::chrono::duration<double, std::milli>(p.start - plays[0].start).count(),
                       p.frames);
    }
    return out;
  }

  CodeTable table_;
  KeyingCopy keying_;  // 12 WPM, 800 Hz
  VirtualDevice* device_;
  std::mutex reports_mu_;
  std::vector<std::string> reports_;
  std::unique_ptr<TCWSend> sender_;
};

TEST(SendBufferTest, SizesAndSamples) {
  const struct {
    double length_ms;
    std::size_t frames;
  } sizes[] = {{100, 4410}, {300, 13229}, {60, 2646}, {180, 7937},
               {60000.0 / 40 / 79, 837}, {60000.0 / 5 / 21, 25200}};
  for (const auto& s : sizes) EXPECT_EQ(BufferFrames(s.length_ms), s.frames) << s.length_ms;

  KeyingCopy k;  // 800 Hz, rise 2 ms, fall 4 ms
  std::vector<std::int16_t> dot(2 * 4410);
  SynthesizeTone(k, 100, dot.data(), 4410);
  for (std::size_t i : {0u, 1u, 44u, 88u, 89u, 2000u, 4233u, 4234u, 4409u}) {
    const double t = i * 1000.0 / 44100;
    const double w = std::sin(2.0 * i * 3.141592653589793 * 800 / 44100) * 32000;
    const double env = t < 2 ? t / 2 : t < 96 ? 1 : (100 - t) / 4;
    EXPECT_NEAR(dot[2 * i], w * env, 1.0) << i;
    EXPECT_EQ(dot[2 * i], dot[2 * i + 1]);
  }
  EXPECT_EQ(dot[0], 0);
  EXPECT_LE(std::abs(dot[2 * 4409]), 0.006 * 32000);  // the last frame, deep in the fall

  k.RiseTime = 0;
  k.FallTime = 0;
  SynthesizeTone(k, 100, dot.data(), 4410);
  EXPECT_EQ(dot[2 * 4409], static_cast<std::int16_t>(
                               std::sin(2.0 * 4409 * 3.141592653589793 * 800 / 44100) * 32000));
}

TEST_F(SendTest, OpenSynthesisesBothBuffersOnce) {
  keying_.DotLen = 60;
  keying_.DushLen = 180;
  EXPECT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  EXPECT_EQ(sender_->DotBuffer().frames, 2646u);
  EXPECT_EQ(sender_->DushBuffer().frames, 7937u);
  EXPECT_EQ(sender_->DushBuffer().data, sender_->DotBuffer().data + 2 * 2646);
  keying_.DotLen = 100;
  EXPECT_EQ(sender_->OpenDevice(0, keying_), SendResult::kWrongState);  // already open: nothing recomputed
  EXPECT_EQ(sender_->DotBuffer().frames, 2646u);
  EXPECT_EQ(device_->open_count(), 1);
  EXPECT_EQ(sender_->CloseDevice(), SendResult::kDone);
  EXPECT_EQ(sender_->CloseDevice(), SendResult::kWrongState);
  EXPECT_EQ(sender_->Drain(), SendResult::kWrongState);
  EXPECT_EQ(sender_->SendChar("E"), SendResult::kWrongState);
  EXPECT_TRUE(Reports().empty());
}

// The same rhythm whether each tone is written at its start time or, for a
// device that keeps a reserve of sound, far ahead of it.
TEST_F(SendTest, PlaysTheRhythmOfTheRenderer) {
 for (const long long ahead_us : {0LL, 700000LL}) {
  SCOPED_TRACE(ahead_us);
  MakeSender(false);
  device_->write_ahead_us = ahead_us;
  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  Send("PARIS [ar]\r\nE");
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  // Written ahead, the device was told to start sounding once.
  EXPECT_EQ(device_->commits.load(), ahead_us ? 1 : 0);

  // The schedule: each tone lasts its buffer; gaps are whole milliseconds:
  // 100 between elements, 300 between characters, 700 alone for a blank
  // and for the line break after a character.
  std::vector<std::pair<double, std::size_t>> expected;
  double at = 0;
  bool prev_mark = false;
  for (std::string token : {"P", "A", "R", "I", "S", " ", "[AR]", "\r", "E"}) {
    const std::string code = table_.FindCode(token);
    if (code == " " || token == "\r") {
      at += 700;
      prev_mark = false;
      continue;
    }
    if (prev_mark) at += 300;
    bool first = true;
    for (char e : code) {
      if (!first) at += 100;
      first = false;
      const std::size_t frames = e == '-' ? 13229 : 4410;
      expected.emplace_back(at, frames);
      at += frames * 1000.0 / 44100;
    }
    prev_mark = true;
  }
  const auto got = Timeline();
  ASSERT_EQ(got.size(), expected.size()) << (Reports().empty() ? "" : Reports()[0]);
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, expected[i].first, 1e-5) << "element " << i;
    EXPECT_EQ(got[i].second, expected[i].second) << "element " << i;
  }
  EXPECT_TRUE(Reports().empty());
 }
}

// Written ahead, the worker does not wait for a tone to sound before it
// writes the next: the sound server holds them all. Stop still ends after
// the tone sounding, and the next playback starts afresh.
TEST_F(SendTest, WritesAheadWithoutWaitingForEachTone) {
  device_->write_ahead_us = 2000000;
  device_->HoldCompletions();
  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  Send("TEE");
  EXPECT_TRUE(device_->WaitForPlays(3, milliseconds(5000)));  // none has completed
  device_->ReleaseCompletions();
  ASSERT_EQ(sender_->CloseDevice(), SendResult::kDone);
  EXPECT_TRUE(Reports().empty());

  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  const TimePoint second_play = device_->Now();
  Send("E");
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  const auto plays = device_->Plays();
  ASSERT_EQ(plays.size(), 4u);
  EXPECT_EQ(plays[3].start, second_play);  // not after the first playback's timeline
  EXPECT_TRUE(Reports().empty());
}

// Stop during a tone cuts a little after the tone's end, where a sound
// server that plays a little behind the card's clock has finished it, but
// never as far as the next tone.
TEST_F(SendTest, StopCutsJustAfterTheToneInPlay) {
  for (const auto& [mark_space_ms, grace_us] : {std::pair{100.0, 15000LL}, {20.0, 10000LL}}) {
    MakeSender(false);
    keying_.MarkSpaceLen = mark_space_ms;
    device_->write_ahead_us = 2000000;
    device_->HoldCompletions();  // the clock stays at the first tone's start
    ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
    Send("T");
    ASSERT_TRUE(device_->WaitForPlays(1, milliseconds(5000)));
    std::thread stopper([&] { sender_->CloseDevice(); });
    while (device_->cut_at_us.load() < 0) std::this_thread::sleep_for(milliseconds(1));
    device_->ReleaseCompletions();
    stopper.join();
    const auto play = device_->Plays().at(0);
    const long long dash_end_us = (play.start - device_->Epoch() + FramesToDuration(play.frames)) /
                                  std::chrono::microseconds(1);
    EXPECT_EQ(device_->cut_at_us.load() - dash_end_us, grace_us) << mark_space_ms;
    EXPECT_TRUE(Reports().empty());
  }
}

// Under band conditions the sound goes on between the tones, and Stop still
// ends it just after the tone sounding, by the sound's own frames.
TEST_F(SendTest, UnderConditionsStopCutsJustAfterTheToneInPlay) {
  BandConditions noisy;
  noisy.snr_db = 6;
  device_->write_ahead_us = 2000000;
  device_->HoldCompletions();
  ASSERT_EQ(sender_->OpenDevice(0, keying_, noisy), SendResult::kDone);
  Send("TT");
  ASSERT_TRUE(device_->WaitForPlays(20, milliseconds(5000)));
  const TimePoint start = device_->Plays().at(0).start;
  // Within the first dash, after the band's lead-in.
  device_->SleepUntil(start + milliseconds(static_cast<int>(BandKeying::kLeadInMs) + 150));
  std::thread stopper([&] { sender_->CloseDevice(); });
  while (device_->cut_at_us.load() < 0) std::this_thread::sleep_for(milliseconds(1));
  device_->ReleaseCompletions();
  stopper.join();
  // The dash sounds to where a render of "T" has it: its count less the
  // band's tail, but with the stage's latency before the sound.
  const std::int64_t frames = CountTextFrames(table_, keying_, "T", kMaxWaveFrames, noisy) -
                              BandKeying::TailFrames(noisy) + BandStage::LatencyFramesAt(kFrameRate);
  const long long dash_end_us =
      (start - device_->Epoch() + FramesToDuration(static_cast<std::size_t>(frames))) /
      std::chrono::microseconds(1);
  EXPECT_NEAR(device_->cut_at_us.load() - dash_end_us, 15000, 2);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(SendTest, UnderConditionsDeviceFailuresAreReportedAndNeverHang) {
  BandConditions noisy;
  noisy.snr_db = 6;
  device_->fail_open = true;
  ASSERT_EQ(sender_->OpenDevice(0, keying_, noisy), SendResult::kDone);
  Send("PARIS");
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  EXPECT_EQ(Reports().at(0), "Open injected failure");
  EXPECT_TRUE(device_->Plays().empty());

  MakeSender(false);
  {
    std::lock_guard<std::mutex> l(reports_mu_);
    reports_.clear();
  }
  device_->fail_write = true;
  ASSERT_EQ(sender_->OpenDevice(0, keying_, noisy), SendResult::kDone);
  Send("PARIS");
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  EXPECT_EQ(Reports(), std::vector<std::string>{"StreamWrite injected failure"});
}

TEST_F(SendTest, ConditionsOutOfRangeAreReportedAndThePlaybackIsPlain) {
  BandConditions wrong;
  wrong.snr_db = 99;
  ASSERT_EQ(sender_->OpenDevice(0, keying_, wrong), SendResult::kDone);
  Send("E");
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  const std::vector<std::string> reports = Reports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind("Conditions ", 0), 0u) << reports[0];
  EXPECT_NE(reports[0].find("99"), std::string::npos) << reports[0];
  ASSERT_EQ(Timeline().size(), 1u);
  EXPECT_EQ(Timeline()[0].second, 4410u);  // the plain dot buffer
}

TEST_F(SendTest, WordSpaceAloneAndTruncatedGaps) {
  keying_.MarkSpaceLen = 92.59;
  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  Send("E EI");  // queues 1, 4, 1, 3, 1, 1
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  const double dot = 4410 * 1000.0 / 44100;
  const auto got = Timeline();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_NEAR(got[1].first, dot + 700, 1e-5);            // no mark space after the blank
  EXPECT_NEAR(got[2].first, 2 * dot + 700 + 300, 1e-5);  // character space alone
  EXPECT_NEAR(got[3].first, 3 * dot + 700 + 300 + 92, 1e-5);  // 92.59 sleeps 92
}

TEST_F(SendTest, GroupsAndUnknownTokens) {
  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  Send("[ZZ][[ar]~[sk");  // unknown group, restarted group, no code, unclosed
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  std::vector<std::size_t> frames;
  for (const auto& p : Timeline()) frames.push_back(p.second);
  EXPECT_EQ(frames, (std::vector<std::size_t>{4410, 13229, 4410, 13229, 4410}));  // .-.-.
}

TEST_F(SendTest, AdmissionMarginAndRingCeiling) {
  MakeSender(/*suspended=*/true);
  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  ASSERT_EQ(sender_->SendChar("H"), SendResult::kDone);  // 4 elements
  ASSERT_EQ(sender_->SendChar("H"), SendResult::kDone);  // character space + 4: 9 occupied
  EXPECT_EQ(sender_->FreeCount(), 11);
  ASSERT_EQ(sender_->SendChar("S"), SendResult::kDone);  // 11 free > 10: taken, 4 more
  EXPECT_EQ(sender_->FreeCount(), 7);
  for (const char* c : {"E", "[", "A", "]"}) EXPECT_EQ(sender_->SendChar(c), SendResult::kBusy) << c;
  EXPECT_EQ(sender_->FreeCount(), 7);

  // The ring stops at 18 occupied; a further element waits behind it, in
  // order, without holding up the caller.
  for (int i = 0; i < 5; ++i) sender_->PutElement(kDot);
  EXPECT_EQ(sender_->FreeCount(), 2);
  sender_->PutElement(kDush);
  EXPECT_EQ(sender_->FreeCount(), 2);
  sender_->Start();
  // The refused "[" left no group open: "E" is keyed as itself.
  Send("E");
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  const auto plays = Timeline();
  ASSERT_EQ(plays.size(), 4u + 4 + 3 + 5 + 1 + 1);
  EXPECT_EQ(plays[16].second, 13229u);  // the dash that waited, in its place
  EXPECT_EQ(plays[17].second, 4410u);
}

TEST_F(SendTest, IndicesWrapAroundTheRing) {
  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  Send(std::string(30, 'E'));  // 59 elements through 20 slots
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  EXPECT_EQ(device_->Plays().size(), 30u);
}

TEST_F(SendTest, CloseWaitsForTheElementInPlayAndDropsTheRest) {
  MakeSender(/*suspended=*/true);
  device_->HoldCompletions();
  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  Send("TEE");
  sender_->Start();
  ASSERT_TRUE(device_->WaitForPlays(1, milliseconds(5000)));
  std::atomic<bool> closed{false};
  std::thread stopper([&] {
    sender_->CloseDevice();
    closed = true;
  });
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_FALSE(closed.load());  // the dash is still sounding
  device_->ReleaseCompletions();
  stopper.join();
  EXPECT_EQ(device_->Plays().size(), 1u);
  EXPECT_FALSE(sender_->DeviceOpen());

  // The next playback starts with an empty ring.
  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  EXPECT_EQ(sender_->FreeCount(), kRingSize);
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  EXPECT_EQ(device_->Plays().size(), 1u);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(SendTest, DeviceFailuresAreReportedAndNeverHang) {
  device_->fail_open = true;
  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);  // marked open all the same
  Send("PARIS");
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  EXPECT_EQ(Reports(), (std::vector<std::string>{
                           "Open injected failure", "DotPrep the virtual device is not open",
                           "DushPrep the virtual device is not open",
                           "DotUnprep the virtual device is not open",
                           "DushUnprep the virtual device is not open",
                           "Close the virtual device is not open"}));
  EXPECT_TRUE(device_->Plays().empty());

  // A write that fails mid-playback is reported once; the rest drains.
  reports_.clear();
  device_->fail_open = false;
  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  Send("E");
  ASSERT_TRUE(device_->WaitForPlays(1, milliseconds(5000)));
  device_->fail_write = true;
  Send("TTT");
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  EXPECT_EQ(Reports(), std::vector<std::string>{"DushWrite injected failure"});
  EXPECT_EQ(device_->Plays().size(), 1u);
}

// The caller's thread never waits for the sound: with a dash in play that has
// not ended, SendChar queues and returns. Only then is the dash let finish.
TEST_F(SendTest, SendCharNeverWaitsForTheElementInPlay) {
  device_->HoldCompletions();
  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  ASSERT_EQ(sender_->SendChar("T"), SendResult::kDone);
  ASSERT_TRUE(device_->WaitForPlays(1, milliseconds(5000)));
  ASSERT_EQ(sender_->SendChar("E"), SendResult::kDone);  // character space and dot
  ASSERT_EQ(sender_->SendChar("E"), SendResult::kDone);
  // The dash still occupies its slot: it has not been retired.
  EXPECT_EQ(sender_->FreeCount(), kRingSize - 5);
  EXPECT_EQ(device_->Plays().size(), 1u);
  device_->ReleaseCompletions();
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  EXPECT_EQ(device_->Plays().size(), 3u);
  EXPECT_TRUE(Reports().empty());
}

// A reporter that waits for the window's thread, which is queueing at that
// moment, must not deadlock: the worker reports without holding the lock
// PutElement takes. (The other thread queues an element rather than a
// character: SendChar's token state belongs to one thread.)
TEST_F(SendTest, ReporterIsNotCalledUnderTheQueueLock) {
  std::atomic<bool> queued_during_report{false};
  auto device = std::make_unique<VirtualDevice>();
  device_ = device.get();
  sender_.reset();
  TCWSend* sender = nullptr;
  sender_ = std::make_unique<TCWSend>(table_, std::move(device), [&](const std::string& m) {
    {
      std::lock_guard<std::mutex> l(reports_mu_);
      reports_.push_back(m);
    }
    auto queued = std::async(std::launch::async, [&] { return sender->PutElement(kDot); });
    queued_during_report = queued.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  });
  sender = sender_.get();
  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  device_->fail_write = true;
  Send("E");
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  EXPECT_TRUE(queued_during_report.load());
  EXPECT_EQ(Reports(), std::vector<std::string>{"DotWrite injected failure"});
}

// Stop while another thread drains: both return once the element in play
// has ended, and nothing after it is played.
TEST_F(SendTest, CloseDuringDrainEndsTheDrain) {
  device_->HoldCompletions();
  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  Send("TTT");
  ASSERT_TRUE(device_->WaitForPlays(1, milliseconds(5000)));
  auto drained = std::async(std::launch::async, [&] { return sender_->Drain(); });
  auto closed = std::async(std::launch::async, [&] { return sender_->CloseDevice(); });
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_FALSE(sender_->DeviceOpen());
  EXPECT_EQ(sender_->SendChar("E"), SendResult::kWrongState);
  device_->ReleaseCompletions();
  EXPECT_EQ(closed.get(), SendResult::kDone);
  EXPECT_EQ(drained.get(), SendResult::kWrongState);
  EXPECT_EQ(device_->Plays().size(), 1u);
  EXPECT_TRUE(Reports().empty());
}

// A completion that a device reports late for an earlier playback must not
// end a tone of the next one early.
TEST_F(SendTest, LateCompletionOfAnEarlierOpenIsIgnored) {
  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  Send("E");
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  device_->HoldCompletions();
  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  Send("TE");
  ASSERT_TRUE(device_->WaitForPlays(2, milliseconds(5000)));
  device_->CompleteLateFromPreviousOpen();
  EXPECT_FALSE(device_->WaitForPlays(3, milliseconds(200)));  // the dash still sounds
  device_->ReleaseCompletions();
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  EXPECT_EQ(device_->Plays().size(), 3u);
  EXPECT_TRUE(Reports().empty());
}

// The sounding token, by the device's clock: each token from its first tone
// until the next token's first tone, spans counted in characters (a kana is
// one, a line break two, a bracketed prosign all of it), the device's output
// delay added; blanks and characters without a code are never sounding.
TEST_F(SendTest, ReportsTheTokenSoundingByTheDeviceClock) {
  table_.AddEntry(Category::Letter, {"\u30A2", "--.--"});  // katakana A
  for (const long long delay_us : {0LL, 235000LL}) {
    SCOPED_TRACE(delay_us);
    device_->output_delay_us = delay_us;
    const auto delay = std::chrono::microseconds(delay_us);
    const std::size_t before = device_->Plays().size();
    ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
    EXPECT_FALSE(sender_->SoundingNow());
    Send("E \u30A2\r\n~[ar]T");  // E, blank, kana, line break, no code, prosign, T
    ASSERT_EQ(sender_->Drain(), SendResult::kDone);
    auto plays = device_->Plays();
    plays.erase(plays.begin(), plays.begin() + before);
    ASSERT_EQ(plays.size(), 1u + 5 + 5 + 1);
    const TimePoint e = plays[0].start + delay, kana = plays[1].start + delay,
                    ar = plays[6].start + delay, t = plays[11].start + delay;
    const milliseconds ms(1);
    const struct {
      TimePoint at;
      std::int64_t first, end;  // first < 0: nothing sounding yet
    } cases[] = {
        {e - ms, -1, -1},       {e, 0, 1},          {kana - ms, 0, 1},  // through the word space
        {kana, 2, 3},           {kana + 10 * ms * 100, 2, 3},  // through its own tones
        {ar - ms, 2, 3},        {ar, 6, 10},        {t - ms, 6, 10},
        {t, 10, 11},            {t + 10000 * ms, 10, 11},
    };
    for (const auto& c : cases) {
      const auto got = sender_->SoundingAt(c.at);
      if (c.first < 0) {
        EXPECT_FALSE(got);
        continue;
      }
      ASSERT_TRUE(got);
      EXPECT_EQ(got->first_char, c.first);
      EXPECT_EQ(got->end_char, c.end);
      EXPECT_EQ(got->start, c.first == 0 ? e : c.first == 2 ? kana : c.first == 6 ? ar : t);
    }
    // What comes next is known ahead: the window times its mark by it.
    EXPECT_EQ(sender_->NextSoundingAfter(e)->start, kana);
    EXPECT_EQ(sender_->NextSoundingAfter(kana)->first_char, 6);
    EXPECT_FALSE(sender_->NextSoundingAfter(t));
    // Elements queued without a token (PutElement) sound but report nothing.
    ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
    sender_->PutElement(kDot);
    ASSERT_EQ(sender_->Drain(), SendResult::kDone);
    EXPECT_FALSE(sender_->SoundingAt(device_->Plays().back().start + delay));
  }
  // Until the device knows how late the playback starts, nothing sounds yet:
  // a mark moved then would come before the sound.
  device_->output_delay_us = -1;
  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  Send("E");
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  const TimePoint e = device_->Plays().back().start;
  EXPECT_FALSE(sender_->SoundingAt(e));
  EXPECT_FALSE(sender_->NextSoundingAfter(e - milliseconds(1)));
  EXPECT_EQ(sender_->StopPoint(e), e);
  device_->output_delay_us = 0;
  EXPECT_TRUE(sender_->SoundingAt(e));
}

// Another thread asks what sounds while the sender plays (for
// ThreadSanitizer): the answers only ever move forward through the text.
TEST_F(SendTest, SoundingCanBeAskedFromAnotherThreadWhilePlaying) {
  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  std::atomic<bool> done{false};
  std::thread window([&] {
    std::int64_t last = -1;
    while (!done.load()) {
      if (const auto s = sender_->SoundingNow()) {
        EXPECT_GE(s->first_char, last);
        last = s->first_char;
      }
    }
  });
  Send("PARIS PARIS [ar] PARIS");
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  done = true;
  window.join();
  const auto last = sender_->SoundingNow();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->first_char, 21);
  EXPECT_EQ(last->end_char, 22);
}

// An output that stops reporting completions is noticed a second after the
// tone's end, reported once, and the playback drains without sound.
TEST_F(SendTest, DeadOutputIsReportedOnce) {
  device_->underruns = 5;
  device_->HoldCompletions();
  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  device_->underruns = 7;
  EXPECT_EQ(sender_->Underruns(), 2u);  // counted from the open
  Send("EEE");
  for (int i = 0; i < 500 && Reports().empty(); ++i) std::this_thread::sleep_for(milliseconds(10));
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  // Then the closing steps report what the device says of its stuck buffer.
  const auto reports = Reports();
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0], "DotWrite the sound output stopped playing");
  EXPECT_EQ(std::count_if(reports.begin(), reports.end(),
                          [](const std::string& m) { return m.find("Write") != std::string::npos; }),
            1);
  EXPECT_EQ(device_->Plays().size(), 1u);
  device_->ReleaseCompletions();
}

// A key line that notes what it is told, and when by the device's clock;
// with a PTT when given its times.
class FakeKeyLine : public KeyLine {
 public:
  enum Kind { kUp, kDown, kPttOff, kPttOn };
  struct Event {
    bool down;
    TimePoint at;     // what it was told
    TimePoint heard;  // the device's clock when it was told
    Kind kind = kUp;
  };
  explicit FakeKeyLine(const AudioDevice& device, PttTiming ptt = {}) : device_(device), ptt_(ptt) {}
  void KeyDown(TimePoint at) override { Note(kDown, at); }
  void KeyUp(TimePoint at) override { Note(kUp, at); }
  PttTiming Ptt() const override { return ptt_; }
  void PttOn(TimePoint at) override { Note(kPttOn, at); }
  void PttOff(TimePoint at) override { Note(kPttOff, at); }
  // The key's events only.
  std::vector<Event> Events() const {
    std::vector<Event> keys;
    for (const Event& e : All()) {
      if (e.kind == kUp || e.kind == kDown) keys.push_back(e);
    }
    return keys;
  }
  std::vector<Event> All() const {
    std::lock_guard<std::mutex> l(mu_);
    return events_;
  }

 private:
  void Note(Kind kind, TimePoint at) {
    std::lock_guard<std::mutex> l(mu_);
    events_.push_back({kind == kDown, at, device_.Now(), kind});
  }
  const AudioDevice& device_;
  const PttTiming ptt_;
  mutable std::mutex mu_;
  std::vector<Event> events_;
};

// The key line follows the tones as they sound: each tone's start and end
// on the device's clock (the output delay included), told once the clock
// has reached them, not when the tone is written, whichever output sounds
// it; it agrees with what the window is told sounds; and the key is up when
// the playback ends.
TEST_F(SendTest, KeyLineFollowsTheTonesAsTheySound) {
  BandConditions noisy;
  noisy.snr_db = 6;
  const struct {
    const char* name;
    long long delay_us, ahead_us;
    bool band;
  } cases[] = {
      {"at the start time", 0, 0, false},
      {"with an output delay", 40000, 0, false},
      {"written ahead", 30000, 700000, false},
      {"under conditions", 40000, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSender(false);
    FakeKeyLine line(*device_);
    ASSERT_EQ(sender_->SetKeyLine(&line), SendResult::kDone);
    device_->output_delay_us = c.delay_us;
    device_->write_ahead_us = c.ahead_us;
    const auto delay = std::chrono::microseconds(c.delay_us);
    ASSERT_EQ(sender_->OpenDevice(0, keying_, c.band ? noisy : BandConditions{}), SendResult::kDone);
    EXPECT_EQ(sender_->SetKeyLine(nullptr), SendResult::kWrongState);
    Send("ET E");
    ASSERT_EQ(sender_->Drain(), SendResult::kDone);
    const auto events = line.Events();  // the key is up once Drain returns
    ASSERT_EQ(events.size(), 6u);
    const double lengths_ms[] = {100, 300, 100};
    for (std::size_t i = 0; i < events.size(); ++i) {
      const auto& e = events[i];
      EXPECT_EQ(e.down, i % 2 == 0) << i;
      EXPECT_GE(e.heard, e.at) << i << ": told before it sounds";
    }
    const auto plays = device_->Plays();
    for (std::size_t t = 0; t < 3; ++t) {
      const TimePoint on = events[2 * t].at, off = events[2 * t + 1].at;
      if (!c.band) {
        ASSERT_EQ(plays.size(), 3u);
        EXPECT_EQ(on, plays[t].start + delay) << t;
        EXPECT_EQ(off, on + FramesToDuration(plays[t].frames)) << t;
      } else {
        const double length_ms = std::chrono::duration<double, std::milli>(off - on).count();
        EXPECT_NEAR(length_ms, lengths_ms[t], 0.05) << t;
      }
      // The window's mark of the sounding character moves on the same tones.
      const auto sounding = sender_->SoundingAt(on);
      ASSERT_TRUE(sounding) << t;
      EXPECT_EQ(sounding->first_char, t == 2 ? 3 : static_cast<std::int64_t>(t)) << t;
      if (t != 0) {
        EXPECT_GT(on, events[2 * t - 1].at) << t;
      }
    }
    EXPECT_TRUE(Reports().empty());
    sender_.reset();  // before the line it tells
  }
}

// Stop keys the line up after the tone sounding; the tones written ahead
// beyond it never key it.
TEST_F(SendTest, StopLeavesTheKeyUpAfterTheToneInPlay) {
  FakeKeyLine line(*device_);
  ASSERT_EQ(sender_->SetKeyLine(&line), SendResult::kDone);
  device_->write_ahead_us = 2000000;
  device_->HoldCompletions();  // the clock stays at the first tone's start
  ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
  Send("TTT");
  ASSERT_TRUE(device_->WaitForPlays(3, milliseconds(5000)));
  std::thread stopper([&] { sender_->CloseDevice(); });
  while (device_->cut_at_us.load() < 0) std::this_thread::sleep_for(milliseconds(1));
  device_->ReleaseCompletions();
  stopper.join();
  const auto events = line.Events();
  ASSERT_EQ(events.size(), 2u);
  const auto first = device_->Plays().at(0);
  EXPECT_TRUE(events[0].down);
  EXPECT_EQ(events[0].at, first.start);
  EXPECT_FALSE(events[1].down);
  EXPECT_EQ(events[1].at, first.start + FramesToDuration(first.frames));
  sender_.reset();
}

// With a PTT: it goes on at least its lead before the first key down and
// off its tail after the last key up, once for the whole text, and Drain
// returns with it off. Where the lead cannot be kept ahead of the sound (no
// tone is known that early), the keys follow the sound later by the same
// amount throughout, so the rhythm is the sound's.
TEST_F(SendTest, PttLeadsAndTailsTheKeying) {
  const PttTiming ptt{true, milliseconds(25), milliseconds(800)};  // past a word space
  const struct {
    const char* name;
    long long delay_us, ahead_us;
  } cases[] = {
      {"known ahead of the lead", 60000, 700000},
      {"known too late for the lead", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MakeSender(false);
    FakeKeyLine line(*device_, ptt);
    ASSERT_EQ(sender_->SetKeyLine(&line), SendResult::kDone);
    device_->output_delay_us = c.delay_us;
    device_->write_ahead_us = c.ahead_us;
    ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
    Send("TE T");
    ASSERT_EQ(sender_->Drain(), SendResult::kDone);
    const auto all = line.All();
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all.front().kind, FakeKeyLine::kPttOn);
    EXPECT_EQ(all.back().kind, FakeKeyLine::kPttOff);
    const auto keys = line.Events();
    EXPECT_GE(keys.front().at - all.front().at, ptt.lead);
    EXPECT_EQ(all.back().at - keys.back().at, ptt.tail);
    const auto plays = device_->Plays();
    ASSERT_EQ(plays.size(), 3u);
    const DeviceClock::duration shift = keys[0].at - (plays[0].start + std::chrono::microseconds(c.delay_us));
    EXPECT_GE(shift, DeviceClock::duration::zero());
    if (c.ahead_us > 0) {
      EXPECT_EQ(shift, DeviceClock::duration::zero());
    }
    for (std::size_t t = 0; t < 3; ++t) {
      EXPECT_EQ(keys[2 * t].at - plays[t].start, keys[0].at - plays[0].start) << t;
      EXPECT_EQ(keys[2 * t + 1].at - keys[2 * t].at, FramesToDuration(plays[t].frames)) << t;
    }
    sender_.reset();
  }
}

// A gap longer than the tail lets the PTT go off within it, however far
// ahead the next tone is known: on again its lead before that tone.
TEST_F(SendTest, PttGoesOffInAGapLongerThanItsTail) {
  const PttTiming ptt{true, milliseconds(25), milliseconds(150)};
  for (const long long ahead_us : {0LL, 2000000LL}) {
    SCOPED_TRACE(ahead_us);
    MakeSender(false);
    FakeKeyLine line(*device_, ptt);
    ASSERT_EQ(sender_->SetKeyLine(&line), SendResult::kDone);
    device_->output_delay_us = 60000;
    device_->write_ahead_us = ahead_us;
    ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
    Send("E E");  // a word space of 700 ms
    ASSERT_EQ(sender_->Drain(), SendResult::kDone);
    const auto all = line.All();
    ASSERT_EQ(all.size(), 8u);
    const FakeKeyLine::Kind kinds[] = {FakeKeyLine::kPttOn, FakeKeyLine::kDown, FakeKeyLine::kUp,
                                       FakeKeyLine::kPttOff, FakeKeyLine::kPttOn, FakeKeyLine::kDown,
                                       FakeKeyLine::kUp, FakeKeyLine::kPttOff};
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].kind, kinds[i]) << i;
    EXPECT_EQ(all[3].at - all[2].at, ptt.tail);
    if (ahead_us > 0) {
      EXPECT_EQ(all[5].at - all[4].at, ptt.lead);
    } else {
      EXPECT_GE(all[5].at - all[4].at, ptt.lead);
    }
    EXPECT_EQ(all[7].at - all[6].at, ptt.tail);
    sender_.reset();
  }
}

// Every end of a playback leaves the PTT off: a stop, a device that fails,
// and the sender closing while it plays (the program's end).
TEST_F(SendTest, EveryEndLeavesThePttOff) {
  const PttTiming ptt{true, milliseconds(10), milliseconds(300)};
  for (const char* end : {"stop", "failed write", "closing"}) {
    SCOPED_TRACE(end);
    MakeSender(false);
    FakeKeyLine line(*device_, ptt);
    ASSERT_EQ(sender_->SetKeyLine(&line), SendResult::kDone);
    device_->output_delay_us = 20000;
    ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
    const std::string e = end;
    if (e == "failed write") {
      Send("T");
      ASSERT_TRUE(device_->WaitForPlays(1, milliseconds(5000)));
      device_->fail_write = true;
      Send("TTT");
      sender_->Drain();
    } else {
      Send("TTTT");
      ASSERT_TRUE(device_->WaitForPlays(2, milliseconds(5000)));
      if (e == "stop") sender_->CloseDevice();
      if (e == "closing") sender_.reset();
    }
    sender_.reset();
    const auto all = line.All();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().kind, FakeKeyLine::kPttOff);
    int ptt_on = 0, key_down = 0;
    for (const auto& ev : all) {
      ptt_on += ev.kind == FakeKeyLine::kPttOn ? 1 : ev.kind == FakeKeyLine::kPttOff ? -1 : 0;
      key_down += ev.kind == FakeKeyLine::kDown ? 1 : ev.kind == FakeKeyLine::kUp ? -1 : 0;
      EXPECT_TRUE(key_down == 0 || ptt_on == 1) << "a key down without the PTT";
    }
    EXPECT_EQ(ptt_on, 0);
    EXPECT_EQ(key_down, 0);
  }
}

}  // namespace
}  // namespace vellicord

namespace vellicord {
namespace {

// A voice whose sound is easy to find: a run of one sample value, as long
// as the text it says.
constexpr std::int16_t kVoiceLevel = 1234;
constexpr std::size_t kVoiceFrames = 1100;  // a character said
class RunVoice : public AnswerVoice {
 public:
  std::vector<std::int16_t> Speak(std::string_view text) override {
    return std::vector<std::int16_t>(1000 + 100 * text.size(), kVoiceLevel);
  }
};

// Live, each answer sounds its delay after its code's last tone, and the
// next code waits for the voice and then its own gap: as written at once or
// written ahead.
TEST_F(SendTest, AnswersSoundAfterTheirCodeAndTheNextCodeWaitsForThem) {
  for (const long long ahead_us : {0LL, 700000LL}) {
    SCOPED_TRACE(ahead_us);
    MakeSender(false);
    device_->write_ahead_us = ahead_us;
    RunVoice voice;
    ASSERT_EQ(sender_->SetAnswers(&voice, {true, 250, SpeakUnit::kChar}), SendResult::kDone);
    ASSERT_EQ(sender_->OpenDevice(0, keying_), SendResult::kDone);
    EXPECT_EQ(sender_->SetAnswers(nullptr, {}), SendResult::kWrongState);
    Send("KM E");
    ASSERT_EQ(sender_->Drain(), SendResult::kDone);

    // Tones and voices as [start, end) ms since the first play; a voice's
    // writes joined.
    struct Span {
      bool voice;
      double start, end;
    };
    std::vector<Span> spans;
    const auto plays = device_->Plays();
    for (const auto& p : plays) {
      const double start = std::chrono::duration<double, std::milli>(p.start - plays[0].start).count();
      const double end = start + p.frames * 1000.0 / kFrameRate;
      // (A tone's samples are the sender's buffers, gone once it has closed.)
      const bool is_voice = p.frames == kVoiceFrames;
      if (is_voice && !spans.empty() && spans.back().voice && std::abs(spans.back().end - start) < 1e-3) {
        spans.back().end = end;
      } else {
        spans.push_back({is_voice, start, end});
      }
    }
    // K (3 tones), its answer, M (2), its answer, E (1), its answer.
    std::string kinds;
    for (const Span& s : spans) kinds += s.voice ? 'v' : 't';
    ASSERT_EQ(kinds, "tttvttvtv");
    const double voice_ms = kVoiceFrames * 1000.0 / kFrameRate;
    for (std::size_t i = 0; i < spans.size(); ++i) {
      if (!spans[i].voice) continue;
      EXPECT_NEAR(spans[i].start - spans[i - 1].end, 250, 1e-3) << "answer at " << i;
      EXPECT_NEAR(spans[i].end - spans[i].start, voice_ms, 1e-3);
    }
    // After K's answer the character space, after M's the word space.
    EXPECT_NEAR(spans[4].start - spans[3].end, 300, 1e-3);
    EXPECT_NEAR(spans[7].start - spans[6].end, 700, 1e-3);
    EXPECT_TRUE(Reports().empty());
  }
}

// Under band conditions the stream with its answers is, sample for sample,
// what a render with the same answers writes (lead-in and tail included).
TEST_F(SendTest, UnderConditionsAnswersSoundAsTheRenderWritesThem) {
  BandConditions noisy;
  noisy.snr_db = 6;
  const SpokenAnswers answers{true, 200, SpeakUnit::kGroup};
  const std::string text = "KM E";
  RunVoice voice;
  ASSERT_EQ(sender_->SetAnswers(&voice, answers), SendResult::kDone);
  ASSERT_EQ(sender_->OpenDevice(0, keying_, noisy), SendResult::kDone);
  Send(text);
  ASSERT_EQ(sender_->Drain(), SendResult::kDone);
  std::vector<std::int16_t> live;
  for (const auto& p : device_->Plays()) {
    for (std::size_t i = 0; i < p.frames; ++i) live.push_back(p.data[2 * i]);
  }

  struct Memory : FrameSink {
    std::int64_t FrameLimit() const override { return kMaxWaveFrames; }
    std::string TooLongMessage(const std::string&) const override { return {}; }
    bool Begin(const std::filesystem::path&) override { return true; }
    bool TakeFrames(const std::int16_t* s, std::size_t n) override {
      frames.insert(frames.end(), s, s + n);
      return true;
    }
    bool Finish() override { return true; }
    void Abandon() override {}
    std::string SinkError() const override { return {}; }
    std::vector<std::int16_t> frames;
  } sink;
  TCWWrite writer(table_);
  writer.SetAnswers(&voice, answers);
  ASSERT_EQ(writer.Render("x.wav", text, keying_, {}, {}, &sink, noisy).outcome,
            TCWWrite::RenderOutcome::kDone);
  ASSERT_EQ(live.size(), sink.frames.size());
  EXPECT_TRUE(live == sink.frames);
  // And the answers are in both: two groups said, delay and voice each.
  EXPECT_EQ(CountTextFrames(table_, keying_, text, kMaxWaveFrames, noisy) +
                2 * (AnswerDelayFrames(answers.delay_ms) + BandStage::LatencyFramesAt(kFrameRate)) +
                1000 + 100 * 3 + 1000 + 100 * 1,
            static_cast<std::int64_t>(live.size()));
  EXPECT_TRUE(Reports().empty());
}

}  // namespace
}  // namespace vellicord
