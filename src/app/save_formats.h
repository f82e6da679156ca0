// The audio formats File > Save wave file... offers: its filter, the format
// a chosen name and filter give, and the choice remembered in the settings
// file's own [EXPORT] section, apart from the weight keys.
// User-interface thread only (it reads and writes the settings file).
#pragma once

#include <optional>

#include <QString>

#include "model/profile.h"
#include "model/settings_names.h"
#include "render/audio_format.h"
#include "render/sound_file_writer.h"

namespace vellicord {

// "Wave file(*.wav);;Ogg Vorbis(*.ogg);;...", WAV first.
QString SaveFilters();
// The file name suffix of format ("wav", "ogg", ...).
QString FormatSuffix(AudioFormat format);
// The entry of SaveFilters for format.
QString SaveFilter(AudioFormat format);

// The format to write: the one the name's extension names, else the
// selected filter's, else WAV.
AudioFormat ChosenFormat(const QString& name, const QString& filter);

// The format saved last; WAV when none (or an unknown one) is stored.
AudioFormat RememberedFormat(const ProfileFile& settings);
// Stores format as the one to offer next time, unless it is that already
// (WAV when nothing is stored); false when the file could not be written
// (the save goes on regardless).
bool RememberFormat(ProfileFile& settings, AudioFormat format);

// What a compressed file of the window's carries: the default quality, the
// file's name as its title, and the speeds and tone in the comment. nullopt
// for WAV, which the renderer writes itself.
std::optional<SoundFileSettings> CompressedSettingsFor(AudioFormat format, const QString& name,
                                                       const KeyingParameters& values);

}  // namespace vellicord
