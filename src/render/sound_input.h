// An audio file read a block at a time through libsndfile (any format it
// reads: WAV, FLAC, Ogg, MP3 where Debian's libsndfile does), one of its
// channels as samples at full scale 1. For the receiver (vellicord-cli
// decode-audio and the Listen window).
//
// Plain value; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace vellicord {

class SoundInput {
 public:
  // path, or "-" for standard input, and the channel (from 1) to read;
  // false with *error naming the input and the reason.
  bool Open(const std::string& path, std::string* error, int channel = 1);
  int SampleRate() const { return rate_; }
  int Channels() const { return channels_; }
  // The frames the file holds, as its header says (0 when it cannot tell,
  // as for a pipe).
  std::int64_t Frames() const { return frames_; }
  // Fills out with the next frames' channel; returns how many (0 at the
  // end). False with *error on a read that fails.
  bool Read(std::span<float> out, std::size_t* frames, std::string* error);

 private:
  struct Closer {
    void operator()(void* file) const;
  };
  std::unique_ptr<void, Closer> file_;  // an SNDFILE
  std::string name_;
  int rate_ = 0;
  int channels_ = 0;
  int channel_ = 0;  // from 0
  std::int64_t frames_ = 0;
  std::vector<float> interleaved_;
};

}  // namespace vellicord
