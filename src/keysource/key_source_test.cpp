/*
 * Checks the parts of a key source that need no device: the table that turns MIDI messages into
 * contact movements, the mapping of device stamps onto the steady clock, and the settings' way
 * into a file and back. The stamp tests make a series of calls on one mapper, since each result
 * depends on the offset kept from those before. The settings tests compare whole structs, so a
 * stray change in another field fails them too.
 */
#include "keysource/key_source.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "keysource/key_source_settings.h"
#include "keysource/midi_adapters.h"
#include "model/profile.h"
#include "test_util.h"

namespace vellicord {
namespace {

TEST(MidiAdapterTest, NotesMoveTheContactsTheirRowNames) {
  const MidiAdapter& usb = *MidiAdapterNamed("usb");
  const MidiAdapter& small = *MidiAdapterNamed("small");
  struct Case {
    const MidiAdapter* adapter;
    std::vector<std::uint8_t> message;
    std::optional<MidiMove> move;
  };
  const Case cases[] = {
      {&usb, {0x90, 0, 100}, MidiMove{KeyInput::kStraight, true}},
      {&usb, {0x80, 0, 0}, MidiMove{KeyInput::kStraight, false}},
      {&usb, {0x91, 1, 1}, MidiMove{KeyInput::kDot, true}},  // any channel
      {&usb, {0x90, 2, 0}, MidiMove{KeyInput::kDash, false}},  // velocity 0 is a note-off
      {&usb, {0x90, 20, 64}, std::nullopt},                    // not this adapter's
      {&small, {0x90, 20, 64}, MidiMove{KeyInput::kDot, true}},
      {&small, {0x8F, 21, 64}, MidiMove{KeyInput::kDash, false}},
      {&small, {0x90, 1, 64}, std::nullopt},
      {&usb, {0xB0, 1, 2}, std::nullopt},  // a control change
      {&usb, {0x90, 1}, std::nullopt},     // cut short
  };
  for (const Case& c : cases) {
    // The failure text prints the first two bytes, so a message in the table needs at least two,
    // even the one cut short.
    EXPECT_EQ(MidiMessageMove(*c.adapter, c.message), c.move)
        << c.adapter->stored << " " << int(c.message[0]) << " " << int(c.message[1]);
  }
  EXPECT_EQ(MidiAdapterNamed("none"), nullptr);
}

TEST(MidiAdapterTest, TheUsbAdapterIsSwitchedToMidiAndToPassingThePaddlesThrough) {
  const std::span<const std::uint8_t> command = MidiAdapterNamed("usb")->start_command;
  const std::vector<std::uint8_t> bytes(command.begin(), command.end());
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xB0, 0x00, 0x7F, 0xC0, 0x00}));
}

TEST(StampMapperTest, StampsLieOnTheClockByTheLeastDelaySeen) {
  StampMapper m;
  // The device's clock is 1000 ms behind; the events arrive 3, 1 and 5 ms
  // after they happened.
  EXPECT_DOUBLE_EQ(m.Map(0, 1003), 1003);
  // The first call set the offset to 1003. Here it may rise to 1003.1, but the new difference,
  // 1101 - 100 = 1001, is smaller and replaces it. The next call allows 1001.1, which is less than
  // its own 1005, and so gives 200 + 1001.1 = 1201.1.
  EXPECT_DOUBLE_EQ(m.Map(100, 1101), 1101);
  // A late arrival keeps its own time, by the least delay.
  EXPECT_NEAR(m.Map(200, 1205), 1201, 0.2);
}

TEST(StampMapperTest, ADeviceClockThatRunsSlowIsFollowed) {
  StampMapper m;
  // The device's stamps run 0.05 % slow: after 100 s they are 50 ms behind.
  double mapped = 0;
  // Each 100 ms step widens the true offset by 0.05 ms while the allowance lets it rise by about
  // 0.1 ms, so the latest arrival keeps setting it. Without the allowance the last result would be
  // 50 ms early.
  for (int i = 0; i <= 1000; ++i) {
    const double real = 100.0 * i;
    mapped = m.Map(real * (1 - 5e-4), real + 1);
  }
  EXPECT_NEAR(mapped, 100000 + 1, 2.0);
}

TEST(KeySourceSettingsTest, AFileWithoutTheSectionKeysWithTheWindowOnly) {
  testing::TempDir dir;
  ProfileFile file(dir.path() / "Vellicord.ini");
  EXPECT_EQ(ReadKeySourceSettings(file), KeySourceSettings{});
  EXPECT_EQ(KeySourceSettings{}.kind, KeySourceKind::kWindow);
}

TEST(KeySourceSettingsTest, WhatIsWrittenIsReadBackAndBadValuesKeepTheDefaults) {
  testing::TempDir dir;
  const auto path = dir.path() / "Vellicord.ini";
  {
    ProfileFile file(path);
    KeySourceSettings now;
    now.kind = KeySourceKind::kSerial;
    now.midi_port = "jack:keys";
    now.midi_adapter = "small";
    now.serial_port = "/dev/ttyS1";
    now.serial.supply = kLineRts;
    now.serial.input[0] = 0;
    now.serial.input[1] = kLineDcd;
    now.serial.input[2] = kLineRi;
    now.serial.debounce_ms = 2.5;
    std::string error;
    ASSERT_TRUE(WriteKeySourceSettings(file, KeySourceSettings{}, now, &error)) << error;
    ProfileFile again(path);
    EXPECT_EQ(ReadKeySourceSettings(again), now);
  }
  // Each value is refused for its own reason: no source is stored as "radio", CTS is not a supply
  // line, DTR is not an input, XYZ is no line, -3 is below 0 and the port is empty.
  testing::WriteFile(path,
                "[KEYSOURCE]\nSource=radio\nSerialSupply=CTS\nSerialDot=DTR\nSerialDash=XYZ\n"
                "SerialDebounceMs=-3\nSerialPort=\n");
  ProfileFile bad(path);
  EXPECT_EQ(ReadKeySourceSettings(bad), KeySourceSettings{});
}

TEST(KeySourceSettingsTest, LinesAreNamedAsTheFileWritesThem) {
  unsigned lines = 0;
  EXPECT_TRUE(LinesFromText(" dtr , RTS", &lines));
  EXPECT_EQ(lines, kLineDtr | kLineRts);
  EXPECT_EQ(LinesText(lines), "DTR,RTS");
  EXPECT_TRUE(LinesFromText("none", &lines));
  EXPECT_EQ(lines, 0u);
  EXPECT_EQ(LinesText(0), "none");
  EXPECT_FALSE(LinesFromText("CTS,TXD", &lines));
}

}  // namespace
}  // namespace vellicord
