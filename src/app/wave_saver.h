// Writes a text as a wave file (or, given compressed settings, an Ogg
// Vorbis, Opus, FLAC or MP3 file) through the renderer on a worker thread, so
// the window keeps repainting and can offer Cancel. Progress is polled ten
// times a second or more; Cancel abandons the file, leaving any existing
// file of that name as it was.
//
// The renderer and the code table it reads are borrowed for the job: the
// caller keeps both unchanged until Finished (the window takes no input but
// Cancel meanwhile).
//
// Threads: every member function and signal, the user-interface thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include "render/cw_write.h"
#include "render/sound_file_writer.h"

namespace vellicord {

class WaveSaver : public QObject {
  Q_OBJECT

 public:
  enum class Outcome { Done, Cancelled, Failed };

  explicit WaveSaver(TCWWrite& writer, QObject* parent = nullptr);
  ~WaveSaver() override;  // cancels and waits for a running save

  bool Busy() const { return busy_; }

  // Starts keying text (UTF-8, CR LF) into path with keying and under
  // conditions, the values of the moment; total is its length as the
  // counter shows it (a line break counting two). Without compressed
  // settings the file is a WAV file.
  void Start(std::filesystem::path path, std::string text, std::int64_t total,
             const KeyingCopy& keying, const BandConditions& conditions,
             std::optional<SoundFileSettings> compressed = std::nullopt);
  void Cancel();
  // Cancels and waits until the job has ended; Finished has been emitted.
  void CancelAndWait();

 signals:
  // Characters written so far, at least ten times a second while busy.
  void Progress(std::int64_t done, std::int64_t total);
  // error: why the file was not written, naming it (Failed only).
  void Finished(Outcome outcome, const QString& error);

 private:
  struct Result {
    Outcome outcome;
    std::string error;
  };
  Result Run(const std::filesystem::path& path, const std::string& text,
             const KeyingCopy& keying, const BandConditions& conditions,
             const std::optional<SoundFileSettings>& compressed);
  void ReportProgress();
  void JobFinished();

  TCWWrite& writer_;
  QFutureWatcher<Result> job_;
  QTimer poll_;
  std::atomic<std::int64_t> done_{0};
  std::atomic<bool> cancel_{false};
  std::int64_t total_ = 0;
  std::int64_t shown_ = -1;
  bool busy_ = false;
};

}  // namespace vellicord
