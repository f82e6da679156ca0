// The decoder's accuracy on generated hands: each hand keys at a speed of
// 10 to 35 WPM with a dash of 2.5 to 4 dots, a character space of 2.5 to 4
// and a word space of 5 to 9 dots (the mark space 1 dot), every element
// and space then varied at random by up to ±25 %; the texts are words of 2
// to 6 characters drawn from the letters, figures, punctuation and
// prosigns of the code table. Prints the share of characters decoded as
// sent (scored as a copy is: blanks aside, characters keyed alike as one),
// per speed band and overall: with the decoder starting from the hand's own
// speed (a learner keying at the speed set), from the default 12 WPM
// whatever the hand's speed, and for the same hand drifting evenly over its
// characters to another speed of 10 to 35 WPM (a learner speeding up or
// slowing down). Then hands at 20 WPM with the default ratios, decoded
// with an effective (Farnsworth) speed of 12 or 15 WPM set against none:
// the word spaces found and the characters decoded as sent, with the
// decoder starting from the stretched spaces (as the sound has them) and
// from the character speed's, and for a hand that keys the stretched
// spaces itself (its first characters stand alone until they are learnt;
// each hand is a new decoder).
//
// Usage: vellicord-decode-bench [TABLE] [CHARACTERS] [SEED]
//        (defaults: ./Vellicord.dat, 6000, 1)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "conditions/random.h"
#include "sending/keying_decoder.h"
#include "model/keyer.h"
#include "model/text.h"
#include "practice/copy_score.h"
#include "random_words.h"

using namespace vellicord;
using vellicord::bench::RandomWords;
using vellicord::bench::TableCharacters;

namespace {

constexpr int kCharactersPerHand = 100;
constexpr double kBands[] = {10, 15, 20, 25, 30, 35};
constexpr int kBandCount = static_cast<int>(std::size(kBands)) - 1;

struct Hand {
  double wpm, dash, char_space, word_space;
  double end_wpm;  // the speed it has drifted to by the last character
};

struct Tally {
  long sent = 0;
  long errors = 0;
  void Add(const CopyScore& s) {
    sent += s.sent;
    errors += s.errors;
  }
  double Percent() const { return sent ? 100.0 * static_cast<double>(sent - errors) / sent : 100; }
};

// The key-downs of text keyed by the hand, every length varied by ±25 %;
// with drift, the speed moves evenly from the hand's to its end speed.
std::vector<KeySpan> KeyByHand(const std::string& text, const CodeTable& table, const Hand& h,
                               bool drift, Rng& rng) {
  const auto chars = static_cast<double>(CountChars(text));
  std::vector<KeySpan> spans;
  Keyer keyer(table, BlankCode::kExactlyBlank);
  double t = 0;
  keyer.Feed(text, [&](Element e, const TextToken& token) {
    const double wpm =
        drift ? h.wpm + (h.end_wpm - h.wpm) * static_cast<double>(token.first_char) / chars : h.wpm;
    const double dot = 1200 / wpm;
    KeyingCopy k;
    k.DotLen = dot;
    k.DushLen = h.dash * dot;
    k.MarkSpaceLen = dot;
    k.CharSpaceLen = h.char_space * dot;
    k.WordSpaceLen = h.word_space * dot;
    const double length = ElementLength(k, e) * rng.Uniform(0.75, 1.25);
    if (IsMark(e)) spans.push_back({t, t + length});
    t += length;
    return true;
  });
  return spans;
}

std::string Decode(const std::vector<KeySpan>& spans, const CodeTable& table, DecoderStart start) {
  KeyingDecoder decoder(table, DecodeAlphabet::kLatin, start);
  return DecodeAll(decoder, spans);
}

CopyScore Score(const std::string& sent, const std::string& copied, const CodeTable& table) {
  std::vector<std::string> sent_tokens, copied_tokens;
  std::string error;
  ScoringTokens(sent, &sent_tokens, &error);
  ScoringTokens(copied, &copied_tokens, &error);
  return ScoreTokens(sent_tokens, copied_tokens, &table);
}

long Blanks(const std::string& text) { return static_cast<long>(std::count(text.begin(), text.end(), ' ')); }

// The start a decoder took from the keying as it sounds, its spaces
// stretched for the effective speed.
DecoderStart StretchedStart(const KeyingParameters& p) {
  DecoderStart s = DecoderStart::From(p);
  s.char_space_dots *= p.SpaceStretch();
  s.word_space_dots *= p.SpaceStretch();
  return s;
}

void EffectiveSpeeds(const CodeTable& table, const std::vector<std::string>& chars, int characters,
                     Rng& rng) {
  std::printf("\nhands at 20 WPM (dash 3, character space 3, word space 7 dots, ±25 %%), "
              "an effective speed set:\n");
  std::printf("%-10s %-34s %16s %12s\n", "effective", "decoder starting from", "word spaces",
              "characters");
  for (const double effective : {0.0, 12.0, 15.0}) {
    KeyingParameters set;
    set.Speed = 20;
    set.EffectiveSpeed = effective;
    set.ComputeLengths();
    const double stretch = set.SpaceStretch();
    struct Row {
      const char* what;
      DecoderStart start;
      double keyed_stretch;  // the spaces the hand keys, over the plain ones
    };
    const Row rows[] = {{"the stretched spaces", StretchedStart(set), 1},
                        {"the character speed", DecoderStart::From(set), 1},
                        {"the character speed, hand stretched", DecoderStart::From(set), stretch}};
    for (const Row& row : rows) {
      if (effective == 0 && &row != &rows[1]) continue;  // without one, the three are alike
      Tally tally;
      long blanks_sent = 0, blanks_found = 0;
      for (int done = 0; done < characters; done += kCharactersPerHand) {
        const Hand h{20, 3, 3 * row.keyed_stretch, 7 * row.keyed_stretch, 20};
        const std::string text = RandomWords(chars, kCharactersPerHand, rng);
        const std::string decoded = Decode(KeyByHand(text, table, h, false, rng), table, row.start);
        tally.Add(Score(text, decoded, table));
        blanks_sent += Blanks(text);
        blanks_found += Blanks(decoded);
      }
      char effective_text[16];
      std::snprintf(effective_text, sizeof effective_text, effective > 0 ? "%.0f WPM" : "none",
                    effective);
      std::printf("%-10s %-34s %7ld of %5ld %11.2f%%\n", effective_text, row.what, blanks_found,
                  blanks_sent, tally.Percent());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* table_path = argc > 1 ? argv[1] : "Vellicord.dat";
  const int characters = argc > 2 ? std::atoi(argv[2]) : 6000;
  const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
  CodeTable table;
  std::string error;
  if (table.LoadCodeTable(table_path, &error) != kTableOk) {
    std::fprintf(stderr, "vellicord-decode-bench: %s\n", error.c_str());
    return 1;
  }
  const std::vector<std::string> chars = TableCharacters(
      table, {Category::Letter, Category::Figure, Category::Punctuation, Category::Special});
  Rng rng(seed, 1);
  Tally own[kBandCount], fixed[kBandCount], drifting[kBandCount], own_all, fixed_all, drifting_all;
  int hands = 0;
  for (int done = 0; done < characters; done += kCharactersPerHand, ++hands) {
    const Hand h{rng.Uniform(10, 35), rng.Uniform(2.5, 4), rng.Uniform(2.5, 4), rng.Uniform(5, 9),
                 rng.Uniform(10, 35)};
    const std::string text = RandomWords(chars, kCharactersPerHand, rng);
    const std::vector<KeySpan> spans = KeyByHand(text, table, h, false, rng);
    const std::vector<KeySpan> drifted = KeyByHand(text, table, h, true, rng);
    KeyingParameters set;  // the default ratios at the hand's speed
    set.Speed = h.wpm;
    set.ComputeLengths();
    const CopyScore a = Score(text, Decode(spans, table, DecoderStart::From(set)), table);
    const CopyScore b = Score(text, Decode(spans, table, DecoderStart{}), table);
    const CopyScore c =
        Score(text, Decode(drifted, table, DecoderStart::From(set)), table);
    int band = 0;
    while (band + 1 < kBandCount && h.wpm >= kBands[band + 1]) ++band;
    own[band].Add(a);
    own_all.Add(a);
    fixed[band].Add(b);
    fixed_all.Add(b);
    drifting[band].Add(c);
    drifting_all.Add(c);
  }
  std::printf("%d hands of %d characters (seed %llu), every length varied by up to ±25 %%\n", hands,
              kCharactersPerHand, static_cast<unsigned long long>(seed));
  std::printf("characters decoded as sent, by the hand's (starting) speed:\n");
  std::printf("%-14s %10s %12s %12s %12s\n", "", "", "from its", "from", "drifting to");
  std::printf("%-14s %10s %12s %12s %12s\n", "speed band", "characters", "speed", "12 WPM",
              "10-35 WPM");
  for (int b = 0; b < kBandCount; ++b) {
    std::printf("%4.0f-%2.0f WPM    %10ld %11.2f%% %11.2f%% %11.2f%%\n", kBands[b], kBands[b + 1],
                own[b].sent, own[b].Percent(), fixed[b].Percent(), drifting[b].Percent());
  }
  std::printf("%-14s %10ld %11.2f%% %11.2f%% %11.2f%%   (target: at least 99%%)\n", "overall",
              own_all.sent, own_all.Percent(), fixed_all.Percent(), drifting_all.Percent());
  EffectiveSpeeds(table, chars, characters, rng);
  return 0;
}
