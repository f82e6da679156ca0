#include "model/weight.h"

#include <algorithm>
#include <cmath>

namespace vellicord {

TrackBarRange WeightModel::Range(TrackBar bar) {
  static constexpr std::array<TrackBarRange, kTrackBarCount> kRanges{
      {{kMinSpeedWpm, kMaxSpeedWpm}, {10, 50}, {0, 20}, {10, 50}, {30, 110}, {0, 100}, {0, 100}}};
  return kRanges[static_cast<int>(bar)];
}

namespace {

template <typename Params>
auto& FieldOf(Params& p, TrackBar bar) {
  switch (bar) {
    case TrackBar::Speed: return p.Speed;
    case TrackBar::Dush: return p.DushRatio;
    case TrackBar::MarkSpace: return p.MarkSpaceRatio;
    case TrackBar::CharSpace: return p.CharSpaceRatio;
    case TrackBar::WordSpace: return p.WordSpaceRatio;
    case TrackBar::Rise: return p.RiseTime;
    case TrackBar::Fall: return p.FallTime;
  }
  return p.Speed;
}

}  // namespace

double& WeightModel::ValueOf(TrackBar bar) { return FieldOf(params_, bar); }

double WeightModel::Value(TrackBar bar) const { return FieldOf(params_, bar); }

void WeightModel::SetPosition(TrackBar bar, int position) {
  const TrackBarRange r = Range(bar);
  position = std::clamp(position, r.min, r.max);
  int& current = positions_[static_cast<int>(bar)];
  if (position == current) return;
  current = position;
  // Tenths are scaled in extended precision, so 30 gives exactly 3.0.
  ValueOf(bar) = bar == TrackBar::Speed ? position : static_cast<double>(position * 0.1L);
  if (bar != TrackBar::Rise && bar != TrackBar::Fall) params_.ComputeLengths();
  params_changed_ = true;
}

void WeightModel::LoadTrackBars() {
  params_.ComputeLengths();
  for (int i = 0; i < kTrackBarCount; ++i) {
    const auto bar = static_cast<TrackBar>(i);
    const TrackBarRange r = Range(bar);
    // Clamp in floating point first so that a huge value cannot overflow.
    const double wanted = bar == TrackBar::Speed ? std::trunc(ValueOf(bar))
                                                 : std::nearbyint(ValueOf(bar) * 10);
    const double clamped = std::isnan(wanted) ? r.min : std::clamp<double>(wanted, r.min, r.max);
    SetPosition(bar, static_cast<int>(clamped));
  }
  params_changed_ = true;
}

void WeightModel::SetDefaults() {
  // The tone and the effective speed are not the dialog's.
  const double tone = params_.Tone, effective = params_.EffectiveSpeed;
  params_ = KeyingParameters{};
  params_.Tone = tone;
  params_.EffectiveSpeed = effective;
  static constexpr std::array<int, kTrackBarCount> kDefaults{kDefaultSpeedWpm, 30, 10, 30, 70, 20, 40};
  for (int i = 0; i < kTrackBarCount; ++i) SetPosition(static_cast<TrackBar>(i), kDefaults[i]);
  params_changed_ = true;
}

void WeightModel::Show() { saved_ = params_; }

void WeightModel::Cancel() {
  params_.Speed = saved_.Speed;
  params_.DushRatio = saved_.DushRatio;
  params_.MarkSpaceRatio = saved_.MarkSpaceRatio;
  params_.CharSpaceRatio = saved_.CharSpaceRatio;
  params_.WordSpaceRatio = saved_.WordSpaceRatio;
  params_.RiseTime = saved_.RiseTime;
  params_.FallTime = saved_.FallTime;
  LoadTrackBars();
  params_changed_ = false;
}

}  // namespace vellicord
