/*
 * Wraps libsndfile to deliver one channel of an audio input as floats. Open must succeed before
 * Read, since it sets the channel count and index by which Read picks samples out of interleaved
 * frames. The handle sits in a unique_ptr, so destroying the object or opening another input
 * closes the old one.
 */
#include "render/sound_input.h"

#include <sndfile.h>
#include <unistd.h>

namespace vellicord {

void SoundInput::Closer::operator()(void* file) const { sf_close(static_cast<SNDFILE*>(file)); }

bool SoundInput::Open(const std::string& path, std::string* error, int channel) {
  name_ = path == "-" ? "standard input" : path;
  SF_INFO info{};
  // The final 0 keeps sf_close from closing the descriptor, so standard input stays open.
  SNDFILE* file = path == "-" ? sf_open_fd(STDIN_FILENO, SFM_READ, &info, 0)
                              : sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    *error = "cannot read '" + name_ + "' as audio: " + sf_strerror(nullptr);
    return false;
  }
  file_.reset(file);
  rate_ = info.samplerate;
  channels_ = info.channels;
  // libsndfile gives SF_COUNT_MAX for an unknown length, which becomes 0 here.
  frames_ = info.frames > 0 && info.frames < SF_COUNT_MAX ? info.frames : 0;
  if (rate_ < 8000 || rate_ > 192000 || channels_ < 1) {
    *error = "'" + name_ + "' has " + std::to_string(rate_) +
             " frames a second; decode-audio reads 8000 to 192000";
    return false;
  }
  if (channel < 1 || channel > channels_) {
    *error = "'" + name_ + "' has " + std::to_string(channels_) + (channels_ == 1 ? " channel" : " channels") +
             ": there is no channel " + std::to_string(channel);
    return false;
  }
  channel_ = channel - 1;
  return true;
}

bool SoundInput::Read(std::span<float> out, std::size_t* frames, std::string* error) {
  auto* file = static_cast<SNDFILE*>(file_.get());
  interleaved_.resize(out.size() * static_cast<std::size_t>(channels_));
  const sf_count_t got = sf_readf_float(file, interleaved_.data(), static_cast<sf_count_t>(out.size()));
  // Zero frames is the normal end unless libsndfile also holds an error.
  if (got < 0 || (got == 0 && sf_error(file) != SF_ERR_NO_ERROR)) {
    *error = "cannot read '" + name_ + "': " + sf_strerror(file);
    return false;
  }
  for (sf_count_t i = 0; i < got; ++i) {
    // In stereo with channel_ 1, frame 3 is sample 3 * 2 + 1 = 7.
    out[static_cast<std::size_t>(i)] = interleaved_[static_cast<std::size_t>(i * channels_ + channel_)];
  }
  *frames = static_cast<std::size_t>(got);
  return true;
}

}  // namespace vellicord
