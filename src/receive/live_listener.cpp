/*
 * Runs one listen as a loop on the caller's thread: each block read goes to the level meter, then
 * to the skimmer, and whatever the skimmer decides goes out through the callbacks. The skimmer and
 * meter are made anew for each Run; only the list of signals outlives it, replaced as Run returns.
 */
#include "receive/live_listener.h"

#include <algorithm>
#include <cmath>

namespace vellicord {

LiveListener::LiveListener(const CodeTable& table, DecodeAlphabet alphabet) : table_(table), alphabet_(alphabet) {}

std::string LiveListener::Run(AudioSource& source, const std::atomic<bool>& stop, const ListenCallbacks& callbacks) {
  Skimmer skimmer(table_, source.SampleRate(), alphabet_);
  InputMeter meter(source.SampleRate());
  std::vector<float> block(kBlockFrames);
  const auto hand_on = [&](std::vector<SkimmedChars> got) {
    if (got.empty() || !callbacks.heard) return;
    for (SkimmedChars& s : got) {
      HeardChars heard;
      heard.signal = skimmer.Signal(s.id).value_or(SkimmedSignal{});
      // Set again because the lookup may find nothing, and the default signal would lose the id.
      heard.signal.id = s.id;
      heard.chars = std::move(s.chars);
      heard.shown_ms = source.NowMs();
      callbacks.heard(heard);
    }
  };
  std::string error;
  double last_audio_ms = source.NowMs();
  while (!stop.load()) {
    const SourceRead r = source.Read(block, kWaitMs);
    if (!r.error.empty()) {
      error = r.error;
      break;
    }
    if (r.frames == 0) {
      if (r.ended) break;
      // An empty read alone is just a wait that ran out; the stall is timed from the last read
      // with frames.
      if (source.NowMs() - last_audio_ms > kStallMs) {
        error = "no sound has come from the input for " + std::to_string(static_cast<int>(kStallMs / 1000)) + " s";
        break;
      }
      continue;
    }
    last_audio_ms = source.NowMs();
    const std::span<const float> got = std::span<const float>(block).first(r.frames);
    if (meter.Add(got) && callbacks.level) callbacks.level(meter);
    skimmer.Feed(got);
    hand_on(skimmer.Poll());
  }
  // Reached from every way out of the loop, errors included, so heard can still be called after
  // stop is set.
  hand_on(skimmer.Finish());
  signals_ = skimmer.Signals();
  return error;
}

}  // namespace vellicord
