/*
 * Builds a small dialog in its constructor: four lines of text in a sunken panel above a centred
 * OK button, whose click accepts the dialog. The widgets are children of the dialog or its panel,
 * so Qt deletes them with it, and their object names let other code find them.
 */
#include "dialogs/about_box.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vellicord {

namespace {

QLabel* MakeLabel(const char* name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle(QString::fromUtf8("バージョン情報"));
  // Read in the language of the rest of the program: the caption is the
  // Japanese for it, which an English voice cannot read.
  setAccessibleName("Version information");

  auto* panel = new QFrame(this);
  panel->setObjectName("Panel1");
  panel->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  auto* lines = new QVBoxLayout(panel);
  lines->setContentsMargins(16, 10, 24, 10);
  lines->addWidget(MakeLabel("ProductName", "Product name: Vellicord", panel));
  // VELLICORD_VERSION must be a string literal, as it is joined to the text at compile time.
  lines->addWidget(MakeLabel("Version", "Version: " VELLICORD_VERSION, panel));
  lines->addWidget(MakeLabel("Comments", "Morse code practice and Morse audio for Linux.", panel));
  lines->addWidget(MakeLabel("Copyright", QString::fromUtf8("© 2026 the Vellicord developers"), panel));

  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("OKButton");
  ok->setDefault(true);
  auto* buttons = new QDialogButtonBox(this);
  buttons->setCenterButtons(true);
  buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  connect(ok, &QPushButton::clicked, this, &TAboutBox::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(panel);
  layout->addWidget(buttons);
  // Holds the dialog at its size hint, so it cannot be resized by hand.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace vellicord
