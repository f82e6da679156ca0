#include "dialogs/code_dialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "dialogs/announcer.h"
#include "dialogs/cell_edit_delegate.h"
#include "dialogs/code_grid.h"
#include "dialogs/code_table_model.h"
#include "dialogs/prompts.h"

namespace vellicord {

namespace {

struct Sheet {
  const char* sheet;
  const char* grid;
  const char* caption;
};
constexpr Sheet kSheets[kCategoryCount] = {
    {"TabSheetLetter", "StringGridLetter", "Letter"},
    {"TabSheetFigure", "StringGridFigure", "Figure"},
    {"TabSheetPunc", "StringGridPunc", "Punctuation"},
    {"TabSheetSpecial", "StringGridSpecial", "Special Code"},
    {"TabSheetWabun", "StringGridWabun", "Wabun Code"},
};

constexpr int kVisibleRows = 12;  // rows a grid shows without scrolling

QTableView* MakeGrid(CodeTableModel* model, QWidget* parent) {
  auto* grid = new CodeGrid(parent);
  grid->setModel(model);
  grid->setItemDelegate(new CellEditDelegate(grid));
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // A cell's editor opens when the user types into the current cell, presses
  // F2 or double-clicks it; moving to a cell only makes it current, so Enter
  // and Esc there are the dialog's OK and Cancel.
  grid->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked);
  grid->setWordWrap(false);

  // Token column wide enough for a bracketed group, the code column takes
  // the rest.
  const QFontMetrics metrics = grid->fontMetrics();
  grid->horizontalHeader()->resizeSection(0, metrics.horizontalAdvance("[MMMM]") + 12);
  grid->horizontalHeader()->setStretchLastSection(true);
  grid->verticalHeader()->setDefaultSectionSize(metrics.height() + 8);
  grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grid->setMinimumSize(metrics.horizontalAdvance("[MMMM] -.-.-.-.-.") + 48,
                       kVisibleRows * (metrics.height() + 8) + 4);
  return grid;
}

}  // namespace

TDialogMorseCode::TDialogMorseCode(CodeTable& table, std::filesystem::path file, QWidget* parent)
    : QDialog(parent), table_(table), file_(std::move(file)) {
  setObjectName("DialogMorseCode");
  setWindowTitle("Morse Code");

  page_control_ = new QTabWidget(this);
  page_control_->setObjectName("PageControlMorseCode");
  page_control_->setUsesScrollButtons(false);
  ForEachCategory([&](Category category, int c) {
    models_[c] = new CodeTableModel(table_, category, this);
    grids_[c] = MakeGrid(models_[c], page_control_);
    grids_[c]->setObjectName(kSheets[c].grid);
    grids_[c]->setAccessibleName(QStringLiteral("%1 table").arg(kSheets[c].caption));
    page_control_->addTab(grids_[c], kSheets[c].caption);
    connect(models_[c], &CodeTableModel::CellRefused, this, &TDialogMorseCode::ShowRefusal);
    connect(models_[c], &CodeTableModel::CellAccepted, this, [this] { ShowRefusal({}); });
  });

  page_control_->setAccessibleName("Code table categories");

  refusal_ = new QLabel(this);
  refusal_->setObjectName("LabelRefusal");
  refusal_->setWordWrap(true);
  refusal_->setStyleSheet("QLabel { color: #b00000; }");
  refusal_->hide();

  button_ok_ = new QPushButton("&OK", this);
  button_ok_->setObjectName("ButtonOK");
  button_ok_->setDefault(true);
  button_cancel_ = new QPushButton("&Cancel", this);
  button_cancel_->setObjectName("ButtonCancel");
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(button_ok_, QDialogButtonBox::AcceptRole);
  buttons->addButton(button_cancel_, QDialogButtonBox::RejectRole);
  connect(button_ok_, &QPushButton::clicked, this, &TDialogMorseCode::ButtonOKClick);
  connect(button_cancel_, &QPushButton::clicked, this, &TDialogMorseCode::reject);

  // The first cell is current, not yet edited: Enter there is OK, Esc Cancel.
  for (QTableView* grid : grids_) grid->setCurrentIndex(grid->model()->index(0, 0));
  grids_[0]->setFocus();

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(page_control_, 1);
  layout->addWidget(refusal_);
  layout->addWidget(buttons);
}

// Hidden while still whole: hiding moves the focus out of an open cell
// editor, which hands its text to the model and may report a refusal here.
TDialogMorseCode::~TDialogMorseCode() { hide(); }

void TDialogMorseCode::ShowRefusal(const QString& reason) {
  refusal_->setText(reason);
  refusal_->setVisible(!reason.isEmpty());
  ui::Announcer::Announce(this, reason);
}

void TDialogMorseCode::ButtonOKClick() {
  std::string error;
  if (table_.SaveCodeTable(file_, &error) != kTableOk) {
    ui::Prompts::Current().Message(
        this, QMessageBox::Warning, windowTitle(),
        QString("The code table was not saved: %1\n\nYour edits are still here; the file keeps "
                "its previous content.")
            .arg(QString::fromStdString(error)));
    return;
  }
  ShowRefusal({});
  accept();
}

bool TDialogMorseCode::Reload() {
  std::string error;
  for (CodeTableModel* model : models_) model->BeginReset();
  const int result = table_.LoadCodeTable(file_, &error);
  for (CodeTableModel* model : models_) model->EndReset();
  if (result == kTableOk) return true;
  ui::Prompts::Current().Message(
      this, QMessageBox::Warning, windowTitle(),
      QString("The code table could not be read again: %1").arg(QString::fromStdString(error)));
  return false;
}

void TDialogMorseCode::reject() {
  Reload();
  ShowRefusal({});
  QDialog::reject();
}

}  // namespace vellicord
