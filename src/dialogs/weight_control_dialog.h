// TDialogWeightControl: the seven track bars that set the keying parameters,
// with the timing diagram of PARIS. The values live in the keying settings;
// the dialog edits them through its intents: a moved track bar changes them
// at once, and the panels and the diagram show what they then are, also when
// they change elsewhere (the tool bar's speed box).
//
// Each showing begins an edit; Cancel (also Esc and the close box) cancels it,
// which restores the values and clears ParamsChanged. OK accepts it: the
// keying settings write the seven weight keys when ParamsChanged is set.
// After the dialog closes, the caller looks at ParamsChanged, not at how it
// was closed.
// User-interface thread only.
#pragma once

#include <array>

#include <QDialog>

#include "model/keying_settings.h"
#include "model/keying_values.h"

class QLabel;
class QPushButton;
class QSlider;

namespace vellicord {

class TimingDiagramWidget;

class TDialogWeightControl : public QDialog {
  Q_OBJECT

 public:
  explicit TDialogWeightControl(KeyingSettings& keying, QWidget* parent = nullptr);

  bool ParamsChanged() const { return keying_.EditChanged(); }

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
  // Brings the track bars, the panels and the diagram in line with the values.
  void ShowValues();

  KeyingSettings& keying_;
  Subscription keying_changed_;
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
