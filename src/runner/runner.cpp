/*
 * Plays the stations that answer an operator. Send reads the words of one over, decides which
 * station they name or what they ask of all, and puts answers and later decisions into plan_ with
 * their times. Advance works through the plan in time order, turning transmissions into ready_ and
 * decisions into another call or a leaving, and Due hands out what has started. partner_ is the
 * station in contact, kOperator when there is none; callers_ and presence_ run in parallel under
 * the station's index. Random draws come from streams of the setup's seed, so the same calls in
 * the same order give the same run.
 */
#include "runner/runner.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>

#include "model/keying.h"
#include "model/text.h"

namespace vellicord {
namespace {

// Each caller draws who it is from one stream and how it behaves from the
// next, both its own.
constexpr std::uint64_t kArrivalStream = 1;
// Caller 3 draws from streams 1006 and 1007. The base keeps callers clear of stream 0, which Make
// probes with, and of the arrivals' stream 1.
constexpr std::uint64_t kCallerStreamBase = 1000;

// Words the callers take as procedure, not as a call or an exchange.
const std::set<std::string, std::less<>>& ProcedureWords() {
  // Send gives several of these a meaning before it looks here. The set keeps the others, such as
  // "DE" or "K", from falling through to its last case, where a word counts as the operator's
  // exchange.
  static const std::set<std::string, std::less<>> kWords = {
      "CQ", "TEST", "DE", "K", "KN", "BK", "R", "RR", "TU", "TNX", "TKS", "73", "EE", "QRZ",
      "QRZ?", "B4", "AGN", "AGN?", "?", "NR?", "NR", "CALL?", "CL?", "QRS", "PSE", "GL",
      "[SK]", "[AR]", "[KN]", "[BK]"};
  return kWords;
}

// Splits at blanks and raises to capitals, which the comparisons with calls and words rely on. A
// run of blanks gives no empty word.
std::vector<std::string> Tokens(std::string_view text) {
  std::vector<std::string> tokens;
  std::string word;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (!word.empty()) tokens.push_back(std::move(word));
      // A string moved from is left in an unspecified state; clearing it makes it usable for the
      // next word.
      word.clear();
    } else {
      word += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
  }
  if (!word.empty()) tokens.push_back(std::move(word));
  return tokens;
}

bool HasDigit(std::string_view s) { return s.find_first_of("0123456789") != std::string_view::npos; }
bool HasLetter(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Figures sent as numbers are, cut ("5NN", "TT7") or not.
bool Numberish(std::string_view s) { return s.find_first_not_of("0123456789TN") == std::string_view::npos; }

// A call or a part of one: letters and figures, starting with a letter
// or with a figure and a letter (9A3BC); not a report, a serial, a class
// ("2A") or a prefecture and power ("10M").
bool Callish(std::string_view s) {
  // "9A3BC" passes by its second character, a letter, and the figure in the "3BC" after it. "2A"
  // is too short for that, "10M" has a figure second, and "5NN" is already out as a number.
  auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
  if (!HasDigit(s) || !HasLetter(s) || Numberish(s)) return false;
  if (letter(s[0])) return true;
  return s.size() >= 3 && letter(s[1]) && HasDigit(s.substr(2));
}

// The least number of characters to insert, drop or change. One row of the table is kept: row[j]
// is the distance from the part of a read so far to the first j characters of b, and diagonal
// saves the value up and to the left before it is overwritten.
int EditDistance(std::string_view a, std::string_view b) {
  std::vector<int> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const int up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return row[b.size()];
}

// A call sent wrong that its station still takes for its own: one
// character off in a short call, two in a longer one.
bool CloseCall(std::string_view sent, std::string_view call) {
  // Short words and words without a figure are refused first, so that ordinary text is not taken
  // for a wrong call. The allowance goes by the station's real call: 9A3BC takes "9A3BD" but not
  // "9A3XD", while the six characters of 9A3BCD allow two errors.
  if (sent.size() < 3 || !HasDigit(sent)) return false;
  return EditDistance(sent, call) <= (call.size() <= 5 ? 1 : 2);
}

int Poisson(Rng& rng, double mean) {
  // Knuth's product of uniforms; the means here are small.
  const double limit = std::exp(-mean);
  // With mean 1 the limit is about 0.368; draws of 0.8, 0.6 and 0.5 give products 0.8, 0.48 and
  // 0.24, so the answer is 2.
  int n = 0;
  for (double p = rng.Uniform(); p > limit; p *= rng.Uniform()) ++n;
  return n;
}

}  // namespace

// Gathers every problem instead of stopping at the first, so that all can be shown together.
std::vector<std::string> RunnerSetup::Check() const {
  std::vector<std::string> problems;
  // High-speed and contact runs take a contest row of their own in Make, so the name in the setup
  // does not matter to them.
  if (!FindContest(contest) && mode != RunMode::kHighSpeed && mode != RunMode::kContact) {
    problems.push_back("unknown contest '" + contest + "'");
  }
  if (activity < kMinActivity || activity > kMaxActivity) {
    problems.push_back("activity " + std::to_string(activity) + " is not within " +
                       std::to_string(kMinActivity) + " to " + std::to_string(kMaxActivity));
  }
  if (minutes < 1) problems.push_back("a competition of " + std::to_string(minutes) + " minutes");
  if (callers.wpm < kMinSpeedWpm || callers.wpm > kMaxSpeedWpm) {
    problems.push_back("speed " + ShownConditionNumber(callers.wpm) + " WPM is not within " +
                       std::to_string(kMinSpeedWpm) + " to " + std::to_string(kMaxSpeedWpm));
  }
  if (callers.bandwidth_hz < kMinBandwidthHz || callers.bandwidth_hz > kMaxBandwidthHz) {
    problems.push_back("bandwidth " + ShownConditionNumber(callers.bandwidth_hz) + " Hz is not within " +
                       ShownConditionNumber(kMinBandwidthHz) + " to " +
                       ShownConditionNumber(kMaxBandwidthHz));
  }
  if (my_call.empty()) problems.push_back("no call of the operator's own");
  return problems;
}

std::optional<Runner> Runner::Make(const RunnerSetup& setup, const CodeTable& table,
                                   std::vector<std::string>* problems) {
  std::vector<std::string> found = setup.Check();
  if (found.empty()) {
    // Stream 0 serves this test alone, so trying out a call does not shift any draw of the run
    // itself.
    Rng probe(setup.seed, 0);
    if (DrawCall(probe, &table).call.empty()) found.push_back("the code table keys no call");
  }
  // Replaces what the caller's list held, and so empties it on success.
  if (problems) *problems = found;
  if (!found.empty()) return std::nullopt;
  // The row is dereferenced below. Check has made sure that the setup's contest is found, but the
  // "hst" and "qso" rows are taken as given and must stay in the contest table.
  const Contest* row = setup.mode == RunMode::kHighSpeed ? FindContest("hst")
                       : setup.mode == RunMode::kContact ? FindContest("qso")
                                                         : FindContest(setup.contest);
  return Runner(setup, *row, table);
}

Runner::Runner(const RunnerSetup& setup, const Contest& contest, const CodeTable& table)
    : setup_(setup),
      contest_(&contest),
      table_(table),
      arrivals_(setup.seed, kArrivalStream),
      high_speed_wpm_(static_cast<int>(std::lround(setup.callers.wpm))) {
  // The operator's call is compared with what is sent, which is read in
  // capitals.
  for (char& c : setup_.my_call) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The length of a text at a speed, which sets the end of a transmission and the wait after a call.
// "EE" is 1 + 3 + 1 units, the last character's gap taken off again; at 20 WPM a unit is 60 ms, so
// it lasts 300 ms.
double Runner::KeyedMs(std::string_view text, int wpm) const {
  // Units of the PARIS standard: a dot 1, a dash 3, 1 between elements,
  // 3 between characters, 7 between words.
  double units = 0;
  bool in_word = false;
  for (const char c : text) {
    if (c == ' ') {
      // Only the first blank after a character adds to the gap, so leading and doubled blanks take
      // no time.
      if (in_word) units += 4;  // 3 already counted after the character
      in_word = false;
      continue;
    }
    const std::string code = table_.FindCode(std::string(1, c));
    for (std::size_t i = 0; i < code.size(); ++i) units += (code[i] == '-' ? 3 : 1) + (i + 1 < code.size());
    units += 3;
    in_word = true;
  }
  if (units >= 3) units -= 3;  // nothing after the last character
  return units * 1200.0 / std::max(1, wpm);
}

// A station that has gone keeps its place in callers_ and presence_; indices in events and
// transmissions therefore stay valid for the whole run.
bool Runner::Active(int station) const {
  return presence_[static_cast<std::size_t>(station)].state != State::kGone;
}

int Runner::Speed(int station) const {
  const Presence& p = presence_[static_cast<std::size_t>(station)];
  // Asked to slow down, a station goes to three quarters of its speed, 28 to 21 WPM, but not below
  // the slowest allowed. It is a flag and not a changed speed, so asking twice slows it once.
  return p.qrs ? std::max(kMinSpeedWpm, static_cast<int>(std::lround(p.wpm * 0.75))) : p.wpm;
}

std::string Runner::CallText(int station, int times) const {
  const std::string& call = callers_[static_cast<std::size_t>(station)].station.call;
  // In a contact the call is a full over of its own and times is not used.
  if (setup_.mode == RunMode::kContact) return Keyable(setup_.my_call + " DE " + call + " " + call + " K");
  std::string text;
  for (int i = 0; i < times; ++i) text += (i ? " " : "") + call;
  return text;
}

std::string Runner::ExchangeText(int station) {
  Presence& p = presence_[static_cast<std::size_t>(station)];
  const Caller& c = callers_[static_cast<std::size_t>(station)];
  const std::string exchange = KeyedExchange(*contest_, c.exchange, c.cut_numbers);
  // With nothing to give, the station still acknowledges.
  if (exchange.empty()) return "R";
  const std::uint64_t lead = p.rng.Below(10);
  // Three in ten begin with "TU", two in ten with "R", and half send the exchange bare.
  return (lead < 3 ? "TU " : lead < 5 ? "R " : "") + exchange;
}

// Adds one entry to callers_ and one to presence_, which must grow together, and returns their
// shared index. The caller is only present after this; its first call is planned by Prompt or, in
// a contact, likewise from there.
int Runner::NewCaller(double at_ms) {
  const int index = static_cast<int>(callers_.size());
  Presence p;
  p.rng = Rng(setup_.seed, kCallerStreamBase + 2 * static_cast<std::uint64_t>(index) + 1);
  // A station worked before may call again.
  std::vector<int> worked;
  for (std::size_t i = 0; i < callers_.size(); ++i) {
    // Stations that have gone after being told their call was copied are the ones that may come
    // back. The return gets a new index, and the old entry stays gone.
    if (!Active(static_cast<int>(i)) && presence_[i].addressed) worked.push_back(static_cast<int>(i));
  }
  if (!worked.empty() && arrivals_.Uniform() < kDupeShare) {
    Caller again = callers_[static_cast<std::size_t>(worked[arrivals_.Below(worked.size())])];
    callers_.push_back(again);
    p.dupe = true;
  } else {
    Rng who(setup_.seed, kCallerStreamBase + 2 * static_cast<std::uint64_t>(index));
    const int minutes = static_cast<int>(at_ms / 60000);
    // The range of serial numbers widens as the run goes on: 1 to 100 in the first minute, 1 to
    // 250 after ten.
    const int serial = 1 + static_cast<int>(who.Below(static_cast<std::uint64_t>(100 + 15 * minutes)));
    callers_.push_back(DrawCaller(setup_.callers, *contest_, serial, table_, who));
    // The speed is replaced after the draw, so the rest of who the caller is does not depend on
    // the mode's speed.
    if (setup_.mode == RunMode::kHighSpeed) callers_.back().wpm = high_speed_wpm_;
    if (setup_.mode == RunMode::kContact) callers_.back().details = DrawContactDetails(who);
  }
  const Caller& c = callers_.back();
  p.calls_left = c.patience;
  p.wpm = c.wpm;
  presence_.push_back(std::move(p));
  events_.push_back({RunnerEvent::Kind::kJoined, at_ms, index, c.station.call});
  return index;
}

// Brings new stations but plans nothing for them; Send follows it with Prompt, which makes them
// call.
void Runner::Arrive(double at_ms) {
  int active = 0;
  for (std::size_t i = 0; i < callers_.size(); ++i) active += Active(static_cast<int>(i));
  int coming = 0;
  switch (setup_.mode) {
    case RunMode::kCompetition:
      // No one new comes once the time is up, while stations already there may still be worked.
      if (Finished(at_ms)) return;
      [[fallthrough]];
    case RunMode::kPileUp: {
      // A pile grows only so far: past that, callers give up as fast as
      // others come.
      const int most = 2 * setup_.activity + 2;
      // At activity 3 the pile holds at most 8, so with 6 present no more than 2 join, whatever
      // the draw says.
      coming = std::min(Poisson(arrivals_, kCallersPerActivity * setup_.activity), most - active);
      break;
    }
    case RunMode::kSingle:
    case RunMode::kHighSpeed:
    case RunMode::kContact:
      // These modes have one station at a time: the next comes only when the last has gone.
      coming = active == 0 ? 1 : 0;
      break;
  }
  for (int i = 0; i < coming; ++i) NewCaller(at_ms);
}

// order_ numbers the entries as they are planned, and Advance uses it to settle equal times the
// same way on each run.
void Runner::Plan(int station, double at_ms, std::string text, bool exchange) {
  plan_.push_back({at_ms, station, true, exchange, std::move(text), order_++});
}

// A decision makes no sound. When it comes due, Advance has the station call again or give up.
void Runner::PlanDecision(int station, double at_ms) {
  plan_.push_back({at_ms, station, false, false, {}, order_++});
}

// Spends one of the station's calls, plans the call, and plans a decision for when it has ended
// and a wait has passed. If the operator begins before then, Send drops the decision and the words
// of that over settle what follows.
void Runner::CallAgain(int station, double at_ms) {
  Presence& p = presence_[static_cast<std::size_t>(station)];
  const Caller& c = callers_[static_cast<std::size_t>(station)];
  --p.calls_left;
  p.state = State::kCalling;
  const std::string text = CallText(station, c.lid ? 2 : 1);
  Plan(station, at_ms, text);
  // After its last call it waits longer before it gives up.
  PlanDecision(station, at_ms + KeyedMs(text, Speed(station)) +
                            (p.calls_left > 0 ? p.rng.Uniform(1500, 3500) : p.rng.Uniform(5000, 9000)));
}

// Takes the station out of the run for good and drops what it had planned, so nothing of it starts
// afterwards. It does not touch partner_: whoever dismisses the partner must clear that first.
void Runner::Leave(int station, double at_ms, std::string why) {
  Presence& p = presence_[static_cast<std::size_t>(station)];
  // Keeps a second leaving from being reported as another event.
  if (p.state == State::kGone) return;
  p.state = State::kGone;
  std::erase_if(plan_, [&](const Planned& planned) { return planned.station == station; });
  events_.push_back({RunnerEvent::Kind::kLeft, at_ms, station, std::move(why)});
}

// Has every station present, save the partner, call after the operator's over, each after its own
// reaction and up to 400 ms more, so that they do not all start together. A station with no calls
// left goes instead.
void Runner::Prompt(double end_ms, bool after_tu, double start_ms) {
  for (std::size_t i = 0; i < callers_.size(); ++i) {
    const int station = static_cast<int>(i);
    Presence& p = presence_[i];
    if (p.state == State::kGone || station == partner_) continue;
    if (p.calls_left <= 0) {
      Leave(station, end_ms, "gave up");
      continue;
    }
    const Caller& c = callers_[i];
    double at = end_ms + c.reaction_ms + p.rng.Uniform(0, 400);
    if (after_tu && c.tail_ender) {
      // Right on the TU's heels; with break-in, over its last letters.
      at = setup_.qsk ? std::max(start_ms, end_ms - p.rng.Uniform(0, 250)) : end_ms + p.rng.Uniform(30, 120);
    }
    CallAgain(station, at);
  }
}

// Closes the contact under way, if there is one. The station logs it and goes when both exchanges
// have passed, goes without logging when one is lacking, and stays in the pile when its call was
// never confirmed.
void Runner::EndContact(double at_ms) {
  if (partner_ == kOperator) return;
  const int station = partner_;
  Presence& p = presence_[static_cast<std::size_t>(station)];
  const Caller& c = callers_[static_cast<std::size_t>(station)];
  partner_ = kOperator;
  if (!p.addressed) {
    // It was never told its call was copied: it keeps calling.
    p.state = State::kCalling;
    return;
  }
  // Send sets the first when the operator's exchange is heard, Advance the second when the
  // station's own begins to sound. A TU sent before that reply has begun therefore leaves the
  // contact incomplete.
  if (p.exchange_heard && p.exchange_sent) {
    their_logs_.push_back({at_ms, c.station.call, c.exchange, Speed(station), p.repeated});
    events_.push_back({RunnerEvent::Kind::kLogged, at_ms, station, c.station.call});
    if (setup_.mode == RunMode::kHighSpeed) {
      // Each contact logged makes the next new caller faster, up to the top speed.
      high_speed_wpm_ = std::min(kMaxSpeedWpm, high_speed_wpm_ + kHighSpeedStepWpm);
    }
    Leave(station, at_ms, "worked");
  } else {
    Leave(station, at_ms, "not complete");
  }
}

// Settles the plan up to the over's start, sorts its words into flags, calls and parts of calls,
// finds the station meant, and ends the contact under way if the words do so. Then the first case
// that fits answers: the partner, a newly named station, the stations matching a part, or the
// whole pile. Answers are timed from end_ms, and start_ms separates what had begun from what is
// held back.
void Runner::Send(std::string_view text, double start_ms, double end_ms) {
  // What was to happen before the operator began happens first.
  Advance(start_ms, false);
  events_.push_back({RunnerEvent::Kind::kSent, start_ms, kOperator, std::string(text)});
  // Who had not begun when the operator began holds back to listen.
  std::erase_if(plan_, [&](const Planned& p) { return p.at_ms >= start_ms; });

  if (setup_.mode == RunMode::kContact) {
    const std::vector<std::string> tokens = Tokens(text);
    // Only a CQ outside a contact calls for a station; inside one it is read as part of an
    // ordinary over.
    if (std::find(tokens.begin(), tokens.end(), "CQ") != tokens.end() && partner_ == kOperator) {
      Arrive(end_ms);
      Prompt(end_ms, false, start_ms);
    } else {
      ContactOver(tokens, end_ms);
    }
    KeepCalling(end_ms);
    return;
  }

  bool cq = false, qrz = false, tu = false, b4 = false, again = false, nr = false, call_q = false,
       qrs = false, exchange = false;
  std::vector<std::string> calls;      // whole or wrong calls
  std::vector<std::string> fragments;  // parts asked for
  for (const std::string& t : Tokens(text)) {
    // The operator's own call must not count as a station's call or as an exchange.
    if (t == setup_.my_call) continue;
    // The order of these tests matters. "NR?" and "QRZ?" have to be known before the test for a
    // closing "?", which would make them parts of calls. What no test claims is the exchange: in
    // "9A3BC 5NN 12" the first word is a call and the other two set exchange.
    if (t == "CQ" || t == "TEST") cq = true;
    else if (t == "QRZ" || t == "QRZ?") qrz = true;
    else if (t == "TU" || t == "TNX" || t == "TKS" || t == "73") tu = true;
    else if (t == "B4") b4 = true;
    else if (t == "?" || t == "AGN" || t == "AGN?") again = true;
    else if (t == "NR?" || t == "NR") nr = true;
    else if (t == "CALL?" || t == "CL?") call_q = true;
    else if (t == "QRS") qrs = true;
    else if (ProcedureWords().contains(t)) continue;
    else if (t.size() >= 3 && t.back() == '?') fragments.push_back(t.substr(0, t.size() - 1));
    else if (Callish(t)) calls.push_back(t);
    else exchange = true;
  }

  // The station the text names: its whole call, else one close to it.
  int named = kOperator;
  // The first close match is held while the search goes on; an exact match, even of a later word
  // or station, replaces it and ends the search.
  bool named_exactly = false;
  for (const std::string& t : calls) {
    for (std::size_t i = 0; i < callers_.size() && !named_exactly; ++i) {
      if (!Active(static_cast<int>(i))) continue;
      if (callers_[i].station.call == t) {
        named = static_cast<int>(i);
        named_exactly = true;
      } else if (named == kOperator && CloseCall(t, callers_[i].station.call)) {
        named = static_cast<int>(i);
      }
    }
  }
  // A part of a call that names no station, like "K1", asks as "K1?" does.
  for (const std::string& t : calls) {
    // Only a short word or one ending in a figure is treated so. A whole call that no one present
    // has, ending in a letter, is not looked for as a part.
    if (named == kOperator && (t.size() <= 3 || HasDigit(t.substr(t.size() - 1)))) fragments.push_back(t);
  }
  std::vector<int> fitting;
  for (const std::string& f : fragments) {
    if (f.empty()) continue;
    for (std::size_t i = 0; i < callers_.size(); ++i) {
      const int station = static_cast<int>(i);
      // The part may stand anywhere in the call. Each station is listed once even when several
      // parts fit it, or it would call twice.
      if (Active(station) && callers_[i].station.call.find(f) != std::string::npos &&
          std::find(fitting.begin(), fitting.end(), station) == fitting.end()) {
        fitting.push_back(station);
      }
    }
  }

  // The contact under way ends with a TU, a CQ or a QRZ, or when the
  // operator turns to another station.
  if (partner_ != kOperator) {
    // Asking for a part of the partner's own call does not end the contact: with 9A3BC as partner
    // "9A?" keeps it, whoever else fits, while a part that fits only others ends it.
    const bool others = (named != kOperator && named != partner_) ||
                        (!fitting.empty() && std::find(fitting.begin(), fitting.end(), partner_) == fitting.end());
    // EndContact clears partner_, so the code below goes on as if no contact were open. With
    // another station as partner, "TU 9A3BC 5NN" thus ends one contact and opens the next in a
    // single over.
    if (tu || cq || qrz || others) EndContact(end_ms);
  }

  if (partner_ != kOperator) {
    const int station = partner_;
    Presence& p = presence_[static_cast<std::size_t>(station)];
    const Caller& c = callers_[static_cast<std::size_t>(station)];
    // The partner takes "B4" only if it has indeed called before; otherwise it answers the rest of
    // the over.
    if (b4 && p.dupe) {
      partner_ = kOperator;
      Leave(station, end_ms, "B4");
      KeepCalling(end_ms);
      return;
    }
    if (exchange) p.exchange_heard = true;
    if (qrs) p.qrs = true;
    std::string reply;
    bool is_exchange = false;
    // Its call was sent wrong again and never confirmed, so it repeats the call and gives no
    // exchange. The repeat is noted in its log entry.
    if (named == station && !named_exactly && !p.addressed) {
      reply = CallText(station, 1 + static_cast<int>(p.rng.Below(2)));
      p.repeated = true;
    } else {
      // Set before the reply is chosen, so that a call now sent right is answered with the
      // exchange at once.
      if (named == station && named_exactly) p.addressed = true;
      if (nr) {
        // The exchange without the report, twice.
        std::string numbers = KeyedExchange(*contest_, c.exchange, c.cut_numbers);
        // An exchange keyed "5NN 012" is answered "012 012".
        if (numbers.starts_with("5NN ")) numbers.erase(0, 4);
        reply = numbers.empty() ? "R" : numbers + " " + numbers;
        is_exchange = p.addressed;
      } else if (call_q) {
        reply = CallText(station, 2);
      } else if ((again || qrs) && !p.last_text.empty()) {
        // last_text is set when a transmission begins, so this repeats what was last started, not
        // an answer that was dropped. Whether it was the exchange is carried along, so the repeat
        // can complete the contact.
        reply = p.last_text;
        is_exchange = p.last_was_exchange;
      } else if (p.addressed) {
        reply = ExchangeText(station);
        is_exchange = true;
      } else {
        reply = CallText(station, 1);
      }
    }
    Plan(station, end_ms + c.reaction_ms, reply, is_exchange);
  } else if (named != kOperator) {
    const int station = named;
    Presence& p = presence_[static_cast<std::size_t>(station)];
    const Caller& c = callers_[static_cast<std::size_t>(station)];
    if (b4) {
      Leave(station, end_ms, "B4");
    } else {
      // Must be set before the reply comes due: Advance counts an exchange as sent only when it is
      // the partner's.
      partner_ = station;
      p.state = State::kWorking;
      // A contest without exchange fields gives the operator nothing to send, so that half counts
      // as done from the start.
      p.exchange_heard = exchange || contest_->fields.empty();
      if (qrs) p.qrs = true;
      // A call one off is corrected by most; the less skilled take it.
      const bool corrects = !named_exactly && p.rng.Uniform() < 0.6 + 0.4 * c.skill;
      std::string reply;
      bool is_exchange = false;
      if (corrects) {
        reply = CallText(station, 1 + static_cast<int>(p.rng.Below(2)));
        p.repeated = true;
      } else {
        p.addressed = true;
        // At most three in ten, for skill 0, and none at skill 1. Until a later over brings an
        // exchange, the contact cannot be logged.
        if (exchange && p.rng.Uniform() < 0.3 * (1 - c.skill)) {
          // It missed the operator's exchange and asks for it.
          p.exchange_heard = false;
          reply = p.rng.Below(2) ? "NR?" : "AGN?";
        } else {
          reply = ExchangeText(station);
          is_exchange = true;
        }
      }
      Plan(station, end_ms + c.reaction_ms, reply, is_exchange);
    }
  } else if (!fitting.empty()) {
    // All that fit answer, so one part of a call may bring several at once. None becomes the
    // partner until it is named.
    for (const int station : fitting) {
      const Caller& c = callers_[static_cast<std::size_t>(station)];
      if (qrs) presence_[static_cast<std::size_t>(station)].qrs = true;
      CallAgain(station, end_ms + c.reaction_ms);
    }
  } else if (cq || qrz || tu || again || call_q || qrs) {
    if (qrs) {
      for (Presence& p : presence_) p.qrs = true;
    }
    // Newcomers arrive before Prompt so that they call in this same round. A QRZ or a "?" brings
    // no one new and only stirs those present.
    if (cq || tu) Arrive(end_ms);
    Prompt(end_ms, tu && !cq, start_ms);
  }

  // Out of turn: a LID calls over the contact under way.
  if (partner_ != kOperator) {
    for (std::size_t i = 0; i < callers_.size(); ++i) {
      const int station = static_cast<int>(i);
      Presence& p = presence_[i];
      if (!callers_[i].lid || station == partner_ || !Active(station) || p.rng.Uniform() >= 0.4) continue;
      // With break-in it starts inside the operator's over: for one from 10000 to 12000 ms,
      // between 10600 and 11800 ms. Without it, it waits half its reaction time and so calls
      // early.
      const double at = setup_.qsk ? start_ms + p.rng.Uniform(0.3, 0.9) * (end_ms - start_ms)
                                   : end_ms + 0.5 * callers_[i].reaction_ms;
      Plan(station, at, CallText(station, 2));
    }
  }
  KeepCalling(end_ms);
}

// Send drops the decisions that lay after its start. Without a new one here, a station the over
// passed by would stay in the pile for good, neither calling nor giving up.
void Runner::KeepCalling(double end_ms) {
  // Whoever is calling and has nothing planned calls again if the
  // operator falls silent.
  for (std::size_t i = 0; i < callers_.size(); ++i) {
    const int station = static_cast<int>(i);
    if (!Active(station) || station == partner_) continue;
    // Only decisions count. A transmission alone would leave the station without a next step once
    // it had sounded.
    const bool planned = std::any_of(plan_.begin(), plan_.end(),
                                     [&](const Planned& p) { return p.station == station && !p.transmit; });
    if (!planned) PlanDecision(station, end_ms + presence_[i].rng.Uniform(4000, 8000));
  }
}

// Drops characters the code table has no code for, and the leading, doubled and trailing blanks
// that this may leave: where "=" cannot be keyed, "R = K" becomes "R K".
std::string Runner::Keyable(std::string text) const {
  std::string out;
  for (const char c : text) {
    if (c == ' ' ? !out.empty() && out.back() != ' ' : TableKeys(table_, std::string_view(&c, 1))) out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Answers one over in contact mode, where Arrive lets in one station at a time, so the first
// active one is the station. Until its exact call is heard it only repeats its call; from then on
// it answers with whole overs, remembers what it has been told, and goes after a farewell.
void Runner::ContactOver(const std::vector<std::string>& tokens, double end_ms) {
  int station = kOperator;
  for (std::size_t i = 0; i < callers_.size() && station == kOperator; ++i) {
    if (Active(static_cast<int>(i))) station = static_cast<int>(i);
  }
  if (station == kOperator) return;
  Presence& p = presence_[static_cast<std::size_t>(station)];
  const Caller& c = callers_[static_cast<std::size_t>(station)];
  const std::string& call = c.station.call;
  auto has = [&](std::string_view word) { return std::find(tokens.begin(), tokens.end(), word) != tokens.end(); };
  // The word after `key` (past "IS", "HR", "HERE", "NR"), or empty.
  auto after = [&](std::string_view key) -> std::string {
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
      if (tokens[i] != key) continue;
      std::size_t j = i + 1;
      while (j < tokens.size() && (tokens[j] == "IS" || tokens[j] == "HR" || tokens[j] == "HERE" || tokens[j] == "NR")) ++j;
      // A question is not an answer: in "QTH QTH?" the word after the key is passed over, and with
      // no other found the result is empty.
      if (j < tokens.size() && !tokens[j].ends_with("?")) return tokens[j];
    }
    return "";
  };
  const bool again = has("?") || has("AGN") || has("QRZ?");
  if (has("QRS")) p.qrs = true;
  const double at = end_ms + c.reaction_ms;

  if (!p.addressed) {
    const bool named = has(call);
    bool close = false;
    // The operator's call is left out because it may itself be only a character or two off the
    // station's.
    for (const std::string& t : tokens) close = close || (t != setup_.my_call && CloseCall(t, call));
    if (named) {
      p.addressed = true;
      partner_ = station;
      p.state = State::kWorking;
    } else {
      // An over that neither comes near its call nor asks for a repeat gets no reply; KeepCalling
      // then sees to its next try.
      if (close || again || has("QRS")) Plan(station, at, CallText(station, 1));
      return;
    }
  } else if (again && tokens.size() <= 2 && !p.last_text.empty()) {
    Plan(station, at, p.last_text);
    return;
  }

  if (const std::string name = after("NAME"); !name.empty()) p.operator_name = name;
  if (const std::string name = after("OP"); !name.empty()) p.operator_name = name;
  if (!after("QTH").empty()) p.operator_qth = true;
  const std::string you = p.operator_name.empty() ? "OM" : p.operator_name;
  // The contest row behind this mode has to give three fields in this order: report, name and QTH.
  const std::string& report = c.exchange[0];
  const std::string& name = c.exchange[1];
  const std::string& qth = c.exchange[2];
  const std::string sign = setup_.my_call + " DE " + call;

  if (has("73") || has("SK") || has("GB") || has("CUL")) {
    Plan(station, at, Keyable("R " + you + " TNX FER QSO ES 73 GL = " + sign + " E E"));
    their_logs_.push_back({end_ms, call, c.exchange, Speed(station), p.repeated});
    events_.push_back({RunnerEvent::Kind::kLogged, end_ms, station, call});
    // It goes once its last over is sent: the over stays planned.
    partner_ = kOperator;
    // Set here directly because Leave would also drop the farewell just planned. Advance sends a
    // planned transmission even when its station has gone.
    p.state = State::kGone;
    events_.push_back({RunnerEvent::Kind::kLeft, end_ms, station, "worked"});
    return;
  }

  // The first over gives report, name and QTH unasked. Later ones repeat them only on request.
  std::string over = sign + " = ";
  const bool asked_rig = has("RIG?"), asked_wx = has("WX?");
  if (p.overs == 0) {
    static constexpr std::string_view kGreetings[] = {"GM", "GA", "GE"};
    over += "R " + std::string(kGreetings[p.rng.Below(3)]) + " " + you + " TNX FER CALL = UR RST " + report +
            " " + report + " = NAME " + name + " " + name + " = QTH " + qth + " " + qth + " = ";
  } else {
    over += "R R " + you + " FB = ";
    if (has("NAME?")) over += "NAME " + name + " " + name + " = ";
    if (has("QTH?")) over += "QTH " + qth + " " + qth + " = ";
    if (has("RST?")) over += "UR RST " + report + " " + report + " = ";
  }
  // In the second over rig and weather both come unasked, but a question about one of them brings
  // that one alone.
  if (asked_rig || (p.overs == 1 && !asked_wx)) over += "RIG " + c.details.rig + " ANT " + c.details.antenna + " = ";
  if (asked_wx || (p.overs == 1 && !asked_rig)) over += "WX " + c.details.weather + " = ";
  // It asks back for what it has not been told.
  if (p.operator_name.empty()) {
    over += "UR NAME? ";
  } else if (!p.operator_qth) {
    over += "UR QTH? ";
  }
  over += (p.overs == 0 ? "HW? " : "") + sign + " K";
  // Counted after the text is built, so the tests above see 0 in the first over and 1 in the
  // second.
  ++p.overs;
  Plan(station, at, Keyable(over), true);
}

// Made when the transmission comes due and not when it is planned, so a QRS heard in between
// already sets its speed and its end.
Transmission Runner::Keyed(const Planned& p) const {
  const Caller& c = callers_[static_cast<std::size_t>(p.station)];
  Transmission t;
  t.station = p.station;
  t.text = p.text;
  t.start_ms = p.at_ms;
  t.wpm = Speed(p.station);
  t.end_ms = p.at_ms + KeyedMs(p.text, t.wpm);
  t.pitch_offset_hz = c.pitch_offset_hz;
  t.snr_db = c.snr_db;
  t.fading = c.fading;
  t.fist = c.fist;
  t.sound_seed = c.sound_seed;
  return t;
}

// Carries out the plan up to until_ms, earliest first. What a step plans is picked up by the same
// loop if it falls within the time, so one call may bring a station through several calls and its
// leaving.
void Runner::Advance(double until_ms, bool through) {
  for (;;) {
    auto next = std::min_element(plan_.begin(), plan_.end(), [](const Planned& a, const Planned& b) {
      return a.at_ms != b.at_ms ? a.at_ms < b.at_ms : a.order < b.order;
    });
    // Without through, an entry exactly at until_ms stays: Send needs that, as a station due at
    // the moment the operator starts has to hold back.
    if (next == plan_.end() || next->at_ms > until_ms || (!through && next->at_ms == until_ms)) break;
    // Copied out before the erase, since the steps below add to and remove from plan_, which would
    // invalidate a reference into it.
    const Planned p = *next;
    plan_.erase(next);
    Presence& presence = presence_[static_cast<std::size_t>(p.station)];
    if (p.transmit) {
      Transmission t = Keyed(p);
      presence.last_text = t.text;
      presence.last_was_exchange = p.exchange;
      // Sending counts from the moment it begins, and only while the contact is still open.
      if (p.exchange && p.station == partner_) presence.exchange_sent = true;
      events_.push_back({RunnerEvent::Kind::kSent, t.start_ms, t.station, t.text});
      ready_.push_back(std::move(t));
    } else if (presence.state != State::kGone && p.station != partner_) {
      // The operator said nothing since: call again, or give up.
      if (presence.calls_left > 0) {
        CallAgain(p.station, p.at_ms);
      } else {
        Leave(p.station, p.at_ms, "gave up");
      }
    }
  }
}

// Gives the calls in a transmission as they are spoken, joined by commas, and nothing for the
// operator's own texts or those without a call, such as a bare exchange.
std::optional<std::string> Runner::SpokenAnswer(const Transmission& t) {
  if (t.station == kOperator) return std::nullopt;
  std::string said;
  for (const std::string& word : Tokens(t.text)) {
    if (!Callish(word)) continue;
    std::vector<std::string> characters;
    ForEachChar(word, [&](std::string_view c) { characters.emplace_back(c); });
    if (!said.empty()) said += ", ";
    said += SpokenForm(characters, SpeakUnit::kGroup);
  }
  if (said.empty()) return std::nullopt;
  return said;
}

// Puts off what is planned from from_ms on by the length of the pause, keeping the order and the
// distances: with a hold from 5000 to 7000 ms, a call at 5600 moves to 7600. What was due earlier
// is carried out first at its own time.
void Runner::Hold(double from_ms, double until_ms) {
  // Written as a negation so that a time that is not a number also changes nothing.
  if (!(until_ms > from_ms)) return;
  Advance(from_ms, false);
  for (Planned& p : plan_) {
    if (p.at_ms >= from_ms) p.at_ms += until_ms - from_ms;
  }
}

// Carries out the plan through now_ms and hands over each transmission once, removing it from
// ready_.
std::vector<Transmission> Runner::Due(double now_ms) {
  Advance(now_ms, true);
  std::vector<Transmission> due;
  std::erase_if(ready_, [&](Transmission& t) {
    // Send and Hold may have run the plan past now_ms, so a transmission can be ready before its
    // start; it waits here for a later call.
    if (t.start_ms > now_ms) return false;
    due.push_back(std::move(t));
    return true;
  });
  return due;
}

// The next time at which anything is planned, silent decisions included, so a sound need not
// follow. Transmissions already in ready_ are not counted.
std::optional<double> Runner::NextMs() const {
  std::optional<double> next;
  for (const Planned& p : plan_) {
    if (!next || p.at_ms < *next) next = p.at_ms;
  }
  return next;
}

// Only a competition ends by the clock: 10 minutes are over at 600000 ms, that instant included.
bool Runner::Finished(double now_ms) const {
  return setup_.mode == RunMode::kCompetition && now_ms >= setup_.minutes * 60000.0;
}

}  // namespace vellicord
