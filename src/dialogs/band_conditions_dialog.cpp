/*
 * Builds the dialog from the table kConditionValues and carries values between its controls and
 * the conditions' owner. Show writes a set of conditions into the controls, Shown reads them back,
 * and Follow derives the rest from Shown: what is greyed, the preset's name and the summary. A
 * change to a value, a tick or the fist's kind leads to Follow; the flag following_ holds it back
 * while Show is still filling the controls. The owner is written to in accept alone.
 */
#include "dialogs/band_conditions_dialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLocale>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "dialogs/prompts.h"
#include "dialogs/range_spin_box.h"

namespace vellicord {
namespace {

// The entry after the last preset. PresetChosen knows it by its index, Follow selects it by this
// text, so no preset may bear the same name.
constexpr const char* kCustom = "custom";

// Compares the text of the keys, not their addresses. The spread is the row that goes under the
// sender's hand and is greyed by the fist's kind.
bool IsSpread(const ConditionValue& v) { return std::string_view(v.key) == kFistSpreadKey; }

// The key becomes the box's object name, by which the tests find it. The box belongs to parent.
QDoubleSpinBox* ValueBox(const ConditionValue& v, QWidget* parent) {
  auto* box = new RangeDoubleSpinBox(parent);
  box->setObjectName(v.key);
  // With a point whatever the user's locale, as the line under the boxes,
  // the status bar and the rest of the window write numbers.
  box->setLocale(QLocale::c());
  box->setRange(v.min, v.max);
  box->setDecimals(v.decimals);
  box->setSingleStep(v.step);
  box->setAlignment(Qt::AlignRight);
  box->setAccelerated(true);
  // A value without a unit has an empty string here, not a null pointer, as the first character is
  // read.
  if (*v.unit) box->setSuffix(QStringLiteral(" ") + v.unit);
  // Named for a screen reader also where its label is a check box, which
  // is no buddy.
  box->setAccessibleName(QString(v.label).remove('&'));
  return box;
}

}  // namespace

BandConditionsDialog::BandConditionsDialog(ConditionsSettings& conditions, QWidget* parent)
    : QDialog(parent), conditions_(conditions) {
  setObjectName("DialogBandConditions");
  setWindowTitle("Band conditions");

  preset_ = new QComboBox(this);
  preset_->setObjectName("Preset");
  for (const ConditionsPreset& p : ConditionsPresets()) {
    preset_->addItem(QString::fromUtf8(p.name.data(), static_cast<qsizetype>(p.name.size())));
  }
  // Added last, so that a preset's row in the box is also its index in ConditionsPresets(), which
  // PresetChosen relies on.
  preset_->addItem(kCustom);
  auto* top = new QFormLayout;
  auto* preset_label = new QLabel("&Preset:", this);
  preset_label->setBuddy(preset_);
  top->addRow(preset_label, preset_);

  auto* air = new QGroupBox("On the air", this);
  air->setObjectName("GroupAir");
  auto* air_rows = new QFormLayout(air);
  auto* hand = new QGroupBox("The sender's hand", this);
  hand->setObjectName("GroupHand");
  auto* hand_rows = new QFormLayout(hand);
  fist_ = new QComboBox(hand);
  fist_->setObjectName("FistKind");
  // Added in the table's order: Shown and Show use the box's index as an index into
  // kFistKindNames.
  for (const FistKindName& n : kFistKindNames) fist_->addItem(n.label);
  auto* fist_label = new QLabel("F&ist:", hand);
  fist_label->setBuddy(fist_);
  hand_rows->addRow(fist_label, fist_);

  // values_[k] and on_[k] belong to kConditionValues[k] throughout the class. Where a row cannot
  // be off, on_[k] stays null, so each use of it tests for that first.
  for (std::size_t k = 0; k < kConditionValueCount; ++k) {
    const ConditionValue& v = kConditionValues[k];
    QGroupBox* group = IsSpread(v) ? hand : air;
    QFormLayout* rows = IsSpread(v) ? hand_rows : air_rows;
    values_[k] = ValueBox(v, group);
    QWidget* label;
    if (v.can_be_off) {
      on_[k] = new QCheckBox(QString(v.label) + ":", group);
      on_[k]->setObjectName(QString(v.key) + "On");
      label = on_[k];
    } else {
      auto* text = new QLabel(QString(v.label) + ":", group);
      text->setBuddy(values_[k]);
      label = text;
    }
    values_[k]->setToolTip(QString(v.help));
    rows->addRow(label, values_[k]);
  }

  seed_ = new QLineEdit(this);
  seed_->setObjectName("Seed");
  // An empty field can still stand here, as a validator does not stop the user from deleting;
  // Shown deals with a seed it cannot read.
  seed_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{1,20}"), seed_));
  seed_->setToolTip("The same text, keying, conditions and seed sound the same every time, "
                    "live and in a file");
  auto* seed_label = new QLabel("S&eed:", this);
  seed_label->setBuddy(seed_);
  auto* seed_row = new QFormLayout;
  seed_row->addRow(seed_label, seed_);

  summary_ = new QLabel(this);
  summary_->setObjectName("Summary");
  summary_->setWordWrap(true);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  buttons->addButton("&Cancel", QDialogButtonBox::RejectRole)->setObjectName("CancelBtn");

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(air);
  layout->addWidget(hand);
  layout->addLayout(seed_row);
  layout->addWidget(summary_);
  layout->addWidget(buttons);
  // The dialog is held at its layout's size hint and would grow and shrink with the summary's
  // text, hence the minimum width set below.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Widen the summary for the longest line it may say, so that the dialog
  // keeps its size as the values change.
  BandConditions widest = *PresetConditions("noisy");
  widest.qrm_stations = kMaxQrmStations;
  // At most 60 average characters wide; a longer line wraps.
  summary_->setMinimumWidth(
      std::min(summary_->fontMetrics().horizontalAdvance(
                   QString::fromStdString(DescribeConditions(widest))),
               summary_->fontMetrics().averageCharWidth() * 60));
  // Tab goes down the rows as they stand: the preset, the air's, the hand's,
  // the seed, then the buttons.
  QList<QWidget*> order{preset_};
  // Two passes over the table, first for the air's rows and then for the hand's, so that the tab
  // order matches the two groups wherever the spread stands in the table.
  for (const bool hand_rows_now : {false, true}) {
    if (hand_rows_now) order << fist_;
    for (std::size_t k = 0; k < kConditionValueCount; ++k) {
      if (IsSpread(kConditionValues[k]) != hand_rows_now) continue;
      if (on_[k]) order << on_[k];
      order << values_[k];
    }
  }
  order << seed_ << ok << buttons->buttons().last();
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  // Before the connections are made, so that filling the controls sets off no handler; Show calls
  // Follow itself at its end.
  Show(conditions_.Values());

  // activated comes only from the user's choice, also when the entry chosen is the current one.
  // Follow can therefore set the box without PresetChosen running.
  connect(preset_, &QComboBox::activated, this, &BandConditionsDialog::PresetChosen);
  for (std::size_t k = 0; k < kConditionValueCount; ++k) {
    connect(values_[k], &QDoubleSpinBox::valueChanged, this, &BandConditionsDialog::Follow);
    if (on_[k]) connect(on_[k], &QCheckBox::toggled, this, &BandConditionsDialog::Follow);
  }
  connect(fist_, &QComboBox::currentIndexChanged, this, [this] {
    // A hand that varies nothing would be no change: it starts at the usual spread.
    QDoubleSpinBox* spread = values_[static_cast<std::size_t>(ConditionValueOfKey(kFistSpreadKey) - kConditionValues)];
    // Show sets the spread before the fist's kind. Without the test of following_, stored
    // conditions with a varying hand and a spread of 0 would come up with the default spread
    // instead.
    if (!following_ && Shown().fist.kind != FistKind::kSteady && spread->value() == 0) {
      spread->setValue(kDefaultHandSpreadPercent);
    }
    Follow();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &BandConditionsDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &BandConditionsDialog::reject);
}

// A row that is unticked gives no value, whatever number its greyed box still holds. A seed that
// cannot be read, such as an empty field, gives the owner's present seed.
BandConditions BandConditionsDialog::Shown() const {
  BandConditions c;
  for (std::size_t k = 0; k < kConditionValueCount; ++k) {
    const bool off = on_[k] && !on_[k]->isChecked();
    kConditionValues[k].set(c, off ? std::nullopt : std::optional<double>(values_[k]->value()));
  }
  // A box with no current entry has index -1, which is read as the first kind.
  c.fist.kind = kFistKindNames[std::max(fist_->currentIndex(), 0)].kind;
  c.seed = ParseConditionSeed(seed_->text().toStdString()).value_or(conditions_.Values().seed);
  return c;
}

// Each setter below can emit a change signal. following_ makes Follow return at once for those, so
// that it never works on a half-filled dialog, and runs once at the end.
void BandConditionsDialog::Show(const BandConditions& c) {
  following_ = true;
  for (std::size_t k = 0; k < kConditionValueCount; ++k) {
    const ConditionValue& v = kConditionValues[k];
    const std::optional<double> value = v.Of(c);
    // An off row keeps a value to start from when it is ticked: the "good"
    // preset's.
    values_[k]->setValue(value.value_or(v.Of(*PresetConditions("good")).value_or(v.min)));
    if (on_[k]) on_[k]->setChecked(value.has_value());
  }
  for (std::size_t i = 0; i < std::size(kFistKindNames); ++i) {
    if (kFistKindNames[i].kind == c.fist.kind) fist_->setCurrentIndex(static_cast<int>(i));
  }
  seed_->setText(QString::number(c.seed));
  following_ = false;
  Follow();
}

void BandConditionsDialog::PresetChosen(int index) {
  if (index < 0 || index >= static_cast<int>(ConditionsPresets().size())) {
    Follow();  // "custom" changes nothing: the box goes back to what the values are
    return;
  }
  BandConditions c = ConditionsPresets()[static_cast<std::size_t>(index)].conditions;
  // Taken from the controls, not from the owner: a seed of 77 typed but not yet stored outlives
  // the choice of a preset.
  c.seed = Shown().seed;  // a preset sets the sound, not the draw
  Show(c);
}

void BandConditionsDialog::Follow() {
  if (following_) return;
  const BandConditions c = Shown();
  for (std::size_t k = 0; k < kConditionValueCount; ++k) {
    bool enabled = !on_[k] || on_[k]->isChecked();
    // Overrides the line above for the spread, which depends on the fist's kind and not on a tick.
    if (IsSpread(kConditionValues[k])) enabled = c.fist.kind != FistKind::kSteady;
    values_[k]->setEnabled(enabled);
  }
  {
    const QSignalBlocker blocker(preset_);
    const std::optional<std::string_view> name = PresetNameOf(c);
    preset_->setCurrentText(name ? QString::fromUtf8(name->data(), static_cast<qsizetype>(name->size()))
                                 : QString(kCustom));
  }
  summary_->setText(c.IsPlain() ? QStringLiteral("Plain: the tone as keyed, nothing added.")
                                : QStringLiteral("Sounds with ") +
                                      QString::fromStdString(DescribeConditions(c)) + ".");
}

// The dialog object outlives a Cancel with the abandoned edits still in its controls; this drops
// them before the window appears.
void BandConditionsDialog::showEvent(QShowEvent* event) {
  Show(conditions_.Values());
  QDialog::showEvent(event);
}

// A false return from Set means that storing failed, while the values are already in force. So the
// dialog closes in either case, after the message.
void BandConditionsDialog::accept() {
  std::string error;
  if (!conditions_.Set(Shown(), &error)) {
    ui::Prompts::Current().Message(
        this, QMessageBox::Warning, windowTitle(),
        QStringLiteral("The band conditions apply, but could not be stored: %1.")
            .arg(QString::fromStdString(error)));
  }
  QDialog::accept();
}

}  // namespace vellicord
