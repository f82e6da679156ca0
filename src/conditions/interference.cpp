/*
 * Makes, one sample a frame, the crackle of static and the Morse of a competing station. For
 * static, a countdown in the inline Next runs out and calls Crash, which raises the noise's
 * envelope, sets its decay and draws the next countdown. A station alternates between pauses and
 * transmissions: the pause's last frame keys a random text into a list of marks and spaces, which
 * the following frames play as a ramped tone. The draws are seeded, so reordering them changes
 * what a seed produces.
 */
#include "conditions/interference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string_view>

namespace vellicord {

namespace {
constexpr double kTwoPi = 6.283185307179586;
// Serves both as the reserve and as the cap on elements, so filling the list never reallocates;
// elements past it are dropped.
constexpr std::size_t kMaxKeyed = 2048;
KeyingCopy StationKeying(const StationSetup& setup) {
  KeyingParameters p;
  p.Speed = setup.speed_wpm;
  p.ComputeLengths();
  KeyingCopy k = KeyingCopy::From(p);
  k.Tone = setup.pitch_hz;
  return k;
}

}  // namespace

void Rotator::SetFrequency(double frequency_hz, int frame_rate) {
  step_ = std::polar(1.0, kTwoPi * frequency_hz / frame_rate);
}

StaticCrashes::StaticCrashes(int level, double unit_sigma, int frame_rate, std::uint64_t seed)
    : level_(level),
      unit_sigma_(unit_sigma),
      frame_rate_(frame_rate),
      timing_(seed, Stream::kStatic),
      noise_(seed, Stream::kStatic2),
      quiet_(unit_sigma * 1e-4) {
  until_crash_ = static_cast<std::int64_t>(timing_.Exponential() * frame_rate_ / (0.12 * level_)) + 1;
}

void StaticCrashes::Crash() {
  if (left_in_cluster_ == 0) {
    // A new cluster: 1 + geometric(mean level / 3) crashes.
    const double p = 1 / (1 + level_ / 3.0);
    // Each further crash comes with chance 1 - p: at level 6 p is 1/3, so about two more follow on
    // average, up to 40 in all.
    left_in_cluster_ = 1;
    while (timing_.Uniform() > p && left_in_cluster_ < 40) ++left_in_cluster_;
  }
  const bool burst = timing_.Below(7) == 0;
  const double db = 2.2 * level_ - 12 + 6 * timing_.Gaussian() - (burst ? 6 : 0);
  const double length_ms = burst ? 60 * std::pow(250 / 60.0, timing_.Uniform())
                                 : 3 * std::pow(10.0, timing_.Uniform());  // 3 to 30 ms
  const double amplitude = unit_sigma_ * std::pow(10.0, db / 20);
  // Independent noises add in power: a remaining 3 and a new 4 give 5. Both then die away at the
  // new crash's rate.
  envelope_ = std::sqrt(envelope_ * envelope_ + amplitude * amplitude);
  decay_ = std::exp(-1000 / (length_ms * frame_rate_));
  --left_in_cluster_;
  // The count is already lowered, so the last crash of a cluster gets the long gap: at level 5 a
  // mean of about 1.7 s instead of 40 ms.
  const double mean_gap_s = left_in_cluster_ > 0 ? 0.04 : 1 / (0.12 * level_);
  until_crash_ = static_cast<std::int64_t>(timing_.Exponential() * mean_gap_s * frame_rate_) + 1;
}

// fist_ takes its spread from rng_, so rng_ must stay declared before it.
OtherStation::OtherStation(const StationSetup& setup, const CodeTable& table, int frame_rate,
                           std::uint64_t seed, int index)
    : setup_(setup),
      rng_(seed, StationStream(index)),
      keyer_(table, BlankCode::kExactlyBlank),
      keying_(StationKeying(setup)),
      fist_({FistKind::kPercent, rng_.Uniform(2, 10)}, seed, StationStream(index) + 2),
      frame_ms_(1000.0 / frame_rate),
      frame_rate_(frame_rate) {
  if (setup.fading_hz) {
    fader_.emplace(*setup.fading_hz, frame_rate, seed, StationStream(index) + 1);
    const double direct = std::clamp(setup.direct_power, 0.0, 1.0);
    // The squares of the two amplitudes add to 1: a direct power of 0.64 gives 0.8 and 0.6.
    direct_ = std::sqrt(direct);
    scatter_ = std::sqrt(1 - direct);
  }
  tone_.SetFrequency(setup.pitch_hz, frame_rate);
  keyed_.reserve(kMaxKeyed);
  WriteCall(call_);
  idle_frames_ = static_cast<std::int64_t>(rng_.Uniform(0, 2) * frame_rate);
}

void OtherStation::WriteCall(char* out) {
  static constexpr const char* kPrefixes[] = {"K", "W", "N", "AA", "VE", "DL", "G", "F", "I", "EA",
                                              "PA", "OH", "SP", "OK", "JA", "VK", "ZL", "PY", "LU", "UA"};
  const char* prefix = kPrefixes[rng_.Below(std::size(kPrefixes))];
  char suffix[4] = {};
  const int letters = 1 + static_cast<int>(rng_.Below(3));
  for (int i = 0; i < letters; ++i) suffix[i] = static_cast<char>('A' + rng_.Below(26));
  std::snprintf(out, 12, "%s%d%s", prefix, static_cast<int>(rng_.Below(10)), suffix);
}

void OtherStation::StartTransmission() {
  char other[12];
  WriteCall(other);
  char text[96];
  const int serial = 1 + static_cast<int>(rng_.Below(999));
  switch (rng_.Below(6)) {
    case 0: std::snprintf(text, sizeof text, "CQ CQ DE %s %s K", call_, call_); break;
    case 1: std::snprintf(text, sizeof text, "CQ TEST %s %s", call_, call_); break;
    case 2: std::snprintf(text, sizeof text, "%s 5NN %03d", other, serial); break;
    case 3: std::snprintf(text, sizeof text, "TU %s TEST", call_); break;
    case 4: std::snprintf(text, sizeof text, "%s DE %s UR RST 579 579 BK", other, call_); break;
    default: std::snprintf(text, sizeof text, "QRZ? DE %s", call_); break;
  }
  keyed_.clear();
  keyer_.Reset();
  keyer_.Feed(std::string_view(text), [&](Element e, const TextToken&) {
    if (keyed_.size() < kMaxKeyed) keyed_.push_back({IsMark(e), fist_.Length(e, ElementLength(keying_, e))});
    return true;
  });
  next_ = 0;
  element_time_ms_ = 0;
}

double OtherStation::Next() {
  // The fader and the tone step even in silence, so fading and phase run on through pauses and
  // spaces.
  const std::complex<double> h = fader_ ? direct_ + scatter_ * fader_->Next() : std::complex<double>(1);
  const std::complex<double> z = tone_.Next();
  if (idle_frames_ > 0) {
    if (--idle_frames_ == 0) StartTransmission();
    return 0;
  }
  if (next_ >= keyed_.size()) {
    idle_frames_ = static_cast<std::int64_t>(rng_.Uniform(0.3, 3) * frame_rate_);
    return 0;
  }
  const Keyed& k = keyed_[next_];
  double envelope = 0;
  if (k.mark) {
    // A 60 ms dot rises until 4 ms and falls from 56 ms; a mark under 8 ms never reaches full
    // height.
    envelope = std::min({1.0, element_time_ms_ / kStationRampMs,
                         (k.length_ms - element_time_ms_) / kStationRampMs});
    envelope = std::max(envelope, 0.0);
  }
  element_time_ms_ += frame_ms_;
  if (element_time_ms_ >= k.length_ms) {
    // The overshoot passes to the next element, so rounding to whole frames does not add up over a
    // transmission.
    element_time_ms_ -= k.length_ms;
    ++next_;
  }
  if (envelope == 0) return 0;
  return setup_.amplitude * envelope * (h.real() * z.real() - h.imag() * z.imag());
}

}  // namespace vellicord
