/*
 * Joins the run, which supplies the stations' sendings, to the band mix, which makes the sound, on
 * a clock moved by Render. A typed text is keyed into the mix at once but kept pending, and the
 * run is told of it only near its end, so a stopped text can still be cut short. What was keyed is
 * recorded, and ReplaySpan rebuilds a stretch of the band from such a record on a new mix.
 */
#include "runner/run_session.h"

#include <algorithm>
#include <cmath>

#include "model/text.h"

namespace vellicord {

std::unique_ptr<RunSession> RunSession::Make(const RunSessionSetup& setup, const CodeTable& table,
                                             std::vector<std::string>* problems) {
  // Problems of the run, the mix and the operator's settings are gathered before giving up, so the
  // caller gets them together.
  std::vector<std::string> found;
  std::optional<Runner> run = Runner::Make(setup.run, table, &found);
  BandMixSetup sound = setup.sound;
  sound.qsk = setup.run.qsk;
  std::vector<std::string> mix_problems;
  std::unique_ptr<BandMix> mix = BandMix::Make(sound, table, &mix_problems);
  found.insert(found.end(), mix_problems.begin(), mix_problems.end());
  // The negated range refuses a NaN speed too, since a comparison with NaN is false.
  if (!(setup.operator_wpm >= kMinSpeedWpm && setup.operator_wpm <= kMaxSpeedWpm)) {
    found.push_back("the operator's speed " + std::to_string(setup.operator_wpm) + " WPM is out of range (" +
                    std::to_string(kMinSpeedWpm) + " to " + std::to_string(kMaxSpeedWpm) + " WPM)");
  }
  if (setup.operator_keying && !(setup.operator_keying->DotLen > 0)) found.push_back("the operator's keying has no dot");
  if (!found.empty() || !run || !mix) {
    if (problems) *problems = std::move(found);
    return nullptr;
  }
  RunSessionSetup kept = setup;
  kept.sound.qsk = setup.run.qsk;
  return std::unique_ptr<RunSession>(new RunSession(kept, std::move(*run), std::move(mix)));
}

RunSession::RunSession(const RunSessionSetup& setup, Runner run, std::unique_ptr<BandMix> mix)
    : setup_(setup),
      operator_keying_(setup.operator_keying.value_or(KeyingCopy::Plain(setup.operator_wpm))),
      run_(std::move(run)),
      mix_(std::move(mix)) {}

BandMix::Keyed RunSession::SendText(std::string_view text, double at_ms) {
  const BandMix::Keyed keyed = mix_->AddOperator(text, at_ms, operator_keying_);
  // StopSending finds this text by its number, which must match the mix's k.text, so operator
  // texts have to enter the mix through here.
  pending_.push_back({texts_++, std::string(text), keyed.start_ms, keyed.end_ms});
  return keyed;
}

void RunSession::StopSending(double at_ms) {
  for (const BandMix::Kept& k : mix_->StopOperator(at_ms)) {
    for (auto p = pending_.begin(); p != pending_.end(); ++p) {
      if (p->number != k.text) continue;
      if (k.chars == 0) {
        pending_.erase(p);  // nothing of it sounded
        break;
      }
      // k.chars counts characters while resize wants bytes: if the first character takes two
      // bytes, keeping one character leaves two bytes.
      std::size_t bytes = 0;
      for (std::int64_t c = 0; c < k.chars && bytes < p->text.size(); ++c) bytes += CharLength(p->text, bytes);
      p->text.resize(bytes);
      p->end_ms = k.end_ms;
      break;
    }
  }
}

void RunSession::Tell(double now_ms) {
  const double ahead = setup_.run.qsk ? kTellAheadMs : 0;
  // Only the front is looked at, so texts are told in the order they were queued. With qsk on, a
  // text is told kTellAheadMs before its end.
  while (!pending_.empty() && pending_.front().end_ms - ahead <= now_ms) {
    const Pending p = std::move(pending_.front());
    pending_.erase(pending_.begin());
    run_.Send(p.text, p.start_ms, p.end_ms);
    Transmission t;
    t.text = p.text;
    t.start_ms = p.start_ms;
    t.end_ms = p.end_ms;
    t.wpm = setup_.operator_wpm;
    keyed_.push_back(std::move(t));
  }
}

void RunSession::KeyDown(double at_ms) {
  if (mix_->KeyIsDown()) return;
  mix_->KeyDown(at_ms);
  // A time before the mix's clock is moved up to it. The key-up is a placeholder until KeyUp sets
  // it.
  hand_.push_back({std::max(at_ms, mix_->NowMs()), std::max(at_ms, mix_->NowMs())});
}

void RunSession::KeyUp(double at_ms) {
  if (!mix_->KeyIsDown()) return;
  mix_->KeyUp(at_ms);
  hand_.back().up_ms = std::max(at_ms, hand_.back().down_ms);
}

void RunSession::SentKeyed(std::string_view text, double start_ms, double end_ms) {
  // Not added to keyed_: the hand's spans are in hand_ already, and a replay from both would sound
  // the text twice.
  run_.Send(text, start_ms, end_ms);
}

void RunSession::Render(std::span<std::int16_t> out) {
  // Everything that starts to sound within the block is keyed into the mix
  // before it, the stage's lead included; while the operator's text is
  // keyed, nothing that would begin after its start.
  const double block_end_ms = mix_->MsOf(mix_->FramesDone() + static_cast<std::int64_t>(out.size()));
  // Comes before Due, so the run knows of a text that has just ended when it is asked what to send
  // next.
  Tell(block_end_ms);
  double until_ms = mix_->MsOf(mix_->FramesDone() + static_cast<std::int64_t>(out.size()) + mix_->LeadFrames());
  if (!pending_.empty()) {
    // The limit becomes the largest value below the text's start: while a text at 5000 is pending,
    // a sending that starts at exactly 5000 is held back.
    until_ms = std::min(until_ms, std::nextafter(pending_.front().start_ms, -1.0));
  }
  for (Transmission& t : run_.Due(until_ms)) {
    mix_->Add(t);
    keyed_.push_back(std::move(t));
  }
  mix_->Process(out);
}

bool ReplaySpan(const RunSessionSetup& setup, const CodeTable& table, const std::vector<Transmission>& keyed,
                const std::vector<KeySpan>& hand, double from_ms, double to_ms, const BandFrames& frames,
                std::vector<std::string>* problems) {
  BandMixSetup sound = setup.sound;
  sound.qsk = setup.run.qsk;
  std::unique_ptr<BandMix> mix = BandMix::Make(sound, table, problems);
  if (!mix) return false;
  const KeyingCopy keying = setup.operator_keying.value_or(KeyingCopy::Plain(setup.operator_wpm));
  for (const Transmission& t : keyed) {
    // Keeps whatever overlaps the span. With from_ms 10000, a sending from 9500 to 10800 is
    // shifted to -500 to 800, as the new mix's time 0 stands for from_ms.
    if (t.end_ms < from_ms || t.start_ms > to_ms) continue;
    Transmission shifted = t;
    shifted.start_ms -= from_ms;
    shifted.end_ms -= from_ms;
    if (t.station == kOperator) {
      mix->AddOperator(t.text, shifted.start_ms, keying);
    } else {
      mix->Add(shifted);
    }
  }
  for (const KeySpan& k : hand) {
    if (k.up_ms < from_ms || k.down_ms > to_ms) continue;
    mix->KeyDown(k.down_ms - from_ms);
    mix->KeyUp(k.up_ms - from_ms);
  }
  std::vector<std::int16_t> block(4096);
  const std::int64_t until = mix->FrameOf(to_ms - from_ms);
  // At most half the span, so the two fades cannot overlap in a short one.
  const std::int64_t fade = std::min(mix->FrameOf(kReplayFadeMs), until / 2);
  while (mix->FramesDone() < until) {
    const std::int64_t at = mix->FramesDone();
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(4096, until - at));
    const std::span<std::int16_t> out = std::span<std::int16_t>(block).first(n);
    mix->Process(out);
    // The band fades in and out, as a render's does.
    for (std::size_t i = 0; i < n; ++i) {
      const std::int64_t f = at + static_cast<std::int64_t>(i);
      const std::int64_t edge = std::min(f, until - 1 - f);
      // edge is the distance to the nearer end: frame 0 is silent, and a frame halfway through the
      // fade has half its level. With a fade of 0 the test fails, so nothing divides by zero.
      if (edge < fade) out[i] = static_cast<std::int16_t>(out[i] * edge / fade);
    }
    if (!frames(out)) return false;
  }
  return true;
}

}  // namespace vellicord
