// decode-keying and keying with a live key (--midi, --serial): the key
// source's movements keyed through the paddle keyer (the sidetone with
// --sidetone), printed as they are decided (decode-keying) or as key
// timings (keying), until Ctrl+C or the source fails.
// The command line's main thread.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "cli/options.h"
#include "sending/keying_decoder.h"
#include "model/code_table.h"
#include "model/keying.h"

namespace vellicord::cli {

// What decode-keying --json prints at the end.
using DecodedJsonText = std::function<std::string(const std::string& text, const KeyingDecoder& decoder)>;

// Exit status: 0 when Ctrl+C ended it, 1 when the source could not start or
// failed (the message on standard error).
int RunLiveKeys(const Options& options, const CodeTable& table, const KeyingParameters& values,
                bool decode, const std::atomic<bool>& interrupted, const DecodedJsonText& json);

}  // namespace vellicord::cli
