// The application object and the program's start: the top-level error
// display (an exception escaping an event handler becomes a message box
// titled "Vellicord"; the event loop goes on) and RunDesktop, which builds
// the main window over a workspace and runs it.
// User-interface thread only.
#pragma once

#include <exception>
#include <filesystem>

#include <QApplication>
#include <QString>

#include "app/playback_driver.h"

namespace vellicord {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Gives the running application the program's name (for the desktop and the
// error display), leaving every window's caption as the window sets it.
void NameApplication();

// The text of the error display: the message, with a "." appended when its
// last character sorts after ".".
QString ErrorDisplayText(const QString& message);

// Shows an exception's message in the error display.
void ShowException(const std::exception_ptr& error);

// Creates the workspace in folder and the main window (with the PortAudio
// device unless device is given), shows it and runs the event loop until it
// closes. An exception during start-up is shown, and the program ends
// with status 1.
int RunDesktop(const std::filesystem::path& folder, DeviceFactory device = nullptr);

}  // namespace vellicord
