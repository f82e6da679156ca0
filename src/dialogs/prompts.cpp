#include "dialogs/prompts.h"

#include <QDesktopServices>
#include <QFileDialog>

namespace vellicord::ui {
namespace {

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
                       const QString& filter, QString* selected_filter = nullptr) override {
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selected_filter);
  }
  bool OpenUrl(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

Prompts* installed = nullptr;

}  // namespace

Prompts& Prompts::Current() {
  static RealPrompts real;
  return installed ? *installed : real;
}

void Prompts::Install(Prompts* prompts) { installed = prompts; }

}  // namespace vellicord::ui
