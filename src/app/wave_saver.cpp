/*
 * Runs one render at a time on a worker thread and reports it from the window's thread. The two
 * sides share only two atomics: the worker stores its count in done_ and reads cancel_, while a 50
 * ms timer turns the count into Progress. The outcome travels in the future, and JobFinished ends
 * each job that is not cut short by destruction.
 */
#include "app/wave_saver.h"

#include <QtConcurrent/QtConcurrentRun>

namespace vellicord {

WaveSaver::WaveSaver(TCWWrite& writer, QObject* parent) : QObject(parent), writer_(writer) {
  poll_.setInterval(50);
  connect(&poll_, &QTimer::timeout, this, &WaveSaver::ReportProgress);
  connect(&job_, &QFutureWatcher<Result>::finished, this, &WaveSaver::JobFinished);
}

WaveSaver::~WaveSaver() {
  // The worker uses this object's members, so it must end before they are destroyed.
  cancel_.store(true);
  job_.waitForFinished();
}

void WaveSaver::Start(std::filesystem::path path, std::string text, std::int64_t total,
                      const KeyingCopy& keying, const BandConditions& conditions,
                      std::optional<SoundFileSettings> compressed) {
  if (busy_) return;
  busy_ = true;
  // Cleared before the worker starts: a flag left from an earlier Cancel would stop the new job.
  cancel_.store(false);
  done_.store(0);
  total_ = total;
  // No count equals -1, so the first poll reports even 0.
  shown_ = -1;
  job_.setFuture(QtConcurrent::run(
      [this, path = std::move(path), text = std::move(text), keying, conditions,
       compressed = std::move(compressed)] {
        return Run(path, text, keying, conditions, compressed);
      }));
  poll_.start();
}

void WaveSaver::Cancel() { cancel_.store(true); }

void WaveSaver::CancelAndWait() {
  if (!busy_) return;
  cancel_.store(true);
  job_.waitForFinished();
  // Called directly, so Finished goes out before returning; the watcher's own later signal then
  // finds busy_ false.
  JobFinished();
}

WaveSaver::Result WaveSaver::Run(const std::filesystem::path& path, const std::string& text,
                                 const KeyingCopy& keying, const BandConditions& conditions,
                                 const std::optional<SoundFileSettings>& compressed) {
  // WAV is the renderer's own file; the others are encoded as it renders.
  std::optional<SoundFileSink> sink;
  if (compressed) sink.emplace(*compressed);
  const TCWWrite::RenderResult r = writer_.Render(
      path, text, keying, [this](std::int64_t done) { done_.store(done, std::memory_order_relaxed); },
      [this] { return cancel_.load(std::memory_order_relaxed); }, sink ? &*sink : nullptr,
      conditions);
  switch (r.outcome) {
    case TCWWrite::RenderOutcome::kDone: return {Outcome::Done, {}};
    case TCWWrite::RenderOutcome::kCancelled: return {Outcome::Cancelled, {}};
    case TCWWrite::RenderOutcome::kFailed: break;
  }
  return {Outcome::Failed, r.error};
}

void WaveSaver::ReportProgress() {
  const std::int64_t done = done_.load(std::memory_order_relaxed);
  if (done == shown_) return;
  shown_ = done;
  emit Progress(done, total_);
}

void WaveSaver::JobFinished() {
  if (!busy_) return;  // already handled by CancelAndWait
  poll_.stop();
  const Result result = job_.result();
  // Cleared before Finished, so a slot may call Start again.
  busy_ = false;
  // Reports a last count that came after the latest poll.
  if (result.outcome == Outcome::Done) ReportProgress();
  emit Finished(result.outcome, QString::fromStdString(result.error));
}

}  // namespace vellicord
