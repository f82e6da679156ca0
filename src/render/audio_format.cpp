/*
 * Translates between audio formats, their names and file extensions, and words the refusal of a
 * text over the limit. A path lookup cuts out the extension and hands it to the name lookup, which
 * tries FormatName of each entry in kAudioFormats. A format left out of that array is therefore
 * not recognised, even if the switches name it.
 */
#include "render/audio_format.h"

#include <cctype>

#include "model/tone.h"
#include "render/wave_file_sink.h"

namespace vellicord {
namespace {

// Only a is folded, so b must already be lower case, as FormatName's results are.
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

}  // namespace

std::string_view FormatName(AudioFormat format) {
  switch (format) {
    case AudioFormat::kWav: return "wav";
    case AudioFormat::kOgg: return "ogg";
    case AudioFormat::kOpus: return "opus";
    case AudioFormat::kFlac: return "flac";
    case AudioFormat::kMp3: return "mp3";
  }
  return "wav";
}

std::string_view FormatTitle(AudioFormat format) {
  switch (format) {
    case AudioFormat::kWav: return "WAV";
    case AudioFormat::kOgg: return "Ogg Vorbis";
    case AudioFormat::kOpus: return "Opus";
    case AudioFormat::kFlac: return "FLAC";
    case AudioFormat::kMp3: return "MP3";
  }
  return "WAV";
}

std::optional<AudioFormat> FormatFromName(std::string_view name) {
  for (AudioFormat f : kAudioFormats) {
    if (SameLetters(name, FormatName(f))) return f;
  }
  return std::nullopt;
}

std::optional<AudioFormat> FormatFromPath(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  // Cutting at the last slash first keeps a dot in a folder name, as in "a.wav/b", from counting.
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // A leading dot alone, as in ".wav", marks a hidden name, not an extension.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return FormatFromName(name.substr(dot + 1));
}

std::int64_t FormatFrameLimit(AudioFormat format) {
  // The 64-bit one matters: shifting a 32-bit int by 36 is undefined.
  return format == AudioFormat::kWav ? kMaxWaveFrames : (std::int64_t{1} << 36) - 1;
}

std::string FormatTooLongMessage(AudioFormat format, std::int64_t limit, const std::string& file) {
  // Whole minutes, rounded down: 2^36 - 1 frames give 25971, shown as 432 h 51 min.
  const std::int64_t minutes = limit / kFrameRate / 60;
  const char* holder =
      format == AudioFormat::kWav ? "the format can hold" : "Vellicord renders into one file";
  return "the text is too long for one " + std::string(FormatTitle(format)) +
         " file: it would take more than the " + std::to_string(limit) + " frames (" +
         std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min) " + holder +
         "; '" + file + "' was not written";
}

}  // namespace vellicord
