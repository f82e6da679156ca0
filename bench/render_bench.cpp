// Renders at least 30 minutes of Morse audio and, in the same run, a bare
// loop that computes one std::sin per frame and writes 16-bit stereo frames
// through a 64 KiB buffer to a file of the same length; prints both times
// (and how much of the renderer's went into closing the file, which syncs it
// to disk; the bare loop does not), the ratio, and the peak memory of the
// process. Then the same text again under band conditions (noise, the
// receiver filter, fading and two other stations), with its speed beside
// the plain render's.
//
// Usage: vellicord-bench [TABLE] [MINUTES]   (defaults: ./Vellicord.dat, 30)
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/code_table.h"
#include "model/settings_names.h"
#include "conditions/band_conditions.h"
#include "model/text.h"
#include "render/cw_write.h"

using namespace vellicord;

namespace {

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The reference: one sine per frame into a 64 KiB buffer, written to a file.
double BareLoop(const char* path, std::int64_t frames) {
  auto start = std::chrono::steady_clock::now();
  FILE* f = std::fopen(path, "wb");
  if (!f) return -1;
  std::vector<std::int16_t> buf(64 * 1024 / 2);
  std::size_t used = 0;
  for (std::int64_t i = 0; i < frames; ++i) {
    auto s = static_cast<std::int16_t>(std::sin(static_cast<double>(i % kFrameRate) * 0.11398) * 32000);
    buf[used++] = s;
    buf[used++] = s;
    if (used == buf.size()) {
      if (std::fwrite(buf.data(), 2, used, f) != used) return -1;
      used = 0;
    }
  }
  std::fwrite(buf.data(), 2, used, f);
  std::fclose(f);
  return Seconds(std::chrono::steady_clock::now() - start);
}

struct RenderTimes {
  double render_s = 0;
  double close_s = 0;
  std::int64_t frames = 0;
  std::size_t chars = 0;
};

// Renders words over and over, one character per call as the save command
// does, until target_frames; false (with the reason printed) on failure.
bool RenderWords(const CodeTable& table, const std::vector<std::string>& words,
                 std::int64_t target_frames, const BandConditions& conditions,
                 const std::string& out, RenderTimes* times) {
  TCWWrite writer(table);
  writer.SetConditions(conditions);
  if (writer.OpenFile(out) != 0) {
    std::fprintf(stderr, "vellicord-bench: %s\n", writer.ErrorText().c_str());
    return false;
  }
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t w = 0; writer.FrameCount() < target_frames; ++w) {
    const std::string& word = words[w % words.size()];
    for (std::size_t pos = 0; pos < word.size();) {
      const std::size_t n = CharLength(word, pos);
      if (writer.WriteText(std::string_view(word).substr(pos, n)) != 0) {
        std::fprintf(stderr, "vellicord-bench: %s\n", writer.ErrorText().c_str());
        return false;
      }
      pos += n;
      ++times->chars;
    }
  }
  const auto close_start = std::chrono::steady_clock::now();
  if (writer.CloseFile() != 0) {
    std::fprintf(stderr, "vellicord-bench: %s\n", writer.ErrorText().c_str());
    return false;
  }
  const auto end = std::chrono::steady_clock::now();
  times->render_s = Seconds(end - start);
  times->close_s = Seconds(end - close_start);
  times->frames = writer.FrameCount();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* table_path = argc > 1 ? argv[1] : kCodeTableFileName;
  const double minutes = argc > 2 ? std::atof(argv[2]) : 30;
  CodeTable table;
  std::string error;
  if (table.LoadCodeTable(table_path, &error) != kTableOk) {
    std::fprintf(stderr, "vellicord-bench: %s\n", error.c_str());
    return 1;
  }
  // 12 WPM: one PARIS word lasts 5 s. Mix in figures, punctuation and groups.
  const std::string words[] = {"PARIS ", "CQ DE JA1XYZ K ", "599 73 [AR] ", "QTH TOKYO? ",
                               "ﾓｰﾙｽ ﾂｳｼﾝ "};
  const std::string dir = "/tmp";
  const std::string out = dir + "/vellicord-bench.wav";
  const std::string ref = dir + "/vellicord-bench-ref.raw";

  const auto target_frames = static_cast<std::int64_t>(minutes * 60 * kFrameRate);
  const std::vector<std::string> word_list(std::begin(words), std::end(words));
  const long rss_before = PeakKiB();
  RenderTimes plain;
  if (!RenderWords(table, word_list, target_frames, {}, out, &plain)) return 1;
  const long rss_after = PeakKiB();
  const double render_s = plain.render_s;
  const double close_s = plain.close_s;
  const std::int64_t frames = plain.frames;
  const std::size_t chars = plain.chars;
  const double audio_s = static_cast<double>(frames) / kFrameRate;

  // Under conditions: noise at 10 dB in 500 Hz, slow fading, two stations.
  BandConditions band;
  band.snr_db = 10;
  band.fading_hz = 0.3;
  band.qrm_stations = 2;
  RenderTimes conditioned;
  if (!RenderWords(table, word_list, target_frames, band, out, &conditioned)) return 1;
  const double band_audio_s = static_cast<double>(conditioned.frames) / kFrameRate;

  const double bare_s = BareLoop(ref.c_str(), frames);
  std::remove(out.c_str());
  std::remove(ref.c_str());
  if (bare_s < 0) {
    std::fprintf(stderr, "vellicord-bench: cannot write %s\n", ref.c_str());
    return 1;
  }
  std::printf("audio:      %.1f min (%lld frames, %zu characters)\n", audio_s / 60,
              static_cast<long long>(frames), chars);
  std::printf("renderer:   %.3f s  (%.0fx realtime; %.3f s of it closing the file, to disk)\n",
              render_s, audio_s / render_s, close_s);
  std::printf("bare loop:  %.3f s  (%.0fx realtime)\n", bare_s, audio_s / bare_s);
  std::printf("speed ratio renderer/bare: %.2f (target >= 2.00)\n", bare_s / render_s);
  std::printf("peak RSS:   %ld KiB before rendering, %ld KiB after\n", rss_before, rss_after);
  std::printf("side by side, the same text:\n");
  std::printf("  plain:              %7.3f s  (%.0fx realtime)\n", render_s, audio_s / render_s);
  std::printf("  under conditions:   %7.3f s  (%.0fx realtime; target >= 300x)  noise 10 dB in "
              "500 Hz, fading 0.3 Hz, 2 other stations\n",
              conditioned.render_s, band_audio_s / conditioned.render_s);
  return 0;
}
