/*
 * Gives tests a temporary folder that cleans up after itself, whole-file reading and writing, and
 * the code table found under the source directory.
 */
#include "test_util.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "model/settings_names.h"

namespace vellicord::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vellicord-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // mkdtemp has replaced the X's in place, so pattern now holds the real path.
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // A folder whose owner permissions a test took away could not be emptied, so they are added back
  // first. Errors go to ec, since a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  // A file that cannot be opened reads as an empty string, just like an empty one.
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::set<std::string> Names(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename());
  return names;
}

std::filesystem::path ShippedTable() {
  return std::filesystem::path(VELLICORD_SOURCE_DIR) / kCodeTableFileName;
}

CodeTable ShippedCodeTable() {
  CodeTable table;
  // EXPECT_EQ records the failure without stopping, so the table is returned even then.
  EXPECT_EQ(table.LoadCodeTable(ShippedTable()), kTableOk);
  return table;
}

}  // namespace vellicord::testing
