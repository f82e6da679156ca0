/*
 * Keeps the log's entries in one normal form and derives rates, copying scores and contact spans
 * from them. The rates need only the entries' times; CopiedCharacters also needs the result of a
 * check, and SpanOf one entry's check and the run's events. Checks are paired with entries by
 * position, so a check made before the log was changed no longer fits it.
 */
#include "runner/run_log.h"

#include <algorithm>
#include <cmath>

#include "model/text.h"

namespace vellicord {
namespace {

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return UpperToken(text.substr(first, last - first + 1));
}

// Adds one scored part to the whole.
void Merge(const CopyScore& part, CopyScore* all) {
  all->sent += part.sent;
  all->copied += part.copied;
  all->errors += part.errors;
  all->alignment.insert(all->alignment.end(), part.alignment.begin(), part.alignment.end());
  for (const auto& [token, tally] : part.chars) {
    CharTally& t = all->chars[token];
    t.sent += tally.sent;
    t.right += tally.right;
    for (const auto& [other, times] : tally.taken_for) t.taken_for[other] += times;
  }
}

}  // namespace

// Gives an entry exactly as many fields as the contest has. Edit relies on this: it checks a
// field's index against the contest, not the entry.
Exchange RunLog::Fitted(Exchange exchange) const {
  exchange.resize(contest_->fields.size());
  for (std::string& field : exchange) field = Trimmed(field);
  return exchange;
}

void RunLog::Add(double time_ms, std::string call, Exchange exchange) {
  entries_.push_back({time_ms, Trimmed(call), Fitted(std::move(exchange))});
}

bool RunLog::Edit(std::size_t entry, int field, std::string value) {
  if (entry >= entries_.size() || field < -1 || field >= static_cast<int>(contest_->fields.size())) return false;
  LogEntry& e = entries_[entry];
  (field < 0 ? e.call : e.exchange[static_cast<std::size_t>(field)]) = Trimmed(value);
  return true;
}

bool RunLog::Remove(std::size_t entry) {
  if (entry >= entries_.size()) return false;
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(entry));
  return true;
}

// Needs the log in time order, as counting stops at the first entry after now_ms. With entries at
// minutes 1 to 12 and now at 12, ten count from the second entry: 10 in 600000 ms is 60 an hour.
double RecentRatePerHour(const std::vector<LogEntry>& log, double now_ms, std::size_t last) {
  std::size_t logged = 0;
  while (logged < log.size() && log[logged].time_ms <= now_ms) ++logged;
  const std::size_t counted = std::min(last, logged);
  if (counted == 0) return 0;
  const double from_ms = logged > counted ? log[logged - counted - 1].time_ms : 0;
  const double span_ms = now_ms - from_ms;
  return span_ms > 0 ? counted * 3600000.0 / span_ms : 0;
}

std::vector<RateStep> RatePlot(const std::vector<LogEntry>& log, double now_ms) {
  std::vector<RateStep> steps;
  if (now_ms <= 0) return steps;
  // Rounded up so that a part step gets its own place: 12.5 minutes make 3.
  const auto count = static_cast<std::size_t>(std::ceil(now_ms / kRateStepMs));
  for (std::size_t i = 0; i < count; ++i) steps.push_back({static_cast<double>(i) * kRateStepMs, 0, 0});
  for (const LogEntry& e : log) {
    if (e.time_ms < 0 || e.time_ms > now_ms) continue;
    // A contact at now_ms itself can fall just past the last step: with now at 10 minutes there
    // are 2 steps, and index 2 is brought back to 1.
    const auto i = std::min(count - 1, static_cast<std::size_t>(e.time_ms / kRateStepMs));
    ++steps[i].contacts;
  }
  for (RateStep& s : steps) s.per_hour = s.contacts * (3600000.0 / kRateStepMs);
  return steps;
}

CopyScore CopiedCharacters(const Contest& contest, const std::vector<LogEntry>& log, const LogCheck& check,
                           const CodeTable* table) {
  CopyScore all;
  const auto score = [&](const std::string& sent, const std::string& copied) {
    CopyScore part;
    if (ScoreCopy(sent, copied, &part, nullptr, table)) Merge(part, &all);
  };
  for (std::size_t i = 0; i < log.size() && i < check.entries.size(); ++i) {
    const EntryCheck& c = check.entries[i];
    if (c.true_call.empty() || c.verdict == Verdict::kDupe || c.verdict == Verdict::kNotInLog) continue;
    score(c.true_call, log[i].call);
    for (std::size_t f = 0; f < contest.fields.size() && f < c.true_exchange.size(); ++f) {
      const std::string copied = f < log[i].exchange.size() ? log[i].exchange[f] : "";
      const std::string& truth = c.true_exchange[f];
      // Scoring the truth against itself makes a good field all right: "TT7" for "7" adds one
      // right character and no error.
      score(truth, SameValue(contest.fields[f], copied, truth) ? truth : copied);
    }
  }
  // A ratio cannot be summed part by part, so Merge leaves it out and it is worked out from the
  // totals.
  all.accuracy = Accuracy(all.sent, all.errors);
  return all;
}

// Works in passes over the events: the logging nearest the entry names the station, the station's
// first transmission leads back to the operator's one before it, and a last pass gathers what both
// sent.
std::optional<ContactSpan> SpanOf(const EntryCheck& check, double entry_ms, const Runner& run) {
  if (check.true_call.empty()) return std::nullopt;
  const std::vector<RunnerEvent>& events = run.Events();
  // The station's logging nearest the entry.
  const RunnerEvent* logged = nullptr;
  for (const RunnerEvent& e : events) {
    if (e.kind == RunnerEvent::Kind::kLogged && e.text == check.true_call &&
        (!logged || std::abs(e.time_ms - entry_ms) < std::abs(logged->time_ms - entry_ms))) {
      logged = &e;
    }
  }
  if (!logged) return std::nullopt;
  ContactSpan span;
  span.station = logged->station;
  const Caller& caller = run.Callers()[static_cast<std::size_t>(span.station)];
  // Its first transmission, and the operator's last before it.
  const RunnerEvent* first = nullptr;
  for (const RunnerEvent& e : events) {
    if (e.kind == RunnerEvent::Kind::kSent && e.station == span.station) {
      first = &e;
      break;
    }
  }
  if (!first) return std::nullopt;
  span.start_ms = first->time_ms;
  // Each match overwrites the one before, so with events in time order the operator's latest
  // remains; with none, the span starts at the station's own call.
  for (const RunnerEvent& e : events) {
    if (e.kind == RunnerEvent::Kind::kSent && e.station == kOperator && e.time_ms <= first->time_ms) {
      span.start_ms = e.time_ms;
    }
  }
  span.end_ms = logged->time_ms;
  for (const RunnerEvent& e : events) {
    if (e.kind != RunnerEvent::Kind::kSent || e.time_ms < span.start_ms) continue;
    if (e.station != kOperator && e.station != span.station) continue;
    // Up to the logging, and the station's last over begun at it.
    if (e.time_ms > logged->time_ms + (e.station == span.station ? caller.reaction_ms + 1 : 0)) continue;
    span.sent.push_back(e);
    // An event's time is where the over begins, so its end is reckoned from the text at the
    // caller's speed.
    if (e.station == span.station) span.end_ms = std::max(span.end_ms, e.time_ms + run.KeyedMs(e.text, caller.wpm));
  }
  return span;
}

}  // namespace vellicord
