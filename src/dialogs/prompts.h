// Message boxes, file dialogs and desktop links go through Prompts, so that a
// test can answer them without a person: it installs a ScriptedPrompts, which
// records what would have been shown and answers from queues.
// User-interface thread only.
#pragma once

#include <deque>
#include <vector>

#include <QMessageBox>
#include <QString>
#include <QUrl>

class QWidget;

namespace vellicord::ui {

class Prompts {
 public:
  virtual ~Prompts() = default;

  virtual void Message(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                       const QString& text) = 0;
  // The chosen file name, or an empty text when the user cancelled.
  virtual QString OpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                               const QString& filter) = 0;
  // default_suffix (without the dot) is added to a name typed without one
  // before the dialog asks whether to replace an existing file; it follows
  // the filter the user picks. selected_filter, when given, is the filter
  // offered first and gets the one the user chose.
  virtual QString SaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                               const QString& filter, const QString& default_suffix,
                               QString* selected_filter = nullptr) = 0;
  // A yes/no question whose default and Esc answer is no; true for yes.
  virtual bool Confirm(QWidget* parent, const QString& title, const QString& text) = 0;
  // Opens a file or link with the desktop's handler; false when none took it.
  virtual bool OpenUrl(const QUrl& url) = 0;

  // The prompts in use: the real dialogs unless a test installed its own.
  static Prompts& Current();
  // Makes prompts (not owned) current; nullptr restores the real dialogs.
  static void Install(Prompts* prompts);
};

// For tests: installs itself while it lives.
class ScriptedPrompts : public Prompts {
 public:
  struct Shown {
    QMessageBox::Icon icon;
    QString title;
    QString text;
  };

  ScriptedPrompts() { Install(this); }
  ~ScriptedPrompts() override { Install(nullptr); }
  ScriptedPrompts(const ScriptedPrompts&) = delete;
  ScriptedPrompts& operator=(const ScriptedPrompts&) = delete;

  void Message(QWidget*, QMessageBox::Icon icon, const QString& title,
               const QString& text) override {
    messages.push_back({icon, title, text});
  }
  QString OpenFileName(QWidget*, const QString&, const QString&, const QString&) override {
    return NextFileName();
  }
  QString SaveFileName(QWidget*, const QString&, const QString&, const QString& filter,
                       const QString&, QString* selected_filter = nullptr) override {
    save_filters = filter;
    if (selected_filter) {
      offered_filter = *selected_filter;
      if (!chosen_filter.isEmpty()) *selected_filter = chosen_filter;
    }
    return NextFileName();
  }
  bool Confirm(QWidget*, const QString&, const QString& text) override {
    questions.push_back(text);
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  }
  bool OpenUrl(const QUrl& url) override {
    urls.push_back(url);
    return open_url_result;
  }

  std::vector<Shown> messages;
  std::deque<QString> file_names;  // answers, in order; empty means Cancel
  QString save_filters;    // the filter list the last save dialog offered
  QString offered_filter;  // the filter it offered first
  QString chosen_filter;   // the filter to answer with (none: the offered one)
  std::vector<QUrl> urls;
  std::vector<QString> questions;  // texts of the yes/no questions asked
  std::deque<bool> answers;        // in order; empty means no
  bool open_url_result = true;

 private:
  QString NextFileName() {
    if (file_names.empty()) return {};
    QString name = file_names.front();
    file_names.pop_front();
    return name;
  }
};

}  // namespace vellicord::ui
