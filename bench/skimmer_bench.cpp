// The skimmer over a busy band: stations at pitches across 300 to 2900 Hz
// (two of them 100 Hz apart), at 15 to 40 WPM, 0 to 25 dB over the noise
// in 500 Hz, each keyed by an imperfect fist (every length varied, one
// standard deviation 8.3 %, cut off at ±25 %) with texts of random words
// and a callsign, mixed in white noise at 44,100 frames a second. Prints,
// per station, what the skimmer found (pitch, speed, SNR) and the share of
// its characters copied right; then the skimmer's speed as a multiple of
// real time on one core (the thread's processor time over the audio's
// length), at 44.1 and 8 kHz input; then, listening live through a paced
// source that gives 10 ms blocks on a clock of its own, how long after its
// character space has passed each character is handed on.
//
// Usage: vellicord-skimmer-bench [TABLE] [SECONDS] [SEED]
//        (defaults: ./Vellicord.dat, 60 s of band, 1)
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cpu_time.h"
#include "conditions/random.h"
#include "model/code_table.h"
#include "model/keyer.h"
#include "practice/copy_score.h"
#include "random_words.h"
#include "receive/live_listener.h"
#include "receive/skimmer.h"

using namespace vellicord;
using vellicord::bench::RandomWords;
using vellicord::bench::TableCharacters;

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr int kRate = 44100;
constexpr double kNoiseDb = -45;  // the noise in 500 Hz, under a full-scale sine
constexpr double kFistPercent = 25.0 / 3;

struct Station {
  double pitch_hz, wpm, snr_db;
  std::string text;
  std::vector<KeySpan> marks;
};

// Keys the station's text from start_ms on, each length varied by the fist.
void Key(const CodeTable& table, Station& s, double start_ms, Rng& rng) {
  const KeyingCopy k = KeyingCopy::Plain(s.wpm);
  double t = start_ms;
  Keyer keyer(table, BlankCode::kExactlyBlank);
  keyer.Feed(s.text, [&](Element e, const TextToken&) {
    const double spread = std::clamp(rng.Gaussian() * kFistPercent / 100, -0.25, 0.25);
    const double length = ElementLength(k, e) * (1 + spread);
    if (IsMark(e)) s.marks.push_back({t, t + length});
    t += length;
    return true;
  });
}

std::vector<float> Mix(const std::vector<Station>& stations, double seconds, Rng& rng) {
  std::vector<float> audio(static_cast<std::size_t>(seconds * kRate));
  for (const Station& s : stations) {
    const double amplitude = std::pow(10.0, (s.snr_db + kNoiseDb) / 20);
    for (const KeySpan& m : s.marks) {
      const auto first = static_cast<std::size_t>(m.down_ms * kRate / 1000);
      const auto last = std::min(audio.size(), static_cast<std::size_t>(m.up_ms * kRate / 1000));
      for (std::size_t n = first; n < last; ++n) {
        const double t_ms = 1000.0 * static_cast<double>(n) / kRate;
        const double env = std::clamp(std::min(t_ms - m.down_ms, m.up_ms - t_ms) / 4, 0.0, 1.0);
        audio[n] += static_cast<float>(amplitude * env * std::sin(kTwoPi * s.pitch_hz * t_ms / 1000));
      }
    }
  }
  const double sigma = std::sqrt(0.5 * std::pow(10.0, kNoiseDb / 10) * kRate / 1000);
  for (float& x : audio) x += static_cast<float>(sigma * rng.Gaussian());
  return audio;
}

double Percent(const CodeTable& table, const std::string& sent, const std::string& copied) {
  std::vector<std::string> a, b;
  std::string error;
  ScoringTokens(sent, &a, &error);
  ScoringTokens(copied, &b, &error);
  const CopyScore s = ScoreTokens(a, b, &table);
  return s.sent ? 100.0 * static_cast<double>(s.sent - s.errors) / static_cast<double>(s.sent) : 100;
}

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The audio decoded by a skimmer fed at rate, a block at a time: each
// signal's text, and the thread's processor seconds it took.
std::map<int, std::string> Skim(const CodeTable& table, const std::vector<float>& audio, int rate,
                                std::vector<SkimmedSignal>* signals, double* cpu) {
  const double start = bench::ThreadCpuSeconds();
  Skimmer skimmer(table, rate);
  std::map<int, std::string> text;
  const auto take = [&](const std::vector<SkimmedChars>& got) {
    for (const SkimmedChars& s : got) {
      for (const DecodedChar& c : s.chars) text[s.id] += c.text;
    }
  };
  constexpr std::size_t kBlock = 4096;
  for (std::size_t i = 0; i < audio.size(); i += kBlock) {
    skimmer.Feed(std::span<const float>(audio).subspan(i, std::min(kBlock, audio.size() - i)));
    take(skimmer.Poll());
  }
  take(skimmer.Finish());
  *cpu = bench::ThreadCpuSeconds() - start;
  *signals = skimmer.Signals();
  return text;
}

// Every 5th sample: 44.1 kHz brought to 8,820 Hz (the band lies far below
// its half), as an 8 kHz input would come.
std::vector<float> Decimated(const std::vector<float>& audio) {
  std::vector<float> out;
  for (std::size_t i = 0; i < audio.size(); i += 5) out.push_back(audio[i]);
  return out;
}

double Quantile(std::vector<double> v, double share) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(share * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  const char* table_path = argc > 1 ? argv[1] : "Vellicord.dat";
  const double seconds = argc > 2 ? std::atof(argv[2]) : 60;
  const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  CodeTable table;
  std::string error;
  if (table.LoadCodeTable(table_path, &error) != kTableOk) {
    std::fprintf(stderr, "vellicord-skimmer-bench: %s\n", error.c_str());
    return 1;
  }
  const std::vector<std::string> chars = TableCharacters(table, {Category::Letter, Category::Figure});
  Rng rng(seed, 11);
  // Pitches, speeds and SNRs; the first two 100 Hz apart.
  const double pitches[] = {700, 800, 350, 1050, 1300, 1550, 1800, 2050, 2300, 2550, 2850, 500};
  const double calls_wpm[] = {22, 28, 15, 18, 25, 30, 35, 40, 20, 24, 32, 16};
  const double snrs[] = {15, 15, 0, 3, 6, 10, 12, 20, 25, 8, 5, 18};
  std::vector<Station> stations;
  for (std::size_t i = 0; i < std::size(pitches); ++i) {
    Station s{pitches[i], calls_wpm[i], snrs[i], "", {}};
    const double start_ms = 500 + rng.Uniform(0, 3000);
    // Words until the band's end, less a second.
    const double chars_per_s = s.wpm / 1.2 / 10;
    const int count = std::max(5, static_cast<int>((seconds - start_ms / 1000 - 2) * chars_per_s * 0.8));
    s.text = "CQ DE K" + std::to_string(i) + "ABC " + RandomWords(chars, count, rng);
    Key(table, s, start_ms, rng);
    while (!s.marks.empty() && s.marks.back().up_ms > 1000 * (seconds - 0.5)) {
      s.marks.clear();
      s.text = s.text.substr(0, s.text.find_last_of(' '));
      Key(table, s, start_ms, rng);
    }
    stations.push_back(std::move(s));
  }
  const std::vector<float> audio = Mix(stations, seconds, rng);

  std::vector<SkimmedSignal> signals;
  double cpu = 0;
  const std::map<int, std::string> text = Skim(table, audio, kRate, &signals, &cpu);
  std::printf("Skimmer over %.0f s of a band of %zu stations (noise %.0f dB in 500 Hz, fists ±25 %%)\n", seconds,
              stations.size(), kNoiseDb);
  std::printf("  sent: pitch   WPM    SNR | found: pitch    WPM    SNR | copied\n");
  std::vector<bool> matched(signals.size(), false);
  double right = 0;
  for (const Station& s : stations) {
    int best = -1;
    for (std::size_t j = 0; j < signals.size(); ++j) {
      if (matched[j] || std::abs(signals[j].pitch_hz - s.pitch_hz) > 20) continue;
      const auto it = text.find(signals[j].id);
      if (it == text.end()) continue;
      if (best < 0 || Percent(table, s.text, Trimmed(it->second)) >
                          Percent(table, s.text, Trimmed(text.at(signals[static_cast<std::size_t>(best)].id)))) {
        best = static_cast<int>(j);
      }
    }
    if (best < 0) {
      std::printf("       %6.0f %5.0f %+6.1f |        not found            |   0.0 %%\n", s.pitch_hz, s.wpm, s.snr_db);
      continue;
    }
    matched[static_cast<std::size_t>(best)] = true;
    const SkimmedSignal& f = signals[static_cast<std::size_t>(best)];
    const double percent = Percent(table, s.text, Trimmed(text.at(f.id)));
    right += percent;
    std::printf("       %6.0f %5.0f %+6.1f |      %7.1f %6.1f %+6.1f | %5.1f %%\n", s.pitch_hz, s.wpm, s.snr_db,
                f.pitch_hz, f.wpm.value_or(0), f.snr_db, percent);
  }
  int extra = 0;
  for (std::size_t j = 0; j < signals.size(); ++j) {
    const auto it = text.find(signals[j].id);
    if (!matched[j] && it != text.end() && !Trimmed(it->second).empty()) ++extra;
  }
  std::printf("  mean copied %.1f %%; %d signal%s found where no station was\n", right / static_cast<double>(stations.size()),
              extra, extra == 1 ? "" : "s");

  const std::vector<float> low = Decimated(audio);
  double low_cpu = 0;
  std::vector<SkimmedSignal> low_signals;
  Skim(table, low, kRate / 5, &low_signals, &low_cpu);
  std::printf("Speed over 200 to 3000 Hz on one core: %.1fx real time at 44.1 kHz input, %.1fx at 8.82 kHz "
              "(%zu signals followed)\n",
              seconds / cpu, seconds / low_cpu, signals.size());

  // Live: 10 ms blocks at 48 kHz... here at the band's own 44.1 kHz.
  PacedSource source(audio, kRate, kRate / 100);
  LiveListener listener(table, DecodeAlphabet::kLatin);
  const std::atomic<bool> stop{false};
  std::vector<double> lags, steady;
  listener.Run(source, stop, {[&](const HeardChars& h) {
                                for (const DecodedChar& c : h.chars) {
                                  if (c.IsWordSpace() || c.marks.empty() || c.dot_ms <= 0) continue;
                                  // Its character space has passed 3 dots after its last key-up.
                                  const double lag = h.shown_ms - (c.marks.back().up_ms + 3 * c.dot_ms);
                                  lags.push_back(lag);
                                  // Past the signal's finding and its decoder's first speed estimate.
                                  if (c.marks.front().down_ms > h.signal.found_ms + 1000 * AudioDecoder::kSpeedSeconds) {
                                    steady.push_back(lag);
                                  }
                                }
                              },
                              {}});
  std::printf("Live, 10 ms blocks: each character handed on, after its character space has passed,\n"
              "  all characters:       median %.0f ms, 90 %% within %.0f ms, at most %.0f ms (%zu)\n"
              "  once found and timed: median %.0f ms, 90 %% within %.0f ms, at most %.0f ms (%zu)\n",
              Quantile(lags, 0.5), Quantile(lags, 0.9), Quantile(lags, 1.0), lags.size(), Quantile(steady, 0.5),
              Quantile(steady, 0.9), Quantile(steady, 1.0), steady.size());
  // Beside it, one decoder alone at the first station's pitch, fed the same
  // blocks: how much of that lag is the decoder's own.
  AudioDecoder alone(table, {kRate, stations[0].pitch_hz, DecodeAlphabet::kLatin});
  std::vector<double> alone_lags;
  const std::size_t block = kRate / 100;
  for (std::size_t i = 0; i < audio.size(); i += block) {
    const std::size_t n = std::min(block, audio.size() - i);
    alone.Feed(std::span<const float>(audio).subspan(i, n));
    const double now_ms = 1000.0 * static_cast<double>(i + n) / kRate;
    for (const DecodedChar& c : alone.Poll()) {
      if (!c.IsWordSpace() && !c.marks.empty() && c.dot_ms > 0) {
        alone_lags.push_back(now_ms - (c.marks.back().up_ms + 3 * c.dot_ms));
      }
    }
  }
  std::printf("  one AudioDecoder alone (%.0f Hz): median %.0f ms, at most %.0f ms (%zu)\n", stations[0].pitch_hz,
              Quantile(alone_lags, 0.5), Quantile(alone_lags, 1.0), alone_lags.size());
  return 0;
}
