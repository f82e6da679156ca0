// Practice word list: any file either gives words (each one line's text,
// trimmed, upper-cased, never empty, never a note) or is refused with a
// reason naming it; and a practice text drawn from the words, copied without
// a fault, scores 100 % and its statistics save to a file that loads back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "practice/copy_score.h"
#include "practice/practice_stats.h"
#include "practice/practice_text.h"

using namespace vellicord;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto path = fuzz::ScratchDir() / "Vellicord-words.txt";
  fuzz::WriteBytes(path, std::string_view(reinterpret_cast<const char*>(data), size));

  std::vector<std::string> words;
  std::string error;
  if (!LoadWordList(path, &words, &error)) {
    FUZZ_CHECK(error.find(path.string()) != std::string::npos, "a refusal not naming the file: " + error);
    FUZZ_CHECK(words.empty(), "a refused list gave words");
    return 0;
  }
  FUZZ_CHECK(!words.empty(), "a list without words was taken");
  for (const std::string& w : words) {
    FUZZ_CHECK(!w.empty(), "an empty word");
    FUZZ_CHECK(w.find_first_of("\r\n") == std::string::npos, "a word across lines: " + w);
    FUZZ_CHECK(w.front() != ' ' && w.front() != '\t' && w.back() != ' ' && w.back() != '\t',
               "a word not trimmed: " + w);
    FUZZ_CHECK(w.front() != '#', "a note taken for a word: " + w);
    for (const char c : w) FUZZ_CHECK(c < 'a' || c > 'z', "a word not upper-cased: " + w);
  }

  // Scoring costs the square of the text's length: a few words, cut short,
  // say as much and keep the target fast.
  const std::string text = DrawWords(words, 3, size).substr(0, 48);
  CopyScore score;
  FUZZ_CHECK(ScoreCopy(text, text, &score, &error), error);
  FUZZ_CHECK(score.errors == 0 && score.accuracy == 100, "a faultless copy scored less than 100 %");
  PracticeStats stats;
  stats.Add(score, "2026-12-17 10:00", "Words", Practised::kText);
  const std::string saved = SerializePracticeStats(stats);
  PracticeStats back;
  SkippedLines skipped;
  FUZZ_CHECK(ParsePracticeStats(saved, &back, &error, &skipped), "the statistics do not load: " + error);
  FUZZ_CHECK(skipped.count == 0, "a line the program wrote was skipped: " + skipped.first);
  FUZZ_CHECK(back == stats, "the statistics changed through their file");
  return 0;
}
