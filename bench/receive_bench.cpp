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
// Three tables: a steady signal (and the SNR each speed needs for 90 %,
// ours beside the ideal's and multimon-ng's); Rayleigh fading, with beside
// it what our own steady curve gives averaged over the fade's levels (the
// figure a receiver that followed the fade perfectly would reach); and another
// station 6 dB weaker 250 to 450 Hz away (keyed at a speed of its own,
// without noise, heard with the wanted one through a wide filter).
//
// Usage: vellicord-receive-bench [TABLE] [CHARACTERS] [SEED] [TSV]
//        (defaults: ./Vellicord.dat, 150 characters per cell, 1, none)
// TSV: a file for each cell's figures, a line each: table, WPM, SNR (dB),
// ours, multimon-ng's (empty when not run), ideal 90 % SNR (dB) — what
// bench/accuracy_picture.sh draws.
// The environment narrows a run: VELLICORD_BENCH_SPEEDS and
// VELLICORD_BENCH_SNRS (lists like "20,30"), VELLICORD_BENCH_TABLES (of
// steady, fading, neighbour), VELLICORD_BENCH_PEER=0 (no multimon-ng).
#include <time.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <utility>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cpu_time.h"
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
constexpr double kNeighbourSnrs[] = {10, 6, 3};
constexpr double kFadingHz = 0.3;
// The other station: this much weaker, this far away (either side), at a
// speed drawn from this range.
constexpr double kNeighbourDb = -6;
constexpr double kNeighbourLeastHz = 250;
constexpr double kNeighbourMostHz = 450;
constexpr double kNeighbourSlowestWpm = 12;
constexpr double kNeighbourFastestWpm = 45;
constexpr double kFistPercent = 25.0 / 3;  // cut off at 3 sigma: ±25 %
constexpr double kLeadSeconds = 1.0;

KeyingCopy KeyingAt(double wpm, double pitch_hz) { return KeyingCopy::Plain(wpm, pitch_hz); }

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

// The wanted tone's key-down power in a render at snr_db: the noise heard
// in the lead (before any key-down) times the SNR, over the receiver's
// filter's bandwidth in the 500 Hz the SNR is stated in.
double TonePower(const std::vector<float>& audio, double snr_db, double bandwidth_hz) {
  const auto n = static_cast<std::size_t>(0.9 * kLeadSeconds * 44100);
  double noise = 0;
  for (std::size_t i = 0; i < n && i < audio.size(); ++i) noise += audio[i] * audio[i];
  return noise / static_cast<double>(n) * std::pow(10, snr_db / 10) * 500 / bandwidth_hz;
}

// Another station added to the audio: its text keyed at its speed and
// pitch without noise, scaled to level_db under the wanted tone's power.
void AddStation(const CodeTable& table, const std::string& text, const KeyingCopy& k, Fist fist,
                double tone_power, double level_db, std::vector<float>* audio) {
  BandConditions plain;
  plain.fist = fist;
  std::vector<float> other = Render(table, text, k, plain);
  float peak = 0;
  for (const float x : other) peak = std::max(peak, std::abs(x));
  if (peak <= 0) return;
  const double gain = std::sqrt(tone_power * std::pow(10, level_db / 10) / (0.5 * peak * peak));
  for (std::size_t i = 0; i < audio->size() && i < other.size(); ++i) {
    (*audio)[i] = static_cast<float>((*audio)[i] + gain * other[i]);
  }
}

// A list of numbers from the environment ("20,30"), or the defaults.
std::vector<double> ListFromEnv(const char* name, std::span<const double> defaults) {
  const char* v = std::getenv(name);
  if (!v || !*v) return {defaults.begin(), defaults.end()};
  std::vector<double> out;
  for (const char* p = v; *p;) {
    char* end = nullptr;
    const double x = std::strtod(p, &end);
    if (end == p) break;
    out.push_back(x);
    p = *end == ',' ? end + 1 : end;
  }
  return out;
}

bool TableChosen(const char* table) {
  const char* v = std::getenv("VELLICORD_BENCH_TABLES");
  return !v || !*v || std::strstr(v, table) != nullptr;
}

// Our steady accuracy at snr_db, read between the cells measured (and held
// at the ends).
double SteadyAt(const std::vector<double>& snrs, const std::vector<double>& percent, double snr_db) {
  std::vector<std::pair<double, double>> points;
  for (std::size_t i = 0; i < snrs.size() && i < percent.size(); ++i) points.emplace_back(snrs[i], percent[i]);
  std::sort(points.begin(), points.end());
  if (points.empty()) return NAN;
  if (snr_db <= points.front().first) return std::max(0.0, points.front().second);
  if (snr_db >= points.back().first) return points.back().second;
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (snr_db <= points[i].first) {
      const double t = (snr_db - points[i - 1].first) / (points[i].first - points[i - 1].first);
      return std::max(0.0, points[i - 1].second + t * (points[i].second - points[i - 1].second));
    }
  }
  return points.back().second;
}

// The steady curve averaged over Rayleigh fading's levels at a mean of
// snr_db: the power exponential, taken at evenly spaced quantiles.
double SteadyUnderFading(const std::vector<double>& snrs, const std::vector<double>& percent, double snr_db) {
  constexpr int kQuantiles = 400;
  double sum = 0;
  for (int i = 0; i < kQuantiles; ++i) {
    const double level = -std::log(1 - (i + 0.5) / kQuantiles);
    sum += SteadyAt(snrs, percent, snr_db + 10 * std::log10(level));
  }
  return sum / kQuantiles;
}

// The SNR where the share copied first falls under 90 % (from the highest
// SNR down), read between the two cells around it; NAN where it never
// reaches 90 % or never falls under it.
double SnrFor90(const std::vector<double>& snrs, const std::vector<double>& percent) {
  std::vector<std::pair<double, double>> points;
  for (std::size_t i = 0; i < snrs.size() && i < percent.size(); ++i) points.emplace_back(snrs[i], percent[i]);
  std::sort(points.rbegin(), points.rend());
  for (std::size_t i = 1; i < points.size(); ++i) {
    const auto [high_snr, high] = points[i - 1];
    const auto [low_snr, low] = points[i];
    if (high >= 90 && low < 90) return low_snr + (high_snr - low_snr) * (90 - low) / (high - low);
    if (high < 90) return NAN;
  }
  return NAN;
}

struct Tally {
  long sent = 0;
  long errors = 0;
  double Percent() const { return sent ? 100.0 * static_cast<double>(sent - errors) / sent : 100; }
};

double decode_cpu = 0;
double decoded_seconds = 0;

std::string Decode(const CodeTable& table, const std::vector<float>& audio) {
  const double start = bench::ThreadCpuSeconds();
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
  decode_cpu += bench::ThreadCpuSeconds() - start;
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
  const bool peer = HavePeer() && !(std::getenv("VELLICORD_BENCH_PEER") &&
                                     std::string(std::getenv("VELLICORD_BENCH_PEER")) == "0");
  const std::vector<double> speeds = ListFromEnv("VELLICORD_BENCH_SPEEDS", kSpeeds);
  FILE* tsv = argc > 4 ? std::fopen(argv[4], "w") : nullptr;
  if (argc > 4 && !tsv) {
    std::fprintf(stderr, "vellicord-receive-bench: cannot write %s\n", argv[4]);
    return 1;
  }
  const auto ideal_of = [](double wpm) {
    for (std::size_t s = 0; s < std::size(kSpeeds); ++s) {
      if (kSpeeds[s] == wpm) return kIdealDb[s];
    }
    return static_cast<double>(NAN);
  };
  Rng rng(seed, 7);
  // Our steady figures by speed, for the fading table's comparison.
  std::vector<std::vector<double>> steady_percent(speeds.size());
  std::vector<double> steady_snrs;
  enum class Kind { kSteady, kFading, kNeighbour };
  for (const Kind kind : {Kind::kSteady, Kind::kFading, Kind::kNeighbour}) {
    const char* name = kind == Kind::kSteady ? "steady" : kind == Kind::kFading ? "fading" : "neighbour";
    if (!TableChosen(name)) continue;
    const std::vector<double> snrs =
        kind == Kind::kNeighbour ? ListFromEnv("VELLICORD_BENCH_SNRS", kNeighbourSnrs)
                                 : ListFromEnv("VELLICORD_BENCH_SNRS", kSnrs);
    if (kind == Kind::kSteady) steady_snrs = snrs;
    std::vector<std::vector<double>> peer_percent, our_percent;
    std::printf("\n%s: characters copied right, %%, by SNR in 500 Hz (dB)\n",
                kind == Kind::kSteady   ? "Steady signal"
                : kind == Kind::kFading ? "Rayleigh fading at 0.3 Hz"
                                        : "Another station 6 dB weaker, 250 to 450 Hz away");
    std::printf("%5s %8s", "WPM", "ideal90");
    for (const double snr : snrs) std::printf(" %6.1f", snr);
    std::printf("\n");
    for (std::size_t s = 0; s < speeds.size(); ++s) {
      const double wpm = speeds[s];
      peer_percent.emplace_back();
      our_percent.emplace_back();
      const double ideal = ideal_of(wpm);
      std::printf("%5.0f %8s", wpm, std::isnan(ideal) ? "-" : std::to_string(ideal).substr(0, 4).c_str());
      for (const double snr : snrs) {
        const std::string text = RandomWords(chars, characters, rng);
        const double pitch = rng.Uniform(400, 1000);
        BandConditions c;
        c.snr_db = snr;
        if (kind == Kind::kFading) c.fading_hz = kFadingHz;
        c.fist = {FistKind::kPercent, kFistPercent};
        c.seed = rng.Below(1u << 30) + 1;
        if (kind == Kind::kNeighbour) c.bandwidth_hz = 2400;  // the other station heard
        std::vector<float> audio = Render(table, text, KeyingAt(wpm, pitch), c);
        if (kind == Kind::kNeighbour) {
          const double away = rng.Uniform(kNeighbourLeastHz, kNeighbourMostHz);
          const double other_pitch = pitch - away >= 300 && rng.Below(2) == 0 ? pitch - away : pitch + away;
          const double other_wpm = rng.Uniform(kNeighbourSlowestWpm, kNeighbourFastestWpm);
          AddStation(table, RandomWords(chars, characters, rng), KeyingAt(other_wpm, other_pitch), c.fist,
                     TonePower(audio, snr, c.bandwidth_hz), kNeighbourDb, &audio);
        }
        const std::string copied = Decode(table, audio);
        const double ours = Score(text, copied, table).Percent();
        const double theirs = peer ? Score(text, PeerDecode(audio), table).Percent() : NAN;
        our_percent.back().push_back(ours);
        peer_percent.back().push_back(theirs);
        if (show) std::fprintf(stderr, "%.0f WPM %.1f dB %.0f Hz\n  sent %s\n  copy %s\n", wpm, snr,
                               pitch, text.c_str(), copied.c_str());
        if (tsv) {
          std::fprintf(tsv, "%s\t%g\t%g\t%.1f\t", name, wpm, snr, ours);
          if (peer) std::fprintf(tsv, "%.1f", theirs);
          std::fprintf(tsv, "\t%g\n", ideal);
        }
        std::printf(" %6.1f", ours);
        std::fflush(stdout);
      }
      std::printf("\n");
      if (kind == Kind::kSteady) steady_percent[s] = our_percent.back();
    }
    if (kind == Kind::kSteady) {
      std::printf("the SNR for 90 %% (dB): ours, the ideal's, how far apart%s\n", peer ? ", multimon-ng's" : "");
      for (std::size_t s = 0; s < speeds.size(); ++s) {
        const double ours = SnrFor90(snrs, our_percent[s]);
        const double ideal = ideal_of(speeds[s]);
        const auto cell = [](double x) { std::isnan(x) ? std::printf(" %6s", "-") : std::printf(" %6.1f", x); };
        std::printf("%5.0f %8s", speeds[s], "");
        cell(ours);
        cell(ideal);
        cell(ours - ideal);
        if (peer) cell(SnrFor90(snrs, peer_percent[s]));
        std::printf("\n");
      }
    }
    if (kind == Kind::kFading && !steady_snrs.empty()) {
      std::printf("our steady curve averaged over the fade's levels:\n");
      for (std::size_t s = 0; s < speeds.size(); ++s) {
        std::printf("%5.0f %8s", speeds[s], "");
        for (const double snr : snrs) std::printf(" %6.1f", SteadyUnderFading(steady_snrs, steady_percent[s], snr));
        std::printf("\n");
      }
    }
    if (!peer) continue;
    std::printf("multimon-ng on the same files:\n");
    for (std::size_t s = 0; s < speeds.size(); ++s) {
      std::printf("%5.0f %8s", speeds[s], "");
      for (const double p : peer_percent[s]) std::printf(" %6.1f", p);
      std::printf("\n");
    }
  }
  if (tsv) std::fclose(tsv);
  if (!peer) std::printf("\n(multimon-ng not run: no peer figures)\n");
  std::printf("\nDecoder: %.0f s of audio in %.2f s of processor time: %.0f x real time\n",
              decoded_seconds, decode_cpu, decoded_seconds / decode_cpu);
  return 0;
}
