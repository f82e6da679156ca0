// Code table file: any bytes load without harm, with the table left in a
// consistent shape, and load and save cycles leave a table as it is.
#include <cstddef>
#include <cstdint>

#include "fuzz_util.h"
#include "model/code_table.h"
#include "model/text.h"

using namespace vellicord;

namespace {

void CheckShape(const CodeTable& t) {
  for (int c = 0; c < kCategoryCount; ++c) {
    const auto cat = static_cast<Category>(c);
    FUZZ_CHECK(t.RowCount(cat) == t.EntryCount(cat) + 1, "rows and entries disagree");
    FUZZ_CHECK(t.Row(cat, t.EntryCount(cat)) == CodeEntry{}, "trailing row not empty");
  }
}

bool SameEntries(const CodeTable& a, const CodeTable& b) {
  for (int c = 0; c < kCategoryCount; ++c) {
    const auto cat = static_cast<Category>(c);
    if (a.EntryCount(cat) != b.EntryCount(cat)) return false;
    for (int i = 0; i < a.EntryCount(cat); ++i) {
      if (!(a.Entry(cat, i) == b.Entry(cat, i))) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto path = fuzz::ScratchDir() / "Vellicord.dat";
  fuzz::WriteBytes(path, input);

  CodeTable table;
  std::string error;
  const int loaded = table.LoadCodeTable(path, &error);
  FUZZ_CHECK(loaded == kTableOk || loaded == kTableTruncated, "unexpected result");
  FUZZ_CHECK(loaded == kTableOk || error.find(path.string()) != std::string::npos,
             "the message does not name the file: " + error);
  FUZZ_CHECK(!table.TableChanged(), "loading set TableChanged");
  CheckShape(table);
  FUZZ_CHECK(table.FindCode(" ") == " ", "a blank is not a word space");
  if (loaded != kTableOk) return 0;

  // Save and load again. A saved UTF-8 table comes back with the same
  // entries and saves to the same bytes. A table kept in bytes that were
  // neither UTF-8 nor Shift-JIS may be wholly Shift-JIS once the lines around
  // it are gone, and be decoded once more; after that it is UTF-8. Either
  // way repeated cycles come to rest and the file stops changing.
  const std::string saved = table.Serialize();
  FUZZ_CHECK(table.SaveCodeTable(path, &error) == kTableOk, error);
  FUZZ_CHECK(fuzz::ReadBytes(path) == saved, "the file is not what Serialize gives");
  CodeTable again;
  FUZZ_CHECK(again.LoadCodeTable(path, &error) == kTableOk, "a saved table does not load: " + error);
  const std::string resaved = again.Serialize();
  if (IsValidUtf8(saved)) {
    FUZZ_CHECK(SameEntries(table, again), "save and load changed the entries");
    FUZZ_CHECK(resaved == saved, "a second save gives other bytes");
  } else {
    FUZZ_CHECK(IsValidUtf8(resaved) || resaved == saved, "a second load decoded only in part");
    fuzz::WriteBytes(path, resaved);
    CodeTable third;
    FUZZ_CHECK(third.LoadCodeTable(path, &error) == kTableOk, "a saved table does not load: " + error);
    FUZZ_CHECK(third.Serialize() == resaved, "the file still changes after two cycles");
  }
  FUZZ_CHECK(fuzz::ListScratch() == std::vector<std::string>{"Vellicord.dat"},
             "a temporary file was left behind");
  return 0;
}
