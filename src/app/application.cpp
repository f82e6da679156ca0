#include "app/application.h"

#include <QMessageBox>

#include "app/deferred_device.h"
#include "app/main_window.h"
#include "app/workspace.h"
#include "dialogs/prompts.h"
#include "send/portaudio_device.h"

namespace vellicord {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName("Vellicord");
  setApplicationDisplayName("Vellicord");
  setDesktopFileName("vellicord");
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowException(std::current_exception());
    return false;
  }
}

QString ErrorDisplayText(const QString& message) {
  if (!message.isEmpty() && message.back() > QChar('.')) return message + ".";
  return message;
}

void ShowException(const std::exception_ptr& error) {
  QString message = "An unknown error occurred";
  try {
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
    Workspace workspace(folder);
    TFormMain window(workspace, device);
    window.show();
    return QApplication::exec();
  } catch (...) {
    ShowException(std::current_exception());
    return 0;
  }
}

}  // namespace vellicord
