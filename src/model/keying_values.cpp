#include "model/keying_values.h"

#include <algorithm>
#include <cmath>

namespace vellicord {
namespace {

// Each track bar sets one value, and each bar holds its default and its
// first position.
constexpr bool EachBarSetsOneValue() {
  int rows = 0;
  for (int i = 0; i < kTrackBarCount; ++i) {
    int found = 0;
    for (const KeyingValue& v : kKeyingValues) found += v.bar && v.bar->bar == static_cast<TrackBar>(i);
    if (found != 1) return false;
  }
  for (const KeyingValue& v : kKeyingValues) {
    if (!v.bar) continue;
    ++rows;
    const double at_default = v.default_value * v.bar->per_unit;
    if (at_default < v.bar->min || at_default > v.bar->max) return false;
    if (v.bar->initial < v.bar->min || v.bar->initial > v.bar->max) return false;
  }
  return rows == kTrackBarCount;
}
static_assert(EachBarSetsOneValue());

}  // namespace

double BarValue(const TrackBarScale& scale, int position) {
  return static_cast<double>(position * (1.0L / scale.per_unit));
}

int BarPosition(const TrackBarScale& scale, double value) {
  const double scaled = value * scale.per_unit;
  const double wanted = scale.truncates ? std::trunc(scaled) : std::nearbyint(scaled);
  // Clamped in floating point first, so that a huge value cannot overflow.
  return std::isnan(wanted) ? scale.min
                            : static_cast<int>(std::clamp<double>(wanted, scale.min, scale.max));
}

double BoxValue(const WholeBox& box, double value) {
  const double whole = std::floor(value + 0.5);
  if (box.off_outside) return whole >= box.min && whole <= box.max ? whole : 0;
  return std::isnan(whole) ? box.min : std::clamp<double>(whole, box.min, box.max);
}

}  // namespace vellicord
