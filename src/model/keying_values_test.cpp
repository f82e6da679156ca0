#include "model/keying_values.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "model/keying_settings.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::TempDir;

// A value row i can hold through its own control, unlike its default and
// unlike the other rows' values (so that two rows sharing a key show).
double ControlValue(std::size_t i) {
  const KeyingValue& v = kKeyingValues[i];
  double value = v.bar ? BarValue(*v.bar, v.bar->max - static_cast<int>(i))
                       : v.box->max - static_cast<double>(i);
  if (v.at_most) value = std::min(value, KeyingParameters().*v.at_most - 2);
  return value;
}

// What the user sets in one run, every keying value through its control
// (the weight dialog's bars, the boxes), is what the next run starts with.
TEST(KeyingValuesTest, EveryValueSetByItsControlIsReadBackByTheNextRun) {
  TempDir dir;
  ProfileFile settings(dir / "Vellicord.ini");
  {
    KeyingSettings keying(settings);
    keying.BeginEdit();
    for (std::size_t i = 0; i < kKeyingValueCount; ++i) {
      const KeyingValue& v = kKeyingValues[i];
      ASSERT_TRUE(v.bar || v.box) << v.name;
      ASSERT_NE(ControlValue(i), v.default_value) << v.name;
      if (v.bar) keying.MoveBar(v.bar->bar, BarPosition(*v.bar, ControlValue(i)));
    }
    std::string error;
    ASSERT_TRUE(keying.AcceptEdit(&error)) << error;
    for (std::size_t i = 0; i < kKeyingValueCount; ++i) {
      if (!kKeyingValues[i].bar) keying.Set(kKeyingValues[i], ControlValue(i));
    }
  }
  const KeyingSettings next(settings);
  for (std::size_t i = 0; i < kKeyingValueCount; ++i) {
    const KeyingValue& v = kKeyingValues[i];
    EXPECT_EQ(next.Values().*v.member, ControlValue(i))
        << v.name << " in\n" << ReadFile(dir / "Vellicord.ini");
  }
}

}  // namespace
}  // namespace vellicord
