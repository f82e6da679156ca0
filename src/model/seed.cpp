#include "model/seed.h"

#include <random>

namespace vellicord {

std::uint64_t DrawSeed() {
  // std::random_device gives 32 bits a call; two calls fill the seed.
  std::random_device device;
  const std::uint64_t high = device();
  return (high << 32) ^ device();
}

}  // namespace vellicord
