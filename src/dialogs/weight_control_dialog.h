// TDialogWeightControl: the seven track bars that set the keying parameters,
// with the timing diagram of PARIS. The values live in the core WeightModel;
// the dialog binds its controls to it: a moved track bar changes the model at
// once, and the panels and the diagram show what the model then holds.
//
// Each showing remembers the values; Cancel (also Esc and the close box)
// restores them and clears ParamsChanged. OK writes the seven weight keys to
// the settings file when ParamsChanged is set. After the dialog closes, the
// caller looks at ParamsChanged, not at how it was closed.
// User-interface thread only.
#pragma once

#include <array>

#include <QDialog>

#include "model/profile.h"
#include "model/weight.h"

class QLabel;
class QPushButton;
class QSlider;

namespace vellicord {

class TimingDiagramWidget;

class TDialogWeightControl : public QDialog {
  Q_OBJECT

 public:
  TDialogWeightControl(WeightModel& model, const ProfileFile& settings, QWidget* parent = nullptr);

  WeightModel& Model() { return model_; }
  bool ParamsChanged() const { return model_.ParamsChanged(); }

  // Snaps the model's values to the track bars (see WeightModel) and shows
  // them. A caller that stores values into Model() calls this rather than the
  // model's own LoadTrackBars, so that the controls and the diagram follow at
  // once (showing the dialog also brings them in line).
  void LoadTrackBars();

  // The drawing area of the timing diagram alone; its top-left pixel is the
  // diagram's (0, 0).
  QWidget* DiagramWidget();

  void accept() override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  // Sizes and places the controls for the font in use; the track bars and
  // panels stand where the diagram's leaders end.
  void PlaceControls();
  void PlaceButtons();
  // Brings the track bars, the panels and the diagram in line with the model.
  void ShowModel();

  WeightModel& model_;
  const ProfileFile& settings_;
  TimingDiagramWidget* diagram_ = nullptr;
  std::array<QSlider*, kTrackBarCount> bars_{};
  std::array<QLabel*, kTrackBarCount> panels_{};
  std::array<QLabel*, kTrackBarCount> captions_{};
  std::array<QLabel*, kTrackBarCount> units_{};  // nullptr where a row has none
  QPushButton* ok_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* defaults_ = nullptr;
};

}  // namespace vellicord
