// Stations keyed at their own pitches, speeds and times, mixed at any rate
// in white noise: the tests' band, for the skimmer and decode-audio.
#pragma once

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "sending/keying_decoder.h"
#include "model/keyer.h"
#include "test_util.h"

namespace vellicord::testing {

inline constexpr double kStationTwoPi = 6.283185307179586;

struct Station {
  std::string text;
  double wpm = 20;
  double pitch_hz = 700;
  double amplitude = 0.3;
  double start_s = 1;
  double drift_hz_per_s = 0;
};

struct Keyed {
  std::vector<float> audio;
  // Each station's key-downs, ms.
  std::vector<std::vector<KeySpan>> marks;
};

// The stations keyed (a 3 ms ramp) and mixed at rate, the audio seconds
// long (at least until the last has ended, and a second more), in white
// noise whose power in 500 Hz is noise_db under full scale's sine.
inline Keyed Mix(const std::vector<Station>& stations, int rate, double noise_db = -120, double seconds = 0) {
  const CodeTable table = ShippedCodeTable();
  Keyed out;
  std::vector<std::vector<std::pair<double, double>>> spans;
  double end_s = seconds;
  for (const Station& s : stations) {
    const double dot = 1200 / s.wpm;
    KeyingCopy k;
    k.DotLen = dot;
    k.DushLen = 3 * dot;
    k.MarkSpaceLen = dot;
    k.CharSpaceLen = 3 * dot;
    k.WordSpaceLen = 7 * dot;
    double t = 1000 * s.start_s;
    std::vector<KeySpan> marks;
    Keyer keyer(table, BlankCode::kExactlyBlank);
    keyer.Feed(s.text, [&](Element e, const TextToken&) {
      const double length = ElementLength(k, e);
      if (IsMark(e)) marks.push_back({t, t + length});
      t += length;
      return true;
    });
    end_s = std::max(end_s, t / 1000 + 1);
    out.marks.push_back(std::move(marks));
  }
  out.audio.assign(static_cast<std::size_t>(end_s * rate), 0.0f);
  for (std::size_t i = 0; i < stations.size(); ++i) {
    const Station& s = stations[i];
    double phase = 0;
    std::size_t next = 0;
    for (const KeySpan& m : out.marks[i]) {
      const auto first = static_cast<std::size_t>(m.down_ms * rate / 1000);
      const auto last = static_cast<std::size_t>(m.up_ms * rate / 1000);
      for (std::size_t n = std::max(first, next); n < last && n < out.audio.size(); ++n) {
        const double t_ms = 1000.0 * static_cast<double>(n) / rate;
        const double env = std::clamp(std::min(t_ms - m.down_ms, m.up_ms - t_ms) / 3, 0.0, 1.0);
        phase = kStationTwoPi * (s.pitch_hz * t_ms / 1000 +
                          0.5 * s.drift_hz_per_s * std::pow(t_ms / 1000 - s.start_s, 2));
        out.audio[n] += static_cast<float>(s.amplitude * env * std::sin(phase));
      }
      next = last;
    }
  }
  // A full-scale sine has power 1/2; the noise's power in 500 Hz of the
  // rate / 2 it spans.
  const double sigma = std::sqrt(0.5 * std::pow(10.0, noise_db / 10) * rate / 1000);
  std::mt19937 gen(7);
  std::normal_distribution<double> g(0, sigma);
  for (float& x : out.audio) x += static_cast<float>(g(gen));
  return out;
}

// A station's amplitude for an SNR in 500 Hz over noise at noise_db.
inline double AmplitudeFor(double snr_db, double noise_db) { return std::pow(10.0, (snr_db + noise_db) / 20); }

}  // namespace vellicord::testing
