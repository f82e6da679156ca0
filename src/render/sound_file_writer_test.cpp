// The compressed formats, read back with libsndfile: the right length, the
// marks and gaps where they were keyed, the tags; and the file rules the WAV
// writer keeps (an abandoned file leaves the old one untouched).
#include "render/sound_file_writer.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "model/code_table.h"
#include "model/tone.h"
#include "render/cw_write.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::Names;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Alternating 200 ms marks and 300 ms gaps, n of each, as the renderer keys them.
std::vector<std::int16_t> Keyed(int n) {
  // At 44,100 frames a second a mark is 8,820 frames and a gap 13,230, so each pair takes 22,050
  // frames or half a second; Keyed(6) gives 132,300 frames. KeyedSample gets the position both as
  // a frame index and as a time in milliseconds within the 200 ms mark.
  KeyingCopy k;
  std::vector<std::int16_t> out;
  const int mark = kFrameRate / 5, gap = kFrameRate * 3 / 10;
  for (int i = 0; i < n; ++i) {
    for (int f = 0; f < mark; ++f) out.push_back(KeyedSample(k, f, f * kFramePeriodMs, 200.0));
    out.insert(out.end(), gap, 0);
  }
  return out;
}

struct Decoded {
  SF_INFO info{};
  std::vector<float> samples;
  std::string title, artist, comment;
};

Decoded Decode(const std::filesystem::path& path) {
  Decoded d;
  // A file that cannot be opened marks the test failed but returns an empty Decoded, so the
  // caller's checks go on against zeros.
  SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &d.info);
  if (sf == nullptr) {
    ADD_FAILURE() << path << ": " << sf_strerror(nullptr);
    return d;
  }
  auto tag = [&](int id) {
    const char* s = sf_get_string(sf, id);
    return std::string(s ? s : "");
  };
  d.title = tag(SF_STR_TITLE);
  d.artist = tag(SF_STR_ARTIST);
  d.comment = tag(SF_STR_COMMENT);
  std::vector<float> buf(4096 * static_cast<std::size_t>(d.info.channels));
  while (sf_count_t n = sf_readf_float(sf, buf.data(), 4096)) {
    for (sf_count_t i = 0; i < n; ++i) d.samples.push_back(buf[static_cast<std::size_t>(i * d.info.channels)]);
  }
  sf_close(sf);
  return d;
}

// Root mean square over a window in seconds: 0.05 to 0.15 at 44,100 covers 4,410 samples. The sum
// is divided by the whole window, so samples missing past the end count as silence.
double Rms(const std::vector<float>& s, double from_s, double to_s, int rate) {
  const auto a = static_cast<std::size_t>(from_s * rate), b = static_cast<std::size_t>(to_s * rate);
  double sum = 0;
  for (std::size_t i = a; i < b && i < s.size(); ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / double(b - a));
}

struct FormatCase {
  AudioFormat format;
  int rate;  // frames a second in the file
};

class SoundFileFormatTest : public ::testing::TestWithParam<FormatCase> {};

// Takes a format through Open, uneven Writes and Close, then decodes the result. The 132,300
// frames fill two blocks of 65,536 and leave 1,228, so both the hand-over in Write and the
// remainder in Close are used.
TEST_P(SoundFileFormatTest, DecodesToTheKeyedLengthMarksAndTags) {
  const FormatCase c = GetParam();
  TempDir dir;
  const auto path = dir / ("out." + std::string(FormatName(c.format)));
  const std::vector<std::int16_t> keyed = Keyed(6);  // 3 s
  SoundFileWriter w;
  SoundFileSettings s;
  s.format = c.format;
  s.title = "Lesson 1";
  KeyingParameters values;
  values.Speed = 20;
  EXPECT_EQ(AudioComment(values), "Speed 20 WPM, tone 800 Hz");
  values.EffectiveSpeed = 10;
  s.comment = AudioComment(values);
  EXPECT_EQ(s.comment, "Speed 20 WPM, effective 10 WPM, tone 800 Hz");
  ASSERT_TRUE(w.Open(path, s)) << w.ErrorText();
  // In uneven pieces, as characters come.
  for (std::size_t at = 0; at < keyed.size();) {
    // The pieces run 1, 2, 4, 8 and so on; the modulus keeps each to at most 7,919 frames, so at
    // 8,191 the piece drops to 273.
    const std::size_t n = std::min<std::size_t>(keyed.size() - at, 1 + at % 7919);
    ASSERT_TRUE(w.Write(&keyed[at], n)) << w.ErrorText();
    at += n;
  }
  ASSERT_TRUE(w.Close()) << w.ErrorText();
  // Counts the frames given to Write, so Opus gives the same number although its file runs at
  // 48,000.
  EXPECT_EQ(w.FrameCount(), static_cast<std::int64_t>(keyed.size()));
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{path.filename().string()});

  const Decoded d = Decode(path);
  EXPECT_EQ(d.info.channels, 1);
  EXPECT_EQ(d.info.samplerate, c.rate);
  const double want_s = double(keyed.size()) / kFrameRate;
  const double got_s = double(d.samples.size()) / c.rate;
  // Compared in seconds because the file's rate may differ from the input's; 50 ms allows for the
  // padding that lossy coders add.
  EXPECT_NEAR(got_s, want_s, 0.050);
  // Marks at 0.5 s × i + (0 to 0.2 s), silence between.
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    // The windows keep clear of the edges, where lossy coding smears the sound: for i = 1 the mark
    // is measured from 0.55 to 0.65 s and the gap from 0.78 to 0.95 s.
    EXPECT_GT(Rms(d.samples, 0.5 * i + 0.05, 0.5 * i + 0.15, c.rate), 0.55);
    EXPECT_LT(Rms(d.samples, 0.5 * i + 0.28, 0.5 * i + 0.45, c.rate), 0.02);
  }
  EXPECT_EQ(d.title, "Lesson 1");
  EXPECT_EQ(d.artist, "Vellicord");
  EXPECT_EQ(d.comment, "Speed 20 WPM, effective 10 WPM, tone 800 Hz");
}

INSTANTIATE_TEST_SUITE_P(Formats, SoundFileFormatTest,
                         ::testing::Values(FormatCase{AudioFormat::kOgg, 44100},
                                           FormatCase{AudioFormat::kOpus, 48000},
                                           FormatCase{AudioFormat::kFlac, 44100},
                                           FormatCase{AudioFormat::kMp3, 44100}),
                         [](const auto& info) { return std::string(FormatName(info.param.format)); });

// Through the renderer: the lossless FLAC file holds exactly the samples of
// the WAV file's channels, and a cancelled render keeps the old file.
TEST(SoundFileWriterTest, RenderIntoASinkGivesTheWaveFilesSamples) {
  CodeTable table;
  ASSERT_EQ(table.LoadCodeTable(testing::ShippedTable()), kTableOk);
  TempDir dir;
  KeyingCopy keying;
  keying.Tone = 650;
  TCWWrite writer(table);
  const std::string text = "CQ [AR] 5NN ｲﾛﾊ";
  ASSERT_EQ(writer.Render(dir / "out.wav", text, keying, nullptr, nullptr).outcome,
            TCWWrite::RenderOutcome::kDone);
  SoundFileSettings s;
  s.format = AudioFormat::kFlac;
  SoundFileSink sink(s);
  const auto r = writer.Render(dir / "out.flac", text, keying, nullptr, nullptr, &sink);
  ASSERT_EQ(r.outcome, TCWWrite::RenderOutcome::kDone) << r.error;

  const std::string wav = ReadFile(dir / "out.wav");
  ASSERT_GT(wav.size(), 44u);
  const std::size_t frames = (wav.size() - 44) / 4;
  EXPECT_EQ(writer.FrameCount(), static_cast<std::int64_t>(frames));
  SF_INFO info{};
  SNDFILE* sf = sf_open((dir / "out.flac").c_str(), SFM_READ, &info);
  ASSERT_NE(sf, nullptr);
  // One sample of extra room lets a FLAC file that is too long show up as a larger count.
  std::vector<std::int16_t> flac(frames + 1);
  EXPECT_EQ(sf_read_short(sf, flac.data(), static_cast<sf_count_t>(flac.size())),
            static_cast<sf_count_t>(frames));
  sf_close(sf);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    std::int16_t left;
    // Copied because the bytes in the string need not be aligned for an int16_t; the left channel
    // comes first in each frame.
    std::memcpy(&left, &wav[44 + 4 * i], 2);
    differing += left != flac[i];
  }
  EXPECT_EQ(differing, 0u);

  // Cancelled after the first character: the FLAC file stays as it was.
  WriteFile(dir / "out.flac", "previous");
  int asked = 0;
  // The callback answers false the first time and true from the second on. The same sink is used
  // again after its finished file.
  EXPECT_EQ(writer.Render(dir / "out.flac", text, keying, nullptr, [&] { return ++asked > 1; }, &sink)
                .outcome,
            TCWWrite::RenderOutcome::kCancelled);
  EXPECT_EQ(ReadFile(dir / "out.flac"), "previous");
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"out.flac", "out.wav"}));
}

TEST(SoundFileWriterTest, AbandonedOrDestroyedMidWayLeavesTheOldFile) {
  TempDir dir;
  const auto path = dir / "old.ogg";
  WriteFile(path, "previous");
  // 441,000 frames make six full blocks, more than the queue holds, and leave 47,784 frames in
  // block_ for Abandon to drop.
  const std::vector<std::int16_t> keyed = Keyed(20);
  SoundFileSettings s;
  {
    SoundFileWriter w;
    ASSERT_TRUE(w.Open(path, s)) << w.ErrorText();
    ASSERT_TRUE(w.Write(keyed.data(), keyed.size()));
    EXPECT_EQ(Names(dir.path()).size(), 2u);  // the temporary file beside it
    w.Abandon();
    EXPECT_EQ(ReadFile(path), "previous");
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"old.ogg"});
    // Usable again after abandoning.
    ASSERT_TRUE(w.Open(path, s)) << w.ErrorText();
    // Left open on purpose: only the destructor ends this file.
    ASSERT_TRUE(w.Write(keyed.data(), keyed.size()));
  }  // destroyed while open
  EXPECT_EQ(ReadFile(path), "previous");
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"old.ogg"});
}

TEST(SoundFileWriterTest, ErrorsNameTheFileAndTheReason) {
  TempDir dir;
  SoundFileWriter w;
  SoundFileSettings s;
  s.format = AudioFormat::kMp3;
  const auto missing = dir / "no-such-folder" / "out.mp3";
  EXPECT_FALSE(w.Open(missing, s));
  EXPECT_NE(w.ErrorText().find(missing.string()), std::string::npos) << w.ErrorText();
  EXPECT_NE(w.ErrorText().find("No such file or directory"), std::string::npos) << w.ErrorText();

  // A full disk while encoding: the failure is reported by Write or Close,
  // never as success.
  if (std::filesystem::exists("/dev/full")) {
    const std::vector<std::int16_t> keyed = Keyed(40);
    ASSERT_TRUE(w.Open("/dev/full", s)) << w.ErrorText();
    // The encoder fails on its own thread, so whether Write already sees it depends on timing;
    // either result is accepted here.
    bool ok = w.Write(keyed.data(), keyed.size());
    // Close stands first so that it runs even after a failed Write.
    ok = w.Close() && ok;
    EXPECT_FALSE(ok);
    EXPECT_NE(w.ErrorText().find("/dev/full"), std::string::npos) << w.ErrorText();
    EXPECT_NE(w.ErrorText().find("No space left on device"), std::string::npos) << w.ErrorText();
  }
  // Without an encoder even an empty Write is refused, before the pointer is looked at.
  EXPECT_FALSE(w.Write(nullptr, 0));  // nothing open
}

}  // namespace
}  // namespace vellicord
