/*
 * Decides what Enter sends and turns macro texts into the plain text to be keyed. EnterFor picks
 * an action from the entry line, EnterText maps it to one or two macros and expands each, and
 * EnterLogs tells whether a contact is to be logged after it. The texts come from the caller, with
 * the table's own as defaults. No state is kept here: the next choice rests on the caller having
 * recorded the call sent in EntryState.
 */
#include "runner/macros.h"

#include <cctype>

#include "model/settings_names.h"

namespace vellicord {
namespace {

constexpr MacroRow kRows[] = {
    {Macro::kCq, 1, "CQ", kRunnerCqKey, "CQ TEST $MYCALL $MYCALL TEST"},
    {Macro::kExchange, 2, "Exchange", kRunnerExchangeMacroKey, "$EXCH"},
    {Macro::kTu, 3, "TU", kRunnerTuKey, "TU $MYCALL"},
    {Macro::kMyCall, 4, "My call", kRunnerMyCallMacroKey, "$MYCALL"},
    {Macro::kHisCall, 5, "His call", kRunnerHisCallKey, "$CALL"},
    {Macro::kB4, 6, "B4", kRunnerB4Key, "B4"},
    {Macro::kAgain, 7, "?", kRunnerAgainKey, "?"},
    {Macro::kAgn, 8, "AGN", kRunnerAgnKey, "AGN"},
};

// RowOf and the text arrays index by the enum's value without a search, so a row out of place
// would give a key another's text; this check stops the build instead.
constexpr bool InMacroOrder() {
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if (static_cast<std::size_t>(kRows[i].macro) != i || kRows[i].function_key != static_cast<int>(i) + 1) {
      return false;
    }
  }
  return std::size(kRows) == kMacroCount;
}
static_assert(InMacroOrder(), "kRows is in the order of Macro, F1 first");

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The text with the names put in, once (a value's own "$" is not read
// again), except that $EXCH's text has its own names put in.
std::string PutIn(std::string_view text, const MacroValues& v, bool in_exchange) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '$') {
      out += text[i++];
      continue;
    }
    std::size_t end = i + 1;
    while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
    const std::string name = Upper(text.substr(i + 1, end - i - 1));
    // A name is the letters after the "$": "$CALL?" is $CALL and a "?".
    if (name == "MYCALL") {
      out += v.my_call;
    } else if (name == "CALL") {
      out += v.call;
    } else if (name == "NR") {
      out += std::to_string(v.serial);
    } else if (name == "EXCH" && !in_exchange) {
      // Goes one level deep: with in_exchange set, a $EXCH inside the exchange falls to the last
      // branch and is copied as typed, where expanding it would never end.
      out += PutIn(v.exchange, v, true);
    } else {
      // Also takes a "$" with no letters after it: for "$5" only the "$" is copied here, and the 5
      // follows as plain text.
      out += text.substr(i, end - i);
    }
    i = end;
  }
  return out;
}

}  // namespace

std::span<const MacroRow> MacroRows() { return kRows; }

const MacroRow& RowOf(Macro macro) { return kRows[static_cast<std::size_t>(macro)]; }

MacroTexts DefaultMacroTexts() {
  MacroTexts texts;
  for (std::size_t i = 0; i < kMacroCount; ++i) texts[i] = kRows[i].default_text;
  return texts;
}

std::string ExpandMacro(std::string_view text, const MacroValues& values) {
  // Capitals and blanks are dealt with once the values are in, so they cover the values too:
  // "$CALL $EXCH" with an empty call leaves no blank in front.
  const std::string put = Upper(PutIn(text, values, false));
  std::string out;
  for (const char c : put) {
    const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    if (!blank) {
      out += c;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

EnterAction EnterFor(const EntryState& state) {
  const std::string call = Upper(state.call);
  const bool blank = call.find_first_not_of(' ') == std::string::npos;
  // An empty call wins over the other fields, so a leftover call_sent still leads to the CQ.
  if (blank) return EnterAction::kCq;
  if (state.call_sent.empty()) return EnterAction::kCallAndExchange;
  const bool corrected = Upper(state.call_sent) != call;
  if (!state.exchange_complete) return corrected ? EnterAction::kCallAndExchange : EnterAction::kAskAgain;
  return corrected ? EnterAction::kCallTuAndLog : EnterAction::kTuAndLog;
}

std::string EnterText(EnterAction action, const MacroTexts& texts, const MacroValues& values) {
  auto text = [&](Macro m) { return ExpandMacro(texts[static_cast<std::size_t>(m)], values); };
  // The blank goes in only between two texts, so an empty macro leaves none at the edge.
  auto join = [](std::string a, const std::string& b) {
    if (!a.empty() && !b.empty()) a += ' ';
    return a + b;
  };
  switch (action) {
    case EnterAction::kCq:
      return text(Macro::kCq);
    case EnterAction::kCallAndExchange:
      return join(text(Macro::kHisCall), text(Macro::kExchange));
    case EnterAction::kAskAgain:
      return text(Macro::kAgain);
    case EnterAction::kTuAndLog:
      return text(Macro::kTu);
    case EnterAction::kCallTuAndLog:
      return join(text(Macro::kHisCall), text(Macro::kTu));
  }
  return {};
}

bool EnterLogs(EnterAction action) {
  return action == EnterAction::kTuAndLog || action == EnterAction::kCallTuAndLog;
}

}  // namespace vellicord
