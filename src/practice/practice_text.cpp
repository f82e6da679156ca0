/*
 * Turns a learner's answers into draw weights, and seeds into practice texts. Tallies of recent
 * answers fade with each new one, RecentOf picks the tally of a token, DrawWeights turns tallies
 * into weights, and DrawGroups draws tokens by them. The other generators work from fixed tables,
 * a given list or DrawCall. A generator builds its random source from the seed at each call, so
 * the order in which it draws is part of the result.
 */
#include "practice/practice_text.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

#include "model/text.h"
#include "practice/callsigns.h"
#include "model/text_file.h"
#include "model/text_generator.h"

namespace vellicord {
namespace {

// A number in [0, n) from the random source.
int Below(Random31& random, int n) { return random.Next() % n; }

template <typename T, std::size_t N>
const T& Pick(Random31& random, const T (&items)[N]) {
  return items[Below(random, static_cast<int>(N))];
}

// The calls of a text come from their own stream, so that drawing more
// or fewer of the text's other parts never changes which calls come.
constexpr std::uint64_t kCallStream = 1;

// What an answer is worth after one more answer.
double Fading() {
  // The factor applied per answer is 2^(-1/20), about 0.966; twenty such steps multiply to one
  // half.
  static const double fading = std::exp2(-1 / kHalfLifeAnswers);
  return fading;
}

// Rounded, but always less, so that what is left of an old answer ends.
std::int64_t Faded(std::int64_t value) {
  // Rounding alone would leave small values stuck: 10 * 0.966 rounds back to 10, so value - 1 is
  // taken and gives 9. A full 1000 becomes 966.
  if (value <= 0) return 0;
  return std::min(value - 1,
                  static_cast<std::int64_t>(std::llround(static_cast<double>(value) * Fading())));
}

}  // namespace

RecentTally RecentFromTotals(const CharTally& totals) {
  RecentTally recent;
  if (totals.sent <= 0) return recent;
  // An unbroken run of answers weighs 1 + f + f^2 + ... = 1 / (1 - f).
  const double sent = static_cast<double>(totals.sent);
  // The weight is capped at about 29.4 answers. Ten sent keep the weight of ten (scale 1000),
  // while 100 sent are scaled by about 294, so 80 right become about 23,500.
  const double scale = std::min(sent, 1 / (1 - Fading())) / sent * kRecentUnit;
  auto scaled = [&](std::int64_t n) {
    return static_cast<std::int64_t>(std::llround(static_cast<double>(n) * scale));
  };
  std::int64_t wrong = 0;
  for (const auto& [other, times] : totals.taken_for) {
    wrong += times;
    // sent is summed from the rounded parts instead of being scaled itself, so the parts add up to
    // it exactly; AddRecentAnswer relies on that when it finds the missed share by subtraction.
    if (const std::int64_t t = scaled(times); t > 0) {
      recent.taken_for[other] = t;
      recent.sent += t;
    }
  }
  // The limits here and below keep totals that disagree, such as more right than sent, from giving
  // a negative missed share.
  recent.right = scaled(std::min(totals.right, totals.sent));
  recent.sent += recent.right + scaled(std::max<std::int64_t>(0, totals.sent - totals.right - wrong));
  return recent;
}

void AddRecentAnswer(RecentTally* recent, CopyMark mark, const std::string& copied) {
  std::int64_t taken = 0;
  for (const auto& entry : recent->taken_for) taken += entry.second;
  // Missed answers have no field of their own, so their share must be worked out before right and
  // taken_for fade.
  const std::int64_t missed = Faded(std::max<std::int64_t>(0, recent->sent - recent->right - taken));
  recent->right = Faded(recent->right);
  // Rebuilt from the faded parts, as fading sent separately could round it away from their sum.
  // After one right answer, a wrong one copied as A leaves right 966, A 1000 and sent 1966.
  recent->sent = missed + recent->right;
  for (auto it = recent->taken_for.begin(); it != recent->taken_for.end();) {
    it->second = Faded(it->second);
    recent->sent += it->second;
    it = it->second > 0 ? std::next(it) : recent->taken_for.erase(it);
  }
  // A miss, or a wrong mark with nothing copied, raises sent alone and so counts as missed.
  recent->sent += kRecentUnit;
  if (mark == CopyMark::kRight) {
    recent->right += kRecentUnit;
  } else if (mark == CopyMark::kWrong && !copied.empty()) {
    recent->taken_for[copied] += kRecentUnit;
  }
}

RecentTally RecentOf(const std::string& token, const CharTallies& totals,
                     const RecentTallies& recent) {
  // An entry in recent is used alone, never blended with the totals.
  if (auto it = recent.find(token); it != recent.end()) return it->second;
  if (auto it = totals.find(token); it != totals.end()) return RecentFromTotals(it->second);
  return {};
}

std::vector<double> DrawWeights(const std::vector<std::string>& tokens, const CharTallies& totals,
                                const RecentTallies& recent, bool newest_first,
                                const std::map<std::string, double>* weak) {
  // Collected for the whole list first, since a token's weight also reads what the others were
  // taken for.
  std::vector<RecentTally> answers;
  answers.reserve(tokens.size());
  for (const std::string& token : tokens) answers.push_back(RecentOf(token, totals, recent));
  auto rate = [](std::int64_t times, const RecentTally& r) {
    // The two added answers keep the divisor above zero and pull small samples toward one half: an
    // unseen token gets 1000 / 2000 = 0.5, one right answer gives 1000 / 3000, about 0.33.
    return static_cast<double>(times) / static_cast<double>(r.sent + 2 * kRecentUnit);
  };

  std::vector<double> weights;
  weights.reserve(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const RecentTally& r = answers[i];
    double weight = rate(r.sent - std::min(r.right, r.sent) + kRecentUnit, r);
    if (weak) {
      if (auto it = weak->find(tokens[i]); it != weak->end()) weight = std::max(weight, it->second);
    }
    for (std::size_t j = 0; j < tokens.size(); ++j) {
      if (tokens[j] == tokens[i]) continue;
      if (auto it = answers[j].taken_for.find(tokens[i]); it != answers[j].taken_for.end()) {
        weight += rate(it->second, answers[j]);
      }
    }
    weights.push_back(std::max(kWeightFloor, weight));
  }
  if (newest_first && weights.size() >= 2) {
    const double n = static_cast<double>(weights.size());
    const double others = std::accumulate(weights.begin(), weights.end() - 1, 0.0);
    // The cap solves x / (others + x) = share. With four tokens at 0.5, the last rises to 0.5 * 2
    // = 1.0, but others is 1.5 and the cap 0.75 wins, a third of the new total 2.25.
    const double share = std::max(kNewestShare, 1 / n);
    weights.back() = std::min(weights.back() * (1 + n / 4), others * share / (1 - share));
  }
  return weights;
}

std::string DrawGroups(const std::vector<std::string>& tokens, const std::vector<double>& weights,
                       int groups, int group_size, std::uint64_t seed) {
  std::vector<double> cumulative(weights.size());
  std::partial_sum(weights.begin(), weights.end(), cumulative.begin());
  const double total = cumulative.empty() ? 0 : cumulative.back();
  // Written as !(total > 0) so that a NaN sum is refused along with zero.
  if (tokens.empty() || tokens.size() != weights.size() || !(total > 0)) return "";

  Random31 random(seed);
  std::string text;
  for (int g = 0; g < groups; ++g) {
    if (g > 0) text += ' ';
    const int size = group_size == kRandomGroupSize
                         ? kMinRandomGroup + Below(random, kMaxRandomGroup - kMinRandomGroup + 1)
                         : group_size;
    for (int i = 0; i < size; ++i) {
      const double r = static_cast<double>(random.Next()) / 2147483648.0 * total;
      // Finds the first running sum above r, so a token's chance is its weight. Weights 0.5, 0.25,
      // 0.25 give sums 0.5, 0.75, 1.0, and r = 0.6 picks the second. A zero weight repeats the sum
      // before it and is passed over.
      auto it = std::upper_bound(cumulative.begin(), cumulative.end(), r);
      if (it == cumulative.end()) --it;
      text += tokens[static_cast<std::size_t>(it - cumulative.begin())];
    }
  }
  return text;
}

std::string DrawCallsigns(int count, std::uint64_t seed) {
  // DrawQso opens the same stream, so for one seed the first two calls here are those of its two
  // stations.
  Rng random(seed, kCallStream);
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += DrawCall(random).call;
  }
  return text;
}

std::string DrawWords(const std::vector<std::string>& words, int count, std::uint64_t seed) {
  // Below would take a remainder by zero for an empty list.
  if (words.empty()) return "";
  Random31 random(seed);
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    text += words[static_cast<std::size_t>(Below(random, static_cast<int>(words.size())))];
  }
  return text;
}

std::string DrawQso(std::uint64_t seed) {
  static const char* const kNames[] = {"HANS", "JOHN", "PETER", "MARIA", "TOM",  "YUKI",
                                       "KEN",  "ANNA", "BOB",   "JIM",   "PAUL", "LUC",
                                       "ERIK", "OLGA", "SAM",   "MIKE",  "ROSA", "IVAN"};
  static const char* const kPlaces[] = {"LONDON", "BERLIN", "PARIS",  "TOKYO",  "SYDNEY",
                                        "OSLO",   "MADRID", "BOSTON", "DENVER", "ROME",
                                        "PRAGUE", "WARSAW", "DUBLIN", "VIENNA", "OSAKA"};
  static const char* const kRigs[] = {"HOMEBREW TCVR", "KIT TCVR", "TCVR", "QRP TCVR"};
  static const char* const kPowers[] = {"5W", "10W", "50W", "100W", "400W"};
  static const char* const kAntennas[] = {"DIPOLE", "VERTICAL", "YAGI", "LOOP", "LONG WIRE"};
  static const char* const kWeather[] = {"SUNNY", "CLOUDY", "RAIN", "SNOW", "FOG", "WINDY"};
  static const char* const kGreetings[] = {"GM", "GA", "GE"};
  static const char* const kReports[] = {"599", "589", "579", "569", "559", "449"};

  Random31 random(seed);
  Rng calls(seed, kCallStream);
  const std::string a = DrawCall(calls).call, b = DrawCall(calls).call;
  const std::string greeting = Pick(random, kGreetings);
  // The fields share one stream, so moving or adding a draw changes the text for a given seed. rst
  // is the report this station gives, not the one it gets.
  auto station = [&] {
    struct Station {
      std::string rst, name, qth, rig, wx;
    } s;
    s.rst = Pick(random, kReports);
    s.name = Pick(random, kNames);
    s.qth = Pick(random, kPlaces);
    s.rig = std::string(Pick(random, kRigs)) + " " + Pick(random, kPowers) + " ES " +
            Pick(random, kAntennas);
    s.wx = std::string(Pick(random, kWeather)) + " TEMP " + std::to_string(Below(random, 36)) + "C";
    return s;
  };
  const auto sa = station(), sb = station();
  std::string qso;
  qso += "CQ CQ CQ DE " + a + " " + a + " K\n";
  qso += a + " DE " + b + " " + b + " K\n";
  qso += b + " DE " + a + " = " + greeting + " OM TNX FER CALL = UR RST " + sa.rst + " " + sa.rst +
         " = NAME " + sa.name + " " + sa.name + " = QTH " + sa.qth + " " + sa.qth + " = HW? " + b +
         " DE " + a + " K\n";
  qso += a + " DE " + b + " = R " + greeting + " " + sa.name + " TNX FER RPRT = UR RST " + sb.rst +
         " = NAME " + sb.name + " = QTH " + sb.qth + " = RIG " + sb.rig + " = WX " + sb.wx +
         " = 73 [AR] " + a + " DE " + b + " K\n";
  qso += b + " DE " + a + " = R TNX " + sb.name + " = RIG " + sa.rig + " = WX " + sa.wx +
         " = 73 ES GL [SK] " + b + " DE " + a + " E E";
  return qso;
}

bool LoadListFile(const std::filesystem::path& path, std::string_view what,
                  std::string_view item, std::vector<std::string>* words, std::string* error) {
  std::string text;
  if (LoadTextFile(path, &text, error, 1u << 20) != TextFileResult::kOk) return false;
  std::vector<std::string> list;
  std::size_t pos = 0;
  // A CR LF pair yields an extra empty line, which is skipped as blank. After the last line pos is
  // past text.size(), which ends the loop.
  while (pos <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    // Trims both ends; blanks inside an item stay.
    line = line.substr(first, line.find_last_not_of(" \t") + 1 - first);
    std::string word;
    ForEachChar(line, [&](std::string_view c) { word += UpperToken(c); });
    list.push_back(std::move(word));
  }
  // Fails before *words is touched, so the caller keeps its earlier list.
  if (list.empty()) {
    *error = "the " + std::string(what) + " '" + path.string() + "' holds no " + std::string(item);
    return false;
  }
  *words = std::move(list);
  return true;
}

bool LoadWordList(const std::filesystem::path& path, std::vector<std::string>* words,
                  std::string* error) {
  return LoadListFile(path, "word list", "word", words, error);
}

}  // namespace vellicord
