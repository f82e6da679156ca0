// Helpers shared by the fuzz targets: a scratch folder on a RAM disk where
// there is one, whole-file reads and writes, and a check that aborts with a
// message (libFuzzer then keeps the input that broke it).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/code_table.h"

namespace fuzz {

// A private folder for this process, made on first use (in /dev/shm when it
// exists, so that writes and fsync cost no disk time) and removed at exit.
const std::filesystem::path& ScratchDir();

void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
std::string ReadBytes(const std::filesystem::path& path);
// Names in the scratch folder, sorted.
std::vector<std::string> ListScratch();

// A small code table built in memory: the 26 letters, the prosign [AR] and
// the kana ｲ (keyed as A), so that a target needs no file.
const vellicord::CodeTable& LettersTable();
// The same with the figures, "/" and "?": what calls are keyed with.
const vellicord::CodeTable& CallTable();

[[noreturn]] void Fail(const char* file, int line, const char* what, const std::string& detail);

}  // namespace fuzz

#define FUZZ_CHECK(cond, detail)                                   \
  do {                                                             \
    if (!(cond)) ::fuzz::Fail(__FILE__, __LINE__, #cond, (detail)); \
  } while (0)
