// The weight control: the authoritative keying parameters with the seven
// track bars that set them. This is the dialog's state without any widget;
// the keying settings own it and the dialog binds its controls to it. The
// bars, their ranges and the values they set are the keying values' table's.
//
// Positions: speed in WPM; the ratios and the ramp times in tenths.
// Not thread-safe; user-interface thread only.
#pragma once

#include <array>

#include "model/keying.h"
#include "model/keying_values.h"

namespace vellicord {

struct TrackBarRange {
  int min;
  int max;
};

class WeightModel {
 public:
  // The defaults, with the bars at their first positions.
  WeightModel();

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

  // The defaults of the values the bars set (the tone and the effective
  // speed stay).
  void SetDefaults();

  // The dialog is shown: remember the user values for Cancel.
  void Show();
  // Cancel: restores the values remembered by Show and clears ParamsChanged.
  void Cancel();

  bool ParamsChanged() const { return params_changed_; }

 private:
  KeyingParameters params_;
  KeyingParameters saved_;
  std::array<int, kTrackBarCount> positions_{};
  bool params_changed_ = false;
};

}  // namespace vellicord
