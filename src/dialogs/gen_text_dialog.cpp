#include "dialogs/gen_text_dialog.h"

#include <QPlainTextEdit>

namespace vellicord {

TDialogGenText::TDialogGenText(const CodeTable& table, QPlainTextEdit& memo, QWidget* parent)
    : QDialog(parent), table_(table), memo_(memo) {
  setWindowTitle("Generate text");
}

}  // namespace vellicord
