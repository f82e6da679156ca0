// The fist, measured: a learner's keying over their last characters in the
// weight control's terms (speed, and the dash and the three spaces in dots,
// each with its spread), the histograms of their dot, dash and gap lengths,
// and the timing strip of a character or word against the ideal one.
//
// Everything here is worked out from the decoder's history
// (KeyingDecoder::History()); geometry is in the pixels of the area given,
// for the window to paint as it is. Pure functions; thread-safe.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "sending/keying_decoder.h"
#include "model/keying.h"
#include "model/timing_diagram.h"
#include "practice/practice_charts.h"

namespace vellicord {

// How many characters the readout measures unless told otherwise.
inline constexpr std::size_t kMeasuredCharacters = 50;
// The measured count that stands for "the characters since the lesson
// began", and the least count otherwise (a smaller one reads as it).
inline constexpr int kLessonMeasured = 0;
inline constexpr int kLeastMeasured = 5;

// One measured value: the mean, and the spread of the single lengths as a
// percentage of their mean (standard deviation / mean × 100). count is how
// many lengths were measured; with none, mean and spread are 0.
struct MeasuredValue {
  double mean = 0;
  double spread_percent = 0;
  int count = 0;
};

struct MeasuredFist {
  int characters = 0;       // characters measured (word spaces not counted)
  double wpm = 0;           // the speed the dots imply: 1200 / dot ms; 0 without dots
  MeasuredValue dot_ms;     // ms
  MeasuredValue dash;       // dots (the weight control's dash ratio)
  MeasuredValue mark_space; // dots
  MeasuredValue char_space; // dots
  MeasuredValue word_space; // dots

  // Keying values that key like this fist: base with the measured ratios
  // (those measured; the others as in base) and the speed at which
  // ComputeLengths gives the measured dot with them (with the default ratios
  // that is wpm). The lengths are computed. Not snapped to the controls'
  // steps: KeyingSettings does that as it takes them. base unchanged when
  // no dot was measured.
  KeyingParameters AsKeyingParameters(const KeyingParameters& base) const;
};

// The fist over the last `characters` characters of history (their marks,
// the gaps within them and after them: a character's gap is a character
// space, or a word space when a word space follows it). Unknown characters
// count too: their elements are the hand's all the same.
MeasuredFist MeasureFist(const std::deque<DecodedChar>& history,
                         std::size_t characters = kMeasuredCharacters);

// The lengths behind the histograms, in dots of the measured dot, over the
// same characters as MeasureFist.
struct FistLengths {
  std::vector<double> dots;
  std::vector<double> dashes;
  std::vector<double> mark_spaces;
  std::vector<double> char_spaces;
  std::vector<double> word_spaces;
};
FistLengths CollectFistLengths(const std::deque<DecodedChar>& history,
                               std::size_t characters = kMeasuredCharacters);

// A histogram of lengths in dots: bins of bin_dots from 0 to max_dots (a
// longer length counts in the last bin).
struct Histogram {
  double bin_dots = 0.25;
  double max_dots = 10;
  std::vector<int> counts;
};
Histogram MakeHistogram(const std::vector<double>& lengths_dots, double bin_dots, double max_dots);

// Its bars in area: equal slots left to right, a bar as wide as its slot
// and as tall as its count over the tallest count (an empty bin has a bar
// of no height).
std::vector<ChartRect> LayoutHistogram(const Histogram& histogram, const ChartRect& area);
// The x in area of a length in dots on the histogram's scale (for marks at
// 1 dot, the measured dash, ...).
double HistogramX(const Histogram& histogram, double dots, const ChartRect& area);

// A timing strip: the keyed character or word as a square wave above the
// ideal one, both from the same left edge, on one time scale.
struct StripWave {
  std::vector<VLine> edges;   // an edge at every key-down and key-up
  std::vector<HLine> levels;  // high for a mark, low for a gap
};
struct TimingStrip {
  double ms_per_pixel = 1;
  StripWave keyed;
  StripWave ideal;
  double keyed_ms = 0;  // from the first key-down to the last key-up
  double ideal_ms = 0;
};
// The strip of chars (a character, or the characters of a word; word
// spaces in it are left out) in an area left, top, width, height: the keyed
// wave in the upper half, the ideal one in the lower, each its marks high
// and gaps low; the longer of the two fills the width. The ideal one keys
// the same codes with the dot dot_ms and the ratios of `ratios` (DushRatio,
// MarkSpaceRatio, CharSpaceRatio).
TimingStrip LayoutTimingStrip(const std::vector<DecodedChar>& chars, double dot_ms,
                              const KeyingParameters& ratios, int left, int top, int width,
                              int height);

}  // namespace vellicord
