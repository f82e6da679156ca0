/*
 * Answers messages, questions, file choices and links with Qt's modal dialogs and the desktop
 * services, and holds the pointer through which another Prompts can take their place. Current()
 * looks at that pointer on each call and falls back to a single built-in instance. Saving takes
 * the most care, since the default suffix has to follow the name filter.
 */
#include "dialogs/prompts.h"

#include <QDesktopServices>
#include <QFileDialog>

namespace vellicord::ui {
namespace {

// "wav" of "Wave file(*.wav)"; fallback when the filter names no extension.
QString FilterSuffix(const QString& filter, const QString& fallback) {
  // In "Wave file(*.wav)" star is 9 and end is 15, so mid(12, 3) gives "wav". Searching from the
  // end skips earlier brackets in the description.
  const qsizetype star = filter.lastIndexOf("(*.");
  const qsizetype end = filter.indexOf(')', star);
  if (star < 0 || end < 0) return fallback;
  return filter.mid(star + 3, end - star - 3);
}

class RealPrompts : public Prompts {
 public:
  void Message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
               const QString& text) override {
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
  }
  QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                       const QString& filter) override {
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
  }
  QString SaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                       const QString& filter, const QString& default_suffix,
                       QString* selected_filter = nullptr) override {
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(default_suffix);
    if (selected_filter && !selected_filter->isEmpty()) {
      dialog.selectNameFilter(*selected_filter);
      // Set here too, because the connection below is made only after this filter has been
      // selected.
      dialog.setDefaultSuffix(FilterSuffix(*selected_filter, default_suffix));
    }
    // A name typed without an extension gets the picked filter's.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& picked) {
      // The lambda holds references to locals; they stay valid because the connection ends with
      // the dialog, before this function returns.
      dialog.setDefaultSuffix(FilterSuffix(picked, default_suffix));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    // Reached only on acceptance, so a cancelled dialog leaves the caller's filter as it was.
    if (selected_filter) *selected_filter = dialog.selectedNameFilter();
    return dialog.selectedFiles().constFirst();
  }
  bool Confirm(QWidget* parent, const QString& title, const QString& text) override {
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  }
  bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

Prompts* installed = nullptr;

}  // namespace

Prompts& Prompts::Current() {
  static RealPrompts real;
  return installed ? *installed : real;
}

// The installed object must stay alive until another Install call replaces it, since Current()
// dereferences the pointer.
void Prompts::Install(Prompts* prompts) { installed = prompts; }

}  // namespace vellicord::ui
