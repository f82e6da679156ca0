#include "conditions/random.h"

#include <cmath>
#include <cstdlib>

namespace vellicord {

namespace {

std::uint64_t SplitMix64(std::uint64_t* state) {
  std::uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// The ziggurat's tables for 128 layers, for a signed 56-bit draw j:
// accept j·w[i] at once when |j| < k[i]; f[i] is the density at the layer's
// edge.
constexpr int kLayers = 128;
constexpr double kTailStart = 3.442619855899;  // r: where the base strip's tail begins
constexpr double kLayerArea = 9.91256303526217e-3;
constexpr double kScale = 0x1.0p55;  // 2^55: the range of |j|

struct Ziggurat {
  std::array<std::int64_t, kLayers> k{};
  std::array<double, kLayers> w{};
  std::array<double, kLayers> f{};
  Ziggurat() {
    double dn = kTailStart;
    double tn = dn;
    const double q = kLayerArea / std::exp(-0.5 * dn * dn);
    k[0] = static_cast<std::int64_t>((dn / q) * kScale);
    k[1] = 0;
    w[0] = q / kScale;
    w[kLayers - 1] = dn / kScale;
    f[0] = 1.0;
    f[kLayers - 1] = std::exp(-0.5 * dn * dn);
    for (int i = kLayers - 2; i >= 1; --i) {
      dn = std::sqrt(-2.0 * std::log(kLayerArea / dn + std::exp(-0.5 * dn * dn)));
      k[i + 1] = static_cast<std::int64_t>((dn / tn) * kScale);
      tn = dn;
      f[i] = std::exp(-0.5 * dn * dn);
      w[i] = dn / kScale;
    }
  }
};

// Built before main; nothing draws numbers during static initialisation.
const Ziggurat kTables;

}  // namespace

Rng::Rng(std::uint64_t seed, std::uint64_t stream) {
  std::uint64_t state = seed ^ (stream * 0xD1B54A32D192ED03ull);
  for (std::uint64_t& word : s_) word = SplitMix64(&state);
}

double Rng::Gaussian() {
  const Ziggurat& z = kTables;
  const std::uint64_t u = Next();
  const int layer = static_cast<int>(u & (kLayers - 1));
  const auto j = static_cast<std::int64_t>(u) >> 8;  // signed, |j| < 2^55
  if (std::llabs(j) < z.k[layer]) return static_cast<double>(j) * z.w[layer];
  return GaussianSlow(j, layer);
}

double Rng::GaussianSlow(std::int64_t j, int layer) {
  const Ziggurat& z = kTables;
  for (;;) {
    const double x = static_cast<double>(j) * z.w[layer];
    if (layer == 0) {  // the tail beyond r
      double tx;
      double ty;
      do {
        tx = -std::log(Uniform()) / kTailStart;
        ty = -std::log(Uniform());
      } while (ty + ty < tx * tx);
      return j > 0 ? kTailStart + tx : -kTailStart - tx;
    }
    if (z.f[layer] + Uniform() * (z.f[layer - 1] - z.f[layer]) < std::exp(-0.5 * x * x)) return x;
    const std::uint64_t u = Next();
    layer = static_cast<int>(u & (kLayers - 1));
    j = static_cast<std::int64_t>(u) >> 8;
    if (std::llabs(j) < z.k[layer]) return static_cast<double>(j) * z.w[layer];
  }
}

double Rng::Exponential() { return -std::log(Uniform()); }

}  // namespace vellicord
