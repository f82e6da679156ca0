/*
 * Shows a recording being decoded: its waterfall, the followed signal, a table of the signals
 * heard and the text. The file button, a picked pitch, a table row, the Wabun box and the
 * strongest button all lead to Decode, which remembers the path and pitch and starts the job from
 * the beginning of the file. From then on the job drives the window: Progressed and Finished both
 * call TakeMade, which moves the job's new results into the widgets. UpdateControls derives the
 * buttons' state from the job, the path, the pitch and the text.
 */
#include "app/listen_window.h"

#include <cmath>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "charts/waterfall_chart.h"
#include "dialogs/prompts.h"
#include "model/atomic_file.h"

namespace vellicord {
namespace {

// A negative number brings its own sign, so only the others get a plus: 12.4 gives "+12 dB" and
// -3.2 gives "-3 dB".
QString Decibels(double db) { return QStringLiteral("%1%2 dB").arg(db >= 0 ? "+" : "").arg(db, 0, 'f', 0); }

QPushButton* Button(const QString& name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

// Builds the widgets, lays them out and then connects them. UpdateControls comes last because it
// reads the job and touches buttons and text that must exist by then.
ListenWindow::ListenWindow(Workspace& workspace, QWidget* parent)
    : QWidget(parent, Qt::Window), workspace_(workspace) {
  setObjectName("ListenWindow");
  setWindowTitle(tr("Listen"));

  open_ = Button("ListenOpen", tr("&Open recording..."), this);
  file_ = new QLabel(tr("No recording"), this);
  file_->setObjectName("ListenFile");
  file_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  wabun_ = new QCheckBox(tr("&Wabun (kana)"), this);
  wabun_->setObjectName("ListenWabun");
  stop_ = Button("ListenStop", tr("S&top"), this);
  progress_ = new QProgressBar(this);
  progress_->setObjectName("ListenProgress");
  progress_->setAccessibleName(tr("Decoding progress"));
  // The bar counts thousandths of the recording, the scale on which Progressed and Finished set
  // its value.
  progress_->setRange(0, 1000);
  progress_->setValue(0);
  progress_->setTextVisible(true);
  progress_->setFormat("");

  waterfall_ = new WaterfallChart(this);
  signal_ = new QLabel(tr("Following the strongest signal"), this);
  signal_->setObjectName("ListenSignal");
  strongest_ = Button("ListenStrongest", tr("Follow the st&rongest"), this);

  auto* lines_label = new QLabel(tr("Every si&gnal:"), this);
  lines_ = new QTableWidget(0, 4, this);
  lines_->setObjectName("ListenSignals");
  lines_->setAccessibleName(tr("Every signal"));
  lines_->setAccessibleDescription(tr("A signal a row: its pitch, speed, SNR and text; Enter follows it"));
  lines_->setHorizontalHeaderLabels({tr("Pitch"), tr("Speed"), tr("SNR"), tr("Text")});
  lines_->horizontalHeader()->setStretchLastSection(true);
  lines_->verticalHeader()->hide();
  lines_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lines_->setSelectionBehavior(QAbstractItemView::SelectRows);
  lines_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Tab then leaves the table for the next control instead of stepping through its cells.
  lines_->setTabKeyNavigation(false);
  lines_label->setBuddy(lines_);

  auto* text_label = new QLabel(tr("&Decoded text:"), this);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName("ListenText");
  text_->setReadOnly(true);
  // Keyboard selection has to be asked for, so that the read-only text can be selected and copied
  // without a mouse.
  text_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  text_->setAccessibleName(tr("Decoded text"));
  text_label->setBuddy(text_);
  copy_ = Button("ListenCopy", tr("&Copy text"), this);
  save_ = Button("ListenSave", tr("Sa&ve text..."), this);
  status_ = new QLabel(this);
  status_->setObjectName("ListenStatus");
  status_->setWordWrap(true);

  auto* top = new QHBoxLayout;
  top->addWidget(open_);
  top->addWidget(file_, 1);
  top->addWidget(wabun_);
  top->addWidget(stop_);
  auto* follow = new QHBoxLayout;
  follow->addWidget(signal_, 1);
  follow->addWidget(strongest_);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(copy_);
  bottom->addWidget(save_);
  bottom->addWidget(status_, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(progress_);
  layout->addWidget(waterfall_, 3);
  layout->addLayout(follow);
  layout->addWidget(lines_label);
  layout->addWidget(lines_, 2);
  layout->addWidget(text_label);
  layout->addWidget(text_, 2);
  layout->addLayout(bottom);

  connect(open_, &QPushButton::clicked, this, &ListenWindow::ChooseFile);
  connect(stop_, &QPushButton::clicked, this, [this] { job_.Stop(); });
  connect(strongest_, &QPushButton::clicked, this, [this] {
    if (path_) Decode(*path_, std::nullopt);
  });
  // The alphabet is fixed when a job starts, so a change decodes the recording again, at the same
  // picked pitch.
  connect(wabun_, &QCheckBox::toggled, this, [this] {
    if (path_) Decode(*path_, pitch_hz_);
  });
  connect(waterfall_, &WaterfallChart::PitchPicked, this, [this](double hz) {
    if (path_) Decode(*path_, hz);
  });
  // A row follows its signal when activated (Enter, a double click) or
  // clicked.
  const auto follow_row = [this](int row) {
    // The exact pitch lies in the first cell's user data, put there by ShowLines; the visible text
    // is rounded, so 712.4 reads "712 Hz".
    const QTableWidgetItem* pitch = lines_->item(row, 0);
    if (path_ && pitch) Decode(*path_, pitch->data(Qt::UserRole).toDouble());
  };
  connect(lines_, &QTableWidget::cellActivated, this, [follow_row](int row, int) { follow_row(row); });
  connect(lines_, &QTableWidget::cellClicked, this, [follow_row](int row, int) { follow_row(row); });
  connect(copy_, &QPushButton::clicked, this, [this] {
    QApplication::clipboard()->setText(Text());
    Say(tr("The decoded text is on the clipboard."));
  });
  connect(save_, &QPushButton::clicked, this, &ListenWindow::SaveText);
  connect(&job_, &ListenJob::Progress, this, &ListenWindow::Progressed);
  connect(&job_, &ListenJob::Finished, this, &ListenWindow::Finished);
  // A plain QWidget does not close on Escape by itself. Going through close also runs closeEvent,
  // which ends a running job.
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QWidget::close);
  UpdateControls();
}

ListenWindow::~ListenWindow() = default;

// Only a hidden window is resized, so a call while it is showing leaves the user's size alone. The
// width is at least sixty times that of an M, and the height is the size hint's. Focus goes to the
// waterfall when there is a recording, else to the open button.
void ListenWindow::Open() {
  if (!isVisible()) resize(sizeHint().expandedTo(QSize(fontMetrics().horizontalAdvance('M') * 60, 0)));
  show();
  raise();
  activateWindow();
  (path_ ? static_cast<QWidget*>(waterfall_) : open_)->setFocus(Qt::OtherFocusReason);
}

void ListenWindow::ChooseFile() {
  const QString name = ui::Prompts::Current().OpenFileName(
      this, tr("Open recording"), QString::fromStdString(workspace_.Folder().string()),
      tr("Recordings (*.wav *.flac *.ogg *.oga *.opus *.mp3 *.aiff *.aif *.au);;All files (*)"));
  // An empty name means the dialog was cancelled; the present recording stays as it is.
  if (name.isEmpty()) return;
  Decode(std::filesystem::path(name.toStdString()));
}

void ListenWindow::Decode(const std::filesystem::path& path, std::optional<double> pitch_hz) {
  // Stored first because ShowSignal below words its line from pitch_hz_, and because the strongest
  // button, the Wabun box and the table start again from path_.
  path_ = path;
  pitch_hz_ = pitch_hz;
  file_->setText(QString::fromStdString(path.filename().string()));
  file_->setToolTip(QString::fromStdString(path.string()));
  text_->clear();
  lines_->setRowCount(0);
  status_->clear();
  progress_->setValue(0);
  progress_->setFormat(tr("Decoding..."));
  waterfall_->SetFollowed(pitch_hz);
  ShowSignal({});
  // The job works on its own copy of the code table, so a later change to the workspace's table
  // does not reach a running decode.
  job_.Start(path, workspace_.Table(), pitch_hz,
             wabun_->isChecked() ? DecodeAlphabet::kWabun : DecodeAlphabet::kLatin);
  UpdateControls();
}

QString ListenWindow::Text() const { return text_->toPlainText(); }

// Empties the job's outbox into the widgets. The geometry is applied before the rows, since it
// sets up the columns they are drawn in; it comes with the first results of a job only.
void ListenWindow::TakeMade() {
  ListenJob::Made made = job_.Take();
  if (made.geometry) waterfall_->Reset(*made.geometry);
  waterfall_->AddRows(made.rows);
  if (!made.text.empty()) {
    QScrollBar* bar = text_->verticalScrollBar();
    // Asked before the insertion, which can raise the maximum. The view follows new text only if
    // it was already at the bottom, so a reader who scrolled up is not pulled away.
    const bool at_end = bar->value() == bar->maximum();
    // A cursor of its own appends the text without moving the widget's visible cursor or its
    // selection.
    QTextCursor end(text_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QString::fromStdString(made.text));
    if (at_end) bar->setValue(bar->maximum());
  }
  ShowSignal(made.signal);
  ShowLines(made.lines);
  UpdateControls();
}

// Updates the table in place instead of rebuilding it, so the selection and scroll position
// survive the frequent calls. Rows are numbered by the signals shown: of three signals whose
// second has no text, the first and third take rows 0 and 1, and any row from 2 on is cut at the
// end.
void ListenWindow::ShowLines(const std::vector<HeardLine>& lines) {
  // Only the signals with something to read.
  int row = 0;
  for (const HeardLine& l : lines) {
    if (l.text.empty()) continue;
    if (row >= lines_->rowCount()) lines_->insertRow(row);
    const QString cells[] = {
        tr("%1 Hz").arg(std::lround(l.pitch_hz)),
        l.wpm ? tr("%1 WPM").arg(std::lround(*l.wpm)) : QString(),
        Decibels(l.snr_db),
        QString::fromStdString(l.text),
    };
    for (int c = 0; c < 4; ++c) {
      QTableWidgetItem* item = lines_->item(row, c);
      if (!item) {
        item = new QTableWidgetItem;
        lines_->setItem(row, c, item);
      }
      // Unchanged cells are left alone, which spares the table needless updates.
      if (item->text() != cells[c]) item->setText(cells[c]);
    }
    lines_->item(row, 0)->setData(Qt::UserRole, l.pitch_hz);
    ++row;
  }
  lines_->setRowCount(row);
}

// Joins what is known so far and leaves out the rest. With a pick at 700 Hz and a signal found at
// 702.3 Hz, 20 WPM and 12 dB, the line reads "Following the signal near 700 Hz: 702 Hz, 20 WPM,
// SNR +12 dB in 500 Hz".
void ListenWindow::ShowSignal(const HeardSignal& s) {
  // A pick is followed at the strongest tone near it, which the line shows.
  QString line = pitch_hz_ ? tr("Following the signal near %1 Hz").arg(std::lround(*pitch_hz_))
                           : tr("Following the strongest signal");
  QStringList found;
  if (s.pitch_hz) found << tr("%1 Hz").arg(std::lround(*s.pitch_hz));
  if (s.wpm) found << tr("%1 WPM").arg(std::lround(*s.wpm));
  if (s.snr_db) found << tr("SNR %1 in 500 Hz").arg(Decibels(*s.snr_db));
  if (!found.isEmpty()) line = tr("%1: %2").arg(line, found.join(tr(", ")));
  signal_->setText(line);
  // Moves the waterfall's mark to the pitch found. pitch_hz_ keeps the pick itself, so decoding
  // again starts from what the user chose.
  if (s.pitch_hz) waterfall_->SetFollowed(s.pitch_hz);
}

void ListenWindow::Progressed(double done_ms, double total_ms) {
  TakeMade();
  if (total_ms > 0) {
    // With 30 s of 120 s done the value is 250. The cap at 1.0 keeps the value within the bar's
    // range should the time fed pass the total.
    progress_->setValue(static_cast<int>(std::lround(1000 * std::min(1.0, done_ms / total_ms))));
    progress_->setFormat(tr("Decoding: %1 of %2 s")
                             .arg(done_ms / 1000, 0, 'f', 0)
                             .arg(total_ms / 1000, 0, 'f', 0));
  } else {
    progress_->setRange(0, 0);  // busy, its length unknown
  }
}

void ListenWindow::Finished(ListenJob::Outcome outcome, const QString& error) {
  // The last text must be in the widget first, because the message below depends on whether any
  // was decoded.
  TakeMade();
  // Undoes the busy range of 0 to 0 that Progressed sets when the length is unknown; the values
  // set below need the full range.
  progress_->setRange(0, 1000);
  switch (outcome) {
    case ListenJob::Outcome::kDone:
      progress_->setValue(1000);
      progress_->setFormat(tr("Decoded"));
      Say(Text().isEmpty() ? tr("No Morse was found in the recording.")
                           : tr("The recording is decoded."));
      break;
    case ListenJob::Outcome::kStopped:
      progress_->setFormat(tr("Stopped"));
      Say(tr("Stopped: the text so far is shown."));
      break;
    case ListenJob::Outcome::kFailed:
      progress_->setValue(0);
      progress_->setFormat("");
      Say(error);
      ui::Prompts::Current().Message(this, QMessageBox::Warning, tr("Listen"), error);
      break;
  }
  UpdateControls();
}

void ListenWindow::SaveText() {
  const QString name = ui::Prompts::Current().SaveFileName(
      this, tr("Save decoded text"), QString::fromStdString(workspace_.Folder().string()),
      tr("Text files (*.txt);;All files (*)"), "txt");
  if (name.isEmpty()) return;
  std::string error;
  // Read once the name has been chosen. toStdString gives UTF-8, so kana are written as such, and
  // a line end closes the file.
  const std::string bytes = Text().toStdString() + "\n";
  if (!WriteFileAtomically(std::filesystem::path(name.toStdString()), bytes, &error)) {
    Say(QString::fromStdString(error));
    ui::Prompts::Current().Message(this, QMessageBox::Warning, tr("Save decoded text"),
                                   QString::fromStdString(error));
    return;
  }
  Say(tr("Saved %1.").arg(name));
}

void ListenWindow::Say(const QString& text) { status_->setText(text); }

void ListenWindow::UpdateControls() {
  const bool busy = job_.Busy();
  stop_->setEnabled(busy);
  // Without a picked pitch the job already follows the strongest signal, so there is nothing to go
  // back to.
  strongest_->setEnabled(path_.has_value() && pitch_hz_.has_value());
  const bool any = !text_->document()->isEmpty();
  copy_->setEnabled(any);
  save_->setEnabled(any);
}

void ListenWindow::closeEvent(QCloseEvent* event) {
  // Waits for the worker to notice the stop flag, which it checks between blocks. Finished runs
  // during this call, so the text decoded so far is already in the window when the event is
  // accepted.
  job_.StopAndWait();
  event->accept();
}

}  // namespace vellicord
