// TDialogWeightControl: the seven track bars that set the keying parameters,
// with the timing diagram of PARIS. The values live in the core WeightModel;
// the dialog binds its controls to it. After the dialog closes, the caller
// looks at ParamsChanged, not at how it was closed.
// User-interface thread only.
#pragma once

#include <QDialog>

#include "model/profile.h"
#include "model/weight.h"

namespace vellicord {

class TDialogWeightControl : public QDialog {
  Q_OBJECT

 public:
  TDialogWeightControl(WeightModel& model, const ProfileFile& settings, QWidget* parent = nullptr);

  WeightModel& Model() { return model_; }
  bool ParamsChanged() const { return model_.ParamsChanged(); }

 private:
  WeightModel& model_;
  const ProfileFile& settings_;
};

}  // namespace vellicord
