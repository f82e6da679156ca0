// BandConditionsDialog: Sound > Band conditions... The values of the band
// conditions (one row of controls for each row of kConditionValues), the
// fist's kind and the seed, with the presets to start from. It shows the
// conditions' owner's values each time it is shown; OK hands what the
// controls show to the owner, which stores it; Cancel, Esc and the close
// box change nothing.
// User-interface thread only.
#pragma once

#include <array>

#include <QDialog>

#include "conditions/condition_values.h"
#include "conditions/conditions_settings.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;

namespace vellicord {

class BandConditionsDialog : public QDialog {
  Q_OBJECT

 public:
  explicit BandConditionsDialog(ConditionsSettings& conditions, QWidget* parent = nullptr);

  // The conditions as the controls stand.
  BandConditions Shown() const;
  // Sets the controls to c (the preset box follows).
  void Show(const BandConditions& c);

  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void PresetChosen(int index);
  // The preset box names the preset the controls show, or "custom"; the
  // summary line says what they add up to; off rows and the spread of a
  // steady fist are greyed.
  void Follow();

  ConditionsSettings& conditions_;
  QComboBox* preset_ = nullptr;
  std::array<QDoubleSpinBox*, kConditionValueCount> values_{};
  std::array<QCheckBox*, kConditionValueCount> on_{};  // nullptr where a row cannot be off
  QComboBox* fist_ = nullptr;
  QLineEdit* seed_ = nullptr;
  QLabel* summary_ = nullptr;
  bool following_ = false;  // set while Show or Follow sets controls
};

}  // namespace vellicord
