// The skimmer on any samples at any rate: whatever comes in (numbers far
// beyond full scale, infinities, NaNs, silence, blocks of any size), it
// neither crashes nor hands on a signal or a character that makes no sense:
// pitches in the band, finite levels, each signal's key-downs in order and
// within the audio fed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "receive/skimmer.h"

using namespace vellicord;

namespace {

constexpr int kRates[] = {8000, 11025, 22050, 44100, 48000, 96000, 192000};
// The audio is the samples given, again and again, for this long: long
// enough for the finder's rounds.
constexpr double kSeconds = 4.5;
// A mark the audio starts or ends in has an edge the decoder can only
// guess; the mark itself lies within the audio.
constexpr double kEdgeSlackMs = 50;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 + sizeof(float)) return 0;
  const int rate = kRates[data[0] % std::size(kRates)];
  const std::size_t block = 1 + static_cast<std::size_t>(data[1]) * 37;
  std::vector<float> samples((size - 2) / sizeof(float));
  std::memcpy(samples.data(), data + 2, samples.size() * sizeof(float));

  Skimmer skimmer(fuzz::LettersTable(), rate);
  const auto total = static_cast<std::size_t>(kSeconds * rate);
  std::vector<float> chunk;
  std::map<int, double> last_up;  // by signal
  const auto check = [&](const std::vector<SkimmedChars>& got) {
    for (const SkimmedChars& s : got) {
      for (const DecodedChar& c : s.chars) {
        for (const KeySpan& m : c.marks) {
          FUZZ_CHECK(std::isfinite(m.down_ms) && std::isfinite(m.up_ms) && m.down_ms <= m.up_ms,
                     "a key-down that is no span");
          const auto last = last_up.find(s.id);
          FUZZ_CHECK(last == last_up.end() || m.down_ms >= last->second - 1, "key-downs out of order");
          FUZZ_CHECK(m.up_ms >= -kEdgeSlackMs && m.down_ms <= skimmer.FedMs() + kEdgeSlackMs,
                     "a key-down from " + std::to_string(m.down_ms) + " to " + std::to_string(m.up_ms) +
                         " ms, outside the " + std::to_string(skimmer.FedMs()) + " ms fed");
          last_up[s.id] = m.up_ms;
        }
      }
    }
  };
  for (std::size_t fed = 0; fed < total;) {
    chunk.clear();
    for (std::size_t i = 0; i < block && fed + i < total; ++i) chunk.push_back(samples[(fed + i) % samples.size()]);
    skimmer.Feed(chunk);
    fed += chunk.size();
    check(skimmer.Poll());
  }
  check(skimmer.Finish());
  for (const SkimmedSignal& s : skimmer.Signals()) {
    FUZZ_CHECK(s.pitch_hz >= 150 && s.pitch_hz <= 3050, "a signal outside the band");
    FUZZ_CHECK(std::isfinite(s.snr_db), "an SNR that is no number");
    FUZZ_CHECK(!s.wpm || (std::isfinite(*s.wpm) && *s.wpm > 0), "a speed that is no speed");
  }
  return 0;
}
