// The receiver's accuracy on rendered audio: text keyed by an imperfect
// fist (every length varied, one standard deviation 8.3 %, cut off at
// ±25 %) under band conditions (white noise at an SNR stated in 500 Hz,
// the receiver's 500 Hz filter, with and without Rayleigh fading at
// 0.3 Hz), at a pitch drawn from 400 to 1000 Hz, rendered by the project's
// own band keying at 44,100 frames a second and decoded with neither the
// pitch nor the speed given. Prints, per speed, the share of characters
// copied right (scored as a copy is) against the SNR, beside the SNR an
// ideal detector that knows the speed and the timing grid needs for 90 %;
// then the decoder's speed as a multiple of real time on one core (the
// thread's processor time over the audio's length). Where multimon-ng
// (Debian's) is installed, it decodes the same renders (halved to the
// 22,050 frames a second it reads) and its figures are printed beside,
// a sequence it reads as no character counting as one wrong character.
//
// Usage: vellicord-receive-bench [TABLE] [CHARACTERS] [SEED]
//        (defaults: ./Vellicord.dat, 150 characters per cell, 1)
#include <time.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "conditions/band_conditions.h"
#include "conditions/band_keying.h"
#include "conditions/random.h"
#include "model/code_table.h"
#include "model/keyer.h"
#include "model/text.h"
#include "practice/copy_score.h"
#include "random_words.h"
#include "receive/audio_decoder.h"

using namespace vellicord;
using vellicord::bench::RandomWords;
using vellicord::bench::TableCharacters;

namespace {

constexpr double kSpeeds[] = {15, 20, 25, 30, 40, 45};
// The ideal detector's SNR for 90 % of characters, dB in 500 Hz, by speed
// (none published for 45 WPM).
constexpr double kIdealDb[] = {-6.0, -4.6, -3.9, -2.6, -1.6, NAN};
constexpr double kSnrs[] = {20, 10, 6, 3, 1.5, 0, -1.5, -3, -4.5, -6};
constexpr double kFadingHz = 0.3;
constexpr double kFistPercent = 25.0 / 3;  // cut off at 3 sigma: ±25 %
constexpr double kLeadSeconds = 1.0;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

KeyingCopy KeyingAt(double wpm, double pitch_hz) {
  const double dot = 1200 / wpm;
  KeyingCopy k;
  k.Tone = pitch_hz;
  k.DotLen = dot;
  k.DushLen = 3 * dot;
  k.MarkSpaceLen = dot;
  k.CharSpaceLen = 3 * dot;
  k.WordSpaceLen = 7 * dot;
  return k;
}

// The text as heard under the conditions, full scale 1.
std::vector<float> Render(const CodeTable& table, const std::string& text, const KeyingCopy& k,
                          const BandConditions& conditions) {
  std::vector<std::string> problems;
  auto band = BandKeying::Make(k, conditions, table, &problems);
  if (!band) {
    std::fprintf(stderr, "vellicord-receive-bench: %s\n", problems.empty() ? "?" : problems[0].c_str());
    std::exit(1);
  }
  std::vector<std::int16_t> samples;
  std::vector<std::int16_t> block(4096);
  const auto lead = static_cast<std::size_t>(kLeadSeconds * 44100);
  samples.resize(lead);
  band->WriteIdle(samples);
  Keyer keyer(table, BlankCode::kExactlyBlank);
  keyer.Feed(text, [&](Element e, const TextToken&) {
    band->Begin(e);
    while (!band->ElementDone()) {
      const std::size_t n = band->Write(block);
      samples.insert(samples.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return true;
  });
  std::vector<std::int16_t> tail(lead + static_cast<std::size_t>(band->LatencyFrames()));
  band->WriteIdle(tail);
  samples.insert(samples.end(), tail.begin(), tail.end());
  std::vector<float> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) out[i] = samples[i] / 32768.0f;
  return out;
}

struct Tally {
  long sent = 0;
  long errors = 0;
  double Percent() const { return sent ? 100.0 * static_cast<double>(sent - errors) / sent : 100; }
};

double decode_cpu = 0;
double decoded_seconds = 0;

std::string Decode(const CodeTable& table, const std::vector<float>& audio) {
  const double start = CpuSeconds();
  AudioDecoder decoder(table, ReceiveSetup{});
  std::string text;
  constexpr std::size_t kBlock = 4096;
  for (std::size_t i = 0; i < audio.size(); i += kBlock) {
    decoder.Feed(std::span<const float>(audio).subspan(i, std::min(kBlock, audio.size() - i)));
    for (const DecodedChar& c : decoder.Poll()) text += c.text;
  }
  for (const DecodedChar& c : decoder.Finish()) text += c.text;
  if (std::getenv("VELLICORD_BENCH_SHOW")) {
    std::fprintf(stderr, "  found %.1f Hz, dot %.1f ms, %.1f dB\n", decoder.PitchHz().value_or(0),
                 decoder.DotMs().value_or(0), decoder.SnrDb().value_or(-99));
  }
  decode_cpu += CpuSeconds() - start;
  decoded_seconds += static_cast<double>(audio.size()) / 44100;
  return text;
}

bool HavePeer() { return std::system("command -v multimon-ng > /dev/null 2>&1") == 0; }

// multimon-ng's copy of the audio: 16-bit raw at 22,050 frames a second
// (every other frame: the band is far below 11 kHz), its "<...>" for
// elements it reads as no character taken as one unknown character.
std::string PeerDecode(const std::vector<float>& audio) {
  char path[] = "/tmp/vellicord-receive-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  std::vector<std::int16_t> raw;
  for (std::size_t i = 0; i < audio.size(); i += 2) {
    raw.push_back(static_cast<std::int16_t>(std::lround(std::clamp(audio[i], -1.0f, 1.0f) * 32767)));
  }
  const auto bytes = static_cast<ssize_t>(raw.size() * sizeof(std::int16_t));
  const bool written = write(fd, raw.data(), static_cast<std::size_t>(bytes)) == bytes;
  close(fd);
  std::string out;
  if (written) {
    const std::string command = std::string("multimon-ng -q -a MORSE_CW -t raw ") + path + " 2>/dev/null";
    if (FILE* pipe = popen(command.c_str(), "r")) {
      char buf[4096];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
      pclose(pipe);
    }
  }
  unlink(path);
  std::string text;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '<') {
      const std::size_t end = out.find('>', i);
      text += '?';
      if (end == std::string::npos) break;
      i = end;
    } else if (out[i] != '\n' && out[i] != '\r') {
      text += out[i];
    }
  }
  return text;
}

Tally Score(const std::string& sent, const std::string& copied, const CodeTable& table) {
  std::vector<std::string> sent_tokens, copied_tokens;
  std::string error;
  ScoringTokens(sent, &sent_tokens, &error);
  ScoringTokens(copied, &copied_tokens, &error);
  const CopyScore s = ScoreTokens(sent_tokens, copied_tokens, &table);
  return {s.sent, s.errors};
}

}  // namespace

int main(int argc, char** argv) {
  const char* table_path = argc > 1 ? argv[1] : "Vellicord.dat";
  const int characters = argc > 2 ? std::atoi(argv[2]) : 150;
  const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  const bool show = std::getenv("VELLICORD_BENCH_SHOW") != nullptr;
  CodeTable table;
  std::string error;
  if (table.LoadCodeTable(table_path, &error) != kTableOk) {
    std::fprintf(stderr, "vellicord-receive-bench: %s\n", error.c_str());
    return 1;
  }
  const std::vector<std::string> chars =
      TableCharacters(table, {Category::Letter, Category::Figure});
  const bool peer = HavePeer();
  Rng rng(seed, 7);
  for (const bool fading : {false, true}) {
    std::vector<std::vector<double>> peer_percent;
    std::printf("\n%s: characters copied right, %%, by SNR in 500 Hz (dB)\n",
                fading ? "Rayleigh fading at 0.3 Hz" : "Steady signal");
    std::printf("%5s %8s", "WPM", "ideal90");
    for (const double snr : kSnrs) std::printf(" %6.1f", snr);
    std::printf("\n");
    for (std::size_t s = 0; s < std::size(kSpeeds); ++s) {
      peer_percent.emplace_back();
      std::printf("%5.0f %8s", kSpeeds[s],
                  std::isnan(kIdealDb[s]) ? "-" : (std::to_string(kIdealDb[s]).substr(0, 4)).c_str());
      for (const double snr : kSnrs) {
        const std::string text = RandomWords(chars, characters, rng);
        const double pitch = rng.Uniform(400, 1000);
        BandConditions c;
        c.snr_db = snr;
        if (fading) c.fading_hz = kFadingHz;
        c.fist = {FistKind::kPercent, kFistPercent};
        c.seed = rng.Below(1u << 30) + 1;
        const std::vector<float> audio = Render(table, text, KeyingAt(kSpeeds[s], pitch), c);
        const std::string copied = Decode(table, audio);
        if (peer) peer_percent.back().push_back(Score(text, PeerDecode(audio), table).Percent());
        if (show) std::fprintf(stderr, "%.0f WPM %.1f dB %.0f Hz\n  sent %s\n  copy %s\n", kSpeeds[s], snr,
                               pitch, text.c_str(), copied.c_str());
        std::printf(" %6.1f", Score(text, copied, table).Percent());
        std::fflush(stdout);
      }
      std::printf("\n");
    }
    if (!peer) continue;
    std::printf("multimon-ng on the same files:\n");
    for (std::size_t s = 0; s < std::size(kSpeeds); ++s) {
      std::printf("%5.0f %8s", kSpeeds[s], "");
      for (const double p : peer_percent[s]) std::printf(" %6.1f", p);
      std::printf("\n");
    }
  }
  if (!peer) std::printf("\n(multimon-ng not installed: no peer figures)\n");
  std::printf("\nDecoder: %.0f s of audio in %.2f s of processor time: %.0f x real time\n",
              decoded_seconds, decode_cpu, decoded_seconds / decode_cpu);
  return 0;
}
