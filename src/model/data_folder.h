// Where the programs find their files outside the working folder.
//
// The data folder is where the desktop program works: it holds the user's
// code table, settings, word list and read-me, and the records (the practice
// statistics, the callsign runs), whichever folder a program was started in.
// It is the folder given with --folder, or else the user's,
// ${XDG_DATA_HOME:-$HOME/.local/share}/vellicord. The shipped files are the code table, word
// list and read-me the package installs under <prefix>/share/vellicord
// (beside <prefix>/bin), or, for a program run from its build tree, the
// checkout's.
//
// Plain functions; safe from any thread (they read the environment).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "model/settings_names.h"

namespace vellicord {

// ${XDG_DATA_HOME:-$HOME/.local/share}/vellicord. A relative XDG_DATA_HOME
// is ignored, as the XDG base directory rules say; empty when neither
// variable gives an absolute folder.
std::filesystem::path UserDataFolder();

// The data folder: given (made absolute against the working folder) when
// there is one, else UserDataFolder(). Empty when neither gives a folder.
std::filesystem::path DataFolder(const std::optional<std::filesystem::path>& given);

struct ShippedFiles {
  std::filesystem::path table;   // the code table
  std::filesystem::path readme;  // the read-me
  std::filesystem::path words;   // the practice word list
  bool installed = false;        // found under <prefix>/share/vellicord
};

// The shipped files for the program at executable: <prefix>/share/vellicord
// when the program sits in <prefix>/bin and that folder holds the table;
// otherwise the checkout's Vellicord.dat, data/ReadMe.txt and
// data/Vellicord-words.txt.
ShippedFiles FindShippedFiles(const std::filesystem::path& executable,
                              const std::filesystem::path& checkout);

// The running program's own file (/proc/self/exe); empty when unknown.
std::filesystem::path ExecutablePath();

// Creates folder (and its parents) and copies the shipped table, read-me
// and word list into it where they are missing; what is there stays. False with *error
// naming the file and the reason.
bool PrepareUserFolder(const std::filesystem::path& folder, const ShippedFiles& shipped,
                       std::string* error);

}  // namespace vellicord
