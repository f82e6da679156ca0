#include "model/timing_diagram.h"

#include <algorithm>
#include <cmath>

namespace vellicord {
namespace {

enum class Segment { Dot, Dush, MarkSpace, CharSpace, WordSpace };

// PARIS with its word gap, segment by segment.
constexpr std::array<Segment, kParisSegments> kParis{
    // P
    Segment::Dot, Segment::MarkSpace, Segment::Dush, Segment::MarkSpace, Segment::Dush,
    Segment::MarkSpace, Segment::Dot, Segment::CharSpace,
    // A
    Segment::Dot, Segment::MarkSpace, Segment::Dush, Segment::CharSpace,
    // R
    Segment::Dot, Segment::MarkSpace, Segment::Dush, Segment::MarkSpace, Segment::Dot,
    Segment::CharSpace,
    // I
    Segment::Dot, Segment::MarkSpace, Segment::Dot, Segment::CharSpace,
    // S
    Segment::Dot, Segment::MarkSpace, Segment::Dot, Segment::MarkSpace, Segment::Dot,
    Segment::WordSpace};

// Where each letter's label stands: at the start of this segment (plus one dot
// length for R, whose label sits inside its dash).
struct LetterPlace {
  const char* text;
  int segment;
  bool plus_dot;
};
constexpr std::array<LetterPlace, 5> kLetters{
    {{"P", 3, false}, {"A", 10, false}, {"R", 14, true}, {"I", 19, false}, {"S", 24, false}}};

// The fixed parts of each measure: which segment it measures, its colour, the
// rows of its marker pieces and label, and its leader's column and row.
struct MeasurePlace {
  int segment;
  std::uint32_t colour;
  VLine upper;  // x filled in
  VLine lower;
  int label_top;
  int leader_column;  // 0: no leader
  int leader_y;
  int row_y;
};
constexpr std::array<MeasurePlace, kMeasureCount> kMeasures{{
    {2, kDiagramBlue, {0, 43, 87}, {0, 99, 120}, 88, 16, 120, 216},
    {8, kDiagramLime, {0, 43, 71}, {0, 1, 0}, 72, 0, 0, 0},
    {13, kDiagramYellow, {0, 67, 111}, {0, 122, 127}, 112, 24, 128, 264},
    {21, kDiagramFuchsia, {0, 67, 95}, {0, 106, 136}, 96, 32, 136, 312},
    {27, kDiagramAqua, {0, 67, 79}, {0, 90, 144}, 80, 40, 144, 360},
}};

// Leaders end at the value panels: x 152 for the ratio rows, 136 for speed.
constexpr int kRatioPanelLeaderEnd = 152;
constexpr int kSpeedPanelLeaderEnd = 136;
constexpr int kWordLeaderColumn = 8;
constexpr int kWordLeaderRow = 168;
constexpr int kLabelWidth = 50;
constexpr int kEdgeTop = 40;     // a mark's level
constexpr int kEdgeBottom = 64;  // a gap's level

// Drops the fraction, toward zero; kept within the int range. A value that
// misses a whole pixel only by rounding noise (240 - h + 2h giving
// 464.99999999999994) counts as that pixel, as exact arithmetic would have it.
int Trunc(double v) {
  if (std::isnan(v)) return 0;
  v = std::clamp(v, -1e6, 1e6);
  const double whole = std::round(v);
  return static_cast<int>(std::abs(v - whole) < 1e-9 ? whole : std::trunc(v));
}

std::string MsText(double ms) {
  return std::to_string(std::lround(std::clamp(ms, -1e9, 1e9))) + "ms";
}

double Finite(double v) { return std::isfinite(v) ? v : 0; }

Leader MakeLeader(int column, int y, double marker_x, int row_y, int end_x) {
  return {{column, std::max(0, Trunc(marker_x - column)), y},
          {column, y, row_y},
          {column, end_x - column + 1, row_y}};
}

}  // namespace

TimingDiagramLayout LayoutTimingDiagram(const KeyingParameters& params) {
  const double dot = Finite(params.DotLen);
  auto length_of = [&](Segment s) {
    switch (s) {
      case Segment::Dot: return dot;
      case Segment::Dush: return Finite(params.DushLen);
      case Segment::MarkSpace: return Finite(params.MarkSpaceLen);
      case Segment::CharSpace: return Finite(params.CharSpaceLen);
      case Segment::WordSpace: return Finite(params.WordSpaceLen);
    }
    return 0.0;
  };

  TimingDiagramLayout out;
  for (Segment s : kParis) out.word_ms += length_of(s);
  const double S = kDiagramScale;
  out.left = kDiagramCentre - out.word_ms / (2 * S);

  // The start of every segment, in pixels, carried in floating point.
  std::array<double, kParisSegments> start{};
  double x = out.left;
  for (int i = 0; i < kParisSegments; ++i) {
    const double len = length_of(kParis[i]);
    const bool mark = kParis[i] == Segment::Dot || kParis[i] == Segment::Dush;
    start[i] = x;
    out.edges[i] = {Trunc(x), kEdgeTop, kEdgeBottom};
    out.levels[i] = {Trunc(x), Trunc(len / S + 1), mark ? kEdgeTop : kEdgeBottom};
    x += len / S;
  }

  for (std::size_t i = 0; i < kLetters.size(); ++i) {
    const LetterPlace& p = kLetters[i];
    const double at = start[p.segment] + (p.plus_dot ? dot / S : 0);
    out.letters[i] = {Trunc(at), 24, 0, p.text};
  }

  for (int i = 0; i < kMeasureCount; ++i) {
    const MeasurePlace& p = kMeasures[i];
    const double len = length_of(kParis[p.segment]);
    const double m = start[p.segment] + len / (2 * S);
    LengthMarker& marker = out.markers[i];
    marker.colour = p.colour;
    marker.upper = {Trunc(m), p.upper.top, p.upper.bottom};
    marker.lower = {Trunc(m), p.lower.top, p.lower.bottom};
    marker.label = {Trunc(m - kLabelWidth / 2.0), p.label_top, kLabelWidth, MsText(len)};
    marker.has_leader = p.leader_column != 0;
    if (marker.has_leader) {
      marker.leader = MakeLeader(p.leader_column, p.leader_y, m, p.row_y, kRatioPanelLeaderEnd);
    }
  }

  const double h = out.word_ms / (2 * S);
  const double x0 = out.left;
  const int half_line = std::max(0, Trunc(h - kLabelWidth / 2.0 + 1));
  out.bracket_left_tick = {Trunc(x0), 16, 24};
  out.bracket_left_line = {Trunc(x0), half_line, 16};
  out.word_label = {Trunc((h - kLabelWidth / 2.0) + x0), 8, kLabelWidth, MsText(out.word_ms)};
  out.bracket_right_line = {Trunc(x0 + h + kLabelWidth / 2.0), half_line, 16};
  out.bracket_right_tick = {Trunc(x0 + 2 * h), 16, 24};
  out.word_leader = MakeLeader(kWordLeaderColumn, 24, x0, kWordLeaderRow, kSpeedPanelLeaderEnd);
  return out;
}

}  // namespace vellicord
