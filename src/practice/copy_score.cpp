#include "practice/copy_score.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "model/keyer.h"
#include "model/text.h"

namespace vellicord {
namespace {

bool IsWhitespace(std::string_view c) {
  return c == " " || c == "\t" || c == "\r" || c == "\n" || c == "\v" || c == "\f" ||
         c == "\u3000";  // the full-width space a Japanese input method types
}

// Which step of the alignment reaches a cell of the table.
enum Step : std::uint8_t { kDiagonal, kUp /* a sent token missed */, kLeft /* an extra */ };

}  // namespace

bool ScoringTokens(std::string_view text, std::vector<std::string>* tokens, std::string* error,
                   int max_tokens) {
  tokens->clear();
  TokenCollector collector;
  bool too_many = false;
  ForEachChar(text, [&](std::string_view c) {
    if (too_many || IsWhitespace(c)) return;
    if (!collector.Take(c)) return;
    if (static_cast<int>(tokens->size()) >= max_tokens) {
      too_many = true;
      return;
    }
    tokens->push_back(collector.Token().token);
  });
  if (too_many) {
    tokens->clear();
    *error = "more than " + std::to_string(max_tokens) + " characters to score";
    return false;
  }
  return true;
}

std::vector<AlignedGroup> GroupAlignment(std::string_view sent, const CopyScore& score) {
  // How many scored tokens each group of sent holds, as ScoringTokens
  // counts them.
  std::vector<AlignedGroup> groups;
  std::vector<int> sizes;
  TokenCollector collector;
  bool apart = true, new_line = true;
  ForEachChar(sent, [&](std::string_view c) {
    if (IsWhitespace(c)) {
      apart = true;
      new_line = new_line || c == "\r" || c == "\n";
      return;
    }
    if (!collector.Take(c)) return;
    if (apart || groups.empty()) {
      groups.emplace_back();
      groups.back().line_start = new_line;
      sizes.push_back(0);
      apart = new_line = false;
    }
    ++sizes.back();
  });
  const auto sent_steps = std::count_if(score.alignment.begin(), score.alignment.end(),
                                        [](const AlignedToken& t) { return !t.sent.empty(); });
  int total = 0;
  for (int n : sizes) total += n;
  if (total != sent_steps || groups.empty()) {
    AlignedGroup all{score.alignment, true, 0};
    for (const AlignedToken& t : all.steps) all.errors += t.mark != CopyMark::kRight;
    return {all};
  }
  std::size_t group = 0;
  int left = sizes[0];  // sent tokens still to come in the group
  for (const AlignedToken& step : score.alignment) {
    if (!step.sent.empty()) {
      while (left == 0 && group + 1 < groups.size()) left = sizes[++group];
      --left;
    }
    groups[group].steps.push_back(step);
    groups[group].errors += step.mark != CopyMark::kRight;
  }
  return groups;
}

std::vector<std::size_t> ResultRows(const std::vector<AlignedGroup>& groups,
                                    const std::vector<int>& widths, int columns) {
  std::vector<std::size_t> rows;
  int used = 0;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    if (rows.empty() || groups[i].line_start || used + 1 + widths[i] > columns) {
      rows.push_back(i);
      used = widths[i];
    } else {
      used += 1 + widths[i];
    }
  }
  return rows;
}

std::string SoundOf(const CodeTable& table, std::string_view token) {
  std::string marks;
  for (char e : table.FindCode(token)) {
    if (e == '.' || e == '-') marks += e;  // the keyer keys nothing else of a code
  }
  return marks;
}

std::vector<std::string> ChosenCharacters(const std::vector<std::string>& tokens,
                                          const CodeTable& table) {
  std::vector<std::string> kept;
  for (const std::string& token : tokens) {
    if (!token.empty() && !SoundOf(table, token).empty() &&
        std::find(kept.begin(), kept.end(), token) == kept.end()) {
      kept.push_back(token);
    }
  }
  return kept;
}

std::vector<std::vector<std::string>> SoundAlikeGroups(const std::vector<std::string>& tokens,
                                                       const CodeTable& table) {
  std::vector<std::vector<std::string>> groups;
  std::unordered_map<std::string, std::size_t> group_of;  // sound -> index in groups
  for (const std::string& token : tokens) {
    const std::string sound = SoundOf(table, token);
    if (sound.empty()) continue;
    const auto [at, added] = group_of.emplace(sound, groups.size());
    if (added) groups.emplace_back();
    std::vector<std::string>& group = groups[at->second];
    if (std::find(group.begin(), group.end(), token) == group.end()) group.push_back(token);
  }
  std::erase_if(groups, [](const std::vector<std::string>& g) { return g.size() < 2; });
  return groups;
}

bool ScoreCopy(std::string_view sent, std::string_view copied, CopyScore* score,
               std::string* error, const CodeTable* table) {
  std::vector<std::string> s, c;
  std::string why;
  if (!ScoringTokens(sent, &s, &why)) {
    *error = "the sent text has " + why;
    return false;
  }
  if (!ScoringTokens(copied, &c, &why)) {
    *error = "the copy has " + why;
    return false;
  }
  *score = ScoreTokens(s, c, table);
  return true;
}

double Accuracy(int sent, int errors) {
  if (sent == 0) return errors == 0 ? 100 : 0;
  return std::max<double>(0, static_cast<double>(sent) - errors) * 100 / static_cast<double>(sent);
}

CopyScore ScoreTokens(const std::vector<std::string>& sent, const std::vector<std::string>& copied,
                      const CodeTable* table) {
  const std::size_t n = sent.size(), m = copied.size();
  // Tokens as numbers, so the table compares integers rather than strings;
  // tokens that sound alike share a number.
  std::unordered_map<std::string, int> ids;  // "=" sound, or "#" token without one
  auto number = [&](const std::vector<std::string>& tokens) {
    std::vector<int> out;
    out.reserve(tokens.size());
    for (const std::string& t : tokens) {
      const std::string sound = table ? SoundOf(*table, t) : std::string();
      const std::string key = sound.empty() ? "#" + t : "=" + sound;
      out.push_back(ids.emplace(key, static_cast<int>(ids.size())).first->second);
    }
    return out;
  };
  const std::vector<int> s = number(sent), c = number(copied);
  // Edit distances row by row; the steps are kept whole for the alignment.
  std::vector<int> prev(m + 1), cur(m + 1);
  std::vector<std::uint8_t> steps((n + 1) * (m + 1), kDiagonal);
  auto step = [&](std::size_t i, std::size_t j) -> std::uint8_t& { return steps[i * (m + 1) + j]; };
  for (std::size_t j = 0; j <= m; ++j) {
    prev[j] = static_cast<int>(j);
    step(0, j) = kLeft;
  }
  for (std::size_t i = 1; i <= n; ++i) {
    cur[0] = static_cast<int>(i);
    step(i, 0) = kUp;
    for (std::size_t j = 1; j <= m; ++j) {
      // Equal tokens always pair. Otherwise, on a tie a miss or an extra
      // goes before a substitution: tracing back from the end, this puts
      // misses and extras as late as possible, where a learner who fell
      // behind lost them, and two neighbours heard in the wrong order come
      // out as one extra and one miss rather than two wrong tokens.
      int best;
      std::uint8_t how;
      if (s[i - 1] == c[j - 1]) {
        best = prev[j - 1];
        how = kDiagonal;
      } else {
        best = prev[j] + 1;
        how = kUp;
        if (cur[j - 1] + 1 < best) {
          best = cur[j - 1] + 1;
          how = kLeft;
        }
        if (prev[j - 1] + 1 < best) {
          best = prev[j - 1] + 1;
          how = kDiagonal;
        }
      }
      cur[j] = best;
      step(i, j) = how;
    }
    std::swap(prev, cur);
  }

  std::vector<AlignedToken> alignment;
  for (std::size_t i = n, j = m; i > 0 || j > 0;) {
    const std::uint8_t how = step(i, j);
    if (how == kDiagonal) {
      --i, --j;
      const bool same = s[i] == c[j];
      alignment.push_back({sent[i], copied[j], same ? CopyMark::kRight : CopyMark::kWrong});
    } else if (how == kUp) {
      --i;
      alignment.push_back({sent[i], "", CopyMark::kMissed});
    } else {
      --j;
      alignment.push_back({"", copied[j], CopyMark::kExtra});
    }
  }
  std::reverse(alignment.begin(), alignment.end());
  return ScoreAlignment(std::move(alignment));
}

CopyScore ScoreAlignment(std::vector<AlignedToken> alignment) {
  CopyScore score;
  score.alignment = std::move(alignment);
  for (const AlignedToken& a : score.alignment) {
    score.sent += !a.sent.empty();
    score.copied += !a.copied.empty();
    score.errors += a.mark != CopyMark::kRight;
  }
  score.accuracy = Accuracy(score.sent, score.errors);
  for (const AlignedToken& a : score.alignment) {
    if (a.mark == CopyMark::kExtra) continue;
    CharTally& t = score.chars[a.sent];
    ++t.sent;
    if (a.mark == CopyMark::kRight) ++t.right;
    if (a.mark == CopyMark::kWrong) ++t.taken_for[a.copied];
  }
  return score;
}

}  // namespace vellicord
