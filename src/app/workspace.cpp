/*
 * Builds the run's shared objects over one folder and makes the speech engine and the serial key
 * line only when asked for. The constructor loads the table, then makes the player that reads it,
 * then the results that speak through the player. A table that fails to load does not stop this;
 * its reason is kept as text.
 */
#include "app/workspace.h"

#include <QRegularExpression>
#include <QUrl>

#include "radio/key_line_settings.h"

namespace vellicord {

Links ReadLinks(const ProfileFile& settings) {
  Links links{kDefaultWebSite, QStringLiteral("mailto:") + kDefaultContact};
  // Only a web page and a mail address: a hand-edited value must not make
  // the Help menu open a local file or run a handler of another scheme.
  if (auto web = settings.GetString(kLinksSection, kWebSiteKey)) {
    const QUrl url(QString::fromStdString(*web), QUrl::StrictMode);
    if (url.isValid() && (url.scheme() == "https" || url.scheme() == "http") &&
        !url.host().isEmpty()) {
      links.web_site = url.toString();
    }
  }
  if (auto mail = settings.GetString(kLinksSection, kContactKey)) {
    QString address = QString::fromStdString(*mail);
    if (address.startsWith("mailto:", Qt::CaseInsensitive)) address = address.mid(7);
    const int at = address.indexOf('@');
    // Needs text on both sides of the first "@". "?" and "&" would add mail fields, so
    // "a@b?subject=x" keeps the default; a "mailto:" is cut off first because its colon would be
    // refused.
    if (at > 0 && at < address.size() - 1 && !address.contains(QRegularExpression("[\\s?&/:]"))) {
      links.contact = QStringLiteral("mailto:") + address;
    }
  }
  return links;
}

Workspace::Workspace(std::filesystem::path folder, const DeviceFactory& device,
                     ModemLinesFactory modem_lines)
    : folder_(std::move(folder)),
      settings_(folder_ / kSettingsFileName),
      practice_(folder_ / kPracticeFileName),
      runs_(folder_ / kRunScoresFileName),
      modem_lines_(std::move(modem_lines)) {
  if (!modem_lines_) {
    modem_lines_ = [](const std::string& port, std::string* error) -> std::unique_ptr<ModemLines> {
      return SerialPort::Open(port, error);
    };
  }
  if (table_.LoadCodeTable(TablePath(), &table_error_) == kTableOk) table_error_.clear();
  player_ = std::make_unique<PlaybackDriver>(table_, device());
  speech_ = ReadSpeechSettings(settings_);
  // The voice is asked for through a callback, which returns whatever voice is current at that
  // call, including one set by UseVoice.
  results_ = std::make_unique<SpokenResults>(*player_, output_, [this] { return Voice(); });
  results_->SetOn(speech_.speak_results);
}

bool Workspace::SetSpeech(const SpeechSettings& speech, std::string* error) {
  // Copied before the overwrite, as the switch below and the writing both compare old with new.
  const SpeechSettings was = speech_;
  speech_ = speech;
  if (speech.speak_results != was.speak_results) results_->SetOn(speech.speak_results);
  return WriteSpeechSettings(settings_, was, speech_, error);
}

AnswerVoice* Workspace::Voice(std::string* error, std::vector<std::string>* notes) {
  // The engine is tried until it leaves a reason in engine_error_; later calls then return that
  // reason without another attempt. A voice from UseVoice bypasses it.
  if (voice_ == nullptr && engine_error_.empty()) {
    engine_ = SpeechEngine::Create(&engine_error_);
    voice_ = engine_.get();
    if (engine_ && notes) *notes = engine_->Notes();
  }
  if (voice_ == nullptr && error) *error = engine_error_;
  return voice_;
}

SerialKeyLine* Workspace::KeyLineFor(const KeyLineSettings& settings, std::string* error) {
  // A line that has failed is opened anew even when the settings are unchanged.
  if (key_line_ && key_line_settings_ == settings && !key_line_->Failure()) return key_line_.get();
  // The player drops its pointer before the line is destroyed, and the old port closes before the
  // new one opens, as both may be the same port.
  player_->Sender().SetKeyLine(nullptr);
  key_line_.reset();  // both lines down, the port closed
  std::unique_ptr<ModemLines> lines = modem_lines_(settings.port, error);
  // key_line_ stays null here, so the next call tries again even with the same settings.
  if (!lines) return nullptr;
  key_line_ = std::make_unique<SerialKeyLine>(std::move(lines), settings);
  key_line_settings_ = settings;
  return key_line_.get();
}

}  // namespace vellicord
