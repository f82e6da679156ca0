#include "practice/snr_ladder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "model/text.h"

namespace vellicord {
namespace {

double Tenth(double v) { return std::round(v * 10) / 10; }

// The words of text, split at blanks, tabs and line breaks.
std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while ((pos = text.find_first_not_of(" \t\r\n", pos)) != std::string_view::npos) {
    const std::size_t end = std::min(text.find_first_of(" \t\r\n", pos), text.size());
    words.emplace_back(text.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

}  // namespace

double LadderSnrDb(int step) { return kLadderTopDb - step * kLadderStepDb; }

BandConditions LadderStepConditions(const BandConditions& base, int step) {
  BandConditions c = base;
  c.snr_db = LadderSnrDb(step);
  c.seed = base.seed + static_cast<std::uint64_t>(step);
  return c;
}

LadderPlayback JoinLadderSteps(const std::vector<std::string>& step_texts, const BandConditions& base) {
  LadderPlayback play;
  play.conditions = LadderStepConditions(base, 0);
  for (std::size_t i = 0; i < step_texts.size(); ++i) {
    if (i > 0) play.text += ' ';
    const auto first = static_cast<std::int64_t>(CountChars(play.text));
    play.step_first_chars.push_back(first);
    if (i > 0) play.snr_changes.push_back({first, LadderSnrDb(static_cast<int>(i))});
    play.text += step_texts[i];
  }
  return play;
}

LadderSteps::LadderSteps(std::vector<std::int64_t> step_first_chars)
    : first_chars_(std::move(step_first_chars)) {}

void LadderSteps::Sounding(std::int64_t first_char) {
  if (first_chars_.empty() || first_char < 0) return;
  const auto after = std::upper_bound(first_chars_.begin(), first_chars_.end(), first_char);
  step_ = static_cast<int>(std::max<std::ptrdiff_t>(0, after - first_chars_.begin() - 1));
}

std::string LadderSteps::Describe() const {
  if (!Playing()) return {};
  return "step " + std::to_string(step_ + 1) + " of " + std::to_string(Steps()) + " (" +
         FormatSnrDb(SnrDb()) + " dB)";
}

std::vector<std::string> LadderStepTexts(const std::string& text, int groups_per_step) {
  std::vector<std::string> steps;
  std::string step;
  int groups = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    if (end > pos) {
      if (!step.empty()) step += ' ';
      step.append(text, pos, end - pos);
      if (++groups == groups_per_step && steps.size() + 1 < kLadderSteps) {
        steps.push_back(std::move(step));
        step.clear();
        groups = 0;
      }
    }
    pos = end + 1;
  }
  if (!step.empty()) steps.push_back(std::move(step));
  return steps;
}

LadderThreshold FindThreshold(const std::vector<LadderStepScore>& steps, double pass_percent) {
  if (steps.empty()) return {ThresholdKind::kAboveTop, kLadderTopDb};
  for (std::size_t i = steps.size(); i-- > 0;) {
    if (steps[i].accuracy < pass_percent) continue;
    if (i + 1 == steps.size()) return {ThresholdKind::kBelowBottom, steps[i].snr_db};
    const LadderStepScore& above = steps[i];
    const LadderStepScore& below = steps[i + 1];
    const double t = (above.accuracy - pass_percent) / (above.accuracy - below.accuracy);
    return {ThresholdKind::kCrossed, Tenth(above.snr_db + t * (below.snr_db - above.snr_db))};
  }
  return {ThresholdKind::kAboveTop, steps.front().snr_db};
}

bool ScoreLadder(const std::vector<std::string>& step_texts, std::string_view copy,
                 double pass_percent, const CodeTable* table, CopyScore* whole,
                 LadderResult* result, std::string* error) {
  // The groups sent, each with its step, and the words copied, as tokens.
  std::vector<std::vector<std::string>> groups, words;
  std::vector<std::size_t> step_of;
  std::string why;
  int sent_tokens = 0, copied_tokens = 0;
  for (std::size_t i = 0; i < step_texts.size(); ++i) {
    for (const std::string& group : Words(step_texts[i])) {
      groups.emplace_back();
      if (!ScoringTokens(group, &groups.back(), &why, kMaxScoredTokens - sent_tokens)) {
        *error = "the sent text has more than " + std::to_string(kMaxScoredTokens) +
                 " characters to score";
        return false;
      }
      sent_tokens += static_cast<int>(groups.back().size());
      step_of.push_back(i);
    }
  }
  for (const std::string& word : Words(copy)) {
    words.emplace_back();
    if (!ScoringTokens(word, &words.back(), &why, kMaxScoredTokens - copied_tokens)) {
      *error = "the copy has more than " + std::to_string(kMaxScoredTokens) +
               " characters to score";
      return false;
    }
    copied_tokens += static_cast<int>(words.back().size());
  }

  // The pairing of the first i groups with the first j words: the fewest
  // errors, and of those the most pairs, so that a word goes with the group
  // at its own place in the copy rather than one that fits it as well
  // further on (with groups of two or three characters, a short word fits
  // almost any).
  struct Cost {
    int errors = 0;
    int unpaired = 0;  // groups and words
    Cost plus(int e, int u) const { return {errors + e, unpaired + u}; }
    auto operator<=>(const Cost&) const = default;
  };
  const std::size_t n = groups.size(), m = words.size();
  const auto size = [](const std::vector<std::string>& t) { return static_cast<int>(t.size()); };
  // The errors of group i - 1 copied as word j - 1 (only the counts: the
  // pairs taken are scored again for their alignment).
  std::vector<int> paired(n * m);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < m; ++j) {
      paired[i * m + j] = ScoreTokens(groups[i], words[j], table).errors;
    }
  }
  const auto pair = [&](std::size_t i, std::size_t j) { return paired[(i - 1) * m + j - 1]; };
  std::vector<Cost> cost((n + 1) * (m + 1));
  auto at = [&](std::size_t i, std::size_t j) -> Cost& { return cost[i * (m + 1) + j]; };
  for (std::size_t i = 1; i <= n; ++i) at(i, 0) = at(i - 1, 0).plus(size(groups[i - 1]), 1);
  for (std::size_t j = 1; j <= m; ++j) at(0, j) = at(0, j - 1).plus(size(words[j - 1]), 1);
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      at(i, j) = std::min({at(i - 1, j - 1).plus(pair(i, j), 0),
                           at(i - 1, j).plus(size(groups[i - 1]), 1),
                           at(i, j - 1).plus(size(words[j - 1]), 1)});
    }
  }

  // Traced back from the end. Where two pairings are as good, a group is
  // missed or a word extra as late as possible, so the words copied go
  // with the first groups, from the highest SNR down, as a copy is made.
  // Each group's steps, and the words extra after it, in order.
  std::vector<std::vector<AlignedToken>> by_group(n + 1);  // 0: words before the first group
  for (std::size_t i = n, j = m; i > 0 || j > 0;) {
    std::vector<AlignedToken>& into = by_group[i];
    std::vector<AlignedToken> steps;
    if (i > 0 && at(i, j) == at(i - 1, j).plus(size(groups[i - 1]), 1)) {
      for (const std::string& t : groups[i - 1]) steps.push_back({t, "", CopyMark::kMissed});
      --i;
    } else if (j > 0 && at(i, j) == at(i, j - 1).plus(size(words[j - 1]), 1)) {
      for (const std::string& t : words[j - 1]) steps.push_back({"", t, CopyMark::kExtra});
      --j;
    } else {
      steps = ScoreTokens(groups[i - 1], words[j - 1], table).alignment;
      --i;
      --j;
    }
    into.insert(into.begin(), steps.begin(), steps.end());
  }
  std::vector<AlignedToken> alignment;
  for (const std::vector<AlignedToken>& steps : by_group) {
    alignment.insert(alignment.end(), steps.begin(), steps.end());
  }
  *whole = ScoreAlignment(std::move(alignment));

  result->steps.assign(step_texts.size(), {});
  for (std::size_t i = 0; i < step_texts.size(); ++i) {
    result->steps[i].snr_db = LadderSnrDb(static_cast<int>(i));
  }
  for (std::size_t i = 0; i < n; ++i) result->steps[step_of[i]].sent += size(groups[i]);
  if (!result->steps.empty()) {
    for (std::size_t g = 0; g <= n; ++g) {
      // Words extra before the first group are the first step's.
      LadderStepScore& step = result->steps[g == 0 ? 0 : step_of[g - 1]];
      for (const AlignedToken& t : by_group[g]) step.errors += t.mark != CopyMark::kRight;
    }
  }
  for (LadderStepScore& s : result->steps) s.accuracy = Accuracy(s.sent, s.errors);
  result->threshold = FindThreshold(result->steps, pass_percent);
  return true;
}

std::string FormatSnrDb(double db) {
  const double v = Tenth(db);
  char buf[32];
  if (v == std::round(v)) {
    std::snprintf(buf, sizeof buf, "%+.0f", v);
  } else {
    std::snprintf(buf, sizeof buf, "%+.1f", v);
  }
  return std::string(buf) == "+0" || std::string(buf) == "-0" ? "0" : buf;
}

std::string DescribeThreshold(const LadderThreshold& threshold) {
  switch (threshold.kind) {
    case ThresholdKind::kAboveTop:
      return "above " + FormatSnrDb(threshold.snr_db) + " dB";
    case ThresholdKind::kBelowBottom:
      return FormatSnrDb(threshold.snr_db) + " dB or lower";
    case ThresholdKind::kCrossed:
      break;
  }
  return FormatSnrDb(threshold.snr_db) + " dB";
}

}  // namespace vellicord
