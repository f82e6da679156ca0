#include "app/wave_saver.h"

#include <QtConcurrent/QtConcurrentRun>

#include "model/text.h"

namespace vellicord {

WaveSaver::WaveSaver(TCWWrite& writer, QObject* parent) : QObject(parent), writer_(writer) {
  poll_.setInterval(50);
  connect(&poll_, &QTimer::timeout, this, &WaveSaver::ReportProgress);
  connect(&job_, &QFutureWatcher<Result>::finished, this, &WaveSaver::JobFinished);
}

WaveSaver::~WaveSaver() {
  cancel_.store(true);
  job_.waitForFinished();
}

void WaveSaver::Start(std::filesystem::path path, std::string text, std::int64_t total,
                      std::optional<SoundFileSettings> compressed) {
  if (busy_) return;
  busy_ = true;
  cancel_.store(false);
  done_.store(0);
  total_ = total;
  shown_ = -1;
  job_.setFuture(QtConcurrent::run(
      [this, path = std::move(path), text = std::move(text), compressed = std::move(compressed)] {
        return Run(path, text, compressed);
      }));
  poll_.start();
}

void WaveSaver::Cancel() { cancel_.store(true); }

void WaveSaver::CancelAndWait() {
  if (!busy_) return;
  cancel_.store(true);
  job_.waitForFinished();
  JobFinished();
}

WaveSaver::Result WaveSaver::Run(const std::filesystem::path& path, const std::string& text,
                                 const std::optional<SoundFileSettings>& compressed) {
  // A text too long for the format is refused before the file is created.
  const AudioFormat format = compressed ? compressed->format : AudioFormat::kWav;
  const std::int64_t limit = FormatFrameLimit(format);
  if (CountTextFrames(writer_.Table(), writer_.Keying, text, limit) > limit) {
    return {Outcome::Failed, FormatTooLongMessage(format, path.string())};
  }
  // WAV is the renderer's own file; the others are encoded as it renders.
  SoundFileWriter encoder;
  if (compressed) {
    if (!encoder.Open(path, *compressed)) return {Outcome::Failed, encoder.ErrorText()};
    writer_.OpenSink(encoder, path, limit);
  } else if (writer_.OpenFile(path) != 0) {
    return {Outcome::Failed, writer_.ErrorText()};
  }
  std::int64_t done = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (cancel_.load(std::memory_order_relaxed)) {
      writer_.AbandonFile();
      encoder.Abandon();
      return {Outcome::Cancelled, {}};
    }
    const std::size_t n = CharLength(text, pos);
    if (writer_.WriteText(std::string_view(text).substr(pos, n)) != 0) {
      std::string error = writer_.ErrorText();
      writer_.AbandonFile();
      encoder.Abandon();
      return {Outcome::Failed, std::move(error)};
    }
    pos += n;
    done_.store(++done, std::memory_order_relaxed);
  }
  if (writer_.CloseFile() != 0) {
    encoder.Abandon();
    return {Outcome::Failed, writer_.ErrorText()};
  }
  if (compressed && !encoder.Close()) return {Outcome::Failed, encoder.ErrorText()};
  return {Outcome::Done, {}};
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
  busy_ = false;
  if (result.outcome == Outcome::Done) ReportProgress();
  emit Finished(result.outcome, QString::fromStdString(result.error));
}

}  // namespace vellicord
