/*
 * Runs a contest run silently against a clock handed in, so time moves only as that clock does.
 * Sent texts wait in a queue with their start and end times, and each goes to the run once its end
 * has passed. Advance does that first and then collects what the stations send. Times are
 * milliseconds since Start, which must succeed before the other calls have any effect on a run.
 */
#include "app/runner_sound.h"

#include <algorithm>
#include <limits>

namespace vellicord {

QuietRunnerSound::QuietRunnerSound(std::function<double()> now_ms) : clock_(std::move(now_ms)) {}

bool QuietRunnerSound::Start(const RunnerStart& start, const CodeTable& table, std::string* error) {
  std::vector<std::string> problems;
  run_ = Runner::Make(start.run, table, &problems);
  if (!run_) {
    error->clear();
    for (const std::string& p : problems) *error += (error->empty() ? "" : "; ") + p;
    running_ = false;
    return false;
  }
  wpm_ = start.operator_wpm;
  origin_ms_ = clock_();
  keying_.clear();
  heard_.clear();
  running_ = true;
  return true;
}

void QuietRunnerSound::Stop() {
  if (!running_) return;
  // The character sounding is keyed out, and the run hears it.
  StopSending();
  Finish(std::numeric_limits<double>::infinity());
  // Read while still running, since NowMs returns this frozen value once running_ is false.
  stopped_ms_ = NowMs();
  running_ = false;
}

double QuietRunnerSound::NowMs() const { return running_ ? clock_() - origin_ms_ : stopped_ms_; }

void QuietRunnerSound::Finish(double now_ms) {
  while (!keying_.empty() && keying_.front().end_ms <= now_ms) {
    const Keying k = keying_.front();
    keying_.erase(keying_.begin());
    // A text that StopSending cut to nothing leaves the queue without reaching the run.
    if (!k.text.empty()) run_->Send(k.text, k.start_ms, k.end_ms);
  }
}

void QuietRunnerSound::Advance() {
  if (!running_) return;
  const double now = NowMs();
  Finish(now);
  // Nothing past the start of what the operator still keys: the run hears
  // that first.
  const double until = keying_.empty() ? now : std::min(now, keying_.front().start_ms);
  for (Transmission& t : run_->Due(until)) heard_.push_back(std::move(t));
}

double QuietRunnerSound::Send(const std::string& text) {
  if (!running_) return 0;
  // Texts follow on without overlap: one sent at 1000 while the last ends at 3000 starts at 3000.
  const double start = keying_.empty() ? NowMs() : keying_.back().end_ms;
  const double end = start + run_->KeyedMs(text, wpm_);
  keying_.push_back({text, start, wpm_, end});
  return end;
}

void QuietRunnerSound::StopSending() {
  if (!running_ || keying_.empty()) return;
  const double now = NowMs();
  std::erase_if(keying_, [&](const Keying& k) { return k.start_ms > now; });
  if (keying_.empty()) return;
  // The character sounding is keyed to its end; the rest is not sent.
  Keying& k = keying_.front();
  // Finds the shortest prefix whose keying lasts until now: if prefixes end at 400, 900 and 1300
  // and now is 1000, three characters stay.
  std::size_t keep = 0;
  while (keep < k.text.size() && k.start_ms + run_->KeyedMs(k.text.substr(0, keep), k.wpm) < now) ++keep;
  k.text.resize(keep);
  while (!k.text.empty() && k.text.back() == ' ') k.text.pop_back();
  k.end_ms = k.start_ms + run_->KeyedMs(k.text, k.wpm);
}

bool QuietRunnerSound::Sending() const { return running_ && !keying_.empty() && keying_.back().end_ms > NowMs(); }

void QuietRunnerSound::Keyed(const std::string& text, double start_ms, double end_ms) {
  if (!running_) return;
  // Queued texts already ended go first, ahead of the hand-keyed one.
  Finish(NowMs());
  run_->Send(text, start_ms, end_ms);
}

bool QuietRunnerSound::Replay(double, double, std::string* error) {
  *error = "this build plays no band: the contact cannot be replayed";
  return false;
}

}  // namespace vellicord
