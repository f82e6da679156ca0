#include "app/application.h"

#include <cstdio>

#include <QMessageBox>

#include "app/deferred_device.h"
#include "app/language.h"
#include "app/main_window.h"
#include "app/wording.h"
#include "app/workspace.h"
#include "charts/accessibility.h"
#include "charts/contrast.h"
#include "dialogs/announcer.h"
#include "dialogs/prompts.h"
#include "playback/portaudio_device.h"
#include "playback/portaudio_sidetone.h"

namespace vellicord {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  NameApplication();
  InstallEnglishPlurals(this);
  InstallAccessibility();
  FollowDesktopContrast();
}

void NameApplication() {
  // No display name: on X11 and Wayland Qt appends one to every window's
  // caption ("Vellicord 2.01 — Vellicord"). The application name alone still
  // names the program to the desktop.
  QCoreApplication::setApplicationName("Vellicord");
  QGuiApplication::setDesktopFileName("vellicord");
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    // Caught here, an exception does not unwind through Qt's event loop; the false below reports
    // the event as unhandled.
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowException(std::current_exception());
    return false;
  }
}

QString ErrorDisplayText(const QString& message) {
  // Compares character codes: "Disk full" gains a full stop and "Why?" becomes "Why?.", while
  // "Stop!" stays, since "!" sorts before ".".
  if (!message.isEmpty() && message.back() > QChar('.')) return message + ".";
  return message;
}

void ShowException(const std::exception_ptr& error) {
  QString message = "An unknown error occurred";
  try {
    // Rethrowing recovers the type, so error must not be null. Anything not derived from
    // std::exception keeps the default message.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    message = QString::fromLocal8Bit(e.what());
  } catch (...) {
  }
  ui::Prompts::Current().Message(QApplication::activeWindow(), QMessageBox::Critical,
                                 "Vellicord", ErrorDisplayText(message));
}

int RunDesktop(const std::filesystem::path& folder, DeviceFactory device) {
  if (!device) {
    device = [] {
      return std::make_unique<DeferredDevice>([] { return std::make_unique<PortAudioDevice>(); });
    };
  }
  try {
    Workspace workspace(folder, device);
    // Before the first window, which words itself as it is made.
    for (const QString& problem : InstallTranslations(qApp, ChosenLanguage(workspace.Settings())))
      std::fprintf(stderr, "vellicord: %s\n", problem.toLocal8Bit().constData());
    // What the windows announce is also spoken, when "Speak results" is on;
    // the speaker goes before the workspace it speaks through.
    ui::Announcer::SetSpeaker([&workspace](const QString& text) { workspace.Results().Say(text); });
    struct SpeakerReset {
      ~SpeakerReset() { ui::Announcer::SetSpeaker({}); }
    } speaker_reset;
    TFormMain window(workspace, [] { return std::make_unique<PortAudioSidetone>(); });
    window.show();
    return QApplication::exec();
  } catch (...) {
    ShowException(std::current_exception());
    return 1;
  }
}

}  // namespace vellicord
