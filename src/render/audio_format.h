// The audio formats a text can be rendered into, and what each can hold.
// WAV is the program's own exact writer (render/wave_file_sink.h); the
// compressed formats go through libsndfile (render/sound_file_writer.h).
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vellicord {

enum class AudioFormat { kWav, kOgg, kOpus, kFlac, kMp3 };

inline constexpr AudioFormat kAudioFormats[] = {AudioFormat::kWav, AudioFormat::kOgg,
                                                AudioFormat::kOpus, AudioFormat::kFlac,
                                                AudioFormat::kMp3};

// The lower-case name, which is also the file name's extension: "wav", "ogg", ...
std::string_view FormatName(AudioFormat format);
// What a user calls it: "WAV", "Ogg Vorbis", "Opus", "FLAC", "MP3".
std::string_view FormatTitle(AudioFormat format);
// The format of a name as FormatName gives it (any case); nullopt otherwise.
std::optional<AudioFormat> FormatFromName(std::string_view name);
// The format the file name's extension names (any case); nullopt for none.
std::optional<AudioFormat> FormatFromPath(std::string_view path);

// The most frames (at 44,100 a second, as rendered) a file of the format
// may take: the WAV header's 32-bit sizes; for the compressed formats the
// 36-bit sample count of FLAC's stream header (432 h), held to by all.
std::int64_t FormatFrameLimit(AudioFormat format);

// Why a text longer than limit frames (the file's FrameLimit, as a rule
// FormatFrameLimit) is refused, naming the file that was not written and the
// limit as frames and as a duration.
std::string FormatTooLongMessage(AudioFormat format, std::int64_t limit, const std::string& file);

// The quality of the lossy formats when none is given (0 smallest file, 1
// best sound): a pure tone keyed at 20 WPM sounds clean with it.
inline constexpr double kDefaultQuality = 0.4;

}  // namespace vellicord
