// The desktop program: the main window over the files of the working folder.
#include <filesystem>

#include "app/application.h"

int main(int argc, char** argv) {
  vellicord::Application app(argc, argv);
  return vellicord::RunDesktop(std::filesystem::current_path());
}
