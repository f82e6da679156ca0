/*
 * Opens the default output and has its callback render the tone straight into the device's buffer.
 * Start ends any earlier stream, then holds PaLock from the device lookup until the new stream
 * runs. The callback reads callee_ through a pointer, so it must stay in place and unchanged until
 * Stop has closed the stream. stream_ is set only on success, which makes Stop a no-op after a
 * failed Start.
 */
#include "playback/portaudio_sidetone.h"

#include <pa_linux_alsa.h>
#include <portaudio.h>

#include "model/tone.h"
#include "playback/portaudio_process.h"
#include "playback/realtime.h"

namespace vellicord {
namespace {

int Callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo* time,
             PaStreamCallbackFlags, void* user) {
  const auto* callee = static_cast<const PortAudioSidetone::Callee*>(user);
  auto* out = static_cast<std::int16_t*>(output);
  callee->tone->Render(out, frames);
  if (*callee->after) {
    // PortAudio's clock has its own origin, so only the difference carries over: 0.005 s ahead
    // becomes 5 ms after the steady clock's now.
    const double ahead_s = time ? time->outputBufferDacTime - time->currentTime : 0;
    (*callee->after)(out, frames,
                     std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(ahead_s)));
  }
  return paContinue;
}

std::string Failed(int rc) {
  return std::string("the sound output cannot be opened: ") +
         Pa_GetErrorText(static_cast<PaError>(rc));
}

}  // namespace

bool PortAudioSidetone::Start(SidetoneTone* tone, std::string* error) {
  // Stop and EnsurePortAudio both take PaLock, which is not recursive, so they come before the
  // lock below.
  Stop();
  if (const int rc = EnsurePortAudio(); rc != paNoError) {
    *error = Failed(rc);
    return false;
  }
  std::lock_guard<std::mutex> pa(PaLock());
  const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
  const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
  if (!info || info->maxOutputChannels < 1) {
    *error = "there is no sound output";
    return false;
  }
  PaStreamParameters out{};
  out.device = device;
  out.channelCount = 2;
  out.sampleFormat = paInt16;
  out.suggestedLatency = settings_.latency_s > 0 ? settings_.latency_s : info->defaultLowOutputLatency;
  PaStream* stream = nullptr;
  callee_ = {tone, &after_};
  int rc;
  {
    // As for playback: the sound server's client thread, started here,
    // inherits real-time priority where it is granted.
    ScopedRealtimePriority realtime;
    rc = PaQuietly([&] {
      return static_cast<int>(Pa_OpenStream(&stream, nullptr, &out, kFrameRate,
                                            settings_.frames_per_callback, paClipOff, Callback,
                                            &callee_));
    });
  }
  if (rc != paNoError) {
    *error = Failed(rc);
    return false;
  }
  // The call is for ALSA streams only. It precedes Pa_StartStream because the setting is applied
  // when the audio thread starts.
  if (Pa_GetHostApiInfo(Pa_GetDefaultHostApi())->type == paALSA) {
    PaAlsa_EnableRealtimeScheduling(stream, 1);
  }
  if (rc = Pa_StartStream(stream); rc != paNoError) {
    // stream_ is not set yet, so Stop could not close this one later.
    Pa_CloseStream(stream);
    *error = Failed(rc);
    return false;
  }
  const PaStreamInfo* si = Pa_GetStreamInfo(stream);
  latency_ms_ = si ? si->outputLatency * 1000 : 0;
  stream_ = stream;
  return true;
}

void PortAudioSidetone::Stop() {
  if (!stream_) return;
  std::lock_guard<std::mutex> pa(PaLock());
  // Abort drops the buffers still pending, where Pa_StopStream would play them out first.
  Pa_AbortStream(static_cast<PaStream*>(stream_));
  Pa_CloseStream(static_cast<PaStream*>(stream_));
  stream_ = nullptr;
}

}  // namespace vellicord
