#include "practice/snr_ladder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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
  std::string sent;
  for (const std::string& step : step_texts) sent += (sent.empty() ? "" : " ") + step;
  if (!ScoreCopy(sent, copy, whole, error, table)) return false;

  // The groups sent, each with its step, and the words copied, as tokens.
  std::vector<std::vector<std::string>> groups, words;
  std::vector<std::size_t> step_of;
  for (std::size_t i = 0; i < step_texts.size(); ++i) {
    for (const std::string& group : Words(step_texts[i])) {
      groups.emplace_back();
      if (!ScoringTokens(group, &groups.back(), error)) return false;
      step_of.push_back(i);
    }
  }
  for (const std::string& word : Words(copy)) {
    words.emplace_back();
    if (!ScoringTokens(word, &words.back(), error)) return false;
  }

  // Fewest errors pairing the first i groups with the first j words.
  const std::size_t n = groups.size(), m = words.size();
  const auto size = [](const std::vector<std::string>& t) { return static_cast<int>(t.size()); };
  std::vector<int> paired(n * m);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < m; ++j) {
      paired[i * m + j] = ScoreTokens(groups[i], words[j], table).errors;
    }
  }
  std::vector<int> cost((n + 1) * (m + 1), 0);
  auto at = [&](std::size_t i, std::size_t j) -> int& { return cost[i * (m + 1) + j]; };
  for (std::size_t i = 1; i <= n; ++i) at(i, 0) = at(i - 1, 0) + size(groups[i - 1]);
  for (std::size_t j = 1; j <= m; ++j) at(0, j) = at(0, j - 1) + size(words[j - 1]);
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      at(i, j) = std::min({at(i - 1, j - 1) + paired[(i - 1) * m + j - 1],
                           at(i - 1, j) + size(groups[i - 1]), at(i, j - 1) + size(words[j - 1])});
    }
  }

  result->steps.assign(step_texts.size(), {});
  for (std::size_t i = 0; i < step_texts.size(); ++i) {
    result->steps[i].snr_db = LadderSnrDb(static_cast<int>(i));
  }
  for (std::size_t i = 0; i < n; ++i) result->steps[step_of[i]].sent += size(groups[i]);
  // Traced back from the end: a word extra after group i - 1 is that step's.
  for (std::size_t i = n, j = m; i > 0 || j > 0;) {
    const std::size_t step = step_of.empty() ? 0 : step_of[i > 0 ? i - 1 : 0];
    int errors;
    if (i > 0 && j > 0 && at(i, j) == at(i - 1, j - 1) + paired[(i - 1) * m + j - 1]) {
      errors = paired[(i - 1) * m + j - 1];
      --i;
      --j;
    } else if (i > 0 && at(i, j) == at(i - 1, j) + size(groups[i - 1])) {
      errors = size(groups[i - 1]);
      --i;
    } else {
      errors = size(words[j - 1]);
      --j;
    }
    if (!result->steps.empty()) result->steps[step].errors += errors;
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
