// Keying parameters: speed, ratios and ramps, and the element and gap
// lengths derived from them. Times in ms, speed in words per minute (PARIS
// with its word gap), ratios in dots. Plain values; not shared between
// threads.
#pragma once

namespace vellicord {

// The ranges of the speed and tone the program offers, and their defaults.
inline constexpr int kMinSpeedWpm = 5;
inline constexpr int kMaxSpeedWpm = 40;
inline constexpr int kDefaultSpeedWpm = 12;
inline constexpr int kMinToneHz = 100;
inline constexpr int kMaxToneHz = 3000;
inline constexpr int kDefaultToneHz = 800;
inline constexpr int kToneStepHz = 50;  // the tone box's arrow step

// The values the user sets, with the element and gap lengths they give. A
// new set holds the defaults of the keying values' table (keying_values.h)
// and the lengths of those.
struct KeyingParameters {
  KeyingParameters();

  double Tone;            // Hz
  double Speed;           // WPM
  double DushRatio;       // dots
  double MarkSpaceRatio;  // dots
  double CharSpaceRatio;  // dots
  double WordSpaceRatio;  // dots
  double RiseTime;        // ms
  double FallTime;        // ms
  // The effective (Farnsworth) speed, WPM: character and word spaces are
  // stretched by one factor so that PARIS with its word space lasts
  // 60000 / EffectiveSpeed ms, while dots, dashes and mark spaces keep their
  // Speed lengths. 0, or anything not below Speed, keys plainly. The lengths
  // below are always the plain ones; KeyingCopy::From stretches.
  double EffectiveSpeed;
  // Derived by ComputeLengths, ms.
  double DotLen = 0;
  double DushLen = 0;
  double MarkSpaceLen = 0;
  double CharSpaceLen = 0;
  double WordSpaceLen = 0;

  // Length of one PARIS word with its word gap, in dots.
  double ParisUnits() const;
  // The factor on the character and word spaces that the effective speed
  // asks for (1 for plain timing, or where the spaces have no length).
  double SpaceStretch() const;

  // Recomputes the five lengths from Speed and the ratios, without any
  // rounding. Values that give no positive, finite dot length (a speed of 0,
  // a word of 0 dots, NaN) leave the lengths as they were and return false.
  bool ComputeLengths();
};

// What a render or a playback keys with: the tone and the seven timing
// values, taken from the authoritative parameters when it starts.
struct KeyingCopy {
  double Tone = kDefaultToneHz;  // Hz
  double DotLen = 100;        // ms
  double DushLen = 300;       // ms
  double MarkSpaceLen = 100;  // ms
  double CharSpaceLen = 300;  // ms
  double WordSpaceLen = 700;  // ms
  double RiseTime = 2.0;      // ms
  double FallTime = 4.0;      // ms

  // The plain lengths of wpm (a dot of 1200 / wpm ms, PARIS with its word
  // space) with the usual ratios: a dash and a character space of 3 dots, a
  // mark space of 1, a word space of 7; at tone_hz.
  static KeyingCopy Plain(double wpm, double tone_hz = kDefaultToneHz) {
    const double dot = 1200 / wpm;
    KeyingCopy k;
    k.Tone = tone_hz;
    k.DotLen = dot;
    k.DushLen = 3 * dot;
    k.MarkSpaceLen = dot;
    k.CharSpaceLen = 3 * dot;
    k.WordSpaceLen = 7 * dot;
    return k;
  }

  // With the character and word spaces stretched for the effective speed.
  static KeyingCopy From(const KeyingParameters& p) {
    const double stretch = p.SpaceStretch();
    return {p.Tone,    p.DotLen,   p.DushLen,  p.MarkSpaceLen, p.CharSpaceLen * stretch,
            p.WordSpaceLen * stretch, p.RiseTime, p.FallTime};
  }
};

}  // namespace vellicord
