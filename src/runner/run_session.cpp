#include "runner/run_session.h"

namespace vellicord {

std::unique_ptr<RunSession> RunSession::Make(const RunSessionSetup& setup, const CodeTable& table,
                                             std::vector<std::string>* problems) {
  std::vector<std::string> found;
  std::optional<Runner> run = Runner::Make(setup.run, table, &found);
  BandMixSetup sound = setup.sound;
  sound.qsk = setup.run.qsk;
  std::vector<std::string> mix_problems;
  std::unique_ptr<BandMix> mix = BandMix::Make(sound, table, &mix_problems);
  found.insert(found.end(), mix_problems.begin(), mix_problems.end());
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
      operator_keying_(setup.operator_keying.value_or(BandMix::PlainKeying(setup.operator_wpm))),
      run_(std::move(run)),
      mix_(std::move(mix)) {}

BandMix::Keyed RunSession::SendText(std::string_view text, double at_ms) {
  const BandMix::Keyed keyed = mix_->AddOperator(text, at_ms, operator_keying_);
  run_.Send(text, keyed.start_ms, keyed.end_ms);
  return keyed;
}

void RunSession::KeyDown(double at_ms) { mix_->KeyDown(at_ms); }

void RunSession::KeyUp(double at_ms) { mix_->KeyUp(at_ms); }

void RunSession::SentKeyed(std::string_view text, double start_ms, double end_ms) {
  run_.Send(text, start_ms, end_ms);
}

void RunSession::Render(std::span<std::int16_t> out) {
  // Everything that starts to sound within the block is keyed into the mix
  // before it, the stage's lead included.
  const double until_ms =
      mix_->MsOf(mix_->FramesDone() + static_cast<std::int64_t>(out.size()) + mix_->LeadFrames());
  for (const Transmission& t : run_.Due(until_ms)) mix_->Add(t);
  mix_->Process(out);
}

}  // namespace vellicord
