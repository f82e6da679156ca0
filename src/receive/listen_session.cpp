#include "receive/listen_session.h"

#include <utility>

namespace vellicord {

ListenSession::ListenSession(const CodeTable& table, const ListenSetup& setup)
    : table_(table), setup_(setup), waterfall_(setup.sample_rate) {
  decoder_ = std::make_unique<AudioDecoder>(
      table_, ReceiveSetup{setup_.sample_rate, setup_.pitch_hz, setup_.alphabet});
}

void ListenSession::Feed(std::span<const float> samples) {
  waterfall_.Feed(samples);
  decoder_->Feed(samples);
  fed_ += static_cast<std::int64_t>(samples.size());
  Add(decoder_->Poll());
}

void ListenSession::Finish() { Add(decoder_->Finish()); }

void ListenSession::Follow(double pitch_hz) {
  Add(decoder_->Finish());
  setup_.pitch_hz = pitch_hz;
  decoder_ = std::make_unique<AudioDecoder>(
      table_, ReceiveSetup{setup_.sample_rate, setup_.pitch_hz, setup_.alphabet});
  if (!text_.empty() && text_.back() != '\n') {
    // The word space the old signal's end decided is no part of its line.
    while (!text_.empty() && text_.back() == ' ') text_.pop_back();
    while (!pending_.empty() && pending_.back() == ' ') pending_.pop_back();
    text_ += '\n';
    pending_ += '\n';
  }
  line_.clear();
}

void ListenSession::Add(std::vector<DecodedChar> chars) {
  for (const DecodedChar& c : chars) {
    // No line starts with a space.
    if (c.IsWordSpace() && (line_.empty() || line_.back() == ' ')) continue;
    line_ += c.text;
    text_ += c.text;
    pending_ += c.text;
  }
}

std::string ListenSession::TakeText() { return std::exchange(pending_, std::string()); }

HeardSignal ListenSession::Signal() const {
  HeardSignal s;
  s.pitch_hz = decoder_->PitchHz();
  if (const auto dot = decoder_->DotMs()) s.wpm = 1200 / *dot;
  s.snr_db = decoder_->SnrDb();
  s.text = line_;
  return s;
}

double ListenSession::FedMs() const { return 1000.0 * static_cast<double>(fed_) / setup_.sample_rate; }

}  // namespace vellicord
