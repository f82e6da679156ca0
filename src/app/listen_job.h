// Decodes a recording for the Listen window on a worker thread, so the
// window keeps repainting and can offer Stop: the file is read a block at a
// time through a ListenSession, whose waterfall rows, text and signal the
// window takes ten to twenty times a second (Take) while Progress says how
// far it has come.
//
// Threads: every member function and signal, the user-interface thread; the
// worker shares only the outbox (under its lock) and the stop flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include "model/code_table.h"
#include "receive/listen_session.h"

namespace vellicord {

class ListenJob : public QObject {
  Q_OBJECT

 public:
  enum class Outcome { kDone, kStopped, kFailed };

  // What the worker has made since the last Take.
  struct Made {
    std::vector<WaterfallRow> rows;
    std::string text;
    HeardSignal signal;
    std::vector<HeardLine> lines;       // every signal of the band, as they stand
    std::optional<Waterfall> geometry;  // the first time: the waterfall's columns
  };

  explicit ListenJob(QObject* parent = nullptr);
  ~ListenJob() override;  // stops and waits for a running job

  bool Busy() const { return busy_; }
  // Decodes path with the table (copied), following pitch_hz or the
  // strongest signal.
  void Start(std::filesystem::path path, const CodeTable& table, std::optional<double> pitch_hz,
             DecodeAlphabet alphabet);
  void Stop();
  void StopAndWait();
  Made Take();

 signals:
  // Something new to Take; done of total ms of the audio (total 0: unknown).
  void Progress(double done_ms, double total_ms);
  // error names the file and the reason (kFailed only).
  void Finished(Outcome outcome, const QString& error);

 private:
  struct Result {
    Outcome outcome = Outcome::kDone;
    std::string error;
  };
  Result Run(const std::filesystem::path& path, const CodeTable& table,
             std::optional<double> pitch_hz, DecodeAlphabet alphabet);
  void Poll();
  void JobFinished();

  QFutureWatcher<Result> job_;
  QTimer poll_;
  std::atomic<bool> stop_{false};
  bool busy_ = false;

  std::mutex mutex_;  // guards the members below
  Made made_;
  bool fresh_ = false;
  double done_ms_ = 0;
  double total_ms_ = 0;
};

}  // namespace vellicord
