// Helpers shared by the tests.
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "model/code_table.h"

namespace vellicord::testing {

// A fresh empty folder, removed with everything in it at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// The names in a folder (not its subfolders' contents).
std::set<std::string> Names(const std::filesystem::path& dir);

// The table shipped with the program.
std::filesystem::path ShippedTable();
// That table, loaded (a table that does not load fails the test).
CodeTable ShippedCodeTable();

}  // namespace vellicord::testing
