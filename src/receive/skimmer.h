// Every signal of the passband at once: the audio brought to one rate and
// made analytic (BandInput), split into channels (Channelizer), its signals
// found and followed (SignalFinder), and an AudioDecoder run on each.
//
// A decoder starts when its signal is found, at the signal's pitch, and is
// first fed the latest kHistorySeconds of the band, so the characters sent
// before the signal was found are decoded too. It is fed the real part of
// the analytic band turned down by how far the signal has drifted since,
// so it hears the signal at the pitch it started at. When the signal ends,
// its decoder decides the rest and is dropped.
//
// Times are ms of the audio, from its first sample; the characters' times
// are corrected for the band's delay.
//
// Plain value; one thread at a time. The code table is copied.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "sending/keying_decoder.h"
#include "model/code_table.h"
#include "receive/audio_decoder.h"
#include "receive/channelizer.h"
#include "receive/signal_finder.h"

namespace vellicord {

// What the skimmer knows of a signal.
struct SkimmedSignal {
  int id = 0;                    // from 1, in the order found
  double pitch_hz = 0;           // as followed
  std::optional<double> wpm;     // the speed its latest characters were decoded at
  double snr_db = 0;             // over the noise in 500 Hz: the decoder's, else the finder's
  double found_ms = 0;           // when it was found
  bool ended = false;            // no longer heard; its decoder is done
};

// Characters of one signal, decided since the last Poll (none when the
// signal has just ended with nothing left to decide).
struct SkimmedChars {
  int id = 0;
  std::vector<DecodedChar> chars;
};

class Skimmer {
 public:
  static constexpr double kHistorySeconds = 6;

  Skimmer(const CodeTable& table, int sample_rate, DecodeAlphabet alphabet = DecodeAlphabet::kLatin);
  ~Skimmer();
  Skimmer(Skimmer&&) noexcept;
  Skimmer& operator=(Skimmer&&) noexcept;

  // Samples at full scale 1; a non-finite one counts as 0, and none as
  // larger than AudioDecoder::kLargestSample.
  void Feed(std::span<const float> samples);
  // The characters decided since the last call, by signal in the order found.
  std::vector<SkimmedChars> Poll();
  // The end of the audio: every signal's decoder decides the rest.
  std::vector<SkimmedChars> Finish();

  // Every signal found so far, ended ones too, in the order found.
  std::vector<SkimmedSignal> Signals() const;
  // The signal of that id, or none.
  std::optional<SkimmedSignal> Signal(int id) const;
  // How much audio has been fed, ms.
  double FedMs() const;

 private:
  struct Decoding;
  void Start(int id);
  void End(int id);
  void Take(Decoding& d, std::vector<DecodedChar> chars);
  void Events(const FinderEvents& events);

  CodeTable table_;
  int sample_rate_;
  DecodeAlphabet alphabet_;
  BandInput input_;
  Channelizer channelizer_;
  SignalFinder finder_;
  std::int64_t fed_samples_ = 0;     // of the audio
  std::int64_t band_samples_ = 0;    // made by input_
  std::deque<BandSample> history_;   // the latest band samples
  std::vector<BandSample> band_;     // scratch
  std::vector<ChannelPower> channels_;  // scratch
  std::vector<float> clean_;         // scratch: the samples fed, made safe
  std::vector<float> real_;          // scratch
  std::vector<std::unique_ptr<Decoding>> decodings_;  // in the order found
  std::vector<SkimmedChars> ready_;
};

}  // namespace vellicord
