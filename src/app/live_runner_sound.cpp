/*
 * Runs one contact run at a time on a live stream, and can play a stretch of it again afterwards.
 * Start builds a session, opens a device and hands both to the stream; Advance then polls for new
 * events and refreshes the copied run and the list of heard transmissions. Stop copies out what a
 * later Replay needs before the stream goes. Run and replay each own a stream and a device, and
 * the stream goes first because it was given a reference to the device.
 */
#include "app/live_runner_sound.h"

namespace vellicord {
namespace {

// Messages "a" and "b" give "a; b"; an empty list gives the otherwise text.
std::string Joined(const std::vector<std::string>& messages, const char* otherwise) {
  std::string out;
  for (const std::string& m : messages) out += (out.empty() ? "" : "; ") + m;
  return out.empty() ? otherwise : out;
}

}  // namespace

LiveRunnerSound::LiveRunnerSound(DeviceMaker device) : make_device_(std::move(device)) {}

LiveRunnerSound::~LiveRunnerSound() {
  EndReplay();
  Stop();
}

bool LiveRunnerSound::Start(const RunnerStart& start, const CodeTable& table, std::string* error) {
  RunSessionSetup setup;
  setup.run = start.run;
  setup.sound.band = start.band;
  // Must follow the copy of the band, which would overwrite the seed.
  setup.sound.band.seed = start.run.seed;
  setup.sound.tone_hz = start.keying.Tone;
  setup.sound.sidetone_hz = start.keying.Tone;
  setup.sound.qsk = start.run.qsk;
  setup.operator_wpm = start.operator_wpm;
  setup.operator_keying = start.keying;
  std::vector<std::string> messages;
  // Made before a device is opened, so a refused setup opens none.
  std::unique_ptr<RunSession> session = RunSession::Make(setup, table, &messages);
  if (session) {
    EndReplay();
    device_ = make_device_();
    live_ = LiveRun::Start(*device_, std::move(session), &messages);
  }
  if (!live_) {
    *error = Joined(messages, "the run's sound cannot start");
    device_.reset();
    return false;
  }
  // Only the pointer is kept, so the table must outlive later replays; non-null also tells Replay
  // that a run has started.
  table_ = &table;
  setup_ = setup;
  keyed_.clear();
  hand_.clear();
  events_seen_ = 0;
  heard_.clear();
  run_.reset();
  TakeRun();
  return true;
}

void LiveRunnerSound::TakeRun() {
  run_ = live_->Read([](const RunSession& s) { return s.Run(); });
  const std::vector<RunnerEvent>& events = run_->Events();
  for (; events_seen_ < events.size(); ++events_seen_) {
    const RunnerEvent& e = events[events_seen_];
    if (e.kind != RunnerEvent::Kind::kSent || e.station == kOperator) continue;
    const Caller& c = run_->Callers()[static_cast<std::size_t>(e.station)];
    Transmission t;
    t.station = e.station;
    t.text = e.text;
    t.start_ms = e.time_ms;
    t.wpm = c.wpm;
    // A text sent at 5000 ms that takes 1200 ms to key ends at 6200.
    t.end_ms = e.time_ms + run_->KeyedMs(e.text, c.wpm);
    heard_.push_back(std::move(t));
  }
}

void LiveRunnerSound::Stop() {
  if (!live_) return;
  live_->StopSending();
  live_->Stop();
  // Collects the last events while live_ still exists, since TakeRun reads through it.
  TakeRun();
  keyed_ = live_->Read([](const RunSession& s) { return s.Keyed(); });
  hand_ = live_->Read([](const RunSession& s) { return s.HandKeys(); });
  stopped_ms_ = live_->NowMs();
  live_.reset();
  device_.reset();
}

double LiveRunnerSound::NowMs() const { return live_ ? live_->NowMs() : stopped_ms_; }

void LiveRunnerSound::Advance() {
  // A replay that has played out gives up its device here, at the next poll.
  if (replay_ && !replay_->Playing()) EndReplay();
  if (live_ && !live_->EventsSince(events_seen_).empty()) TakeRun();
}

double LiveRunnerSound::Send(const std::string& text) { return live_ ? live_->SendText(text).end_ms : 0; }

void LiveRunnerSound::StopSending() {
  if (live_) live_->StopSending();
}

bool LiveRunnerSound::Sending() const { return live_ && live_->Sending(); }

void LiveRunnerSound::Key(bool down, double t_ms) {
  if (!live_) return;
  if (down) {
    live_->KeyDownAt(t_ms);
  } else {
    live_->KeyUpAt(t_ms);
  }
}

void LiveRunnerSound::Keyed(const std::string& text, double start_ms, double end_ms) {
  if (live_) live_->SentKeyed(text, start_ms, end_ms);
}

bool LiveRunnerSound::Replay(double from_ms, double to_ms, std::string* error) {
  if (live_ || !table_) {
    *error = "a contact is replayed once the run is over";
    return false;
  }
  EndReplay();
  std::vector<std::string> messages;
  replay_device_ = make_device_();
  replay_ = LiveRun::Replay(*replay_device_, setup_, *table_, keyed_, hand_, from_ms, to_ms, &messages);
  if (!replay_) {
    *error = Joined(messages, "the replay cannot start");
    replay_device_.reset();
    return false;
  }
  return true;
}

void LiveRunnerSound::EndReplay() {
  if (replay_) replay_->Stop();
  replay_.reset();
  replay_device_.reset();
}

}  // namespace vellicord
