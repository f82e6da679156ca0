#include "receive/skimmer.h"

#include <algorithm>
#include <cmath>

namespace vellicord {

namespace {
constexpr double kTwoPi = 6.283185307179586;
// A drift smaller than this is the finder's own wobble, and not followed.
constexpr double kLeastDriftHz = 2;
constexpr double kBandSampleMs = 1000.0 / kBandRate;
constexpr std::size_t kSpeedCharacters = 64;
}  // namespace

struct Skimmer::Decoding {
  SkimmedSignal signal;
  double start_pitch_hz = 0;
  std::int64_t first_sample = 0;  // the band sample fed first
  std::unique_ptr<AudioDecoder> decoder;
  BandSample rotor{1, 0};
  std::int64_t turns = 0;
  std::deque<double> dots_ms;  // of the latest characters
};

Skimmer::Skimmer(const CodeTable& table, int sample_rate, DecodeAlphabet alphabet)
    : table_(table), sample_rate_(sample_rate), alphabet_(alphabet), input_(sample_rate) {}
Skimmer::~Skimmer() = default;
Skimmer::Skimmer(Skimmer&&) noexcept = default;
Skimmer& Skimmer::operator=(Skimmer&&) noexcept = default;

double Skimmer::FedMs() const { return 1000.0 * static_cast<double>(fed_samples_) / sample_rate_; }

void Skimmer::Feed(std::span<const float> samples) {
  fed_samples_ += static_cast<std::int64_t>(samples.size());
  // One sample that is no number would stay in every filter's state for
  // good: it counts as 0, and none as larger than the decoder takes.
  clean_.resize(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    clean_[i] = std::isfinite(samples[i])
                    ? std::clamp(samples[i], -AudioDecoder::kLargestSample, AudioDecoder::kLargestSample)
                    : 0.0f;
  }
  band_.clear();
  input_.Process(clean_, &band_);
  if (band_.empty()) return;
  band_samples_ += static_cast<std::int64_t>(band_.size());
  history_.insert(history_.end(), band_.begin(), band_.end());
  const auto keep = static_cast<std::size_t>(kHistorySeconds * kBandRate);
  if (history_.size() > keep) history_.erase(history_.begin(), history_.end() - static_cast<std::ptrdiff_t>(keep));

  // The decoders running before this block hear it; those it starts are
  // fed the history, which holds it.
  std::vector<Decoding*> running;
  for (auto& d : decodings_) {
    if (d->decoder) running.push_back(d.get());
  }
  channels_.clear();
  channelizer_.Process(band_, &channels_);
  FinderEvents events;
  for (std::size_t at = 0; at + Channelizer::kWidth <= channels_.size(); at += Channelizer::kWidth) {
    finder_.AddFrame(std::span<const ChannelPower>(channels_).subspan(at, Channelizer::kWidth), &events);
  }
  // Feed the block to the decoders that were running, before the events
  // start and end others.
  const auto feed = [&](Decoding& d, auto begin, auto end) {
    const FinderSignal* f = finder_.Find(d.signal.id);
    if (f) d.signal.pitch_hz = f->pitch_hz;
    double drift = d.signal.pitch_hz - d.start_pitch_hz;
    if (std::abs(drift) < kLeastDriftHz) drift = 0;
    const BandSample turn = std::polar(1.0f, static_cast<float>(-kTwoPi * drift / kBandRate));
    real_.clear();
    for (auto it = begin; it != end; ++it) {
      real_.push_back((*it * d.rotor).real());
      d.rotor *= turn;
      // Keep the rotor on the unit circle.
      if (++d.turns % 1024 == 0) d.rotor /= std::abs(d.rotor);
    }
    d.decoder->Feed(real_);
    Take(d, d.decoder->Poll());
  };
  for (Decoding* d : running) feed(*d, band_.begin(), band_.end());
  for (const int id : events.started) {
    Start(id);
    Decoding& d = *decodings_.back();
    d.first_sample = band_samples_ - static_cast<std::int64_t>(history_.size());
    feed(d, history_.begin(), history_.end());
  }
  for (const int id : events.ended) End(id);
}

void Skimmer::Start(int id) {
  const FinderSignal* f = finder_.Find(id);
  auto d = std::make_unique<Decoding>();
  d->signal.id = id;
  d->signal.pitch_hz = f ? f->pitch_hz : 0;
  d->signal.snr_db = f ? f->SnrDb() : 0;
  d->signal.found_ms = FedMs();
  d->start_pitch_hz = d->signal.pitch_hz;
  d->decoder = std::make_unique<AudioDecoder>(table_, ReceiveSetup{kBandRate, d->start_pitch_hz, alphabet_});
  decodings_.push_back(std::move(d));
}

void Skimmer::Take(Decoding& d, std::vector<DecodedChar> chars) {
  if (chars.empty()) return;
  // The speed: the median of the dots the latest characters were judged
  // by; the levels as they stand while characters come (over the silence
  // after a signal, they mean little).
  for (const DecodedChar& c : chars) {
    if (c.IsWordSpace() || c.dot_ms <= 0) continue;
    d.dots_ms.push_back(c.dot_ms);
    if (d.dots_ms.size() > kSpeedCharacters) d.dots_ms.pop_front();
  }
  if (!d.dots_ms.empty()) {
    std::vector<double> dots(d.dots_ms.begin(), d.dots_ms.end());
    std::nth_element(dots.begin(), dots.begin() + static_cast<std::ptrdiff_t>(dots.size() / 2), dots.end());
    d.signal.wpm = 1200 / dots[dots.size() / 2];
  }
  if (d.decoder) {
    if (const auto snr = d.decoder->SnrDb()) d.signal.snr_db = *snr;
  }
  // From the decoder's time to the audio's.
  const double shift = static_cast<double>(d.first_sample) * kBandSampleMs - input_.DelayMs();
  for (DecodedChar& c : chars) {
    for (KeySpan& m : c.marks) {
      m.down_ms += shift;
      m.up_ms += shift;
    }
  }
  if (ready_.empty() || ready_.back().id != d.signal.id) ready_.push_back({d.signal.id, {}});
  auto& out = ready_.back().chars;
  out.insert(out.end(), std::make_move_iterator(chars.begin()), std::make_move_iterator(chars.end()));
}

void Skimmer::End(int id) {
  for (auto& d : decodings_) {
    if (d->signal.id != id || !d->decoder) continue;
    Take(*d, d->decoder->Finish());
    d->decoder.reset();
    d->signal.ended = true;
    // Said by Poll even when nothing was left to decide.
    if (std::none_of(ready_.begin(), ready_.end(), [&](const SkimmedChars& s) { return s.id == id; })) {
      ready_.push_back({id, {}});
    }
  }
}

std::vector<SkimmedChars> Skimmer::Poll() {
  std::vector<SkimmedChars> out = std::move(ready_);
  ready_.clear();
  // One entry a signal, in the order found.
  std::stable_sort(out.begin(), out.end(), [](const SkimmedChars& a, const SkimmedChars& b) { return a.id < b.id; });
  std::vector<SkimmedChars> merged;
  for (SkimmedChars& s : out) {
    if (!merged.empty() && merged.back().id == s.id) {
      auto& m = merged.back().chars;
      m.insert(m.end(), std::make_move_iterator(s.chars.begin()), std::make_move_iterator(s.chars.end()));
    } else {
      merged.push_back(std::move(s));
    }
  }
  return merged;
}

std::vector<SkimmedChars> Skimmer::Finish() {
  // A short recording may end before any signal has stood long enough.
  FinderEvents events;
  finder_.Flush(&events);
  for (const int id : events.started) {
    Start(id);
    Decoding& d = *decodings_.back();
    d.first_sample = band_samples_ - static_cast<std::int64_t>(history_.size());
    real_.clear();
    for (const BandSample& z : history_) real_.push_back(z.real());
    d.decoder->Feed(real_);
  }
  for (auto& d : decodings_) {
    if (d->decoder) End(d->signal.id);
  }
  return Poll();
}

std::optional<SkimmedSignal> Skimmer::Signal(int id) const {
  // Ids are given in the order found, from 1, a decoding each.
  if (id >= 1 && static_cast<std::size_t>(id) <= decodings_.size() &&
      decodings_[static_cast<std::size_t>(id - 1)]->signal.id == id) {
    return decodings_[static_cast<std::size_t>(id - 1)]->signal;
  }
  for (const auto& d : decodings_) {
    if (d->signal.id == id) return d->signal;
  }
  return std::nullopt;
}

std::vector<SkimmedSignal> Skimmer::Signals() const {
  std::vector<SkimmedSignal> out;
  for (const auto& d : decodings_) out.push_back(d->signal);
  return out;
}

}  // namespace vellicord
