// The weight control: the authoritative keying parameters with the seven
// track bars that set them. This is the dialog's state without any widget;
// the dialog binds its controls to it.
//
// Positions: speed in WPM; the ratios and the ramp times in tenths.
// Not thread-safe; user-interface thread only.
#pragma once

#include <array>

#include "model/keying.h"

namespace vellicord {

enum class TrackBar { Speed = 0, Dush, MarkSpace, CharSpace, WordSpace, Rise, Fall };
inline constexpr int kTrackBarCount = 7;

struct TrackBarRange {
  int min;
  int max;
};

class WeightModel {
 public:
  WeightModel() = default;

  KeyingParameters& Params() { return params_; }
  const KeyingParameters& Params() const { return params_; }

  int Position(TrackBar bar) const { return positions_[static_cast<int>(bar)]; }
  // The value that a track bar sets: the speed, a ratio or a ramp time.
  double Value(TrackBar bar) const;
  static TrackBarRange Range(TrackBar bar);

  // Moves a track bar (clamped to its range). When the position changes, its
  // change action replaces the value it sets and, for speed and the ratios,
  // recomputes the lengths; every change sets ParamsChanged.
  void SetPosition(TrackBar bar, int position);

  // Brings the track bars in line with the held values: recomputes the
  // lengths, then moves each bar to its value (speed truncated, the others
  // × 10 rounded to nearest, ties to even), which snaps a value that is off
  // the bar's grid or out of its range. Sets ParamsChanged.
  void LoadTrackBars();

  // The defaults of 12 WPM with ratios 3, 1, 3, 7 and ramps 2 and 4 ms
  // (the tone and the effective speed stay).
  void SetDefaults();

  // The dialog is shown: remember the user values for Cancel.
  void Show();
  // Cancel: restores the values remembered by Show and clears ParamsChanged.
  void Cancel();

  bool ParamsChanged() const { return params_changed_; }

 private:
  double& ValueOf(TrackBar bar);

  KeyingParameters params_;
  KeyingParameters saved_;
  // The bars' positions before anything moved them.
  std::array<int, kTrackBarCount> positions_{24, 30, 10, 30, 70, 20, 40};
  bool params_changed_ = false;
};

}  // namespace vellicord
