// What the Listen window shows of a stream of audio: the waterfall, and the
// signal followed decoded to text with its pitch, speed and SNR. The
// signal is the strongest one (found by the decoder) until the listener
// picks a pitch (Follow): from the next sample on, a decoder tuned there
// reads it, and its text starts a line of its own.
//
// Beside it, a skimmer reads every signal of the band: each is a line of
// its own (Lines), with its pitch, speed, SNR and text, which a listener
// picks to follow.
//
// The session keeps no time: the audio's own frames are its clock, and its
// caller feeds it (from a file, or from a sound input) and takes what it
// has made.
//
// Plain value; one thread at a time. The code table is copied.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/code_table.h"
#include "receive/audio_decoder.h"
#include "receive/skimmer.h"
#include "receive/waterfall.h"

namespace vellicord {

struct ListenSetup {
  int sample_rate = 44100;  // 8,000 to 192,000 (the caller checks)
  std::optional<double> pitch_hz;  // picked, as by Follow; the strongest if none
  DecodeAlphabet alphabet = DecodeAlphabet::kLatin;
};

// The signal followed as the decoder stands.
struct HeardSignal {
  std::optional<double> pitch_hz;
  std::optional<double> wpm;
  std::optional<double> snr_db;  // over the noise in 500 Hz
  std::string text;              // of its line
};

// A signal of the band as the skimmer has it, with all its text so far.
struct HeardLine {
  int id = 0;  // the skimmer's, from 1 in the order found
  double pitch_hz = 0;
  std::optional<double> wpm;
  double snr_db = 0;
  bool ended = false;
  std::string text;
};

class ListenSession {
 public:
  static constexpr double kPickSpanHz = 40;

  ListenSession(const CodeTable& table, const ListenSetup& setup);

  void Feed(std::span<const float> samples);
  // The end of the audio: the decoder decides what it still holds.
  void Finish();
  // Follows the signal at pitch_hz from the next sample fed.
  void Follow(double pitch_hz);

  std::vector<WaterfallRow> TakeRows() { return waterfall_.TakeRows(); }
  // The text decided since the last call (a line break where a new signal
  // was picked).
  std::string TakeText();

  const Waterfall& WaterfallOf() const { return waterfall_; }
  HeardSignal Signal() const;
  // Every signal the skimmer has found, in the order found.
  std::vector<HeardLine> Lines() const;
  // All the text so far, every line.
  const std::string& Text() const { return text_; }
  double FedMs() const;

 private:
  void Add(std::vector<DecodedChar> chars);
  void AddSkimmed(std::vector<SkimmedChars> chars);
  // The decoder at the strongest pitch near the pick, fed what was held.
  void StartPicked();

  CodeTable table_;
  ListenSetup setup_;
  Waterfall waterfall_;
  Skimmer skimmer_;
  std::map<int, std::string> skimmed_text_;  // by the skimmer's id
  std::unique_ptr<AudioDecoder> decoder_;  // none while a pick is held
  std::optional<double> pick_hz_;          // the pitch picked, while held
  std::vector<float> held_;                // the audio since the pick
  std::int64_t fed_ = 0;
  std::string text_;
  std::string line_;     // the followed signal's text
  std::string pending_;  // not yet taken
};

}  // namespace vellicord
