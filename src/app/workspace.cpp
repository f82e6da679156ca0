#include "app/workspace.h"

#include <QRegularExpression>
#include <QUrl>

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
    if (at > 0 && at < address.size() - 1 && !address.contains(QRegularExpression("[\\s?&/:]"))) {
      links.contact = QStringLiteral("mailto:") + address;
    }
  }
  return links;
}

Workspace::Workspace(std::filesystem::path folder, const DeviceFactory& device)
    : folder_(std::move(folder)),
      settings_(folder_ / kSettingsFileName),
      practice_(folder_ / kPracticeFileName),
      runs_(folder_ / kRunScoresFileName),
      runner_runs_(folder_ / kRunnerRunsFileName) {
  if (table_.LoadCodeTable(TablePath(), &table_error_) == kTableOk) table_error_.clear();
  player_ = std::make_unique<PlaybackDriver>(table_, device());
}

}  // namespace vellicord
