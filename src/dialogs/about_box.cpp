#include "dialogs/about_box.h"

namespace vellicord {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) { setWindowTitle("About"); }

}  // namespace vellicord
