// What else the receiver hears besides the wanted signal and the noise:
// static crashes (QRN) and other stations (QRM). Each draws from its own
// random streams and makes one sample a frame, before the receiver filter.
// Plain values; one thread at a time per object; Next allocates nothing.
#pragma once

#include <complex>
#include <cstdint>
#include <optional>
#include <vector>

#include "conditions/band_dsp.h"
#include "conditions/fist.h"
#include "conditions/random.h"
#include "model/code_table.h"
#include "model/keyer.h"
#include "model/keying.h"

namespace vellicord {

// A steady sine by rotation: one complex multiply a frame, its length
// renormalised every 1024 frames.
class Rotator {
 public:
  void SetFrequency(double frequency_hz, int frame_rate);
  // The current value; then steps one frame on.
  std::complex<double> Next() {
    const std::complex<double> now = z_;
    z_ *= step_;
    if (++count_ == 1024) {
      count_ = 0;
      z_ /= std::abs(z_);
    }
    return now;
  }

 private:
  std::complex<double> z_ = 1;
  std::complex<double> step_ = 1;
  int count_ = 0;
};

// Static: clusters of crashes arriving at random, each a burst of Gaussian
// noise that starts at once and dies away exponentially. Level 1 to 10
// sets how often clusters come (0.12·level a second), how many crashes a
// cluster holds and how loud they are: a crash's noise carries, in the
// receiver band, a power around (2.2·level − 12) dB relative to the wanted
// tone (6 dB standard deviation); one crash in seven is a longer, softer
// burst. unit_sigma is the deviation of the white noise whose density gives
// 0 dB in kSnrReferenceHz: a crash is wideband, and the receiver's filter
// decides how much of it is heard.
class StaticCrashes {
 public:
  StaticCrashes(int level, double unit_sigma, int frame_rate, std::uint64_t seed);
  double Next() {
    if (--until_crash_ <= 0) Crash();
    if (envelope_ == 0) return 0;
    const double v = envelope_ * noise_.Gaussian();
    envelope_ *= decay_;
    if (envelope_ < quiet_) envelope_ = 0;
    return v;
  }

 private:
  void Crash();
  int level_;
  double unit_sigma_;
  double frame_rate_;
  Rng timing_;  // arrivals, sizes and lengths
  Rng noise_;   // the crashes' noise
  std::int64_t until_crash_ = 0;
  int left_in_cluster_ = 0;
  double envelope_ = 0;  // the noise's current deviation
  double decay_ = 0;     // per frame
  double quiet_;         // below this the crash has ended
};

// The other stations' rise and fall, ms.
inline constexpr double kStationRampMs = 4;

// Where and how loud another station is, how fast it sends and how its
// path fades.
struct StationSetup {
  double pitch_hz = 0;
  double amplitude = 0;  // of its tone before the filter (the wanted tone's is 1)
  double level_db = 0;   // before the filter, relative to the wanted signal
  double speed_wpm = 0;
  // Its own fading bandwidth, Hz (QSB, or flutter above 3 Hz); none when
  // empty. Of its mean power, direct_power comes by a steady direct path
  // (Rician fading, shallower) and the rest is scattered; 0 is Rayleigh.
  std::optional<double> fading_hz;
  double direct_power = 0;
};

// Another station: calls CQ, answers and sends exchanges with generated
// calls, at its own pitch, speed and level, with pauses between
// transmissions, its own slightly uneven fist and its own fading.
class OtherStation {
 public:
  // table: the stage's own copy, which outlives the station.
  OtherStation(const StationSetup& setup, const CodeTable& table, int frame_rate, std::uint64_t seed,
               int index);
  OtherStation(OtherStation&&) = default;
  double Next();
  const StationSetup& Setup() const { return setup_; }

 private:
  struct Keyed {
    bool mark;
    double length_ms;
  };
  void StartTransmission();
  void WriteCall(char* out);

  StationSetup setup_;
  Rng rng_;  // texts, calls and pauses
  Keyer keyer_;
  KeyingCopy keying_;
  FistModel fist_;
  Rotator tone_;
  std::optional<RayleighFader> fader_;
  double direct_ = 0;   // the direct path's amplitude
  double scatter_ = 1;  // the scattered paths'
  double frame_ms_;
  int frame_rate_;
  char call_[12] = {};
  std::vector<Keyed> keyed_;  // the transmission being sent
  std::size_t next_ = 0;
  double element_time_ms_ = 0;
  std::int64_t idle_frames_ = 0;
};

}  // namespace vellicord
