// The band conditions' randomness: a small seeded generator and a Gaussian
// transform of our own, so that the same seed gives the same numbers on
// every run and every path (no rand(), no library-global state).
//
// Each part of the band stage draws from its own stream, seeded from the
// one seed and the part's stream number, so that adding a part or drawing
// more in one never changes what another draws. Plain values; one thread
// at a time per object.
#pragma once

#include <array>
#include <cstdint>

namespace vellicord {

// Stream numbers of the parts of the band stage.
enum class Stream : std::uint64_t {
  kNoise = 1,
  kFading = 2,
  kStatic = 3,
  kStatic2 = 4,
  kFist = 5,  // the wanted signal's fist, drawn by the keyer
  kStationBase = 100,
};
// The first of other station i's streams: + 0 its texts, calls and pauses,
// + 1 its fading, + 2 its fist, + 3 its pitch, level and speed.
inline std::uint64_t StationStream(int index) {
  return static_cast<std::uint64_t>(Stream::kStationBase) + 10 * static_cast<std::uint64_t>(index);
}

// xoshiro256** (Blackman and Vigna), its state filled by SplitMix64 from
// the seed and the stream number.
class Rng {
 public:
  Rng(std::uint64_t seed, std::uint64_t stream);
  Rng(std::uint64_t seed, Stream stream) : Rng(seed, static_cast<std::uint64_t>(stream)) {}

  std::uint64_t Next() {
    const std::uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
  }
  // Uniform in (0, 1): never exactly 0 or 1.
  double Uniform() { return (static_cast<double>(Next() >> 11) + 0.5) * 0x1.0p-53; }
  double Uniform(double lo, double hi) { return lo + (hi - lo) * Uniform(); }
  // Uniform in 0 .. n-1 (n ≥ 1).
  std::uint64_t Below(std::uint64_t n) {
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(Next()) * n) >> 64);
  }
  // Standard normal (mean 0, standard deviation 1): the ziggurat method of
  // Marsaglia and Tsang with 128 layers.
  double Gaussian();
  // Exponential with mean 1.
  double Exponential();

 private:
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  double GaussianSlow(std::int64_t j, int layer);
  std::array<std::uint64_t, 4> s_{};
};

}  // namespace vellicord
