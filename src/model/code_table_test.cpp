/*
 * Checks the code table from outside: lookup, the file format in both directions, the editor's
 * cell rule, and the content of the shipped table. Tests of the format write bytes to a temporary
 * folder, load them and compare either the entries or the text that Serialize gives back. The
 * editing tests build a table with AddEntry or SetCell and compare its rows, the trailing row
 * included. Expected file texts are spelled out byte for byte, so a change of the written form
 * shows up here first.
 */
#include "model/code_table.h"

#include <gtest/gtest.h>

#include <map>

#include "model/text.h"
#include "test_util.h"

namespace vellicord {
namespace {

using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// Loads bytes by way of a real file, since LoadCodeTable takes only a path. The table comes back
// by value and needs the file no more. Pass result when the outcome matters; without it a failed
// load goes unnoticed.
CodeTable Load(const std::string& bytes, int* result = nullptr) {
  TempDir dir;
  WriteFile(dir / "t.dat", bytes);
  CodeTable table;
  int r = table.LoadCodeTable(dir / "t.dat");
  if (result) *result = r;
  return table;
}

// The visit goes category by category in the table's order, each
// category's entries in order, and never reaches the editor's trailing row.
TEST(CodeTableTest, ForEachEntryVisitsEntriesInOrder) {
  // Wabun goes in first and Special last, so a visit in order of insertion would fail the
  // comparison below.
  CodeTable table;
  table.AddEntry(Category::Wabun, {"\xE3\x82\xA4", ".-"});
  table.AddEntry(Category::Letter, {"A", ".-"});
  table.AddEntry(Category::Letter, {"B", "-..."});
  table.AddEntry(Category::Special, {"[AR]", ".-.-."});
  std::vector<std::pair<Category, std::string>> seen;
  table.ForEachEntry([&](Category c, const CodeEntry& e) { seen.emplace_back(c, e.token); });
  const std::vector<std::pair<Category, std::string>> expected = {
      {Category::Letter, "A"}, {Category::Letter, "B"}, {Category::Special, "[AR]"},
      {Category::Wabun, "\xE3\x82\xA4"}};
  EXPECT_EQ(seen, expected);
  EXPECT_TRUE(table.HasEntries());
  // A new table already has one row per category, the trailing one, and that must not count as an
  // entry.
  EXPECT_FALSE(CodeTable().HasEntries());
}

// The first match wins, first across categories and then within one, and tokens are compared
// without folding case. So "A" gives ".-" from the first Letter entry, not "---" from the second
// or "-" from Punctuation, while "a" gives nothing. "AR" and "[AR]" are different tokens.
TEST(CodeTableTest, FindCodeRules) {
  CodeTable t;
  t.AddEntry(Category::Letter, {"A", ".-"});
  t.AddEntry(Category::Letter, {"A", "---"});  // shadowed by the first A
  t.AddEntry(Category::Letter, {" ", "..."});  // a space entry is never used
  t.AddEntry(Category::Letter, {"Q", ""});     // empty code: as if missing
  t.AddEntry(Category::Punctuation, {"A", "-"});
  t.AddEntry(Category::Special, {"AR", "-.-"});
  t.AddEntry(Category::Special, {"[AR]", ".-.-."});
  t.AddEntry(Category::Wabun, {"ｲ", ".-"});
  const std::map<std::string, std::string> cases = {
      {" ", " "}, {"A", ".-"}, {"a", ""}, {"[AR]", ".-.-."}, {"[ar]", ""},
      {"Q", ""},  {"Z", ""},   {"ｲ", ".-"}, {"", ""},
  };
  for (const auto& [token, code] : cases) EXPECT_EQ(t.FindCode(token), code) << token;
  // The space needs no entry: even an empty table answers it.
  EXPECT_EQ(CodeTable().FindCode(" "), " ");
}

TEST(CodeTableTest, SavesTheDocumentedLayout) {
  CodeTable t;
  t.AddEntry(Category::Letter, {"A", ".-"});
  t.AddEntry(Category::Letter, {"B", "-..."});
  TempDir dir;
  ASSERT_EQ(t.SaveCodeTable(dir / "t.dat"), kTableOk);
  // Categories without entries still write their marker, and the trailing row is not written; as a
  // pair of blank lines it would load back as an entry.
  EXPECT_EQ(ReadFile(dir / "t.dat"), "~1\r\nA\r\n.-\r\nB\r\n-...\r\n~2\r\n~3\r\n~4\r\n~5\r\n~6\r\n");
}

TEST(CodeTableTest, LineEndVariantsTitleLinesAndBomLoadAlike) {
  // The form every variant must be saved in: CR LF after each line, nothing before "~1" and
  // nothing after "~6".
  const std::string canonical = "~1\r\nA\r\n.-\r\n~2\r\n1\r\n.----\r\n~3\r\n~4\r\n~5\r\nｲ\r\n.-\r\n~6\r\n";
  // In order: LF alone with no line end after "~6", CR alone, extra lines before and after the
  // table, a byte-order mark, a second "~1" behind a NUL, and Shift-JIS bytes. The NUL case gives
  // its length, 5, because a plain C string would end at the NUL and append nothing.
  const std::string variants[] = {
      "~1\nA\n.-\n~2\n1\n.----\n~3\n~4\n~5\nｲ\n.-\n~6",
      "~1\rA\r.-\r~2\r1\r.----\r~3\r~4\r~5\rｲ\r.-\r~6\r",
      "Vellicord table\r\n~1\r\nA\r\n.-\r\n~2\r\n1\r\n.----\r\n~3\r\n~4\r\n~5\r\nｲ\r\n.-\r\n~6\r\nafter\r\n",
      "\xEF\xBB\xBF" + canonical,
      canonical + std::string("\0~1\r\n", 5),
      // Shift-JIS from the Windows era: ｲ is the byte B2.
      "~1\r\nA\r\n.-\r\n~2\r\n1\r\n.----\r\n~3\r\n~4\r\n~5\r\n\xB2\r\n.-\r\n~6\r\n",
  };
  for (const auto& bytes : variants) {
    int result = -1;
    CodeTable t = Load(bytes, &result);
    EXPECT_EQ(result, kTableOk);
    EXPECT_EQ(t.Serialize(), canonical);
  }
}

// Load then save in the same file, as the editor's Cancel and OK do.
std::string LoadSaveCycle(const std::filesystem::path& file) {
  CodeTable t;
  // EXPECT rather than ASSERT, because the fatal form can only be used in a function that returns
  // void.
  EXPECT_EQ(t.LoadCodeTable(file), kTableOk);
  EXPECT_EQ(t.SaveCodeTable(file), kTableOk);
  return ReadFile(file);
}

// A table in the written form comes back byte for byte; any other table
// reaches the written form in one cycle and stays there, so cycles never
// grow a file. Stray bytes that are not UTF-8 leave the rest undecoded.
TEST(CodeTableTest, LoadSaveCyclesKeepTheBytesAndNeverGrow) {
  const std::string shipped = ReadFile(testing::ShippedTable());
  // E9 followed by CR is not valid UTF-8, so this one token keeps the whole file from passing as
  // UTF-8.
  const std::string latin1_entry = "~5\r\n\xE9\r\n..-..\r\n";
  std::string with_latin1 = shipped;
  // Replaces the 4 bytes of the marker line by the same line plus the entry, which makes the entry
  // the first one of Wabun.
  with_latin1.replace(with_latin1.find("~5\r\n"), 4, latin1_entry);
  struct Case {
    const char* name;
    std::string bytes;
    std::string first_cycle;  // what the first save writes
  };
  const std::string sjis_kana = "~1\nA\n.-\n~2\n~3\n~4\n~5\n\xB2\n.-\n\xDB\n.-.-\n~6\n";
  // The first two cases must come back unchanged. The others lose what the table does not hold
  // (the bytes from the NUL on, the byte-order mark) or change encoding and line ends: B2 and DB
  // become the UTF-8 text of ｲ and ﾛ. The length 13 counts the junk from its NUL to the last LF.
  const Case cases[] = {
      {"shipped", shipped, shipped},
      {"latin-1 token", with_latin1, with_latin1},
      {"junk after a NUL", shipped + std::string("\0\xFF\xFEjunk\r\n~1\r\n", 13), shipped},
      {"byte-order mark", "\xEF\xBB\xBF" + shipped, shipped},
      {"Shift-JIS", sjis_kana, "~1\r\nA\r\n.-\r\n~2\r\n~3\r\n~4\r\n~5\r\nｲ\r\n.-\r\nﾛ\r\n.-.-\r\n~6\r\n"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(dir / "t.dat", c.bytes);
    const std::string first = LoadSaveCycle(dir / "t.dat");
    EXPECT_EQ(first, c.first_cycle);
    // The first save has to be a fixed point: three more cycles must each give the same bytes.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(LoadSaveCycle(dir / "t.dat"), first);
  }

  // The kana of a UTF-8 table keep matching despite the Latin-1 token.
  WriteFile(dir / "t.dat", with_latin1);
  CodeTable t;
  ASSERT_EQ(t.LoadCodeTable(dir / "t.dat"), kTableOk);
  EXPECT_EQ(t.FindCode("ｲ"), ".-");
  // The token was kept as the raw byte, so only that byte finds it, not the UTF-8 form of the
  // letter.
  EXPECT_EQ(t.FindCode("\xE9"), "..-..");
}

// B has no code line, so "~2" is taken as its code and the pairs run on from there: 1 with
// ".----", "~3" with "~4", "~5" with "~6". The closing marker "~2" never stands where a token is
// due, so the lines run out inside Letter. The load reports a truncated table although "~6" is in
// the file, and Figure stays empty.
TEST(CodeTableTest, OddSectionPairsTheMarkerAsACode) {
  int result = -1;
  CodeTable t = Load("~1\r\nA\r\n.-\r\nB\r\n~2\r\n1\r\n.----\r\n~3\r\n~4\r\n~5\r\n~6\r\n", &result);
  EXPECT_EQ(result, kTableTruncated);
  ASSERT_EQ(t.EntryCount(Category::Letter), 5);
  EXPECT_EQ(t.Entry(Category::Letter, 1), (CodeEntry{"B", "~2"}));
  EXPECT_EQ(t.Entry(Category::Letter, 2), (CodeEntry{"1", ".----"}));
  EXPECT_EQ(t.Entry(Category::Letter, 3), (CodeEntry{"~3", "~4"}));
  EXPECT_EQ(t.Entry(Category::Letter, 4), (CodeEntry{"~5", "~6"}));
  EXPECT_EQ(t.EntryCount(Category::Figure), 0);
}

TEST(CodeTableTest, FailedLoadsReportAndKeepWhatTheyShould) {
  TempDir dir;
  CodeTable t;
  t.AddEntry(Category::Letter, {"E", "."});
  // Set by hand, because AddEntry leaves the flag alone; the checks below need it set to show that
  // failed loads do not clear it.
  t.SetTableChanged(true);
  std::string error;
  EXPECT_EQ(t.LoadCodeTable(dir / "missing.dat", &error), kTableUnreadable);
  EXPECT_NE(error.find("missing.dat"), std::string::npos) << error;
  EXPECT_EQ(t.FindCode("E"), ".");  // unchanged
  EXPECT_TRUE(t.TableChanged());

  EXPECT_EQ(t.LoadCodeTable(dir.path(), &error), kTableUnreadable);  // a folder

  // This file can be read but has no line "~1". The rows are reset before that line is searched
  // for, so unlike the missing file above it costs the table its old entries. The length 16 keeps
  // the two NULs and what follows them.
  WriteFile(dir / "garbage.dat", std::string("\x89PNG\r\n\x1a\n\0\0binary", 16));
  EXPECT_EQ(t.LoadCodeTable(dir / "garbage.dat", &error), kTableTruncated);
  EXPECT_NE(error.find("garbage.dat"), std::string::npos) << error;
  EXPECT_EQ(t.FindCode("E"), "");  // emptied
  EXPECT_TRUE(t.TableChanged());

  // Ends inside the Figure category: Letter is complete, Figure partial.
  WriteFile(dir / "cut.dat", "~1\r\nA\r\n.-\r\n~2\r\n1\r\n.----\r\n2\r\n");
  EXPECT_EQ(t.LoadCodeTable(dir / "cut.dat", &error), kTableTruncated);
  EXPECT_EQ(t.FindCode("A"), ".-");
  EXPECT_EQ(t.FindCode("1"), ".----");
  // The pair 1 and ".----" was stored; the "2" on the last line has no code line and is dropped.
  EXPECT_EQ(t.EntryCount(Category::Figure), 1);
  EXPECT_TRUE(t.TableChanged());

  // Six markers in a row are a complete table with no entries, and only a complete load clears the
  // changed flag.
  WriteFile(dir / "ok.dat", "~1\r\n~2\r\n~3\r\n~4\r\n~5\r\n~6\r\n");
  EXPECT_EQ(t.LoadCodeTable(dir / "ok.dat"), kTableOk);
  EXPECT_FALSE(t.TableChanged());
}

TEST(CodeTableTest, FailedSaveKeepsTheTable) {
  TempDir dir;
  CodeTable t;
  t.AddEntry(Category::Letter, {"E", "."});
  std::string error;
  // The temporary file is created beside the target, so a missing folder already fails there. A
  // failed write has no result code of its own and is reported as kTableUnreadable.
  EXPECT_EQ(t.SaveCodeTable(dir / "no-such-folder" / "t.dat", &error), kTableUnreadable);
  EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
  EXPECT_EQ(t.FindCode("E"), ".");
}

// The editor's rule, one keystroke at a time: each case starts from its
// entries, applies its edits and ends with its rows (the trailing row
// included).
TEST(CodeTableTest, EditingRuleKeepsOneTrailingRow) {
  struct Edit {
    int row, column;
    std::string text;
  };
  struct Case {
    const char* name;
    std::vector<CodeEntry> entries;
    std::vector<Edit> edits;
    std::vector<CodeEntry> rows;
  };
  const CodeEntry trailing{};
  // In the second case row 0 is the trailing row only for the first edit; from then on it is an
  // entry, so the other four edits add nothing. In the case with two cleared cells, A's row goes
  // from ("A", ".-") to ("", ".-"), then ("", "."), and is removed when the code is cleared, which
  // moves B up to row 0.
  const Case cases[] = {
      {"first keystroke in the trailing row adds a row", {}, {{0, 0, "["}},
       {{"[", ""}, trailing}},
      {"typing on in the new entry adds no more rows", {},
       {{0, 0, "["}, {0, 0, "[A"}, {0, 0, "[AR]"}, {0, 1, "."}, {0, 1, ".-.-."}},
       {{"[AR]", ".-.-."}, trailing}},
      {"a code typed into the trailing row makes an entry too", {{"A", ".-"}}, {{1, 1, "-"}},
       {{"A", ".-"}, {"", "-"}, trailing}},
      {"erasing the only character again removes the row", {{"A", ".-"}},
       {{1, 0, "B"}, {1, 0, ""}}, {{"A", ".-"}, trailing}},
      {"leaving the empty trailing row changes no rows", {{"A", ".-"}}, {{1, 0, ""}},
       {{"A", ".-"}, trailing}},
      {"clearing the token of an entry without code removes it, later rows move up",
       {{"A", ".-"}, {"B", ""}, {"C", "-.-."}}, {{1, 0, ""}}, {{"A", ".-"}, {"C", "-.-."}, trailing}},
      {"clearing only the code keeps the entry", {{"A", ".-"}, {"B", "-..."}}, {{0, 1, ""}},
       {{"A", ""}, {"B", "-..."}, trailing}},
      {"an entry goes when its second cell is cleared too", {{"A", ".-"}, {"B", "-..."}},
       {{0, 0, ""}, {0, 1, "."}, {0, 1, ""}}, {{"B", "-..."}, trailing}},
      {"text is stored as typed", {}, {{0, 0, "a"}, {0, 1, " x-"}}, {{"a", " x-"}, trailing}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CodeTable t;
    for (const CodeEntry& e : c.entries) t.AddEntry(Category::Special, e);
    // Building the table with AddEntry does not count as an edit, so the flag checked at the end
    // comes from SetCell.
    EXPECT_FALSE(t.TableChanged());
    for (const Edit& e : c.edits) {
      // The preview has to be taken before the edit; afterwards the rows it judges by have
      // changed.
      const auto preview = t.PreviewCell(Category::Special, e.row, e.column, e.text);
      EXPECT_EQ(t.SetCell(Category::Special, e.row, e.column, e.text), preview);
    }
    std::vector<CodeEntry> rows;
    for (int r = 0; r < t.RowCount(Category::Special); ++r) rows.push_back(t.Row(Category::Special, r));
    EXPECT_EQ(rows, c.rows);
    // Holds even for the case whose edit changes no rows, since SetCell sets the flag on each
    // call.
    EXPECT_TRUE(t.TableChanged());
    EXPECT_EQ(t.RowCount(Category::Letter), 1);  // other categories untouched
  }
}

TEST(CodeTableTest, EditsAreSeenByFindCodeAtOnce) {
  CodeTable t;
  // This turns the trailing row 0 into an entry with an empty code; the next call still means that
  // same row and fills in the code.
  t.SetCell(Category::Figure, 0, 0, "1");
  t.SetCell(Category::Figure, 0, 1, ".----");
  EXPECT_EQ(t.FindCode("1"), ".----");
  // The entry stays, with its token and no code, and FindCode then answers as if it were missing.
  t.SetCell(Category::Figure, 0, 1, "");
  EXPECT_EQ(t.FindCode("1"), "");
  t.SetCell(Category::Letter, 0, 0, "a");
  t.SetCell(Category::Letter, 0, 1, ".-");
  EXPECT_EQ(t.FindCode("A"), "");  // callers upper-case; the table does not fold
}

// Whatever the editor accepts comes back from the file as it was; what it
// refuses is what the file cannot hold.
TEST(CodeTableTest, AcceptedCellsSurviveSaveAndLoad) {
  // Near misses of the markers, blanks that trimming would lose, a byte-order mark away from the
  // start of the file, and U+0085 and U+2028, which Unicode treats as line breaks but SplitLines
  // does not.
  const std::string tricky[] = {"~",   "~0",  "~7", " ~1", "~1 ", "~12", "~~1", " ",
                                "\t",  "ｲ",   "ヰ", "\xEF\xBB\xBF", "\xC2\x85", "\xE2\x80\xA8",
                                "[AR]", "-..x"};
  CodeTable t;
  for (int c = 0; c < kCategoryCount; ++c) {
    const auto cat = static_cast<Category>(c);
    for (const std::string& text : tricky) {
      ASSERT_EQ(CellRefusal(0, text), "") << text;
      // Taken once, before the edits: storing the token makes this row an entry and adds a row
      // below, so asking for the last row again would put the code in the wrong one.
      const int row = t.RowCount(cat) - 1;
      t.SetCell(cat, row, 0, text);
      t.SetCell(cat, row, 1, text);
    }
    for (int m = 1; m <= kCategoryCount + 1; ++m) {  // markers are fine as codes
      ASSERT_EQ(CellRefusal(1, CategoryMarker(m)), "");
      // The token stays empty, so each marker code makes an entry of its own. With the 16 texts
      // above and the "." below, each category ends with 23 entries and 24 rows.
      t.SetCell(cat, t.RowCount(cat) - 1, 1, CategoryMarker(m));
    }
    t.SetCell(cat, t.RowCount(cat) - 1, 1, "");  // an entry with an empty token
    t.SetCell(cat, t.RowCount(cat) - 1, 0, "");
    t.SetCell(cat, t.RowCount(cat) - 1, 1, ".");
  }
  TempDir dir;
  ASSERT_EQ(t.SaveCodeTable(dir / "t.dat"), kTableOk);
  CodeTable back;
  ASSERT_EQ(back.LoadCodeTable(dir / "t.dat"), kTableOk);
  for (int c = 0; c < kCategoryCount; ++c) {
    const auto cat = static_cast<Category>(c);
    // Fatal, because Row throws for a row that the loaded table does not have.
    ASSERT_EQ(back.RowCount(cat), t.RowCount(cat));
    for (int r = 0; r < t.RowCount(cat); ++r) EXPECT_EQ(back.Row(cat, r), t.Row(cat, r)) << r;
  }

  // Markers are refused only as tokens, line breaks and NUL in both columns. The strings with a
  // NUL are built with an explicit length so that it becomes part of the text.
  const std::pair<int, std::string> refused[] = {
      {0, "~1"}, {0, "~6"}, {0, "A\r\n"}, {1, ".\n-"}, {1, "\r"}, {0, std::string("A\0B", 3)},
      {1, std::string(1, '\0')}};
  for (const auto& [column, text] : refused) EXPECT_NE(CellRefusal(column, text), "") << text;
}

// The shipped table, checked against the ITU recommendation and the
// Japanese Wabun chart.
TEST(ShippedTableTest, RoundTripsAndHoldsTheReferenceCodes) {
  const std::string bytes = ReadFile(testing::ShippedTable());
  CodeTable t;
  ASSERT_EQ(t.LoadCodeTable(testing::ShippedTable()), kTableOk);
  EXPECT_EQ(t.Serialize(), bytes);  // saving reproduces it byte for byte

  // In order from A to Z, so the index is the letter's distance from 'A'.
  const char* letters[26] = {".-",   "-...", "-.-.", "-..",  ".",    "..-.", "--.",
                             "....", "..",   ".---", "-.-",  ".-..", "--",   "-.",
                             "---",  ".--.", "--.-", ".-.",  "...",  "-",    "..-",
                             "...-", ".--",  "-..-", "-.--", "--.."};
  for (int i = 0; i < 26; ++i) EXPECT_EQ(t.FindCode(std::string(1, char('A' + i))), letters[i]);
  // Starts with 0, not 1: index 0 holds "-----".
  const char* figures[10] = {"-----", ".----", "..---", "...--", "....-",
                             ".....", "-....", "--...", "---..", "----."};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(t.FindCode(std::string(1, char('0' + i))), figures[i]);
  // Several tokens may share a code, as "(", "[KN]" and ﾙ share "-.--."; that is no conflict,
  // because the lookup goes from token to code.
  const std::map<std::string, std::string> others = {
      {".", ".-.-.-"},   {",", "--..--"},  {"?", "..--.."},   {"/", "-..-."},
      {"=", "-...-"},    {"-", "-....-"},  {"'", ".----."},   {"\"", ".-..-."},
      {"(", "-.--."},    {")", "-.--.-"},  {":", "---..."},   {"+", ".-.-."},
      {"@", ".--.-."},   {"[AR]", ".-.-."}, {"[BT]", "-...-"}, {"[SK]", "...-.-"},
      {"[KN]", "-.--."}, {"[AS]", ".-..."}, {"[BK]", "-...-.-"}, {"[HH]", "........"},
      {"[SN]", "...-."}, {"[CT]", "-.-.-"}, {"[DO]", "-..---"},
      {"ｲ", ".-"},  {"ﾛ", ".-.-"},  {"ﾊ", "-..."},  {"ﾆ", "-.-."},  {"ﾎ", "-.."},
      {"ﾍ", "."},   {"ﾄ", "..-.."}, {"ﾁ", "..-."},  {"ﾘ", "--."},   {"ﾇ", "...."},
      {"ﾙ", "-.--."}, {"ｦ", ".---"}, {"ﾜ", "-.-"},  {"ｶ", ".-.."},  {"ﾖ", "--"},
      {"ﾀ", "-."},  {"ﾚ", "---"},   {"ｿ", "---."},  {"ﾂ", ".--."},  {"ﾈ", "--.-"},
      {"ﾅ", ".-."}, {"ﾗ", "..."},   {"ﾑ", "-"},     {"ｳ", "..-"},   {"ﾉ", "..--"},
      {"ｵ", ".-..."}, {"ｸ", "...-"}, {"ﾔ", ".--"},  {"ﾏ", "-..-"},  {"ｹ", "-.--"},
      {"ﾌ", "--.."}, {"ｺ", "----"}, {"ｴ", "-.---"}, {"ﾃ", ".-.--"}, {"ｱ", "--.--"},
      {"ｻ", "-.-.-"}, {"ｷ", "-.-.."}, {"ﾕ", "-..--"}, {"ﾒ", "-...-"}, {"ﾐ", "..-.-"},
      {"ｼ", "--.-."}, {"ﾋ", "--..-"}, {"ﾓ", "-..-."}, {"ｾ", ".---."}, {"ｽ", "---.-"},
      {"ﾝ", ".-.-."}, {"ﾞ", ".."},  {"ﾟ", "..--."}, {"ｰ", ".--.-"}, {"ヰ", ".-..-"},
      {"ヱ", ".--.."}, {"､", ".-.-.-"},
  };
  for (const auto& [token, code] : others) EXPECT_EQ(t.FindCode(token), code) << token;

  // Shapes the keyers and the text generator rely on.
  for (int c = 0; c < kCategoryCount; ++c) {
    const auto cat = static_cast<Category>(c);
    for (int i = 0; i < t.EntryCount(cat); ++i) {
      const CodeEntry& e = t.Entry(cat, i);
      // Nothing but dots and dashes may appear in a shipped code, though SetCell itself stores
      // whatever is typed.
      EXPECT_EQ(e.code.find_first_not_of(".-"), std::string::npos) << e.token;
      if (cat == Category::Special) {
        EXPECT_TRUE(e.token.front() == '[' && e.token.back() == ']') << e.token;
      } else {
        // Counted in characters, not bytes: ｲ is one character but three bytes in UTF-8.
        EXPECT_EQ(CountChars(e.token), 1u) << e.token;
      }
    }
  }
}

}  // namespace
}  // namespace vellicord
