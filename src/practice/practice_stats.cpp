/*
 * Keeps practice results as per-character tallies and a list of sessions, and turns them into
 * tab-separated text and back. Results come in through Add, AddKeyed and AddRecognition, which
 * update the maps of PracticeStats; SlowMarkMs, RecognitionWeakness and TopConfusions work out
 * figures from such maps. For saving, SerializePracticeStats feeds lines to FileWriter, which
 * derives the header version from the kinds it was given. For loading, ParsePracticeStats sends a
 * line by its letter to a parser that takes it whole or gives a reason against it. Order matters
 * in two places: a B line directly follows its S line, and an O line its Q line.
 */
#include "practice/practice_stats.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

#include "conditions/condition_values.h"
#include "model/atomic_file.h"
#include "model/numbers.h"

namespace vellicord {
namespace {

constexpr std::string_view kHeaderStem = "Vellicord practice ";

// Each kind of line and the file version that brought it. A new kind of
// line is a row here, with the next version when older versions would
// misread it.
struct LineKind {
  char letter;
  int version;
};
// Q stands at 7 because a file with Q lines must carry a header of at least kDrillSpeedsVersion.
// Under a lower one, ParsePracticeStats would set one_speed to the length of the whole recent
// list, and answers given at differing speeds would count as one-speed answers.
constexpr LineKind kLineKinds[] = {
    {'C', 1}, {'S', 1}, {'R', 2}, {'T', 2}, {'B', 3}, {'K', 4}, {'N', 6}, {'Q', 7}, {'O', 7},
};
// Before this version, every recognition answer was given while the
// characters sounded at one speed (Q lines came with version 5).
constexpr int kDrillSpeedsVersion = 7;
constexpr int NewestVersion() {
  int newest = 1;
  for (const LineKind& kind : kLineKinds) newest = std::max(newest, kind.version);
  return newest;
}
constexpr int kNewestVersion = NewestVersion();

// A letter without a row gets the newest version, so a forgotten row raises the header rather than
// understating it.
constexpr int VersionOf(char letter) {
  for (const LineKind& kind : kLineKinds) {
    if (kind.letter == letter) return kind.version;
  }
  return kNewestVersion;
}

// "C, S, R, T and B".
std::string KindLetters() {
  std::string letters;
  for (std::size_t i = 0; i < std::size(kLineKinds); ++i) {
    if (i > 0) letters += i + 1 == std::size(kLineKinds) ? " and " : ", ";
    letters += kLineKinds[i].letter;
  }
  return letters;
}

std::string Header(int version) { return std::string(kHeaderStem) + std::to_string(version); }

// The file's lines, and the header of the newest kind among them.
class FileWriter {
 public:
  // A line of kind, its fields after the letter each led by a tab.
  void Line(char kind, std::string_view fields) {
    // The version only rises: C and S lines alone leave it at 1, and one K line lifts it to 4
    // whatever follows. This is why Text can put the header together only after the last line is
    // in.
    version_ = std::max(version_, VersionOf(kind));
    body_ += kind;
    body_ += fields;
    body_ += '\n';
  }
  std::string Text() const { return Header(version_) + "\n" + body_; }

 private:
  int version_ = 1;
  std::string body_;
};

// The version a header line names, or 0.
int HeaderVersion(std::string_view line) {
  // On a line shorter than the stem, substr returns what there is, so the comparison fails and the
  // answer is 0.
  if (line.substr(0, kHeaderStem.size()) != kHeaderStem) return 0;
  const std::string_view digits = line.substr(kHeaderStem.size());
  const ParsedNumber<std::int64_t> version = ParseWhole(digits, 1, kNewestVersion);
  // "2" only, never "02".
  if (!version || std::to_string(*version) != digits) return 0;
  return static_cast<int>(*version);
}

// Tabs separate fields and line ends separate lines, so either one inside a text would break the
// file's layout. Each becomes one space, which leaves the length as it was.
std::string Flatten(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

// There is always at least one field: an empty line gives one empty field, so callers may read
// fields[0] without a check. A tab at the end adds an empty last field. The views point into line
// and must not outlive it.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t pos = 0;;) {
    const std::size_t tab = line.find('\t', pos);
    fields.push_back(line.substr(pos, tab == std::string_view::npos ? tab : tab - pos));
    if (tab == std::string_view::npos) return fields;
    pos = tab + 1;
  }
}

// Leaves *value untouched on failure.
bool ParseCount(std::string_view text, std::int64_t* value) {
  const ParsedNumber<std::int64_t> parsed = ParseWhole(text, 0);
  if (!parsed) return false;
  *value = *parsed;
  return true;
}

// Takes exactly one decimal, as FormatAccuracy writes it. "97.5" has its dot at 2 and a size of 4,
// giving 97 * 10 + 5 = 975 tenths and so 97.5; "100.1" gives 1001 tenths and is refused.
bool ParseAccuracy(std::string_view text, double* value) {
  std::int64_t tenths = 0;
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos || dot + 2 != text.size()) return false;
  std::int64_t whole = 0, fraction = 0;
  if (!ParseCount(text.substr(0, dot), &whole) || !ParseCount(text.substr(dot + 1), &fraction)) {
    return false;
  }
  if (whole > 100) return false;  // and no overflow below
  tenths = whole * 10 + fraction;
  if (tenths > 1000) return false;
  *value = static_cast<double>(tenths) / 10;
  return true;
}

// "12.345": a recent count in thousandths, three decimals.
bool ParseThousandths(std::string_view text, std::int64_t* value) {
  // The dot must have exactly three characters after it, and at most 12 before it, which keeps the
  // multiplication by kRecentUnit far inside 64 bits. "12.345" becomes 12345.
  const std::size_t dot = text.find('.');
  std::int64_t whole = 0, fraction = 0;
  if (dot == std::string_view::npos || dot + 4 != text.size() || dot > 12 ||
      !ParseCount(text.substr(0, dot), &whole) || !ParseCount(text.substr(dot + 1), &fraction)) {
    return false;
  }
  *value = whole * kRecentUnit + fraction;
  return true;
}

std::string FormatThousandths(std::int64_t value) {
  char buf[32];
  // The remainder is padded to three digits, because ParseThousandths refuses fewer: 12005 is
  // written as "12.005", not "12.5".
  std::snprintf(buf, sizeof buf, "%lld.%03lld", static_cast<long long>(value / kRecentUnit),
                static_cast<long long>(value % kRecentUnit));
  return buf;
}

// A C, R or T line into its map; nothing added when it is damaged.
template <typename Tally>
bool ParseTallyLine(const std::vector<std::string_view>& f,
                    bool (*parse)(std::string_view, std::int64_t*),
                    std::map<std::string, Tally>* into, std::string* why) {
  // The letter, the character, sent and right make four fields, and the pairs after them keep the
  // number even.
  if (f.size() < 4 || f.size() % 2 != 0) {
    *why = "a character line needs the character, sent, right, and pairs of taken-for and times";
    return false;
  }
  if (f[1].empty()) {
    *why = "a character line names no character";
    return false;
  }
  // Filled apart from the map and moved in at the very end, so a line refused halfway leaves no
  // trace in *into.
  Tally t;
  if (!parse(f[2], &t.sent) || !parse(f[3], &t.right) || t.right > t.sent) {
    *why = "the counts of a character are not numbers of the line's kind (whole; three decimals in "
             "an R line) with right up to sent";
    return false;
  }
  // The misses accounted for so far. With 20 sent and 17 right, "R 2" and then "M 1" use up the 3
  // misses; "M 2" in place of "M 1" would be refused, since only 1 is left. The entries may also
  // add up to less than the misses.
  std::int64_t wrong = 0;
  for (std::size_t i = 4; i < f.size(); i += 2) {
    std::int64_t times = 0;
    if (f[i].empty() || !parse(f[i + 1], &times) || times == 0 ||
        t.taken_for.count(std::string(f[i]))) {
      *why = "a taken-for entry is empty, repeated or not a positive count";
      return false;
    }
    // Compared before adding, so that no sum of huge counts overflows.
    if (times > t.sent - t.right - wrong) {
      *why = "a character was taken for others more often than it was missed";
      return false;
    }
    t.taken_for[std::string(f[i])] = times;
    wrong += times;
  }
  // The first line of a character stays; a second is refused rather than added to it or put in its
  // place.
  if (into->count(std::string(f[1]))) {
    *why = "the character " + std::string(f[1]) + " has a second line";
    return false;
  }
  into->emplace(std::string(f[1]), std::move(t));
  return true;
}

// Writes what ParseTallyLine reads, so format must be the counterpart of the parser used for that
// letter: FormatThousandths for R, FormatCount for the others. The maps are sorted by key, so
// equal tallies give equal text.
template <typename Tally>
void SerializeTallies(char kind, const std::map<std::string, Tally>& tallies,
                      std::string (*format)(std::int64_t), FileWriter* out) {
  for (const auto& [token, t] : tallies) {
    std::string line = "\t" + token + "\t" + format(t.sent) + "\t" + format(t.right);
    for (const auto& [other, times] : t.taken_for) line += "\t" + other + "\t" + format(times);
    out->Line(kind, line);
  }
}

// Gives std::to_string the one signature that SerializeTallies takes.
std::string FormatCount(std::int64_t value) { return std::to_string(value); }

// The time in f[1] may not be empty, but the description in f[2] may. The counts are held to
// INT32_MAX before they are narrowed to int, and the session is appended only once the whole line
// has passed. ParsePracticeStats relies on the result to decide whether a B line may come next.
bool ParseSessionLine(const std::vector<std::string_view>& f, PracticeStats* stats,
                      std::string* why) {
  SessionRecord s;
  std::int64_t sent = 0, errors = 0;
  if (f.size() != 6 || f[1].empty() || !ParseAccuracy(f[3], &s.accuracy) ||
      !ParseCount(f[4], &sent) || !ParseCount(f[5], &errors) || sent > INT32_MAX ||
      errors > INT32_MAX) {
    *why = "a session line needs when, what, accuracy (0.0 to 100.0), sent and errors";
    return false;
  }
  s.when = std::string(f[1]);
  s.what = std::string(f[2]);
  s.sent = static_cast<int>(sent);
  s.errors = static_cast<int>(errors);
  stats->sessions.push_back(std::move(s));
  return true;
}

constexpr std::string_view kThresholdKey = "Threshold";

// A B line states its SNR and threshold in the session's bandwidth, as
// the file always has (an older program reads it so); the program holds
// them in 500 Hz. Each way a conversion is kept to 1e-9 dB, so that what
// was read is written back as it was.
double To1e9(double db) { return std::round(db * 1e9) / 1e9; }
// The rounding takes off the tiny floating-point error of a conversion there and back, which would
// otherwise show up as extra digits in the rewritten file. It works only if SnrFromFile is given
// the same bandwidth.
double SnrOnFile(double snr_db, double bandwidth_hz) { return To1e9(SnrInBandwidth(snr_db, bandwidth_hz)); }
double SnrFromFile(double on_file_db, double bandwidth_hz) {
  return To1e9(SnrInReference(on_file_db, bandwidth_hz));
}

// The sign in front carries the kind: ">" for above the top, "<" for below the bottom, and a bare
// number for a threshold that was crossed. ParseThreshold undoes this.
std::string FormatThreshold(const LadderThreshold& t) {
  const std::string number = FormatConditionNumber(t.snr_db);
  switch (t.kind) {
    case ThresholdKind::kAboveTop:
      return ">" + number;
    case ThresholdKind::kBelowBottom:
      return "<" + number;
    case ThresholdKind::kCrossed:
      break;
  }
  return number;
}

std::optional<LadderThreshold> ParseThreshold(std::string_view text) {
  LadderThreshold t;
  if (!text.empty() && (text[0] == '>' || text[0] == '<')) {
    t.kind = text[0] == '>' ? ThresholdKind::kAboveTop : ThresholdKind::kBelowBottom;
    text.remove_prefix(1);
  }
  const std::optional<double> db = ParseConditionNumber(text);
  // Written as a negated "inside the range" so that a NaN, which fails both comparisons, is
  // refused too. The range applies to the number as the file states it; ParseBand converts it
  // afterwards.
  if (!db || !(*db >= kMinSnrDb && *db <= kMaxSnrDb)) return std::nullopt;
  t.snr_db = *db;
  return t;
}

// The B line's fields after its letter.
std::string SerializeBand(const SessionBand& band) {
  std::string line;
  // Puts a tab before each field, the first included, as FileWriter::Line expects.
  auto field = [&](std::string_view key, const std::string& value) {
    line += "\t";
    line += key;
    line += "=" + value;
  };
  const double bandwidth_hz = band.conditions.bandwidth_hz;
  for (const ConditionValue& v : kConditionValues) {
    const std::optional<double> value = v.Of(band.conditions);
    // The table holds this value in 500 Hz, but the line states it under kSnrKey in the session's
    // own bandwidth, so it can't take the general path below.
    if (std::string_view(v.key) == kSnrIn500HzKey) {
      field(kSnrKey, value ? FormatConditionNumber(SnrOnFile(*value, bandwidth_hz)) : "off");
      continue;
    }
    // Tuning came later: written only when set, so that an older program
    // still reads the lines of the sessions that were not tuned off.
    if (std::string_view(v.key) == kRitKey && value == 0.0) continue;
    field(v.key, value ? FormatConditionNumber(*value) : "off");
  }
  field(kFistKey, FistWord(band.conditions.fist.kind));
  field(kConditionsSeedKey, std::to_string(band.conditions.seed));
  if (band.threshold) {
    // Converted in a copy, because the band itself must keep its threshold in 500 Hz.
    LadderThreshold on_file = *band.threshold;
    on_file.snr_db = SnrOnFile(on_file.snr_db, bandwidth_hz);
    field(kThresholdKey, FormatThreshold(on_file));
  }
  return line;
}

// A B line's KEY=VALUE fields; keys left out keep their defaults. Values
// out of range, or written otherwise than the file writes them, are damage.
bool ParseBand(const std::vector<std::string_view>& f, SessionBand* band, std::string* why) {
  // Keys met so far, so that a repeated key is damage instead of the later value quietly winning.
  std::vector<std::string_view> seen;
  std::optional<double> snr_on_file;  // converted once the bandwidth is known
  for (std::size_t i = 1; i < f.size(); ++i) {
    const std::size_t eq = f[i].find('=');
    const std::string_view key = f[i].substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? "" : f[i].substr(eq + 1);
    if (eq == std::string_view::npos || std::count(seen.begin(), seen.end(), key)) {
      *why = "a conditions line needs KEY=VALUE fields, each key once";
      return false;
    }
    seen.push_back(key);
    // Stays false unless a branch accepts the value, so an unknown key ends as damage as well.
    bool ok = false;
    if (key == kSnrKey) {
      const std::optional<double> number = ParseConditionNumber(value);
      // "off" is accepted but leaves snr_on_file empty, so the conversion after the loop is passed
      // over and the SNR keeps its default.
      ok = value == "off" || number.has_value();
      snr_on_file = number;
    } else if (key == kSnrIn500HzKey) {
      // Tested ahead of the table lookup, because the table has an entry with this key.
      ok = false;  // a B line states its SNR in its bandwidth
    } else if (const ConditionValue* v = ConditionValueOfKey(key)) {
      if (value == "off") {
        ok = v->can_be_off;
        if (ok) v->set(band->conditions, std::nullopt);
      } else if (const std::optional<double> number = ParseConditionNumber(value)) {
        // A number that Bring would change is refused, not adjusted, so damage doesn't pass as a
        // plausible setting.
        ok = v->Bring(*number) == number;
        if (ok) v->set(band->conditions, number);
      }
    } else if (key == kFistKey) {
      const std::optional<FistKind> kind = FistFromWord(value);
      ok = kind.has_value();
      if (ok) band->conditions.fist.kind = *kind;
    } else if (key == kConditionsSeedKey) {
      const std::optional<std::uint64_t> seed = ParseConditionSeed(value);
      // Only the spelling that std::to_string gives is taken, so a seed written as "007" is
      // refused.
      ok = seed && std::to_string(*seed) == value;
      if (ok) band->conditions.seed = *seed;
    } else if (key == kThresholdKey) {
      band->threshold = ParseThreshold(value);
      ok = band->threshold.has_value();
    }
    if (!ok) {
      *why = "a conditions line's " + std::string(key) + " is not one of its values";
      return false;
    }
  }
  const double bandwidth_hz = band->conditions.bandwidth_hz;
  // Waits until the loop is over because the bandwidth field may stand after the SNR. The limits
  // hold for the converted value in 500 Hz, so they can't be tested any earlier.
  if (snr_on_file) {
    band->conditions.snr_db = SnrFromFile(*snr_on_file, bandwidth_hz);
    if (!(*band->conditions.snr_db >= kMinSnrDb && *band->conditions.snr_db <= kMaxSnrDb)) {
      *why = "a conditions line's Snr is not one of its values";
      return false;
    }
  }
  if (band->threshold) band->threshold->snr_db = SnrFromFile(band->threshold->snr_db, bandwidth_hz);
  return true;
}

// Q TOKEN SENT RIGHT MISSED [ANSWER]...: an answer is R or W and the
// reaction in ms, or M.
bool ParseRecognitionLine(const std::vector<std::string_view>& f, RecognitionTallies* into,
                          std::string* why) {
  // Sent answers that are neither right nor missed were wrong: 10 sent, 7 right and 1 missed leave
  // 2. The size test comes first so that f.size() - 5 can't wrap around, and missed is compared
  // with a difference so that no sum of huge counts overflows.
  RecognitionTally q;
  if (f.size() < 5 || f[1].empty() || !ParseCount(f[2], &q.sent) || !ParseCount(f[3], &q.right) ||
      !ParseCount(f[4], &q.missed) || q.right > q.sent || q.missed > q.sent - q.right ||
      f.size() - 5 > std::min<std::uint64_t>(kRecentRecognition, static_cast<std::uint64_t>(q.sent))) {
    *why = "a recognition line needs the character, sent, right and missed (right and missed "
           "together up to sent), then at most " + std::to_string(kRecentRecognition) +
           " recent answers";
    return false;
  }
  for (std::size_t i = 5; i < f.size(); ++i) {
    RecognitionAnswer a;
    std::int64_t ms = 0;
    const std::string_view answer = f[i];
    if (answer == "M") {
      a.mark = RecognitionMark::kMissed;
    } else if (answer.size() >= 2 && (answer[0] == 'R' || answer[0] == 'W') &&
               ParseCount(answer.substr(1), &ms) && ms <= kMaxReactionMs) {
      // The enum's values are the letters themselves, so the character converts directly;
      // SerializePracticeStats casts the other way. A new mark needs its letter as its value.
      a.mark = static_cast<RecognitionMark>(answer[0]);
      a.reaction_ms = static_cast<int>(ms);
    } else {
      *why = "a recognition answer is none of R or W with its time (ms, up to " +
             std::to_string(kMaxReactionMs) + ") and M";
      return false;
    }
    q.recent.push_back(a);
  }
  if (into->count(std::string(f[1]))) {
    *why = "the character " + std::string(f[1]) + " has a second recognition line";
    return false;
  }
  into->emplace(std::string(f[1]), std::move(q));
  return true;
}

// O TOKEN COUNT, right after TOKEN's Q line (after_q: that line's token).
bool ParseOneSpeedLine(const std::vector<std::string_view>& f, const std::string* after_q,
                       RecognitionTallies* into, std::string* why) {
  // at() finds the token because after_q is set only when that character's Q line was taken into
  // the same map. The count is tested for being at least 1 before the cast to unsigned, where a
  // negative number would turn huge.
  std::int64_t count = 0;
  if (f.size() != 3 || !after_q || f[1] != *after_q || !ParseCount(f[2], &count) || count < 1 ||
      static_cast<std::uint64_t>(count) > into->at(*after_q).recent.size()) {
    *why = "a one-speed line follows its character's recognition line, with from 1 up to its "
           "recent answers";
    return false;
  }
  into->at(*after_q).one_speed = static_cast<std::size_t>(count);
  return true;
}

// Adds a score's per-character answers to totals.
void AddTallies(const CopyScore& score, CharTallies* totals) {
  // A character or confusion new to totals starts from zero through operator[], so the first score
  // needs no special case.
  for (const auto& [token, tally] : score.chars) {
    CharTally& t = (*totals)[token];
    t.sent += tally.sent;
    t.right += tally.right;
    for (const auto& [other, times] : tally.taken_for) t.taken_for[other] += times;
  }
}

}  // namespace

void PracticeStats::AddKeyed(const CopyScore& score) { AddTallies(score, &keyed); }
// Updates the lifetime counts and the list of recent answers together. The limits it keeps are
// those ParseRecognitionLine checks: a time between 0 and kMaxReactionMs, and at most
// kRecentRecognition recent answers.
void PracticeStats::AddRecognition(const std::string& token, RecognitionAnswer answer) {
  RecognitionTally& q = recognition[token];
  ++q.sent;
  if (answer.mark == RecognitionMark::kRight) ++q.right;
  if (answer.mark == RecognitionMark::kMissed) {
    ++q.missed;
    // An M in the file carries no time, so a missed answer holds 0 in memory too and reads back
    // the same.
    answer.reaction_ms = 0;
  }
  answer.reaction_ms = std::clamp(answer.reaction_ms, 0, kMaxReactionMs);
  q.recent.push_back(answer);
  if (q.recent.size() > kRecentRecognition) {
    q.recent.erase(q.recent.begin());
    // one_speed counts answers from the old end of the list, and new ones are added without
    // raising it. When the oldest drops out, the count shrinks with it: from 3 it reaches 0 after
    // three such drops.
    if (q.one_speed > 0) --q.one_speed;
  }
}

// The time above which a right answer counts as slow: kSlowFactor times the median of the recent
// right answers of all characters together, cut to whole milliseconds. Without a right answer it
// is 0.
int SlowMarkMs(const RecognitionTallies& recognition) {
  std::vector<int> times;
  for (const auto& [token, q] : recognition) {
    for (const RecognitionAnswer& a : q.recent) {
      if (a.mark == RecognitionMark::kRight) times.push_back(a.reaction_ms);
    }
  }
  if (times.empty()) return 0;
  // Only the middle element has to be in its place, so a full sort isn't needed. With an even
  // number the upper middle is used: 300, 400, 500 and 900 give index 2, which is 500.
  std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2),
                   times.end());
  return static_cast<int>(kSlowFactor * times[times.size() / 2]);
}

std::map<std::string, double> RecognitionWeakness(const RecognitionTallies& recognition) {
  const int slow_ms = SlowMarkMs(recognition);
  std::map<std::string, double> weak;
  for (const auto& [token, q] : recognition) {
    if (q.recent.empty()) continue;
    int count = 0;
    for (const RecognitionAnswer& a : q.recent) {
      // Wrong, missed and slow answers weigh the same. A mark of 0 for want of right answers
      // changes nothing here, since every answer then counts by its mark alone.
      count += a.mark != RecognitionMark::kRight || a.reaction_ms > slow_ms;
    }
    // The added 1 and 2 pull short records towards one half, so a single answer can't give 0 or 1.
    // One quick right answer gives 1/3, one miss 2/3, and ten quick right answers 1/12.
    weak[token] = (count + 1.0) / (static_cast<double>(q.recent.size()) + 2.0);
  }
  return weak;
}

void PracticeStats::Add(const CopyScore& score, std::string when, std::string what,
                        Practised practised, std::optional<SessionBand> band) {
  // Plain conditions without a threshold say nothing worth a B line; with the band dropped, the
  // session also counts as an ordinary one below.
  if (band && band->conditions.IsPlain() && !band->threshold) band.reset();
  const bool banded = practised == Practised::kCharacters && band;
  // Answers given under band conditions stay out of recent, just as their totals go to band_chars
  // and not to chars.
  if (practised == Practised::kCharacters && !banded) {
    // In the order sent; a character without recent answers starts from its
    // totals before this session.
    for (const AlignedToken& step : score.alignment) {
      // A step with nothing sent is something copied in excess and belongs to no character's
      // record.
      if (step.sent.empty()) continue;
      auto it = recent.find(step.sent);
      if (it == recent.end()) it = recent.emplace(step.sent, RecentOf(step.sent, chars, recent)).first;
      AddRecentAnswer(&it->second, step.mark, step.copied);
    }
  }
  // Must come after the loop above, which starts new recent records from chars as it was before
  // this session. Text practice goes to text_chars even with a band, which is still kept on its
  // session record.
  AddTallies(score, banded                                 ? &band_chars
                    : practised == Practised::kCharacters ? &chars
                                                          : &text_chars);
  sessions.push_back({Flatten(std::move(when)), Flatten(std::move(what)), score.accuracy,
                      score.sent, score.errors, std::move(band)});
}

// Rounds to the one decimal that ParseAccuracy demands, so 99.96 is stored as "100.0" and comes
// back as 100.
std::string FormatAccuracy(double percent) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", percent);
  return buf;
}

std::vector<Confusion> TopConfusions(const CharTallies& tallies, std::size_t most) {
  std::vector<Confusion> all;
  for (const auto& [token, t] : tallies) {
    for (const auto& [other, times] : t.taken_for) all.push_back({token, other, times});
  }
  // Most frequent first, then by the characters sent and copied, so equal counts come out in the
  // same order each time.
  const auto first = [](const Confusion& a, const Confusion& b) {
    if (a.times != b.times) return a.times > b.times;
    return std::tie(a.sent, a.copied) < std::tie(b.sent, b.copied);
  };
  // Asking for more than there are gives them all: most of 5 with 3 confusions keeps 3. Only the
  // kept part is sorted.
  const std::size_t kept = std::min(most, all.size());
  std::partial_sort(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(kept), all.end(), first);
  all.resize(kept);
  return all;
}

std::string SerializePracticeStats(const PracticeStats& stats) {
  FileWriter out;
  SerializeTallies('C', stats.chars, FormatCount, &out);
  SerializeTallies('R', stats.recent, FormatThousandths, &out);
  SerializeTallies('T', stats.text_chars, FormatCount, &out);
  SerializeTallies('N', stats.band_chars, FormatCount, &out);
  SerializeTallies('K', stats.keyed, FormatCount, &out);
  for (const auto& [token, q] : stats.recognition) {
    std::string fields = "\t" + token + "\t" + std::to_string(q.sent) + "\t" +
                         std::to_string(q.right) + "\t" + std::to_string(q.missed);
    for (const RecognitionAnswer& a : q.recent) {
      fields += '\t';
      fields += static_cast<char>(a.mark);
      if (a.mark != RecognitionMark::kMissed) fields += std::to_string(a.reaction_ms);
    }
    out.Line('Q', fields);
    // Must directly follow the Q line, and is left out at 0, which ParseOneSpeedLine would refuse.
    // The Q line has already raised the header to 7, so a missing O line reads back as 0.
    if (q.one_speed > 0) out.Line('O', "\t" + token + "\t" + std::to_string(q.one_speed));
  }
  for (const SessionRecord& s : stats.sessions) {
    out.Line('S', "\t" + s.when + "\t" + s.what + "\t" + FormatAccuracy(s.accuracy) + "\t" +
                      std::to_string(s.sent) + "\t" + std::to_string(s.errors));
    // Nothing may be written between a session and its band, since ParsePracticeStats ties the two
    // together by position alone.
    if (s.band) out.Line('B', SerializeBand(*s.band));
  }
  return out.Text();
}

bool ParsePracticeStats(std::string_view text, PracticeStats* stats, std::string* error,
                        SkippedLines* skipped) {
  // Everything is read into this value first, so *stats keeps its old content when the text is
  // refused.
  PracticeStats parsed;
  int version = 0;
  bool session_before = false;
  std::optional<std::string> q_before;  // the token of a Q line just before
  // Returns the reason against the line, or an empty string if it was taken.
  const auto line = [&](std::string_view l) {
    std::string why;
    const auto fields = SplitTabs(l);
    // A B line belongs to the session line just before it, an O line to
    // the recognition line.
    const bool after_session = session_before;
    // Cleared for each line and set again only by an S line that was taken. A B line after a
    // damaged S line is therefore refused instead of landing on an earlier session, and so is a
    // second B line in a row.
    session_before = false;
    // Likewise reads and clears in one step, so a Q line vouches for the next line only.
    const std::optional<std::string> after_q = std::exchange(q_before, std::nullopt);
    if (fields[0] == "C") {
      ParseTallyLine(fields, ParseCount, &parsed.chars, &why);
    } else if (fields[0] == "R") {
      ParseTallyLine(fields, ParseThousandths, &parsed.recent, &why);
    } else if (fields[0] == "T") {
      ParseTallyLine(fields, ParseCount, &parsed.text_chars, &why);
    } else if (fields[0] == "N") {
      ParseTallyLine(fields, ParseCount, &parsed.band_chars, &why);
    } else if (fields[0] == "K") {
      ParseTallyLine(fields, ParseCount, &parsed.keyed, &why);
    } else if (fields[0] == "S") {
      session_before = ParseSessionLine(fields, &parsed, &why);
    } else if (fields[0] == "B") {
      SessionBand band;
      if (!after_session) {
        why = "a conditions line follows no session line";
      } else if (ParseBand(fields, &band, &why)) {
        parsed.sessions.back().band = std::move(band);
      }
    } else if (fields[0] == "Q") {
      if (ParseRecognitionLine(fields, &parsed.recognition, &why)) q_before = std::string(fields[1]);
    } else if (fields[0] == "O") {
      ParseOneSpeedLine(fields, after_q ? &*after_q : nullptr, &parsed.recognition, &why);
    } else {
      why = "a line starts with none of " + KindLetters();
    }
    return why;
  };
  const auto header = [&](std::string_view l) {
    // Keeps the version for the step after ParseLines, which needs it to fill in one_speed.
    version = HeaderVersion(l);
    return version != 0;
  };
  if (!ParseLines(text, header, Header(kNewestVersion), line, skipped, error)) return false;
  // Such files have no count of their own, so all recent answers are marked: a version 6 character
  // with 12 of them gets one_speed 12.
  if (version < kDrillSpeedsVersion) {
    for (auto& [token, q] : parsed.recognition) q.one_speed = q.recent.size();
  }
  *stats = std::move(parsed);
  return true;
}

LoadedPractice LoadPracticeFile(const std::filesystem::path& path) {
  LoadedPractice result;
  LoadedFile loaded = LoadRepairableValue(
      path, "The practice statistics", "This session's results will not be saved.",
      "new statistics begin", kMaxPracticeFileBytes, ParsePracticeStats, SerializePracticeStats,
      &result.stats);
  result.status = loaded.status;
  result.message = std::move(loaded.message);
  result.set_aside = std::move(loaded.set_aside);
  result.skipped = loaded.skipped;
  return result;
}

// On failure the reason from WriteFileAtomically is kept behind a sentence naming what was lost,
// so error must point to a string.
bool SavePracticeFile(const std::filesystem::path& path, const PracticeStats& stats,
                      std::string* error) {
  if (WriteFileAtomically(path, SerializePracticeStats(stats), error)) return true;
  *error = "The practice statistics could not be saved: " + *error;
  return false;
}

}  // namespace vellicord
