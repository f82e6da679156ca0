#include "model/seed.h"

#include <gtest/gtest.h>

#include <set>

namespace vellicord {
namespace {

// Seeds differ from draw to draw and use the whole 64 bits (a seed of one
// 32-bit draw would leave the high half empty every time).
TEST(DrawSeed, FreshAndWide) {
  std::set<std::uint64_t> seeds;
  bool high_half = false;
  for (int i = 0; i < 16; ++i) {
    const std::uint64_t seed = DrawSeed();
    seeds.insert(seed);
    high_half = high_half || (seed >> 32) != 0;
  }
  EXPECT_EQ(seeds.size(), 16u);
  EXPECT_TRUE(high_half);
}

}  // namespace
}  // namespace vellicord
