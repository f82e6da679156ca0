/*
 * Renders text as audio: the keyer hands over one element at a time, and each is appended as
 * samples of tone or silence, so the growing output is also the clock. Noise goes on last and
 * covers the silent ends too.
 */
#include "receive/keyed_audio.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "model/keyer.h"

namespace vellicord::testing {

// At 20 wpm the dot is 1200 / 20 = 60 ms, the dash 180 and the word space 420.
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

std::vector<float> KeyedText(const CodeTable& table, const std::string& text, const KeyingCopy& k,
                             int rate, double noise_sigma) {
  constexpr double kTwoPi = 6.283185307179586;
  std::vector<float> out(static_cast<std::size_t>(rate), 0.0f);
  Keyer keyer(table, BlankCode::kExactlyBlank);
  keyer.Feed(text, [&](Element e, const TextToken&) {
    const double length_ms = ElementLength(k, e);
    // Each element is rounded to whole samples by itself: 48 ms at 44,100 is 2116.8, so 2,117.
    const auto n = static_cast<std::size_t>(std::lround(length_ms * rate / 1000));
    for (std::size_t i = 0; i < n; ++i) {
      const double t_ms = 1000.0 * static_cast<double>(i) / rate;
      const double env = IsMark(e) ? std::clamp(std::min(t_ms, length_ms - t_ms) / 3, 0.0, 1.0) : 0;
      out.push_back(static_cast<float>(
          0.5 * env * std::sin(kTwoPi * k.Tone * static_cast<double>(out.size()) / rate)));
    }
    return true;
  });
  out.resize(out.size() + static_cast<std::size_t>(rate), 0.0f);
  if (noise_sigma > 0) {
    std::mt19937 gen(11);
    std::normal_distribution<double> g(0, noise_sigma);
    for (float& x : out) x += static_cast<float>(g(gen));
  }
  return out;
}

}  // namespace vellicord::testing
