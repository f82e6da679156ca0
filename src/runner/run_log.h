// The operator's log of a run, and what is made of it: each entry (time,
// call, the exchange as copied) as the operator wrote it and edits it; its
// check against what the stations really sent (CheckLog: busted call,
// busted exchange, not in their log, dupe; raw and verified score); the
// rate (QSOs per hour over the last ten, and per five minutes for a plot);
// the characters copied, right and wrong, for the practice statistics; and
// for each contact the span of the run it sounded in, to replay it.
//
// Plain value and pure functions; one thread at a time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/code_table.h"
#include "practice/copy_score.h"
#include "runner/contests.h"
#include "runner/runner.h"

namespace vellicord {

class RunLog {
 public:
  explicit RunLog(const Contest& contest) : contest_(&contest) {}

  const Contest& ContestRow() const { return *contest_; }
  const std::vector<LogEntry>& Entries() const { return entries_; }
  std::size_t Size() const { return entries_.size(); }
  // The serial number the next contact is given: one more than the entries.
  int NextSerial() const { return static_cast<int>(entries_.size()) + 1; }

  // Logs a contact: its call and fields upper-cased and trimmed, as many
  // fields as the contest has (missing ones empty, extra ones dropped).
  void Add(double time_ms, std::string call, Exchange exchange);
  // The operator corrects an entry's call or a field (field -1 is the
  // call); false for an entry or field that is not there.
  bool Edit(std::size_t entry, int field, std::string value);
  bool Remove(std::size_t entry);

  LogCheck Check(const std::vector<StationQso>& truth) const { return CheckLog(*contest_, entries_, truth); }

 private:
  Exchange Fitted(Exchange exchange) const;
  const Contest* contest_;
  std::vector<LogEntry> entries_;
};

// How many contacts an hour: of the last `last` entries logged by now_ms,
// counted over the time from the one before them (from the run's start when
// there is none) to now. 0 before the first entry or at the run's start.
inline constexpr std::size_t kRateContacts = 10;
double RecentRatePerHour(const std::vector<LogEntry>& log, double now_ms, std::size_t last = kRateContacts);

// The contacts of each five minutes from the run's start to now_ms (the last
// part counted as it stands), as contacts an hour, for the rate's plot.
inline constexpr double kRateStepMs = 5 * 60000.0;
struct RateStep {
  double start_ms = 0;
  int contacts = 0;
  double per_hour = 0;  // the step's contacts times the steps in an hour
  bool operator==(const RateStep&) const = default;
};
std::vector<RateStep> RatePlot(const std::vector<LogEntry>& log, double now_ms);

// The characters of the calls and exchanges copied, scored against what the
// stations sent, over the entries the check matched with a contact (a dupe
// and a contact not in their log have no truth to score by). A field that
// checks good counts all its characters right, however it was written
// ("5NN" for "599", "TT7" for "7"). The sent text of the alignment is the
// truth, the copied one the entry, one call or field after another.
CopyScore CopiedCharacters(const Contest& contest, const std::vector<LogEntry>& log,
                           const LogCheck& check, const CodeTable* table = nullptr);

// A contact as it sounded: from the operator's transmission its station
// first answered (a CQ, a TU; its own first call when it called first) to
// the end of the last transmission of either side, up to when the station
// logged it, with what each side sent in between.
struct ContactSpan {
  double start_ms = 0;
  double end_ms = 0;
  int station = kOperator;  // the caller's index in Runner::Callers()
  std::vector<RunnerEvent> sent;  // the operator's and the station's, in order
};
// The span of the contact a log entry was matched with (the station of
// check.true_call that logged nearest to entry_ms), from the run's events;
// none when the entry was matched with no contact.
std::optional<ContactSpan> SpanOf(const EntryCheck& check, double entry_ms, const Runner& run);

}  // namespace vellicord
