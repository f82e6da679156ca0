// The desktop program: the main window over the files of the working folder.
#include <csignal>
#include <filesystem>

#include "app/application.h"

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) makes a write fail with EFBIG, reported as
  // an ordinary write error, instead of killing the program mid-save.
  std::signal(SIGXFSZ, SIG_IGN);
  vellicord::Application app(argc, argv);
  return vellicord::RunDesktop(std::filesystem::current_path());
}
