#include "keysource/live_keyer.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vellicord {
namespace {

// How long after the last movement the pending character is decided when
// the run ends, ms: past any word space.
constexpr double kSettleMs = 60000;

}  // namespace

LiveKeyer::LiveKeyer(const CodeTable& table, const KeyingParameters& values, PaddleSettings keyer,
                     DecodeAlphabet alphabet, SidetoneTone* tone)
    : session_(table, values, keyer, alphabet), tone_(tone) {}

KeySourceSink LiveKeyer::Sink() {
  return {[this](const KeySourceEdge& e) { Moved(e); },
          [this](const std::string& t) { Notice(t); },
          [this](const std::string& t) { Failed(t); }};
}

void LiveKeyer::Moved(const KeySourceEdge& edge) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    edges_.push_back(edge);
  }
  woken_.notify_one();
}

void LiveKeyer::Failed(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!failure_) failure_ = text;
  }
  woken_.notify_one();
}

void LiveKeyer::Notice(const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    notices_.push_back(text);
  }
  woken_.notify_one();
}

void LiveKeyer::Step(double t_ms, const Out& out) {
  last_ms_ = std::max(last_ms_, t_ms);
  const KeyingSession::Step step = session_.RunTo(last_ms_);
  for (const KeyEdge& e : step.edges) {
    if (out.keyed) out.keyed(e);
  }
  if (!step.edges.empty() && tone_) tone_->SetKeyDown(step.edges.back().down);
  if (!step.decoded.empty() && out.decoded) out.decoded(step.decoded);
}

std::string LiveKeyer::Run(const std::function<bool()>& stop, const Out& out, double poll_ms) {
  std::string failure;
  for (bool last = false; !last;) {
    // What came before the stop is still keyed.
    last = stop();
    std::deque<KeySourceEdge> edges;
    std::vector<std::string> notices;
    bool failed = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Until a movement, the keyer's next time or the next poll.
      double wait_ms = poll_ms;
      if (const std::optional<double> next = session_.NextEventMs()) {
        wait_ms = std::clamp(*next - MonotonicMs(), 0.0, poll_ms);
      }
      if (!last) {
        woken_.wait_for(lock, std::chrono::duration<double, std::milli>(wait_ms), [this] {
          return !edges_.empty() || !notices_.empty() || failure_.has_value();
        });
      }
      edges.swap(edges_);
      notices.swap(notices_);
      if (failure_) {
        failed = true;
        failure = *failure_;
      }
    }
    for (const std::string& n : notices) {
      if (out.said) out.said(n);
    }
    for (const KeySourceEdge& e : edges) {
      // A movement stamped before the latest time run to counts at that
      // time (the keyer never goes back).
      const double t = std::max(e.t_ms, last_ms_);
      if (e.down) {
        session_.Press(e.input, t);
      } else {
        session_.Release(e.input, t);
      }
      Step(t, out);
    }
    Step(MonotonicMs(), out);
    if (failed) break;
  }
  // The last character: decided as if the key stayed up from here on.
  session_.Release(KeyInput::kStraight, last_ms_);
  session_.Release(KeyInput::kDot, last_ms_);
  session_.Release(KeyInput::kDash, last_ms_);
  Step(last_ms_ + kSettleMs, out);
  if (tone_) tone_->SetKeyDown(false);
  return failure;
}

}  // namespace vellicord
