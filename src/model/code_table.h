// The code table: five ordered categories of (token, code) entries, the
// file that stores them, and the lookup the keyers use.
//
// Every category is a list of rows whose last row is the editor's empty
// input row (the trailing row): the entries are rows 0 to RowCount - 2, and
// every reader (lookup, save, text generator) stops before the last row.
//
// Not thread-safe: the user-interface thread owns the table, and the
// renderer and the sender look codes up from that thread.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vellicord {

enum class Category { Letter = 0, Figure, Punctuation, Special, Wabun };
inline constexpr int kCategoryCount = 5;

// Calls visit(category, index) for each category in the table's order, the
// index running from 0 to kCategoryCount - 1 (for arrays kept per category).
template <typename Visit>
constexpr void ForEachCategory(Visit&& visit) {
  for (int index = 0; index < kCategoryCount; ++index) visit(static_cast<Category>(index), index);
}

struct CodeEntry {
  std::string token;  // a character, or a bracketed group such as [AR]
  std::string code;   // "." for a dot, "-" for a dash
  bool operator==(const CodeEntry&) const = default;
};

// No code table file larger than this is read (the shipped one has 1.4 KB).
inline constexpr std::uint64_t kMaxCodeTableBytes = 16ull << 20;

// Results of LoadCodeTable and SaveCodeTable.
enum TableResult : int {
  kTableOk = 0,
  kTableUnreadable = 1,  // missing or unreadable file, or a failed write
  kTableTruncated = 2,   // no "~1", or the file ends before "~6"
};

class CodeTable {
 public:
  CodeTable();

  // The code of the first entry whose token equals token byte for byte;
  // " " for exactly " "; the empty text when nothing matches.
  std::string FindCode(std::string_view token) const;

  // Replaces the table by the file's content (see the .cpp for the format).
  // On kTableUnreadable the table is unchanged; on kTableTruncated it holds
  // what was read up to the end. *error, when given, describes a failure.
  int LoadCodeTable(const std::filesystem::path& path, std::string* error = nullptr);
  // Writes the whole table, replacing the file only when all was written.
  int SaveCodeTable(const std::filesystem::path& path, std::string* error = nullptr) const;

  // The file text that SaveCodeTable writes (UTF-8, CR LF line ends).
  std::string Serialize() const;

  // Entries (the trailing row excluded).
  int EntryCount(Category c) const;
  const CodeEntry& Entry(Category c, int i) const;
  void AddEntry(Category c, CodeEntry entry);  // appends before the trailing row
  // Calls visit(entry) for each entry of one category, in order.
  template <typename Visit>
  void ForEachEntry(Category c, Visit&& visit) const {
    const std::vector<CodeEntry>& rows = Rows(c);
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) visit(rows[i]);
  }
  // Calls visit(category, entry) for every entry, category by category in
  // the table's order.
  template <typename Visit>
  void ForEachEntry(Visit&& visit) const {
    ForEachCategory([&](Category c, int) {
      ForEachEntry(c, [&](const CodeEntry& e) { visit(c, e); });
    });
  }
  bool HasEntries() const;

  // Rows as the editor shows them, the trailing row included.
  int RowCount(Category c) const;
  const CodeEntry& Row(Category c, int row) const;
  // What an edit of one cell does to the rows (see SetCell).
  enum class CellEdit { kCellOnly, kRowAdded, kRowRemoved };
  // The editor's rule for an edit of one cell (column 0 token, 1 code), run
  // on every keystroke: the text is stored as typed; when the trailing row
  // gets a non-empty cell it becomes an entry and a new trailing row is added
  // below it; when both cells of an entry become empty the entry is removed
  // and the later rows move up. Always sets TableChanged.
  CellEdit SetCell(Category c, int row, int column, std::string text);
  // What SetCell with the same arguments would do, without doing it.
  CellEdit PreviewCell(Category c, int row, int column, std::string_view text) const;

  // The sender admits a character only while more than this many slots of
  // its element queue are free.
  int QueueMargin() const { return queue_margin_; }

  bool TableChanged() const { return table_changed_; }
  void SetTableChanged(bool changed) { table_changed_ = changed; }

 private:
  std::vector<CodeEntry>& Rows(Category c) { return rows_[static_cast<int>(c)]; }
  const std::vector<CodeEntry>& Rows(Category c) const { return rows_[static_cast<int>(c)]; }

  std::array<std::vector<CodeEntry>, kCategoryCount> rows_;
  int queue_margin_ = 10;
  bool table_changed_ = false;
};

// Marker lines of the file: "~1" opens the Letter category, ..., "~6"
// closes the Wabun category.
std::string CategoryMarker(int one_based);

// Why the file cannot hold text in a cell of the given column (0 token,
// 1 code), or the empty text when it can: a token that reads as a marker
// line, or a line break or NUL in either cell, would load back as a
// different table.
std::string CellRefusal(int column, std::string_view text);

}  // namespace vellicord
