// SoundFileWriter: writes rendered Morse audio as a compressed file (Ogg
// Vorbis, Opus, FLAC or MP3) through libsndfile. WAV is not its business:
// WaveFileSink (render/wave_file_sink.h) writes that exactly.
//
// Input is mono 16-bit samples at 44,100 frames a second (the renderer's
// output; its two WAV channels are equal). Opus is resampled to 48 kHz; the
// others keep 44.1 kHz. All are written mono.
//
// As with the WAV file, the file is written to a temporary file beside the
// target (AtomicFile; libsndfile writes through our own file descriptor) and
// renamed over it only when Close succeeds: a failed or abandoned file
// never destroys an existing one.
//
// Encoding runs on a thread of its own, so that synthesis and encoding
// overlap: Write hands blocks over and returns, waiting only while a few
// blocks are queued.
//
// Threads: one thread (the producer) calls every member; the encoder
// thread is internal, started by Open and joined by Close, Abandon and the
// destructor.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "model/atomic_file.h"
#include "model/keying.h"
#include "render/audio_format.h"
#include "render/frame_sink.h"

namespace vellicord {

struct SoundFileSettings {
  AudioFormat format = AudioFormat::kOgg;  // anything but kWav
  // 0 smallest file to 1 best sound: Vorbis's VBR quality; for Opus and MP3
  // libsndfile's compression level is 1 - quality. FLAC is lossless and
  // ignores it.
  double quality = kDefaultQuality;
  // Tags where the format has them (Vorbis comments, FLAC, ID3v2); empty
  // ones are left out.
  std::string title;
  std::string artist = "Vellicord";
  std::string comment;
};

class SoundFileWriter {
 public:
  SoundFileWriter();
  SoundFileWriter(const SoundFileWriter&) = delete;
  SoundFileWriter& operator=(const SoundFileWriter&) = delete;
  ~SoundFileWriter();  // an open file is abandoned; the target stays as it was

  // Creates the temporary file and starts the encoder. False with
  // ErrorText() naming the file and the reason.
  bool Open(const std::filesystem::path& path, const SoundFileSettings& settings);
  // Appends count mono frames. False once the file has failed (then
  // ErrorText() says why; the caller abandons it).
  bool Write(const std::int16_t* samples, std::size_t count);
  // Encodes the rest, finishes the file and moves it into place. False
  // with ErrorText() when anything failed; the target is then untouched.
  bool Close();
  // Drops the file being written; the target stays as it was.
  void Abandon();

  // Frames taken by Write (at 44,100 a second) since Open.
  std::int64_t FrameCount() const { return frames_; }
  const std::string& ErrorText() const { return error_; }

 private:
  struct Encoder;
  void Fail(const std::string& reason);
  void Stop();
  bool HandOver(std::vector<std::int16_t> block);

  AtomicFile file_;
  std::filesystem::path path_;
  std::unique_ptr<Encoder> encoder_;
  std::vector<std::int16_t> block_;  // frames not yet handed over
  std::int64_t frames_ = 0;
  std::string error_;
};

// A compressed file as the renderer's sink (TCWWrite::Render): the file of
// settings.format, with its frame limit. Threads as SoundFileWriter.
class SoundFileSink : public FrameSink {
 public:
  explicit SoundFileSink(SoundFileSettings settings) : settings_(std::move(settings)) {}

  std::int64_t FrameLimit() const override { return FormatFrameLimit(settings_.format); }
  std::string TooLongMessage(const std::string& file) const override {
    return FormatTooLongMessage(settings_.format, FrameLimit(), file);
  }
  bool Begin(const std::filesystem::path& path) override { return writer_.Open(path, settings_); }
  bool TakeFrames(const std::int16_t* samples, std::size_t count) override {
    return writer_.Write(samples, count);
  }
  bool Finish() override { return writer_.Close(); }
  void Abandon() override { writer_.Abandon(); }
  std::string SinkError() const override { return writer_.ErrorText(); }

 private:
  SoundFileSettings settings_;
  SoundFileWriter writer_;
};

// "Speed 20 WPM, effective 10 WPM, tone 800 Hz": the comment tag of a
// rendered file (the effective speed only where it stretches the spaces).
std::string AudioComment(const KeyingParameters& values);

}  // namespace vellicord
