/*
 * Decodes a sound file on a pool thread and passes the results to the window through a
 * mutex-guarded outbox. Run feeds the session block by block and adds to the outbox after each
 * one; a timer on the window's thread sees the fresh flag and emits Progress, whose receiver
 * empties the outbox with Take. JobFinished closes the job with a last Poll and then Finished.
 */
#include "app/listen_job.h"

#include <QtConcurrent/QtConcurrent>

#include "render/sound_input.h"

namespace vellicord {

namespace {
constexpr int kPollMs = 50;
constexpr std::size_t kBlockFrames = 4096;
}  // namespace

ListenJob::ListenJob(QObject* parent) : QObject(parent) {
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, &ListenJob::Poll);
  connect(&job_, &QFutureWatcher<Result>::finished, this, &ListenJob::JobFinished);
}

ListenJob::~ListenJob() { StopAndWait(); }

void ListenJob::Start(std::filesystem::path path, const CodeTable& table,
                      std::optional<double> pitch_hz, DecodeAlphabet alphabet) {
  // The old worker must have ended before the flag and the outbox are reset, or it could miss its
  // stop and write into the new job's results.
  StopAndWait();
  stop_ = false;
  busy_ = true;
  {
    std::lock_guard lock(mutex_);
    made_ = {};
    fresh_ = false;
    done_ms_ = total_ms_ = 0;
  }
  job_.setFuture(QtConcurrent::run([this, path = std::move(path), table, pitch_hz, alphabet] {
    return Run(path, table, pitch_hz, alphabet);
  }));
  poll_.start();
}

void ListenJob::Stop() { stop_ = true; }

// JobFinished is called directly rather than left to the event loop, so Finished has been emitted
// by the time this returns.
void ListenJob::StopAndWait() {
  if (!busy_) return;
  stop_ = true;
  job_.waitForFinished();
  JobFinished();
}

ListenJob::Made ListenJob::Take() {
  std::lock_guard lock(mutex_);
  Made out = std::move(made_);
  made_ = {};
  // Signal and lines describe the present state, so they stay for the next Take; rows, text and
  // geometry are handed out once.
  made_.signal = out.signal;
  made_.lines = out.lines;
  fresh_ = false;
  return out;
}

ListenJob::Result ListenJob::Run(const std::filesystem::path& path, const CodeTable& table,
                                 std::optional<double> pitch_hz, DecodeAlphabet alphabet) {
  SoundInput input;
  std::string error;
  if (!input.Open(path.string(), &error)) return {Outcome::kFailed, error};
  ListenSession session(table, {input.SampleRate(), pitch_hz, alphabet});
  // For example, 480000 frames at 48000 Hz are 10000 ms.
  const double total_ms = 1000.0 * static_cast<double>(input.Frames()) / input.SampleRate();
  {
    std::lock_guard lock(mutex_);
    made_.geometry.emplace(input.SampleRate());
    total_ms_ = total_ms;
  }
  std::vector<float> block(kBlockFrames);
  const auto hand_over = [&] {
    std::vector<WaterfallRow> rows = session.TakeRows();
    std::string text = session.TakeText();
    std::vector<HeardLine> lines = session.Lines();
    std::lock_guard lock(mutex_);
    made_.lines = std::move(lines);
    // Rows and text are appended, as the window may not have taken the previous block's yet, while
    // lines and signal replace the older ones.
    for (WaterfallRow& r : rows) made_.rows.push_back(std::move(r));
    made_.text += text;
    made_.signal = session.Signal();
    done_ms_ = session.FedMs();
    fresh_ = true;
  };
  for (;;) {
    if (stop_) {
      hand_over();
      return {Outcome::kStopped, {}};
    }
    std::size_t frames = 0;
    if (!input.Read(block, &frames, &error)) {
      hand_over();
      return {Outcome::kFailed, error};
    }
    if (frames == 0) break;
    session.Feed(std::span<const float>(block).first(frames));
    hand_over();
  }
  session.Finish();
  hand_over();
  return {};
}

void ListenJob::Poll() {
  double done = 0, total = 0;
  {
    std::lock_guard lock(mutex_);
    if (!fresh_) return;
    done = done_ms_;
    total = total_ms_;
  }
  // Emitted after the lock is released: a directly connected receiver calls Take, which locks the
  // same mutex.
  emit Progress(done, total);
}

void ListenJob::JobFinished() {
  // An earlier job's end, come after a new one started, is not this one's.
  if (!busy_ || !job_.isFinished()) return;
  busy_ = false;
  poll_.stop();
  // Announces what the worker handed over last, so that its end reaches the receiver before
  // Finished does.
  Poll();
  const Result r = job_.result();
  emit Finished(r.outcome, QString::fromStdString(r.error));
}

}  // namespace vellicord
