/*
 * Keeps each keying value and its bar position in step by walking the keying values' table. Bar
 * moves go through SetPosition, which clamps, writes the value and, where that value shapes them,
 * recomputes the lengths. Cancel relies on an earlier Show for the values it restores.
 */
#include "model/weight.h"

#include <algorithm>
#include <cmath>

namespace vellicord {
namespace {

const TrackBarScale& ScaleOf(TrackBar bar) { return *KeyingValueOf(bar).bar; }

// Each track bar in turn, top to bottom.
template <typename F>
void ForEachBar(F f) {
  for (int i = 0; i < kTrackBarCount; ++i) {
    const auto bar = static_cast<TrackBar>(i);
    f(bar, KeyingValueOf(bar));
  }
}

}  // namespace

WeightModel::WeightModel() {
  ForEachBar([this](TrackBar bar, const KeyingValue& v) {
    positions_[static_cast<int>(bar)] = v.bar->initial;
  });
}

TrackBarRange WeightModel::Range(TrackBar bar) { return {ScaleOf(bar).min, ScaleOf(bar).max}; }

double WeightModel::Value(TrackBar bar) const { return params_.*KeyingValueOf(bar).member; }

void WeightModel::SetPosition(TrackBar bar, int position) {
  const KeyingValue& v = KeyingValueOf(bar);
  position = std::clamp(position, v.bar->min, v.bar->max);
  int& current = positions_[static_cast<int>(bar)];
  // An unmoved bar leaves its value alone: 4.04 at position 40 is not rewritten as 4.0.
  if (position == current) return;
  current = position;
  params_.*v.member = BarValue(*v.bar, position);
  if (v.shapes_lengths) params_.ComputeLengths();
  params_changed_ = true;
}

void WeightModel::LoadTrackBars() {
  // Needed for when no bar moves, since SetPosition then returns before computing lengths.
  params_.ComputeLengths();
  ForEachBar([this](TrackBar bar, const KeyingValue& v) {
    SetPosition(bar, BarPosition(*v.bar, params_.*v.member));
  });
  params_changed_ = true;
}

void WeightModel::SetDefaults() {
  // Values go first, because a bar already at its default position would otherwise keep an
  // off-grid value.
  ForEachBar([this](TrackBar, const KeyingValue& v) { params_.*v.member = v.default_value; });
  params_.ComputeLengths();
  ForEachBar([this](TrackBar bar, const KeyingValue& v) {
    SetPosition(bar, BarPosition(*v.bar, v.default_value));
  });
  params_changed_ = true;
}

void WeightModel::Show() { saved_ = params_; }

void WeightModel::Cancel() {
  ForEachBar([this](TrackBar, const KeyingValue& v) { params_.*v.member = saved_.*v.member; });
  LoadTrackBars();
  // Must come last, because LoadTrackBars sets the flag.
  params_changed_ = false;
}

}  // namespace vellicord
