/*
 * Moves one WindowKeyLine between the settings file and a form of controls. Load fills the
 * controls from the settings, Values reads them back, and the OK handler passes that result to
 * WriteWindowKeyLine, so between opening and OK the controls are the only copy of the edits. A new
 * setting has to go into both Load and Values, or OK would write back something other than what
 * was stored.
 */
#include "app/key_line_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vellicord {
namespace {

// The range also limits setValue, so a larger stored time is shown as kMaxPttMs. The box gets its
// parent later, from the layout it is added to.
QSpinBox* MsBox(const char* name, const QString& accessible) {
  auto* box = new QSpinBox;
  box->setObjectName(name);
  box->setRange(0, kMaxPttMs);
  box->setSuffix(" ms");
  box->setAccessibleName(accessible);
  return box;
}

}  // namespace

KeyLineDialog::KeyLineDialog(ProfileFile& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName("KeyLineDialog");
  setWindowTitle("Key line");
  port_ = new QLineEdit;
  port_->setObjectName("KeyLinePort");
  port_->setPlaceholderText("/dev/ttyUSB0");
  port_->setAccessibleName("Serial port");
  key_with_ = new QComboBox;
  key_with_->setObjectName("KeyWith");
  // Load and Values rely on the order of these items: index 0 is DTR, index 1 is RTS.
  key_with_->addItem("DTR keys, RTS switches the PTT");
  key_with_->addItem("RTS keys, DTR switches the PTT");
  key_with_->setAccessibleName("Lines");
  ptt_ = new QCheckBox("Switch the &PTT");
  ptt_->setObjectName("KeyLinePtt");
  lead_ = MsBox("PttLead", "PTT lead");
  tail_ = MsBox("PttTail", "PTT tail");
  for_play_ = new QCheckBox("Pla&y keys the transmitter");
  for_play_->setObjectName("KeyForPlay");
  for_cwdaemon_ = new QCheckBox("c&wdaemon clients key the transmitter");
  for_cwdaemon_->setObjectName("KeyForCwdaemon");
  for_sending_ = new QCheckBox("Send practice passes my &keying through");
  for_sending_->setObjectName("KeyForSending");

  auto* form = new QFormLayout;
  form->addRow("Serial p&ort:", port_);
  form->addRow("&Lines:", key_with_);
  form->addRow(QString(), ptt_);
  form->addRow("PTT l&ead (before the first key down):", lead_);
  form->addRow("PTT &tail (after the last key up):", tail_);
  auto* note = new QLabel(
      "The key follows the tones as they sound. Both lines are down whenever nothing keys.");
  note->setWordWrap(true);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(for_play_);
  layout->addWidget(for_cwdaemon_);
  layout->addWidget(for_sending_);
  layout->addWidget(note);
  layout->addWidget(buttons);
  connect(ptt_, &QCheckBox::toggled, lead_, &QWidget::setEnabled);
  connect(ptt_, &QCheckBox::toggled, tail_, &QWidget::setEnabled);
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    // A failure is said by the settings file's listener.
    WriteWindowKeyLine(settings_, Values());
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void KeyLineDialog::Load() {
  const WindowKeyLine k = ReadWindowKeyLine(settings_);
  port_->setText(QString::fromStdString(k.line.port));
  key_with_->setCurrentIndex(k.line.key == ModemLine::kRts ? 1 : 0);
  ptt_->setChecked(k.line.ptt);
  lead_->setValue(static_cast<int>(k.line.ptt_lead.count()));
  tail_->setValue(static_cast<int>(k.line.ptt_tail.count()));
  // Set here as well as by the toggled connections, because toggled is emitted only on a change:
  // on a fresh, unchecked box setChecked(false) emits nothing, and both boxes would stay enabled.
  lead_->setEnabled(k.line.ptt);
  tail_->setEnabled(k.line.ptt);
  for_play_->setChecked(k.for_play);
  for_cwdaemon_->setChecked(k.for_cwdaemon);
  for_sending_->setChecked(k.for_sending);
}

WindowKeyLine KeyLineDialog::Values() const {
  WindowKeyLine k;
  // Blanks around the name are dropped, so " /dev/ttyUSB0 " is kept as "/dev/ttyUSB0".
  k.line.port = port_->text().trimmed().toStdString();
  k.line.key = key_with_->currentIndex() == 1 ? ModemLine::kRts : ModemLine::kDtr;
  k.line.ptt = ptt_->isChecked();
  k.line.ptt_lead = std::chrono::milliseconds(lead_->value());
  k.line.ptt_tail = std::chrono::milliseconds(tail_->value());
  k.for_play = for_play_->isChecked();
  k.for_cwdaemon = for_cwdaemon_->isChecked();
  k.for_sending = for_sending_->isChecked();
  return k;
}

// Loading at each showing discards edits left in the controls by an earlier Cancel.
int KeyLineDialog::exec() {
  Load();
  return QDialog::exec();
}

}  // namespace vellicord
