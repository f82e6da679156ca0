// ListenWindow ("Listen", Sound menu): a recording decoded to text. The
// waterfall shows the band as the file goes by; the signal followed (the
// strongest, until a pitch is picked on the waterfall or among the lines of
// every signal heard) is decoded, its pitch, speed and SNR beside it; the
// text can be copied and saved. Picking a pitch decodes the recording
// again, following that pitch.
//
// A view of a ListenJob (the worker that reads and decodes) and its
// ListenSession's rows, text and signal: it keeps no time and plays
// nothing. Esc closes it, and stops a decoding that runs.
//
// User-interface thread only.
#pragma once

#include <filesystem>
#include <optional>

#include <QWidget>

#include "app/listen_job.h"
#include "app/workspace.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace vellicord {

class WaterfallChart;

class ListenWindow : public QWidget {
  Q_OBJECT

 public:
  ListenWindow(Workspace& workspace, QWidget* parent);
  ~ListenWindow() override;

  void Open();
  // Decodes the recording at path (as Open recording does once a file is
  // chosen), following pitch_hz or the strongest signal.
  void Decode(const std::filesystem::path& path, std::optional<double> pitch_hz = std::nullopt);
  bool Busy() const { return job_.Busy(); }
  QString Text() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ChooseFile();
  void Progressed(double done_ms, double total_ms);
  void Finished(ListenJob::Outcome outcome, const QString& error);
  void TakeMade();
  void ShowSignal(const HeardSignal& signal);
  void ShowLines(const std::vector<HeardLine>& lines);
  void SaveText();
  void Say(const QString& text);
  void UpdateControls();

  Workspace& workspace_;
  ListenJob job_;
  std::optional<std::filesystem::path> path_;
  std::optional<double> pitch_hz_;

  QPushButton* open_ = nullptr;
  QLabel* file_ = nullptr;
  QCheckBox* wabun_ = nullptr;
  QPushButton* stop_ = nullptr;
  QProgressBar* progress_ = nullptr;
  WaterfallChart* waterfall_ = nullptr;
  QLabel* signal_ = nullptr;
  QPushButton* strongest_ = nullptr;
  QTableWidget* lines_ = nullptr;
  QPlainTextEdit* text_ = nullptr;
  QPushButton* copy_ = nullptr;
  QPushButton* save_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace vellicord
