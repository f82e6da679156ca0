/*
 * Captures one channel of a sound device into a ring and hands it out in order to a polling
 * reader. Open picks a device and starts a stream that is given the ring's address; from then on
 * Callback fills the ring and Read empties it, the two meeting through running sample counts. Read
 * needs a successful Open first. Close, run by both Open and the destructor, ends the stream while
 * the ring still exists.
 */
#include "receive/portaudio_input.h"

#include <portaudio.h>

#include <algorithm>
#include <cctype>
#include <mutex>
#include <thread>

#include "playback/portaudio_process.h"

namespace vellicord {
namespace {

constexpr std::size_t kRingSamples = std::size_t{1} << 19;  // about 11 s at 48 kHz
constexpr auto kReadSleep = std::chrono::milliseconds(2);

int Callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
             PaStreamCallbackFlags, void* user) {
  auto* ring = static_cast<PortAudioInput::Ring*>(user);
  if (!input) return paContinue;
  const auto* in = static_cast<const float*>(input);
  // Both counts only grow and are never wrapped, so w - r is what is waiting and the mask alone
  // finds the slot: in a ring of 524288, sample 524290 lands at index 2. This holds only while the
  // size is a power of two.
  const std::uint64_t w = ring->written.load(std::memory_order_relaxed);
  const std::uint64_t r = ring->read.load(std::memory_order_acquire);
  const std::size_t size = ring->samples.size();
  // A block goes in whole or not at all: with 524000 samples waiting, 288 frames fit and 289 are
  // dropped. Writing on would overwrite samples Read has yet to copy.
  if (w - r + frames > size) {
    ring->overflows.fetch_add(1, std::memory_order_relaxed);
    return paContinue;
  }
  for (unsigned long i = 0; i < frames; ++i) {
    ring->samples[(w + i) & (size - 1)] = in[i * static_cast<unsigned long>(ring->channels)];
  }
  // Published after the copy, so that Read's acquire load of this count also sees the samples.
  ring->written.store(w + frames, std::memory_order_release);
  return paContinue;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

PortAudioInput::PortAudioInput() { ring_.samples.resize(kRingSamples); }

PortAudioInput::~PortAudioInput() { Close(); }

void PortAudioInput::Close() {
  if (!stream_) return;
  std::lock_guard<std::mutex> pa(PaLock());
  Pa_AbortStream(static_cast<PaStream*>(stream_));
  Pa_CloseStream(static_cast<PaStream*>(stream_));
  stream_ = nullptr;
}

bool PortAudioInput::Open(const std::string& device, std::string* error) {
  // Must come before the lock below: Close takes PaLock itself, and a std::mutex cannot be locked
  // twice by one thread.
  Close();
  const std::string asked = device.empty() ? "the default sound input" : "the sound input '" + device + "'";
  if (const int rc = EnsurePortAudio(); rc != paNoError) {
    *error = asked + " cannot be opened: " + Pa_GetErrorText(static_cast<PaError>(rc));
    return false;
  }
  std::lock_guard<std::mutex> pa(PaLock());
  PaDeviceIndex chosen = paNoDevice;
  if (device.empty()) {
    chosen = Pa_GetDefaultInputDevice();
  } else {
    std::vector<PaDeviceIndex> holding;
    std::string names;
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
      if (!info || info->maxInputChannels < 1) continue;
      names += (names.empty() ? "'" : ", '") + std::string(info->name) + "'";
      if (info->name == device) chosen = i;
      if (Lower(info->name).find(Lower(device)) != std::string::npos) holding.push_back(i);
    }
    // An exact name wins over names that merely hold it; a partial name counts only when a single
    // input holds it.
    if (chosen == paNoDevice && holding.size() == 1) chosen = holding[0];
    if (chosen == paNoDevice) {
      *error = "there is no sound input named '" + device + "'" +
               (holding.size() > 1 ? " alone (several names hold it)" : "") + "; the inputs are " +
               (names.empty() ? "none" : names);
      return false;
    }
  }
  const PaDeviceInfo* info = chosen == paNoDevice ? nullptr : Pa_GetDeviceInfo(chosen);
  if (!info || info->maxInputChannels < 1) {
    *error = "there is no sound input";
    return false;
  }
  rate_ = std::clamp(static_cast<int>(info->defaultSampleRate), 8000, 192000);
  PaStreamParameters in{};
  in.device = chosen;
  in.sampleFormat = paFloat32;
  in.suggestedLatency = info->defaultLowInputLatency;
  PaStream* stream = nullptr;
  int rc = paInvalidChannelCount;
  // One channel where the device gives one; else two, of which the first is kept.
  for (const int channels : {1, 2}) {
    if (channels > info->maxInputChannels) break;
    in.channelCount = channels;
    ring_.channels = channels;
    rc = PaQuietly([&] {
      return static_cast<int>(Pa_OpenStream(&stream, &in, nullptr, rate_, paFramesPerBufferUnspecified, paClipOff,
                                            Callback, &ring_));
    });
    // Only a refused channel count is worth a second try; success or any other failure ends the
    // loop.
    if (rc != paInvalidChannelCount) break;
  }
  if (rc == paNoError) {
    rc = Pa_StartStream(stream);
    // stream_ is still null here, so Close would not find this stream later.
    if (rc != paNoError) Pa_CloseStream(stream);
  }
  if (rc != paNoError) {
    *error = "the sound input '" + std::string(info->name) + "' cannot be opened: " +
             Pa_GetErrorText(static_cast<PaError>(rc));
    return false;
  }
  stream_ = stream;
  name_ = info->name;
  opened_ = std::chrono::steady_clock::now();
  return true;
}

double PortAudioInput::NowMs() const {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened_).count();
}

// Returns as soon as anything waits, so frames may be fewer than out holds; no frames and no error
// means wait_ms ran out. The ring is looked at before the time, so a wait of 0 still takes what is
// there.
SourceRead PortAudioInput::Read(std::span<float> out, int wait_ms) {
  SourceRead r;
  if (!stream_) {
    r.error = "the sound input is not open";
    return r;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    const std::uint64_t w = ring_.written.load(std::memory_order_acquire);
    const std::uint64_t at = ring_.read.load(std::memory_order_relaxed);
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(w - at, out.size()));
    if (n > 0) {
      const std::size_t size = ring_.samples.size();
      for (std::size_t i = 0; i < n; ++i) out[i] = ring_.samples[(at + i) & (size - 1)];
      ring_.read.store(at + n, std::memory_order_release);
      r.frames = n;
      return r;
    }
    if (std::chrono::steady_clock::now() >= until) return r;
    std::this_thread::sleep_for(kReadSleep);
  }
}

}  // namespace vellicord
