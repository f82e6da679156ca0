// TAboutBox: the program's name, version and maker.
#pragma once

#include <QDialog>

namespace vellicord {

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);
};

}  // namespace vellicord
