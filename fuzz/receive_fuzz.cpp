// The receiver: any audio, however damaged (NaNs, infinities, values far
// past full scale, clicks, silence), at any rate and in blocks of any size,
// decodes without a crash, a hang or a stall: the input's samples are
// repeated to some seconds of audio, enough for the pitch search, the speed
// estimate and the sequence search to run, and what comes out is sane: the
// pitch within the band searched, the dot within the speeds followed, the
// SNR a number, every character's key-downs in order at times within the
// audio.
//
// Input: a byte for the rate, a byte for the pitch (0: found), two for the
// block size, then 32-bit floats (any bit pattern).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "receive/audio_decoder.h"
#include "receive/pitch_finder.h"

using namespace vellicord;

namespace {

constexpr int kRates[] = {8000, 11025, 16000, 22050};
constexpr double kSeconds = 7;  // past the pitch's and the speed's first stretches
constexpr std::size_t kHeaderBytes = 4;

void CheckChars(const std::vector<DecodedChar>& chars, double audio_ms, double* last_ms) {
  for (const DecodedChar& c : chars) {
    FUZZ_CHECK(!c.text.empty(), "a character without text");
    for (const KeySpan& m : c.marks) {
      FUZZ_CHECK(std::isfinite(m.down_ms) && std::isfinite(m.up_ms), "a key-down at no time");
      FUZZ_CHECK(m.up_ms >= m.down_ms, "a key-down that ends before it starts");
      FUZZ_CHECK(m.down_ms >= *last_ms - 1e-6, "key-downs out of order: " + std::to_string(m.down_ms) +
                                                   " after " + std::to_string(*last_ms));
      // The filters' delays are taken off; an edge may be judged a little
      // outside the audio, never far.
      FUZZ_CHECK(m.down_ms > -1000 && m.up_ms < audio_ms + 1000,
                 "a key-down outside the audio: " + std::to_string(m.down_ms));
      *last_ms = m.down_ms;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeaderBytes + sizeof(float)) return 0;
  const int rate = kRates[data[0] % std::size(kRates)];
  ReceiveSetup setup;
  setup.sample_rate = rate;
  if (data[1] != 0) setup.pitch_hz = 200 + 11.0 * data[1];
  const std::size_t block = 1 + ((data[2] | data[3] << 8) % 8192);
  std::vector<float> pattern((size - kHeaderBytes) / sizeof(float));
  std::memcpy(pattern.data(), data + kHeaderBytes, pattern.size() * sizeof(float));
  std::vector<float> audio(static_cast<std::size_t>(kSeconds * rate));
  for (std::size_t i = 0; i < audio.size(); ++i) audio[i] = pattern[i % pattern.size()];

  AudioDecoder decoder(fuzz::LettersTable(), setup);
  const double audio_ms = 1000.0 * static_cast<double>(audio.size()) / rate;
  double last_ms = -1e300;
  for (std::size_t i = 0; i < audio.size(); i += block) {
    decoder.Feed(std::span<const float>(audio).subspan(i, std::min(block, audio.size() - i)));
    CheckChars(decoder.Poll(), audio_ms, &last_ms);
  }
  CheckChars(decoder.Finish(), audio_ms, &last_ms);

  if (const auto pitch = decoder.PitchHz()) {
    if (setup.pitch_hz) {
      FUZZ_CHECK(*pitch == *setup.pitch_hz, "the pitch given was not kept");
    } else {
      FUZZ_CHECK(*pitch >= kLowestPitchHz - 5 && *pitch <= kHighestPitchHz + 5,
                 "a pitch outside the band searched: " + std::to_string(*pitch));
    }
  }
  if (const auto dot = decoder.DotMs()) {
    FUZZ_CHECK(*dot >= 0.9 * 1200 / kHighestSpeedWpm && *dot <= 1.1 * 1200 / kLowestSpeedWpm,
               "a dot outside the speeds followed: " + std::to_string(*dot));
  }
  if (const auto snr = decoder.SnrDb()) FUZZ_CHECK(std::isfinite(*snr), "an SNR that is no number");
  return 0;
}
