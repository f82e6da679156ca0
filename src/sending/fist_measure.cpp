/*
 * Measures keying from decoded characters and lays the results out for charts. CollectRaw sorts
 * the lengths in milliseconds into five kinds and settles the dot length; MeasureFist and
 * CollectFistLengths both build on it, so they share one unit. AsKeyingParameters turns the means
 * into keying ratios. The layout functions compute positions and sizes and draw nothing.
 */
#include "sending/fist_measure.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vellicord {
namespace {

// The lengths of the measured characters, ms, and the dot they are told in.
struct RawLengths {
  std::vector<double> dots, dashes, mark_spaces, char_spaces, word_spaces;
  int characters = 0;
  double dot_ms = 0;  // the dots' mean, or the decoder's estimate without dots
};

RawLengths CollectRaw(const std::deque<DecodedChar>& history, std::size_t characters) {
  RawLengths raw;
  // The first of the last `characters` characters.
  std::size_t first = history.size();
  // Walks back from the newest entry; word spaces are passed over without being counted. For A,
  // space, B, C and a limit of 2 it stops at B, and with 3 it stops at A.
  for (std::size_t seen = 0; first > 0 && seen < characters;) {
    --first;
    if (!history[first].IsWordSpace()) ++seen;
  }
  double estimate = 0;
  for (std::size_t i = first; i < history.size(); ++i) {
    const DecodedChar& c = history[i];
    if (c.IsWordSpace()) continue;
    ++raw.characters;
    // Overwritten on each pass, so the newest character's estimate is the one used when there are
    // no dots.
    estimate = c.dot_ms;
    for (std::size_t m = 0; m < c.marks.size(); ++m) {
      // The length test keeps the index inside code; a mark beyond its end is taken as a dot.
      const bool dash = m < c.code.size() && c.code[m] == '-';
      (dash ? raw.dashes : raw.dots).push_back(c.marks[m].Length());
      if (m + 1 < c.marks.size()) raw.mark_spaces.push_back(c.marks[m + 1].down_ms - c.marks[m].up_ms);
    }
    // A pause is no word space (and no character space either).
    if (c.gap_after_ms && !c.pause_after) {
      // The entry that follows tells the kind of gap, so a gap after the last entry counts as a
      // character space.
      const bool word = i + 1 < history.size() && history[i + 1].IsWordSpace();
      (word ? raw.word_spaces : raw.char_spaces).push_back(*c.gap_after_ms);
    }
  }
  raw.dot_ms = raw.dots.empty() ? estimate
                                : std::accumulate(raw.dots.begin(), raw.dots.end(), 0.0) /
                                      static_cast<double>(raw.dots.size());
  return raw;
}

// Mean and spread of lengths, the mean divided by unit.
MeasuredValue Summarize(const std::vector<double>& lengths, double unit) {
  MeasuredValue v;
  v.count = static_cast<int>(lengths.size());
  if (lengths.empty() || !(unit > 0)) return v;
  const double n = static_cast<double>(lengths.size());
  const double mean = std::accumulate(lengths.begin(), lengths.end(), 0.0) / n;
  double squares = 0;
  for (const double l : lengths) squares += (l - mean) * (l - mean);
  v.mean = mean / unit;
  // The standard deviation as a percentage of the mean, both still in milliseconds, so unit does
  // not affect it. Lengths 50 and 70 have mean 60 and deviation 10, a spread of 16.7 percent.
  v.spread_percent = mean > 0 ? std::sqrt(squares / n) / mean * 100 : 0;
  return v;
}

// Divides by dot_ms, which the caller must have found to be above zero.
std::vector<double> InDots(const std::vector<double>& ms, double dot_ms) {
  std::vector<double> dots;
  dots.reserve(ms.size());
  for (const double l : ms) dots.push_back(l / dot_ms);
  return dots;
}

}  // namespace

MeasuredFist MeasureFist(const std::deque<DecodedChar>& history, std::size_t characters) {
  const RawLengths raw = CollectRaw(history, characters);
  MeasuredFist f;
  f.characters = raw.characters;
  if (!(raw.dot_ms > 0)) return f;
  f.dot_ms = Summarize(raw.dots, 1);
  // Without dots the mean is the decoder's estimate, while the count stays 0.
  f.dot_ms.mean = raw.dot_ms;
  // Uses the standard PARIS word of 50 dots: a 60 ms dot gives 20 words a minute.
  f.wpm = 1200 / raw.dot_ms;
  f.dash = Summarize(raw.dashes, raw.dot_ms);
  f.mark_space = Summarize(raw.mark_spaces, raw.dot_ms);
  f.char_space = Summarize(raw.char_spaces, raw.dot_ms);
  f.word_space = Summarize(raw.word_spaces, raw.dot_ms);
  return f;
}

KeyingParameters MeasuredFist::AsKeyingParameters(const KeyingParameters& base) const {
  if (!(dot_ms.mean > 0)) return base;
  KeyingParameters p = base;
  // A kind with no measurements keeps the ratio from base.
  if (dash.count > 0) p.DushRatio = dash.mean;
  if (mark_space.count > 0) p.MarkSpaceRatio = mark_space.mean;
  if (char_space.count > 0) p.CharSpaceRatio = char_space.mean;
  if (word_space.count > 0) p.WordSpaceRatio = word_space.mean;
  // The measured ratios are set before ParisUnits is asked, so that the speed can follow them.
  // With 50 units and a 60 ms dot this is 60000 / 3000 = 20.
  p.Speed = 60000 / (p.ParisUnits() * dot_ms.mean);
  if (!p.ComputeLengths()) return base;
  return p;
}

FistLengths CollectFistLengths(const std::deque<DecodedChar>& history, std::size_t characters) {
  const RawLengths raw = CollectRaw(history, characters);
  if (!(raw.dot_ms > 0)) return {};
  return {InDots(raw.dots, raw.dot_ms), InDots(raw.dashes, raw.dot_ms),
          InDots(raw.mark_spaces, raw.dot_ms), InDots(raw.char_spaces, raw.dot_ms),
          InDots(raw.word_spaces, raw.dot_ms)};
}

Histogram MakeHistogram(const std::vector<double>& lengths_dots, double bin_dots, double max_dots) {
  Histogram h;
  // Written as negated comparisons so that NaN is turned away too.
  if (!(bin_dots > 0) || !(max_dots >= bin_dots)) return h;
  h.bin_dots = bin_dots;
  h.max_dots = max_dots;
  // The small subtraction keeps a quotient a hair above a whole number from adding a bin. A range
  // of 1.0 in bins of 0.3 gives 4 bins.
  const auto bins = static_cast<std::size_t>(std::ceil(max_dots / bin_dots - 1e-9));
  h.counts.assign(bins, 0);
  for (const double v : lengths_dots) {
    if (!std::isfinite(v)) continue;
    const double at = std::floor(std::max(v, 0.0) / bin_dots);
    // The limit is applied before the cast, because converting a double too large for size_t is
    // undefined. With 20 bins of 0.5, a length of 3.2 goes to bin 6 and 14 to the last, 19.
    h.counts[static_cast<std::size_t>(std::min(at, static_cast<double>(bins - 1)))] += 1;
  }
  return h;
}

std::vector<ChartRect> LayoutHistogram(const Histogram& histogram, const ChartRect& area) {
  std::vector<ChartRect> bars;
  if (histogram.counts.empty()) return bars;
  const int most = *std::max_element(histogram.counts.begin(), histogram.counts.end());
  const double slot = area.w / static_cast<double>(histogram.counts.size());
  for (std::size_t i = 0; i < histogram.counts.size(); ++i) {
    // Scaled so that the fullest bin takes the whole height: counts 2 and 4 in an area 100 high
    // give bars of 50 and 100.
    const double h = most > 0 ? area.h * histogram.counts[i] / most : 0;
    bars.push_back({area.x + slot * static_cast<double>(i), area.y + area.h - h, slot, h});
  }
  return bars;
}

double HistogramX(const Histogram& histogram, double dots, const ChartRect& area) {
  if (!(histogram.max_dots > 0)) return area.x;
  return area.x + std::clamp(dots / histogram.max_dots, 0.0, 1.0) * area.w;
}

namespace {

// A square wave of marks (ms from the strip's start) between two rows.
StripWave Wave(const std::vector<KeySpan>& marks, double ms_per_pixel, int left, int high_y,
               int low_y) {
  StripWave w;
  auto x = [&](double t) { return left + static_cast<int>(t / ms_per_pixel); };
  // The added pixel keeps a level shorter than one pixel from getting width 0.
  auto width = [&](double ms) { return static_cast<int>(ms / ms_per_pixel + 1); };
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const KeySpan& m = marks[i];
    w.edges.push_back({x(m.down_ms), high_y, low_y});
    w.levels.push_back({x(m.down_ms), width(m.Length()), high_y});
    w.edges.push_back({x(m.up_ms), high_y, low_y});
    if (i + 1 < marks.size()) {
      w.levels.push_back({x(m.up_ms), width(marks[i + 1].down_ms - m.up_ms), low_y});
    }
  }
  return w;
}

}  // namespace

TimingStrip LayoutTimingStrip(const std::vector<DecodedChar>& chars, double dot_ms,
                              const KeyingParameters& ratios, int left, int top, int width,
                              int height) {
  TimingStrip strip;
  std::vector<KeySpan> keyed;
  std::vector<KeySpan> ideal;
  double t = 0;
  for (const DecodedChar& c : chars) {
    if (c.IsWordSpace() || c.marks.empty()) continue;
    // t is the ideal clock. With a 60 ms dot, dash ratio 3 and mark space ratio 1, dot-dash
    // becomes 0 to 60 and 120 to 300.
    if (!ideal.empty()) t += ratios.CharSpaceRatio * dot_ms;
    for (std::size_t m = 0; m < c.marks.size(); ++m) {
      if (m > 0) t += ratios.MarkSpaceRatio * dot_ms;
      const bool dash = m < c.code.size() && c.code[m] == '-';
      const double length = dash ? ratios.DushRatio * dot_ms : dot_ms;
      ideal.push_back({t, t + length});
      t += length;
      keyed.push_back(c.marks[m]);
    }
  }
  // Marks enter both lists in pairs, so this check also covers ideal.back() below.
  if (keyed.empty() || width <= 0) return strip;
  const double origin = keyed.front().down_ms;
  // Shifts the keyed marks to start at 0, as the ideal ones do.
  for (KeySpan& k : keyed) k = {k.down_ms - origin, k.up_ms - origin};
  strip.keyed_ms = keyed.back().up_ms;
  strip.ideal_ms = ideal.back().up_ms;
  const double longest = std::max(strip.keyed_ms, strip.ideal_ms);
  // Both waves share the scale of the longer one. At width 101, 300 ms gives 3 ms per pixel, which
  // puts the final edge at left + 100.
  strip.ms_per_pixel = longest > 0 ? longest / (width - 1) : 1;
  const int half = height / 2;
  // For height 100 the margin is 10, so the keyed wave spans 10 to 40 below top and the ideal one
  // 60 to 90.
  const int margin = std::max(1, half / 5);
  strip.keyed = Wave(keyed, strip.ms_per_pixel, left, top + margin, top + half - margin);
  strip.ideal = Wave(ideal, strip.ms_per_pixel, left, top + half + margin, top + height - margin);
  return strip;
}

}  // namespace vellicord
