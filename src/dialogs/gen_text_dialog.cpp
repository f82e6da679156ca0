#include "dialogs/gen_text_dialog.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QVBoxLayout>

#include "dialogs/prompts.h"
#include "dialogs/range_spin_box.h"

namespace vellicord {

namespace {

constexpr int kCharsPerWord = 5;
constexpr int kMaxWords = 1000;
// Equals kMaxWords * kCharsPerWord, so the largest word count, 1000, converts to 5000 characters
// without being clamped.
constexpr int kMaxChars = 5000;

const char* const kCategoryCaptions[kCategoryCount] = {
    "Letters [A..Z]", "Digits [0..9]", "Punctuarion [/?,etc]", "Special codes [AR,BT,etc]",
    "Wabun codes [ｲ,ﾛ,ﾊ,etc]"};

QSpinBox* MakeCount(const char* name, int maximum, int value, QWidget* parent) {
  auto* box = new RangeSpinBox(parent);
  box->setObjectName(name);
  box->setRange(1, maximum);
  box->setValue(value);
  box->setAlignment(Qt::AlignRight);
  return box;
}

}  // namespace

TDialogGenText::TDialogGenText(const CodeTable& table, QPlainTextEdit& memo, QWidget* parent)
    : QDialog(parent),
      table_(table),
      memo_(memo),
      seconds_([] { return QDateTime::currentSecsSinceEpoch(); }) {
  setObjectName("DialogGenText");
  setWindowTitle("Generate text");

  auto* group1 = new QGroupBox("Use in the text", this);
  group1->setObjectName("GroupBox1");
  auto* categories = new QVBoxLayout(group1);
  ForEachCategory([&](Category, int c) {
    category_boxes_[c] = new QCheckBox(QString::fromUtf8(kCategoryCaptions[c]), group1);
    category_boxes_[c]->setObjectName(QString("CheckBox%1").arg(c + 1));
    categories->addWidget(category_boxes_[c]);
  });
  categories->addStretch();
  category_boxes_[0]->setChecked(true);

  auto* group2 = new QGroupBox("Text size", this);
  group2->setObjectName("GroupBox2");
  spin_words_ = MakeCount("CSpinEdit1", kMaxWords, 100, group2);
  spin_chars_ = MakeCount("CSpinEdit2", kMaxChars, 500, group2);
  // Each box by what it counts: both stand in "Text size".
  spin_words_->setAccessibleName("Text size in words");
  spin_chars_->setAccessibleName("Text size in characters");
  auto* counts = new QFormLayout(group2);
  counts->addRow(spin_words_, new QLabel("Words", group2));
  counts->addRow(spin_chars_, new QLabel("Characters", group2));

  auto* group3 = new QGroupBox("GroupBox3", this);
  group3->setObjectName("GroupBox3");
  check_box6_ = new QCheckBox("Exactly 5 characters in the word", group3);
  check_box6_->setObjectName("CheckBox6");
  check_box6_->setChecked(true);
  (new QVBoxLayout(group3))->addWidget(check_box6_);

  auto* ok = new QPushButton("&OK", this);
  ok->setObjectName("OKBtn");
  ok->setDefault(true);
  auto* cancel = new QPushButton("&Cancel", this);
  cancel->setObjectName("CancelBtn");
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel, QDialogButtonBox::RejectRole);

  auto* layout = new QGridLayout(this);
  layout->addWidget(group1, 0, 0, 2, 1);
  layout->addWidget(group2, 0, 1);
  layout->addWidget(group3, 1, 1);
  layout->addWidget(buttons, 2, 0, 1, 2);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(category_boxes_[static_cast<int>(Category::Wabun)], &QCheckBox::toggled, this,
          &TDialogGenText::CheckBox5Click);
  connect(check_box6_, &QCheckBox::toggled, this, &TDialogGenText::CheckBox6Click);
  connect(spin_words_, &QSpinBox::valueChanged, this, &TDialogGenText::CSpinEdit1Change);
  connect(spin_chars_, &QSpinBox::valueChanged, this, &TDialogGenText::CSpinEdit2Change);
  connect(ok, &QPushButton::clicked, this, &TDialogGenText::OKBtnClick);
  connect(cancel, &QPushButton::clicked, this, &TDialogGenText::reject);
}

// Hidden while still whole: a count box that loses the focus may settle its
// value and so run a change handler here.
TDialogGenText::~TDialogGenText() { hide(); }

GenChoices TDialogGenText::Choices() const {
  GenChoices choices;
  ForEachCategory([&](Category, int c) { choices.ticked[c] = category_boxes_[c]->isChecked(); });
  choices.exact_groups = check_box6_->isChecked();
  return choices;
}

void TDialogGenText::CheckBox5Click(bool ticked) {
  // Relies on Wabun being the last category. The ticks are left alone, so the earlier choice is
  // back when Wabun is unticked.
  for (int c = 0; c < static_cast<int>(Category::Wabun); ++c) {
    category_boxes_[c]->setEnabled(!ticked);
  }
}

// The word count means nothing when word lengths are random.
void TDialogGenText::CheckBox6Click(bool ticked) { spin_words_->setEnabled(ticked); }

void TDialogGenText::CSpinEdit1Change(int words) {
  if (!spin_sync_) return;
  // setValue runs the other box's handler before it returns. Without the flag, a typed 503 would
  // set 100 words, and that would write 500 back over the 503.
  spin_sync_ = false;
  spin_chars_->setValue(words * kCharsPerWord);
  spin_sync_ = true;
}

void TDialogGenText::CSpinEdit2Change(int characters) {
  if (!spin_sync_) return;
  spin_sync_ = false;
  // The division drops the remainder, so 503 gives 100. Fewer than five characters give 0, which
  // the box's range raises to 1.
  spin_words_->setValue(characters / kCharsPerWord);
  spin_sync_ = true;
}

void TDialogGenText::OKBtnClick() {
  // The character count alone sets the size; the word count has its effect through the box it
  // drives.
  const GeneratedText text =
      GenerateText(table_, Choices(), spin_chars_->value(), static_cast<std::uint64_t>(seconds_()));
  if (!text.refusal.empty()) {
    ui::Prompts::Current().Message(this, QMessageBox::Information, windowTitle(),
                                   QString::fromStdString(text.refusal));
    return;
  }
  QStringList lines;
  lines.reserve(static_cast<qsizetype>(text.lines.size()));
  for (const std::string& line : text.lines) lines << QString::fromStdString(line);
  // One edit that replaces the whole text, so that Undo brings the old back.
  QTextCursor cursor(memo_.document());
  cursor.select(QTextCursor::Document);
  // insertText starts a new block at each newline, so the generated lines become separate lines of
  // the memo.
  cursor.insertText(lines.join('\n'));
  accept();
}

}  // namespace vellicord
