#include "dialogs/weight_control_dialog.h"

namespace vellicord {

TDialogWeightControl::TDialogWeightControl(WeightModel& model, const ProfileFile& settings,
                                           QWidget* parent)
    : QDialog(parent), model_(model), settings_(settings) {
  setWindowTitle("Weight control");
}

}  // namespace vellicord
