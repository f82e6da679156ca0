/*
 * Feeds the same audio to a waterfall, a skimmer of many signals and one decoder that follows a
 * single pitch, and gathers their characters into text. The decoder is missing while a picked
 * pitch waits for enough audio to be refined; until then samples pile up in held_, and StartPicked
 * replays them into a new decoder. Without a decoder there is a pick, which StartPicked relies on.
 */
#include "receive/listen_session.h"

#include <utility>

#include "receive/pitch_finder.h"

namespace vellicord {

ListenSession::ListenSession(const CodeTable& table, const ListenSetup& setup)
    : table_(table),
      setup_(setup),
      waterfall_(setup.sample_rate),
      skimmer_(table, setup.sample_rate, setup.alphabet) {
  if (setup_.pitch_hz) {
    pick_hz_ = setup_.pitch_hz;  // a pitch picked before the audio began
  } else {
    decoder_ = std::make_unique<AudioDecoder>(
        table_, ReceiveSetup{setup_.sample_rate, std::nullopt, setup_.alphabet});
  }
}

void ListenSession::Feed(std::span<const float> samples) {
  waterfall_.Feed(samples);
  skimmer_.Feed(samples);
  AddSkimmed(skimmer_.Poll());
  fed_ += static_cast<std::int64_t>(samples.size());
  if (!decoder_) {
    held_.insert(held_.end(), samples.begin(), samples.end());
    // Too little audio yet to search for the pitch; the waterfall and skimmer have already had
    // these samples.
    if (static_cast<double>(held_.size()) < AudioDecoder::kPitchSeconds * setup_.sample_rate) return;
    StartPicked();
  } else {
    decoder_->Feed(samples);
  }
  Add(decoder_->Poll());
}

// Needs pick_hz_ set. The search covers only kPickSpanHz either side of the pick, and the pick
// itself serves where nothing is found. The held audio is then decoded from its start, so waiting
// loses none of it.
void ListenSession::StartPicked() {
  const std::optional<double> found =
      FindPitch(held_, setup_.sample_rate, {*pick_hz_ - kPickSpanHz, *pick_hz_ + kPickSpanHz});
  setup_.pitch_hz = found.value_or(*pick_hz_);
  pick_hz_.reset();
  decoder_ = std::make_unique<AudioDecoder>(
      table_, ReceiveSetup{setup_.sample_rate, setup_.pitch_hz, setup_.alphabet});
  decoder_->Feed(held_);
  held_.clear();
  held_.shrink_to_fit();
}

void ListenSession::Finish() {
  AddSkimmed(skimmer_.Finish());
  // Audio that ended before the hold was full is still decoded, from whatever was held.
  if (!decoder_) StartPicked();
  Add(decoder_->Finish());
}

// The old decoder is finished before it is dropped, so its last characters land on the old line,
// ahead of the line break.
void ListenSession::Follow(double pitch_hz) {
  if (decoder_) Add(decoder_->Finish());
  decoder_.reset();
  pick_hz_ = pitch_hz;
  held_.clear();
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

void ListenSession::AddSkimmed(std::vector<SkimmedChars> chars) {
  for (const SkimmedChars& s : chars) {
    std::string& text = skimmed_text_[s.id];
    for (const DecodedChar& c : s.chars) {
      if (c.IsWordSpace() && (text.empty() || text.back() == ' ')) continue;
      text += c.text;
    }
  }
}

std::vector<HeardLine> ListenSession::Lines() const {
  std::vector<HeardLine> lines;
  for (const SkimmedSignal& s : skimmer_.Signals()) {
    HeardLine line{s.id, s.pitch_hz, s.wpm, s.snr_db, s.ended, {}};
    if (const auto it = skimmed_text_.find(s.id); it != skimmed_text_.end()) line.text = it->second;
    while (!line.text.empty() && line.text.back() == ' ') line.text.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string ListenSession::TakeText() { return std::exchange(pending_, std::string()); }

HeardSignal ListenSession::Signal() const {
  HeardSignal s;
  s.text = line_;
  if (!decoder_) return s;  // a pick still held
  s.pitch_hz = decoder_->PitchHz();
  // The inverse of the usual dot length: 60 ms gives 20 wpm. Without a dot length yet, wpm keeps
  // its default.
  if (const auto dot = decoder_->DotMs()) s.wpm = 1200 / *dot;
  s.snr_db = decoder_->SnrDb();
  return s;
}

double ListenSession::FedMs() const { return 1000.0 * static_cast<double>(fed_) / setup_.sample_rate; }

}  // namespace vellicord
