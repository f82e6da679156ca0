// Key timings as text: one key-down a line as "DOWN_MS UP_MS", in ms from
// any origin (decimals and negative numbers allowed), blanks or tabs between
// them; empty lines and lines starting with "#" are skipped, CR LF line ends
// are taken. The command line's decode-keying reads them and keying writes
// them, so the two pipe together.
//
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conditions/fist.h"
#include "sending/keying_decoder.h"
#include "sending/paddle_keyer.h"
#include "model/code_table.h"
#include "model/keying.h"

namespace vellicord {

// No timings text longer than this is read.
inline constexpr std::uint64_t kMaxTimingsBytes = 64ull << 20;

// The key-downs of text, in order. A line that is not two numbers, a
// key-up before its key-down, a key-down before the previous key-up, or a
// number beyond ±1e12 ms is refused: false, with *error naming the line
// ("line 3: ..."), and *spans holding the lines before it.
bool ParseKeyTimings(std::string_view text, std::vector<KeySpan>* spans, std::string* error);

// The lines of spans, each number with at most three decimals and no
// trailing zeros ("120 180.5").
std::string FormatKeyTimings(const std::vector<KeySpan>& spans);

// The key-downs of text keyed by the keyer at keying's lengths, from 0 ms;
// each element's and space's length comes from fist when given (its
// FistModel::Length), else is the nominal one.
std::vector<KeySpan> KeyTextTimings(std::string_view text, const CodeTable& table,
                                    const KeyingCopy& keying, FistModel* fist);

// A paddle closed or opened at t_ms.
struct PaddleEvent {
  double t_ms = 0;
  KeyInput input = KeyInput::kDot;
  bool press = false;
  bool operator==(const PaddleEvent&) const = default;
};

// The paddle presses that key text through the paddle keyer at keying's
// lengths, from 0 ms: each element's paddle closed when the element is due
// and opened halfway through it. In either iambic mode, with or without the
// memories, the keyer then keys what KeyTextTimings gives without a fist.
std::vector<PaddleEvent> KeyTextPaddles(std::string_view text, const CodeTable& table,
                                        const KeyingCopy& keying);

}  // namespace vellicord
