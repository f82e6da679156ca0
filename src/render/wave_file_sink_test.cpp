#include "render/wave_file_sink.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "test_util.h"

namespace vellicord {
namespace {

using testing::Names;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// The bytes written out by hand: the header with the final sizes, then each
// sample little-endian in both channels, whatever pieces the frames came in.
TEST(WaveFileSinkTest, WritesTheHeaderAndEachSampleTwiceLittleEndian) {
  TempDir dir;
  WaveFileSink sink;
  const std::int16_t samples[] = {0, 1, -1, 0x1234, 32767, -32768};
  for (int file = 0; file < 2; ++file) {  // the second file starts from another provisional header
    ASSERT_TRUE(sink.Begin(dir / "out.wav")) << sink.SinkError();
    ASSERT_TRUE(sink.TakeFrames(samples, 1));
    ASSERT_TRUE(sink.TakeFrames(samples + 1, 0));
    ASSERT_TRUE(sink.TakeFrames(samples + 1, 5));
    ASSERT_TRUE(sink.Finish()) << sink.SinkError();
    const unsigned char expected[] = {
        0x52, 0x49, 0x46, 0x46, 0x3c, 0x00, 0x00, 0x00, 0x57, 0x41, 0x56, 0x45, 0x66, 0x6d, 0x74,
        0x20, 0x10, 0x00, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 0x44, 0xac, 0x00, 0x00, 0x10, 0xb1,
        0x02, 0x00, 0x04, 0x00, 0x10, 0x00, 0x64, 0x61, 0x74, 0x61, 0x18, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0xff, 0xff, 0xff, 0xff,
        0x34, 0x12, 0x34, 0x12, 0xff, 0x7f, 0xff, 0x7f, 0x00, 0x80, 0x00, 0x80};
    EXPECT_EQ(ReadFile(dir / "out.wav"), std::string(reinterpret_cast<const char*>(expected),
                                                     sizeof expected))
        << "file " << file;
  }
}

// Frames past the limit are refused whole, with the file named; the sink
// stays failed, and abandoning keeps the previous file.
TEST(WaveFileSinkTest, RefusesFramesPastItsLimit) {
  TempDir dir;
  const auto path = dir / "out.wav";
  WriteFile(path, "previous");
  WaveFileSink sink(5);
  EXPECT_EQ(sink.FrameLimit(), 5);
  const std::vector<std::int16_t> samples(4, 100);
  ASSERT_TRUE(sink.Begin(path)) << sink.SinkError();
  EXPECT_TRUE(sink.TakeFrames(samples.data(), 4));
  EXPECT_FALSE(sink.TakeFrames(samples.data(), 2));
  EXPECT_EQ(sink.SinkError(), sink.TooLongMessage(path.string()));
  EXPECT_NE(sink.SinkError().find("too long for one WAV file"), std::string::npos);
  EXPECT_NE(sink.SinkError().find(path.string()), std::string::npos);
  EXPECT_FALSE(sink.TakeFrames(samples.data(), 1)) << "a failed file takes nothing more";
  sink.Abandon();
  EXPECT_EQ(ReadFile(path), "previous");
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"out.wav"});
  EXPECT_FALSE(sink.Finish());

  // A fresh file at the limit itself is fine.
  ASSERT_TRUE(sink.Begin(path)) << sink.SinkError();
  EXPECT_TRUE(sink.TakeFrames(samples.data(), 4));
  EXPECT_TRUE(sink.TakeFrames(samples.data(), 1));
  ASSERT_TRUE(sink.Finish()) << sink.SinkError();
  EXPECT_EQ(ReadFile(path).size(), 44u + 4 * 5);
}

}  // namespace
}  // namespace vellicord
