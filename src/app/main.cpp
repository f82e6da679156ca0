// The desktop program: the main window over the files of the data folder,
// or of the folder given with --folder DIR. It creates the folder and copies
// the shipped code table, word list and read-me there where they are
// missing: the installed ones, or the checkout's for a program run from its
// build tree (as run.sh starts it).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

#include <QCommandLineParser>

#include "app/application.h"
#include "model/data_folder.h"

namespace {

// The folder to work in; throws with the reason when it cannot be prepared.
std::filesystem::path WorkingFolder(const std::optional<std::filesystem::path>& given) {
  const vellicord::ShippedFiles shipped =
      vellicord::FindShippedFiles(vellicord::ExecutablePath(), VELLICORD_CHECKOUT_DIR);
  const std::filesystem::path folder = vellicord::DataFolder(given);
  if (folder.empty()) {
    throw std::runtime_error("Cannot find the data folder: neither XDG_DATA_HOME nor HOME is set");
  }
  std::string error;
  if (!vellicord::PrepareUserFolder(folder, shipped, &error)) throw std::runtime_error(error);
  // File dialogs start where the program's files are.
  std::error_code ignored;
  std::filesystem::current_path(folder, ignored);
  return folder;
}

// --folder DIR, when given; a wrong command line ends the program with a
// message on standard error.
std::optional<std::filesystem::path> FolderOption(const QApplication& app) {
  QCommandLineParser parser;
  parser.setApplicationDescription("Morse code practice and Morse audio.");
  parser.addHelpOption();
  const QCommandLineOption folder(
      "folder",
      "Work in DIR: its code table, settings and records, created there as in the data "
      "folder (default: ${XDG_DATA_HOME:-~/.local/share}/vellicord).",
      "DIR");
  parser.addOption(folder);
  parser.process(app);
  if (!parser.isSet(folder)) return std::nullopt;
  if (parser.value(folder).isEmpty()) {
    // An empty DIR (a variable that was not set, say) is no folder: working
    // in the data folder instead would put the files where they were not
    // asked for.
    std::fputs("vellicord: --folder needs a folder: the value given is empty\n", stderr);
    std::exit(2);
  }
  return std::filesystem::path(parser.value(folder).toStdString());
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) makes a write fail with EFBIG, reported as
  // an ordinary write error, instead of killing the program mid-save.
  std::signal(SIGXFSZ, SIG_IGN);
  vellicord::Application app(argc, argv);
  const std::optional<std::filesystem::path> given = FolderOption(app);
  std::filesystem::path folder;
  try {
    folder = WorkingFolder(given);
  } catch (...) {
    vellicord::ShowException(std::current_exception());
    return 1;
  }
  return vellicord::RunDesktop(folder);
}
