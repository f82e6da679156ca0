// What the runner command needs of the runner's settings and macros until
// they are merged: the modes' words and the function keys' texts, expanded.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "runner/runner.h"

namespace vellicord {

// Ties a mode to its word; the table below is the one place where the two are paired.
struct RunModeName {
  RunMode mode;
  const char* stored;  // the command line's word: "pileup"
};

inline constexpr RunModeName kRunModeNames[] = {
    {RunMode::kPileUp, "pileup"},     {RunMode::kSingle, "single"}, {RunMode::kCompetition, "competition"},
    {RunMode::kHighSpeed, "hst"},     {RunMode::kContact, "contact"},
};

inline std::optional<RunMode> RunModeFromName(std::string_view stored) {
  // The match is exact and minds the case: "hst" is found, "HST" gives nullopt.
  for (const RunModeName& m : kRunModeNames) {
    if (stored == m.stored) return m.mode;
  }
  return std::nullopt;
}

inline constexpr std::size_t kMacroCount = 8;
using MacroTexts = std::array<std::string, kMacroCount>;
// In key order, F1 first, so the index is the key's number less one.
inline MacroTexts DefaultMacroTexts() {
  return {"CQ TEST $MYCALL $MYCALL TEST", "$EXCH", "TU $MYCALL", "$MYCALL", "$CALL", "B4", "?", "AGN"};
}

struct MacroValues {
  std::string my_call;
  std::string call;
  int serial = 1;
  std::string exchange;
};

// Copies the text, replacing each $ name. An exchange may hold names itself: "5NN $NR" with serial
// 7 gives "5NN 7". It is expanded with an empty exchange of its own, so $EXCH inside it cannot
// recurse without end.
inline std::string ExpandMacro(std::string_view text, const MacroValues& v) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] != '$') {
      out += text[i++];
      continue;
    }
    // A name runs over letters only, so "$CALL/P" is the call followed by "/P". An unknown name
    // stays, with its $.
    std::size_t end = i + 1;
    while (end < text.size() && ((text[end] >= 'A' && text[end] <= 'Z') || (text[end] >= 'a' && text[end] <= 'z'))) ++end;
    std::string name(text.substr(i + 1, end - i - 1));
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (name == "MYCALL") out += v.my_call;
    else if (name == "CALL") out += v.call;
    else if (name == "NR") out += std::to_string(v.serial);
    else if (name == "EXCH") out += ExpandMacro(v.exchange, {v.my_call, v.call, v.serial, ""});
    else out += text.substr(i, end - i);
    i = end;
  }
  // Covers the values put in as well, so a call given in small letters comes out in capitals.
  for (char& c : out) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return out;
}

}  // namespace vellicord
