// The timing diagram of the weight control: the word PARIS with its word gap
// drawn to scale as a square wave, the measured dot, dash and gaps with their
// lengths, a bracket over the whole word, and leader lines that join each
// measure to the track bar row that sets it.
//
// Geometry only: every coordinate is in pixels of the dialog's client area,
// x to the right and y down; the painter draws each part where it says,
// without any arithmetic of its own. Plain values; no Qt.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "model/keying.h"

namespace vellicord {

// Time scale of the diagram, ms per pixel (0.0375 pixel per ms).
inline constexpr double kDiagramScale = 80.0 / 3.0;
// The word is centred on this x.
inline constexpr double kDiagramCentre = 240;
// Size of the area that the diagram, with its leaders, is drawn in.
inline constexpr int kDiagramWidth = 478;
inline constexpr int kDiagramHeight = 368;

// Colours as 0xRRGGBB.
inline constexpr std::uint32_t kDiagramBlack = 0x000000;
inline constexpr std::uint32_t kDiagramBlue = 0x0000FF;
inline constexpr std::uint32_t kDiagramLime = 0x00FF00;
inline constexpr std::uint32_t kDiagramYellow = 0xFFFF00;
inline constexpr std::uint32_t kDiagramFuchsia = 0xFF00FF;
inline constexpr std::uint32_t kDiagramAqua = 0x00FFFF;
inline constexpr std::uint32_t kDiagramRed = 0xFF0000;

// A vertical line one pixel wide covering the rows top to bottom, both included.
struct VLine {
  int x = 0;
  int top = 0;
  int bottom = 0;
  bool operator==(const VLine&) const = default;
};

// A horizontal line one pixel high covering the columns left to left + width - 1.
struct HLine {
  int left = 0;
  int width = 0;
  int y = 0;
  bool operator==(const HLine&) const = default;
};

// A text whose top edge is at top. With width 0 it starts at left; otherwise it
// is centred in the columns left to left + width - 1 (and may spill over both
// sides equally when it is wider).
struct DiagramLabel {
  int left = 0;
  int top = 0;
  int width = 0;
  std::string text;
};

// A leader: from the marker along y to its fixed column, down that column to
// the track bar row, and along the row to the value panel.
struct Leader {
  HLine to_marker;
  VLine down;
  HLine to_panel;
};

// One measured span: its marker line (one or two pieces at the span's middle),
// the length label, and a leader unless the span has none (the dot).
struct LengthMarker {
  std::uint32_t colour = kDiagramBlack;
  VLine upper;
  VLine lower;             // lower.bottom < lower.top when there is none
  DiagramLabel label;
  bool has_leader = false;
  Leader leader;
};

enum Measure { kMeasureDush = 0, kMeasureDot, kMeasureMarkSpace, kMeasureCharSpace,
               kMeasureWordSpace, kMeasureCount };

inline constexpr int kParisSegments = 28;

struct TimingDiagramLayout {
  double word_ms = 0;  // W: PARIS with its word gap
  double left = 0;     // X0: where the word starts, in pixels (not truncated)
  // The square wave: an edge at the start of every segment and its level,
  // high (y 40) for a dot or dash, low (y 64) for a gap.
  std::array<VLine, kParisSegments> edges{};
  std::array<HLine, kParisSegments> levels{};
  std::array<DiagramLabel, 5> letters;  // "P", "A", "R", "I", "S"
  std::array<LengthMarker, kMeasureCount> markers;
  // The bracket over the whole word, in red, with its label and leader.
  VLine bracket_left_tick;
  HLine bracket_left_line;
  DiagramLabel word_label;
  HLine bracket_right_line;
  VLine bracket_right_tick;
  Leader word_leader;
};

// Lays the diagram out from the five lengths of params (DotLen ... WordSpaceLen);
// the speed and ratios are not read. Lengths that are not finite count as 0.
TimingDiagramLayout LayoutTimingDiagram(const KeyingParameters& params);

}  // namespace vellicord
