/*
 * Paces a text into the sender while watching for Ctrl+C and device failures, and sets up and
 * reports on the serial key line. The sender's worker records a failure in FirstFailure, whose
 * atomic flag SendLive polls without taking the lock.
 */
#include "cli/live_send.h"

#include <chrono>
#include <iostream>
#include <thread>

#include "playback/text_feeder.h"

namespace vellicord::cli {

void FirstFailure::operator()(const std::string& message) {
  std::lock_guard<std::mutex> l(mu_);
  // The flag is set before the message, but under the lock, so Message called after Failed waits
  // for the text.
  if (!failed_.exchange(true)) first_ = message;
}

std::string FirstFailure::Message() const {
  std::lock_guard<std::mutex> l(mu_);
  return "cannot play on the default sound output: " + first_;
}

LiveSent SendLive(TCWSend& sender, std::string text, const std::atomic<bool>& interrupted,
                  const FirstFailure& failure,
                  const std::function<void(std::int64_t, std::int64_t)>& on_taken) {
  TextFeeder feeder(sender, std::move(text));
  LiveSent sent;
  sent.total = feeder.Total();
  // Called before the first tick, even for an empty text: RunPlay creates its progress display in
  // this call and finishes it unconditionally.
  if (on_taken) on_taken(0, sent.total);
  constexpr auto kTick = std::chrono::milliseconds(10);
  bool fed = false;
  // Each target follows from the last one, not from the time of waking: after waking 25 ms late,
  // the next two ticks run at once.
  for (auto next_tick = std::chrono::steady_clock::now();
       !fed && !interrupted.load() && !failure.Failed(); next_tick += kTick) {
    std::this_thread::sleep_until(next_tick);
    const std::int64_t taken = feeder.Taken();
    fed = feeder.Tick();
    if (on_taken && feeder.Taken() != taken) on_taken(feeder.Taken(), sent.total);
  }
  if (fed && !interrupted.load() && !failure.Failed()) {
    sender.Drain();
    // Asked again because the device can fail while Drain waits.
    sent.played = !failure.Failed();
  } else {
    sender.CloseDevice();
  }
  sent.taken = feeder.Taken();
  return sent;
}

bool OpenKeyLine(const Options& options, std::unique_ptr<SerialKeyLine>* line, std::string* error) {
  // Cleared first, so that true with a null line means no key line was asked for.
  line->reset();
  if (!options.key_line) return true;
  std::unique_ptr<SerialPort> port = SerialPort::Open(*options.key_line, error);
  if (!port) return false;
  KeyLineSettings settings;
  settings.port = *options.key_line;
  settings.key = options.key_with_rts ? ModemLine::kRts : ModemLine::kDtr;
  settings.ptt = !options.no_ptt;
  settings.ptt_lead = std::chrono::milliseconds(options.ptt_lead_ms);
  settings.ptt_tail = std::chrono::milliseconds(options.ptt_tail_ms);
  *line = std::make_unique<SerialKeyLine>(std::move(port), settings);
  return true;
}

bool ReportKeyLineFailure(const SerialKeyLine* line) {
  if (!line) return false;
  const auto failure = line->Failure();
  if (failure) std::cerr << "vellicord-cli: " << *failure << "\n";
  return failure.has_value();
}

}  // namespace vellicord::cli
