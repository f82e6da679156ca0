#include "dialogs/code_dialog.h"

namespace vellicord {

TDialogMorseCode::TDialogMorseCode(CodeTable& table, std::filesystem::path file, QWidget* parent)
    : QDialog(parent), table_(table), file_(std::move(file)) {
  setWindowTitle("Morse code");
}

}  // namespace vellicord
