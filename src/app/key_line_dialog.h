// Sound > Key line...: the serial port whose line keys a transmitter, which
// line keys and which switches the PTT, the PTT's lead and tail, and which
// of the window's keyings key it (Play, the cwdaemon server, the sending
// page's own keying). OK writes them
// into the settings ([KEYLINE]); Cancel leaves them. A view of the settings
// file's key line; it opens no port. User-interface thread.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>

#include "radio/key_line_settings.h"

namespace vellicord {

class KeyLineDialog : public QDialog {
  Q_OBJECT

 public:
  explicit KeyLineDialog(ProfileFile& settings, QWidget* parent = nullptr);
  // Shows the settings' values (as exec does before it shows the dialog).
  void Load();
  // What the controls say.
  WindowKeyLine Values() const;
  int exec() override;

 private:
  ProfileFile& settings_;
  QLineEdit* port_;
  QComboBox* key_with_;
  QCheckBox* ptt_;
  QSpinBox* lead_;
  QSpinBox* tail_;
  QCheckBox* for_play_;
  QCheckBox* for_cwdaemon_;
  QCheckBox* for_sending_;
};

}  // namespace vellicord
