#include "app/save_formats.h"

#include <QFileInfo>

namespace vellicord {

QString FormatSuffix(AudioFormat format) {
  const std::string_view name = FormatName(format);
  return QString::fromLatin1(name.data(), static_cast<int>(name.size()));
}

QString SaveFilter(AudioFormat format) {
  // The WAV entry keeps the words the menu has always used.
  if (format == AudioFormat::kWav) return "Wave file(*.wav)";
  const std::string_view title = FormatTitle(format);
  return QString::fromLatin1(title.data(), static_cast<int>(title.size())) + " file(*." +
         FormatSuffix(format) + ")";
}

QString SaveFilters() {
  QStringList filters;
  for (AudioFormat f : kAudioFormats) filters << SaveFilter(f);
  return filters.join(";;");
}

AudioFormat ChosenFormat(const QString& name, const QString& filter) {
  if (auto from_name = FormatFromPath(name.toStdString())) return *from_name;
  for (AudioFormat f : kAudioFormats) {
    if (filter == SaveFilter(f)) return f;
  }
  return AudioFormat::kWav;
}

AudioFormat RememberedFormat(const ProfileFile& settings) {
  const auto stored = settings.GetString(kExportSection, kExportFormatKey);
  if (!stored) return AudioFormat::kWav;
  return FormatFromName(*stored).value_or(AudioFormat::kWav);
}

bool RememberFormat(ProfileFile& settings, AudioFormat format) {
  // Nothing is written while the choice stays what is offered anyway: a
  // settings file without the key (or no file) keeps offering WAV.
  if (RememberedFormat(settings) == format) return true;
  return settings.WriteString(kExportSection, kExportFormatKey, FormatName(format));
}

std::optional<SoundFileSettings> CompressedSettingsFor(AudioFormat format, const QString& name,
                                                       const KeyingParameters& values) {
  if (format == AudioFormat::kWav) return std::nullopt;
  SoundFileSettings s;
  s.format = format;
  s.title = QFileInfo(name).completeBaseName().toStdString();
  s.comment = AudioComment(values);
  return s;
}

}  // namespace vellicord
