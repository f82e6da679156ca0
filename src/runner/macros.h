// The operator's function-key macros, as a table: each row is a key (F1 to
// F8), what it is for, its text by default and the settings file's key its
// text is kept under. A text names the values of the moment by $MYCALL (the
// operator's call), $CALL (the call in the entry line), $NR (the next
// contact's serial number) and $EXCH (the operator's exchange, itself a text
// that may hold $NR and $MYCALL).
//
// Enter sends what the state of the entry line calls for, one key for a
// whole contact:
//   no call in the entry line                 the CQ
//   a call not yet answered                   his call and the exchange
//   the exchange sent and copied (every       TU, and the contact is logged
//     field filled)                           (with his call first when it
//                                             was corrected since it was sent)
//   a call corrected before the exchange      his call and the exchange again
//     was copied
//   the exchange sent, not all of it copied   the ? fill
// Insert sends his call and the exchange whatever the state.
//
// Plain values and pure functions; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vellicord {

enum class Macro : std::int8_t { kCq, kExchange, kTu, kMyCall, kHisCall, kB4, kAgain, kAgn };
inline constexpr std::size_t kMacroCount = 8;

struct MacroRow {
  Macro macro;
  int function_key;          // 1 for F1
  const char* title;         // what the key bar names it: "CQ"
  const char* stored_key;    // its text's key in the settings file
  const char* default_text;
};

// Every macro, in the order of Macro (F1 to F8).
std::span<const MacroRow> MacroRows();
const MacroRow& RowOf(Macro macro);

// The macros' texts, in the order of Macro.
using MacroTexts = std::array<std::string, kMacroCount>;
MacroTexts DefaultMacroTexts();

// What a macro's text is expanded with.
struct MacroValues {
  std::string my_call;
  std::string call;      // in the entry line
  int serial = 1;        // the next contact's
  std::string exchange;  // the operator's, unexpanded ("5NN $NR")
};

// The text with $MYCALL, $CALL, $NR and $EXCH put in (names in any case; a
// "$" before anything else stays as typed), upper-cased, blanks squeezed
// to one and trimmed.
std::string ExpandMacro(std::string_view text, const MacroValues& values);

// The entry line as Enter reads it.
struct EntryState {
  std::string call;       // as typed
  bool exchange_complete = false;  // every field of the exchange filled
  std::string call_sent;  // the call the exchange went to, empty when none yet
};

enum class EnterAction : std::int8_t {
  kCq,               // sends the CQ
  kCallAndExchange,  // sends his call and the exchange
  kAskAgain,         // sends the ? fill
  kTuAndLog,         // sends TU and logs
  kCallTuAndLog,     // sends the corrected call and TU, and logs
};

EnterAction EnterFor(const EntryState& state);

// What the action sends: the macros it is made of, expanded and joined.
std::string EnterText(EnterAction action, const MacroTexts& texts, const MacroValues& values);
// Whether the action logs the contact once it is sent.
bool EnterLogs(EnterAction action);

}  // namespace vellicord
