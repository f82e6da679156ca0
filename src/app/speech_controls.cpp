/*
 * Builds a row of controls over the workspace's speech settings and keeps the two in step. Any
 * change to a control runs Apply, which gathers a whole new set of settings from the controls,
 * asks the workspace for a voice if something is to be spoken, and stores the result. Show then
 * copies the stored settings back, so the row ends up displaying what the workspace holds, not
 * what was clicked.
 */
#include "app/speech_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "app/workspace.h"
#include "dialogs/buddy_label.h"
#include "dialogs/range_spin_box.h"

namespace vellicord {

SpeechControls::SpeechControls(Workspace& workspace, QWidget* parent)
    : QWidget(parent), workspace_(workspace) {
  setObjectName("SpeechControls");
  answers_ = new QCheckBox("Spoken answers, &unit:");
  answers_->setObjectName("SpeechAnswers");
  answers_->setToolTip("After each character, group, call or word has sounded, its spoken form "
                       "(code, then voice); the next code waits for the voice");
  unit_ = new QComboBox;
  unit_->setObjectName("SpeechUnit");
  // The visible word "unit:" belongs to the check box before it, so this box has no label of its
  // own to take a name from.
  unit_->setAccessibleName("Spoken answers' unit");
  // A combo box is read by its value: the description says what it chooses.
  unit_->setAccessibleDescription("What is spoken after its code: each character, group or word");
  // Items go in by table order. Show selects by the unit's enum value and Apply looks the index up
  // in the table, so table and enum must keep the same order.
  for (const SpeakUnitName& n : kSpeakUnitNames) unit_->addItem(n.title);
  delay_ = new RangeSpinBox;
  delay_->setObjectName("SpeechDelay");
  delay_->setRange(kMinSpeakDelayMs, kMaxSpeakDelayMs);
  delay_->setSingleStep(50);
  delay_->setSuffix(" ms");
  delay_->setAccessibleName("Pause before the voice");
  delay_->setToolTip("The silence between the end of a code and its spoken answer");
  results_ = new QCheckBox("Speak results (&quiet while Morse sounds)");
  results_->setObjectName("SpeechResults");
  results_->setToolTip("What the window announces (a result, a run's verdict) is spoken "
                       "once the sound is free");
  note_ = new QLabel;
  note_->setObjectName("SpeechNote");
  note_->setWordWrap(true);
  note_->hide();

  auto* grid = new QGridLayout(this);
  // Under the pages, in line with their controls.
  int left = 0, right = 0, bottom = 0;
  // The top margin is not asked for because it is replaced by 0; the others stay as the style set
  // them.
  grid->getContentsMargins(&left, nullptr, &right, &bottom);
  grid->setContentsMargins(left, 0, right, bottom);
  grid->addWidget(answers_, 0, 0);
  grid->addWidget(unit_, 0, 1);
  grid->addWidget(ui::BuddyLabel("Pause before the voice:", delay_), 0, 2);
  grid->addWidget(delay_, 0, 3);
  grid->addWidget(results_, 1, 0, 1, 4);
  grid->addWidget(note_, 2, 0, 1, 5);
  grid->setColumnStretch(4, 1);

  Show();
  connect(answers_, &QCheckBox::toggled, this, &SpeechControls::Apply);
  connect(results_, &QCheckBox::toggled, this, &SpeechControls::Apply);
  connect(unit_, &QComboBox::currentIndexChanged, this, &SpeechControls::Apply);
  connect(delay_, &QSpinBox::valueChanged, this, &SpeechControls::Apply);
}

void SpeechControls::Show() {
  const SpeechSettings& s = workspace_.Speech();
  // Unblocked, the first setter that changed a value would run Apply while later controls still
  // held old values, and those would be stored over the new ones.
  const QSignalBlocker b1(answers_), b2(unit_), b3(delay_), b4(results_);
  answers_->setChecked(s.answers.on);
  unit_->setCurrentIndex(static_cast<int>(s.answers.unit));
  delay_->setValue(s.answers.delay_ms);
  results_->setChecked(s.speak_results);
}

void SpeechControls::Apply() {
  SpeechSettings s;
  s.answers.on = answers_->isChecked();
  // A combo box with nothing selected has index -1, which would become a huge subscript; it counts
  // as the first unit instead.
  s.answers.unit = kSpeakUnitNames[static_cast<std::size_t>(std::max(0, unit_->currentIndex()))].unit;
  s.answers.delay_ms = delay_->value();
  s.speak_results = results_->isChecked();
  if (s.answers.on || s.speak_results) {
    std::string error;
    std::vector<std::string> notes;
    // Asked on each change while either box is ticked, so a new pause length asks too.
    if (workspace_.Voice(&error, &notes) == nullptr) {
      // Nothing can be spoken: the boxes stay off, and the row says why.
      s.answers.on = s.speak_results = false;
      note_->setText(QString::fromStdString("Nothing can be spoken: " + error + "."));
      note_->show();
    } else if (!notes.empty() && !noted_) {
      noted_ = true;
      note_->setText(QString::fromStdString(notes.front() + "."));
      note_->show();
    }
  }
  // A file that cannot be written says so once, through the workspace.
  workspace_.SetSpeech(s, nullptr);
  Show();
}

}  // namespace vellicord
