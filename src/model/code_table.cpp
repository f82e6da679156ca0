/*
 * Holds the table's rows and turns them into file text and back. In the file, lines before the
 * first "~1" are skipped, then each category is a run of line pairs, token then code, ended by the
 * next marker; lines after "~6" are ignored. Loading, adding and cell edits keep one empty row at
 * the end of each category, and lookup, counting and saving rely on it by stopping one row short.
 * A cell edit first decides what happens to the rows, then changes them and sets the changed flag,
 * which a complete load clears.
 */
#include "model/code_table.h"

#include "model/atomic_file.h"
#include "model/text.h"

namespace vellicord {
namespace {

// Splits text into lines: a line ends at CR, LF or CR LF; a last line without
// a line end still counts. (Decoding has already cut the text at a NUL.)
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // CR LF is one line end: in "A\r\n.-" the CR at index 1 moves i to 2 and start to 3. Without
      // the skip the LF would add an empty line and shift the pairs of token and code.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

}  // namespace

std::string CategoryMarker(int one_based) { return "~" + std::to_string(one_based); }

std::string CellRefusal(int column, std::string_view text) {
  if (text.find_first_of("\r\n") != std::string_view::npos) {
    return "A cell cannot hold a line break: the file keeps each cell on a line of its own.";
  }
  if (text.find('\0') != std::string_view::npos) {
    return "A cell cannot hold a NUL character: the file would end there.";
  }
  if (column == 0) {
    // Runs to 6, one past the category count, because "~6" closes the last category. Codes are not
    // checked, since LoadCodeTable compares only token lines with the closing marker.
    for (int i = 1; i <= kCategoryCount + 1; ++i) {
      if (text == CategoryMarker(i)) {
        return "\"" + std::string(text) +
               "\" cannot be a token: the file marks its categories with the lines \"~1\" to "
               "\"~6\".";
      }
    }
  }
  return {};
}

CodeTable::CodeTable() {
  for (auto& rows : rows_) rows.emplace_back();
}

std::string CodeTable::FindCode(std::string_view token) const {
  if (token == " ") return " ";
  for (const auto& rows : rows_) {
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
      if (rows[i].token == token) return rows[i].code;
    }
  }
  return {};
}

int CodeTable::LoadCodeTable(const std::filesystem::path& path, std::string* error) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes, error, kMaxCodeTableBytes)) return kTableUnreadable;
  DecodeTextBytesInPlace(&bytes);
  const std::vector<std::string> lines = SplitLines(bytes);

  // Reset only after the read succeeded, so an unreadable file leaves the old rows in place.
  for (auto& rows : rows_) rows.assign(1, CodeEntry{});
  auto truncated = [&] {
    if (error) {
      *error = "the code table '" + path.string() +
               "' is incomplete: it ends before its closing line \"~6\"";
    }
    return kTableTruncated;
  };

  std::size_t line = 0;
  while (line < lines.size() && lines[line] != "~1") ++line;
  if (line == lines.size()) {
    if (error) *error = "'" + path.string() + "' is not a code table: it has no line \"~1\"";
    return kTableTruncated;
  }
  ++line;
  for (int c = 0; c < kCategoryCount; ++c) {
    const std::string closing = CategoryMarker(c + 2);
    auto& rows = rows_[c];
    for (;;) {
      if (line >= lines.size()) return truncated();
      if (lines[line] == closing) break;
      // A token on the last line has no code line, so it is dropped.
      if (line + 1 >= lines.size()) return truncated();
      rows.insert(rows.end() - 1, CodeEntry{lines[line], lines[line + 1]});
      line += 2;
    }
    ++line;
    rows.back() = CodeEntry{};
  }
  table_changed_ = false;
  return kTableOk;
}

std::string CodeTable::Serialize() const {
  std::string out;
  for (int c = 0; c < kCategoryCount; ++c) {
    out += CategoryMarker(c + 1) + "\r\n";
    const auto& rows = rows_[c];
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
      out += rows[i].token + "\r\n" + rows[i].code + "\r\n";
    }
  }
  out += CategoryMarker(kCategoryCount + 1) + "\r\n";
  return out;
}

int CodeTable::SaveCodeTable(const std::filesystem::path& path, std::string* error) const {
  // Saving leaves table_changed_ as it was; the caller clears it with SetTableChanged.
  return WriteFileAtomically(path, Serialize(), error) ? kTableOk : kTableUnreadable;
}

int CodeTable::EntryCount(Category c) const { return static_cast<int>(Rows(c).size()) - 1; }

const CodeEntry& CodeTable::Entry(Category c, int i) const { return Rows(c).at(i); }

bool CodeTable::HasEntries() const {
  bool any = false;
  ForEachCategory([&](Category c, int) { any = any || EntryCount(c) > 0; });
  return any;
}

void CodeTable::AddEntry(Category c, CodeEntry entry) {
  auto& rows = Rows(c);
  rows.insert(rows.end() - 1, std::move(entry));
}

int CodeTable::RowCount(Category c) const { return static_cast<int>(Rows(c).size()); }

const CodeEntry& CodeTable::Row(Category c, int row) const { return Rows(c).at(row); }

CodeTable::CellEdit CodeTable::PreviewCell(Category c, int row, int column,
                                            std::string_view text) const {
  const auto& rows = Rows(c);
  const CodeEntry& entry = rows.at(row);
  // Judges the row as it will be after the edit, from the new text and the other cell; the old
  // text of the edited cell plays no part.
  const bool empty = text.empty() && (column == 0 ? entry.code : entry.token).empty();
  const bool last = static_cast<std::size_t>(row) + 1 == rows.size();
  if (last && !empty) return CellEdit::kRowAdded;
  if (!last && empty) return CellEdit::kRowRemoved;
  return CellEdit::kCellOnly;
}

CodeTable::CellEdit CodeTable::SetCell(Category c, int row, int column, std::string text) {
  // Must come before the store: at() in PreviewCell throws on a bad row before rows[row] uses it
  // unchecked, and text is moved from below.
  const CellEdit edit = PreviewCell(c, row, column, text);
  auto& rows = Rows(c);
  (column == 0 ? rows[row].token : rows[row].code) = std::move(text);
  if (edit == CellEdit::kRowAdded) rows.emplace_back();
  if (edit == CellEdit::kRowRemoved) rows.erase(rows.begin() + row);
  table_changed_ = true;
  return edit;
}

}  // namespace vellicord
