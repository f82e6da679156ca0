// The practice window's row of speech settings, under its practice and
// drill pages alike: spoken answers (on or off, the unit, the pause before
// the voice) and "speak results". Each change is the workspace's at once
// (and written to [SPEECH]); the next text, call or character played takes
// it (a text playing keeps what it began with). Turning answers or results on makes the speech engine; when it cannot
// speak, the box goes off again and the row says why; a voice it lacks (and
// what reads instead) is said once.
// User-interface thread only.
#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;

namespace vellicord {

class RangeSpinBox;
class Workspace;

class SpeechControls : public QWidget {
  Q_OBJECT

 public:
  explicit SpeechControls(Workspace& workspace, QWidget* parent = nullptr);

 private:
  // The settings as the controls show them, kept when the engine can speak.
  void Apply();
  void Show();

  Workspace& workspace_;
  QCheckBox* answers_;
  QComboBox* unit_;
  RangeSpinBox* delay_;
  QCheckBox* results_;
  QLabel* note_;
  bool noted_ = false;  // the engine's notes were shown
};

}  // namespace vellicord
