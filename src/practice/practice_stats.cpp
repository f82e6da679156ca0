#include "practice/practice_stats.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <tuple>

#include "conditions/condition_values.h"
#include "model/atomic_file.h"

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
constexpr LineKind kLineKinds[] = {
    {'C', 1}, {'S', 1}, {'R', 2}, {'T', 2}, {'B', 3}, {'K', 4},
};
constexpr int NewestVersion() {
  int newest = 1;
  for (const LineKind& kind : kLineKinds) newest = std::max(newest, kind.version);
  return newest;
}
constexpr int kNewestVersion = NewestVersion();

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
  if (line.substr(0, kHeaderStem.size()) != kHeaderStem) return 0;
  const std::string_view digits = line.substr(kHeaderStem.size());
  int version = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
  if (ec != std::errc() || ptr != digits.data() + digits.size() ||
      std::to_string(version) != digits || version < 1 || version > kNewestVersion) {
    return 0;
  }
  return version;
}

std::string Flatten(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\r' || c == '\n') c = ' ';
  }
  return text;
}

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t pos = 0;;) {
    const std::size_t tab = line.find('\t', pos);
    fields.push_back(line.substr(pos, tab == std::string_view::npos ? tab : tab - pos));
    if (tab == std::string_view::npos) return fields;
    pos = tab + 1;
  }
}

bool ParseCount(std::string_view text, std::int64_t* value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && *value >= 0;
}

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
  std::snprintf(buf, sizeof buf, "%lld.%03lld", static_cast<long long>(value / kRecentUnit),
                static_cast<long long>(value % kRecentUnit));
  return buf;
}

// A C, R or T line into its map; nothing added when it is damaged.
template <typename Tally>
bool ParseTallyLine(const std::vector<std::string_view>& f,
                    bool (*parse)(std::string_view, std::int64_t*),
                    std::map<std::string, Tally>* into, std::string* why) {
  if (f.size() < 4 || f.size() % 2 != 0) {
    *why = "a character line needs the character, sent, right, and pairs of taken-for and times";
    return false;
  }
  if (f[1].empty()) {
    *why = "a character line names no character";
    return false;
  }
  Tally t;
  if (!parse(f[2], &t.sent) || !parse(f[3], &t.right) || t.right > t.sent) {
    *why = "the counts of a character are not numbers of the line's kind (whole; three decimals in "
             "an R line) with right up to sent";
    return false;
  }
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
  if (into->count(std::string(f[1]))) {
    *why = "the character " + std::string(f[1]) + " has a second line";
    return false;
  }
  into->emplace(std::string(f[1]), std::move(t));
  return true;
}

template <typename Tally>
void SerializeTallies(char kind, const std::map<std::string, Tally>& tallies,
                      std::string (*format)(std::int64_t), FileWriter* out) {
  for (const auto& [token, t] : tallies) {
    std::string line = "\t" + token + "\t" + format(t.sent) + "\t" + format(t.right);
    for (const auto& [other, times] : t.taken_for) line += "\t" + other + "\t" + format(times);
    out->Line(kind, line);
  }
}

std::string FormatCount(std::int64_t value) { return std::to_string(value); }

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
  if (!db || !(*db >= kMinSnrDb && *db <= kMaxSnrDb)) return std::nullopt;
  t.snr_db = *db;
  return t;
}

// The B line's fields after its letter.
std::string SerializeBand(const SessionBand& band) {
  std::string line;
  auto field = [&](std::string_view key, const std::string& value) {
    line += "\t";
    line += key;
    line += "=" + value;
  };
  for (const ConditionValue& v : kConditionValues) {
    const std::optional<double> value = v.Of(band.conditions);
    field(v.key, value ? FormatConditionNumber(*value) : "off");
  }
  field(kFistKey, FistWord(band.conditions.fist.kind));
  field(kConditionsSeedKey, std::to_string(band.conditions.seed));
  if (band.threshold) field(kThresholdKey, FormatThreshold(*band.threshold));
  return line;
}

// A B line's KEY=VALUE fields; keys left out keep their defaults. Values
// out of range, or written otherwise than the file writes them, are damage.
bool ParseBand(const std::vector<std::string_view>& f, SessionBand* band, std::string* why) {
  std::vector<std::string_view> seen;
  for (std::size_t i = 1; i < f.size(); ++i) {
    const std::size_t eq = f[i].find('=');
    const std::string_view key = f[i].substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? "" : f[i].substr(eq + 1);
    if (eq == std::string_view::npos || std::count(seen.begin(), seen.end(), key)) {
      *why = "a conditions line needs KEY=VALUE fields, each key once";
      return false;
    }
    seen.push_back(key);
    bool ok = false;
    if (const ConditionValue* v = ConditionValueOfKey(key)) {
      if (value == "off") {
        ok = v->can_be_off;
        if (ok) v->set(band->conditions, std::nullopt);
      } else if (const std::optional<double> number = ParseConditionNumber(value)) {
        ok = v->Bring(*number) == number;
        if (ok) v->set(band->conditions, number);
      }
    } else if (key == kFistKey) {
      const std::optional<FistKind> kind = FistFromWord(value);
      ok = kind.has_value();
      if (ok) band->conditions.fist.kind = *kind;
    } else if (key == kConditionsSeedKey) {
      const std::optional<std::uint64_t> seed = ParseConditionSeed(value);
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
  return true;
}

std::filesystem::path SetAsideName(const std::filesystem::path& path) {
  std::filesystem::path name = path;
  name += ".damaged";
  std::error_code ec;
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(name, ec)); ++n) {
    name = path;
    name += ".damaged-" + std::to_string(n);
  }
  return name;
}

// Keeps the file as it was beside it, then replaces it by what was read.
void Repair(const std::filesystem::path& path, const std::string& bytes,
            const SkippedLines& skipped, LoadedPractice* result) {
  result->skipped = skipped.count;
  result->set_aside = SetAsideName(path);
  const std::string lines = skipped.count == 1 ? "1 damaged line" : std::to_string(skipped.count) +
                                                                        " damaged lines";
  const std::string said = "The practice statistics '" + path.string() + "' had " + lines + " (" +
                           skipped.first + "), skipped; the rest is read";
  std::string error;
  if (!WriteFileAtomically(result->set_aside, bytes, &error)) {
    result->status = PracticeFileStatus::kUnusable;
    result->message = said + ", but the file as it was could not be kept: " + error +
                      ". This session's results will not be saved.";
    return;
  }
  if (!WriteFileAtomically(path, SerializePracticeStats(result->stats), &error)) {
    result->status = PracticeFileStatus::kUnusable;
    result->message = said + "; the file as it was is kept as '" + result->set_aside.string() +
                      "', but the rest could not be written back: " + error +
                      ". This session's results will not be saved.";
    return;
  }
  result->status = PracticeFileStatus::kRepaired;
  result->message = said + ". The file as it was is kept as '" + result->set_aside.string() + "'.";
}

// Adds a score's per-character answers to totals.
void AddTallies(const CopyScore& score, CharTallies* totals) {
  for (const auto& [token, tally] : score.chars) {
    CharTally& t = (*totals)[token];
    t.sent += tally.sent;
    t.right += tally.right;
    for (const auto& [other, times] : tally.taken_for) t.taken_for[other] += times;
  }
}

}  // namespace

void PracticeStats::AddKeyed(const CopyScore& score) { AddTallies(score, &keyed); }

void PracticeStats::Add(const CopyScore& score, std::string when, std::string what,
                        Practised practised, std::optional<SessionBand> band) {
  if (practised == Practised::kCharacters) {
    // In the order sent; a character without recent answers starts from its
    // totals before this session.
    for (const AlignedToken& step : score.alignment) {
      if (step.sent.empty()) continue;
      auto it = recent.find(step.sent);
      if (it == recent.end()) it = recent.emplace(step.sent, RecentOf(step.sent, chars, recent)).first;
      AddRecentAnswer(&it->second, step.mark, step.copied);
    }
  }
  AddTallies(score, practised == Practised::kCharacters ? &chars : &text_chars);
  if (band && band->conditions.IsPlain() && !band->threshold) band.reset();
  sessions.push_back({Flatten(std::move(when)), Flatten(std::move(what)), score.accuracy,
                      score.sent, score.errors, std::move(band)});
}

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
  const auto first = [](const Confusion& a, const Confusion& b) {
    if (a.times != b.times) return a.times > b.times;
    return std::tie(a.sent, a.copied) < std::tie(b.sent, b.copied);
  };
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
  SerializeTallies('K', stats.keyed, FormatCount, &out);
  for (const SessionRecord& s : stats.sessions) {
    out.Line('S', "\t" + s.when + "\t" + s.what + "\t" + FormatAccuracy(s.accuracy) + "\t" +
                      std::to_string(s.sent) + "\t" + std::to_string(s.errors));
    if (s.band) out.Line('B', SerializeBand(*s.band));
  }
  return out.Text();
}

bool ParsePracticeStats(std::string_view text, PracticeStats* stats, std::string* error,
                        SkippedLines* skipped) {
  PracticeStats parsed;
  SkippedLines skips;
  int number = 0;
  bool session_before = false;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (number == 1) {
      if (HeaderVersion(line) == 0) {
        *error = "line 1: it does not start with \"" + Header(kNewestVersion) + "\"";
        return false;
      }
      continue;
    }
    if (line.empty()) continue;
    std::string why;
    const auto fields = SplitTabs(line);
    // A B line belongs to the session line just before it.
    const bool after_session = session_before;
    session_before = false;
    if (fields[0] == "C") {
      ParseTallyLine(fields, ParseCount, &parsed.chars, &why);
    } else if (fields[0] == "R") {
      ParseTallyLine(fields, ParseThousandths, &parsed.recent, &why);
    } else if (fields[0] == "T") {
      ParseTallyLine(fields, ParseCount, &parsed.text_chars, &why);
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
    } else {
      why = "a line starts with none of " + KindLetters();
    }
    if (!why.empty() && skips.count++ == 0) {
      skips.first = "line " + std::to_string(number) + ": " + why;
    }
  }
  if (number == 0) {
    *error = "the file is empty";
    return false;
  }
  *stats = std::move(parsed);
  *skipped = std::move(skips);
  return true;
}

LoadedPractice LoadPracticeFile(const std::filesystem::path& path) {
  LoadedPractice result;
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
    result.status = PracticeFileStatus::kMissing;
    return result;
  }
  std::string bytes, error;
  const ReadStatus read = ReadFileBounded(path, kMaxPracticeFileBytes, &bytes, &error);
  if (read == ReadStatus::kFailed) {
    result.status = PracticeFileStatus::kUnusable;
    result.message = "The practice statistics cannot be read: " + error +
                     ". This session's results will not be saved.";
    return result;
  }
  std::string why;
  SkippedLines skipped;
  if (read == ReadStatus::kTooLarge) {
    why = "it holds more than " + DescribeByteLimit(kMaxPracticeFileBytes);
  } else if (ParsePracticeStats(bytes, &result.stats, &why, &skipped)) {
    result.status = PracticeFileStatus::kRead;
    if (skipped.count > 0) Repair(path, bytes, skipped, &result);
    return result;
  }
  result.stats = PracticeStats();
  const std::filesystem::path aside = SetAsideName(path);
  std::filesystem::rename(path, aside, ec);
  if (ec) {
    result.status = PracticeFileStatus::kUnusable;
    result.message = "The practice statistics '" + path.string() + "' are damaged (" + why +
                     ") and could not be set aside as '" + aside.string() + "': " + ec.message() +
                     ". This session's results will not be saved.";
    return result;
  }
  result.status = PracticeFileStatus::kSetAside;
  result.set_aside = aside;
  result.message = "The practice statistics '" + path.string() + "' were damaged (" + why +
                   "). The file was kept as '" + aside.string() + "' and new statistics begin.";
  return result;
}

bool SavePracticeFile(const std::filesystem::path& path, const PracticeStats& stats,
                      std::string* error) {
  if (WriteFileAtomically(path, SerializePracticeStats(stats), error)) return true;
  *error = "The practice statistics could not be saved: " + *error;
  return false;
}

}  // namespace vellicord
