// The runner under any operator's text, in any mode: each line of the input is one
// transmission (the first byte of the line sets the pause before it), the
// run asked every 100 ms between them. Whatever is sent, the stations'
// transmissions come each once, in order of start, none before it is due,
// with text the table keys; the stations logged are stations of the run;
// and the same input gives the same run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "runner/runner.h"

using namespace vellicord;

namespace {

const CodeTable& CallTable() { return fuzz::CallTable(); }

std::vector<RunnerEvent> Run(const std::string& bytes, std::uint64_t seed, bool qsk, RunMode mode) {
  RunnerSetup setup;
  setup.mode = mode;
  setup.seed = seed;
  setup.activity = 9;
  setup.qsk = qsk;
  Runner run = *Runner::Make(setup, CallTable());
  double now = 0, last_start = -1;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    const std::string line = bytes.substr(pos, end - pos);
    pos = end + 1;
    const double pause_ms = line.empty() ? 0 : static_cast<unsigned char>(line[0]) * 40.0;
    const std::string text = line.empty() ? "" : line.substr(1);
    for (const double until = now + pause_ms; now < until;) {
      now = std::min(until, now + 100);
      for (const Transmission& t : run.Due(now)) {
        FUZZ_CHECK(t.start_ms <= now, "a transmission handed out before it is due");
        FUZZ_CHECK(t.start_ms >= last_start, "transmissions out of order");
        FUZZ_CHECK(t.end_ms >= t.start_ms, "a transmission ends before it starts");
        FUZZ_CHECK(TableKeys(CallTable(), t.text), "a station sends what the table does not key: " + t.text);
        last_start = t.start_ms;
      }
    }
    const double sent_end = now + run.KeyedMs(text, 30);
    run.Send(text, now, sent_end);
    now = sent_end;
  }
  run.Due(now + 60000);
  for (const StationQso& q : run.TheirLogs()) {
    bool known = false;
    for (const Caller& c : run.Callers()) known = known || c.station.call == q.call;
    FUZZ_CHECK(known, "a logged station that never called: " + q.call);
  }
  return run.Events();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::uint64_t seed = size > 0 ? data[0] : 1;
  const bool qsk = size > 1 && (data[1] & 1);
  // The second byte's next bits choose the mode: a pile-up, single calls,
  // a competition, a high-speed test or a contact partner.
  const auto mode = static_cast<RunMode>(size > 1 ? (data[1] >> 1) % 5 : 0);
  const auto events = Run(bytes, seed, qsk, mode);
  FUZZ_CHECK(Run(bytes, seed, qsk, mode) == events, "the same input gave another run");
  return 0;
}
