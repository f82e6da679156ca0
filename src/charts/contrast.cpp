/*
 * Turns the desktop's settings into a wish for high contrast and a dark or light ground, and
 * applies it to the application. The result lives in two places: the application's palette and a
 * property on qApp. The three colour functions look at that property on each call and take either
 * the palette's colour or the fixed one, so painting code need not know which is in force.
 */
#include "charts/contrast.h"

#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "charts/chart_style.h"

namespace vellicord {
namespace {

constexpr const char* kHighContrastProperty = "vellicordHighContrast";
constexpr int kGsettingsWaitMs = 1000;

QString Gsettings(const QString& schema, const QString& key) {
  // Without the tool the answer is empty, which ReadContrastWish takes as no wish.
  if (QStandardPaths::findExecutable("gsettings").isEmpty()) return {};
  QProcess gsettings;
  gsettings.start("gsettings", {"get", schema, key});
  // Start-up waits here, for at most about a second per key before the kill. The wait after it
  // lets the process end before its QProcess is destroyed.
  if (!gsettings.waitForFinished(kGsettingsWaitMs)) {
    gsettings.kill();
    gsettings.waitForFinished();
    return {};
  }
  return QString::fromUtf8(gsettings.readAllStandardOutput()).trimmed();
}

}  // namespace

ContrastWish ReadContrastWish(const QString& gtk_theme, const QString& high_contrast_key,
                              const QString& color_scheme_key) {
  ContrastWish wish;
  const QString theme = gtk_theme.toLower();
  wish.high = theme.contains("highcontrast") || high_contrast_key == "true";
  // Dark can be set without high: "Adwaita:dark" gives dark alone, and FollowDesktopContrast then
  // changes nothing. The theme is compared in lower case, the key with the quotes gsettings
  // prints.
  wish.dark = theme.contains("inverse") || theme.endsWith(":dark") ||
              color_scheme_key == "'prefer-dark'";
  return wish;
}

QPalette HighContrastPalette(bool dark) {
  const QColor ink = dark ? Qt::white : Qt::black;
  const QColor paper = dark ? Qt::black : Qt::white;
  // The highlight stands out from both: yellow on black, deep blue on white.
  const QColor mark = dark ? QColor(0xff, 0xff, 0x00) : QColor(0x00, 0x00, 0xa0);
  // This constructor takes the button and window colours and derives the rest; the loops below
  // then set the roles explicitly, Button to paper among them.
  QPalette p(ink, paper);
  for (const QPalette::ColorRole role :
       {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button,
        QPalette::ToolTipBase}) {
    p.setColor(role, paper);
  }
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
        QPalette::BrightText, QPalette::Mid, QPalette::Dark, QPalette::Shadow,
        QPalette::PlaceholderText}) {
    p.setColor(role, ink);
  }
  p.setColor(QPalette::Light, paper);
  p.setColor(QPalette::Midlight, paper);
  p.setColor(QPalette::Highlight, mark);
  p.setColor(QPalette::HighlightedText, paper);
  p.setColor(QPalette::Link, mark);
  // Disabled controls stay readable, set apart by a grey of enough contrast.
  const QColor off = dark ? QColor(0xc0, 0xc0, 0xc0) : QColor(0x40, 0x40, 0x40);
  // Must follow the loops above: setColor without a group sets the role in all groups and would
  // overwrite the grey.
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    p.setColor(QPalette::Disabled, role, off);
  }
  return p;
}

void FollowDesktopContrast() {
  const ContrastWish wish = ReadContrastWish(
      QProcessEnvironment::systemEnvironment().value("GTK_THEME"),
      Gsettings("org.gnome.desktop.a11y.interface", "high-contrast"),
      Gsettings("org.gnome.desktop.interface", "color-scheme"));
  if (!wish.high) return;
  QApplication::setPalette(HighContrastPalette(wish.dark));
  qApp->setProperty(kHighContrastProperty, true);
}

// False while there is no application object, so the fixed colours apply.
bool HighContrastShown() { return qApp && qApp->property(kHighContrastProperty).toBool(); }

QColor RightColour() {
  return HighContrastShown() ? QApplication::palette().color(QPalette::Text) : kRightColour;
}

QColor WrongColour() {
  return HighContrastShown() ? QApplication::palette().color(QPalette::Highlight) : kWrongColour;
}

// In high contrast this is the same colour as WrongColour, so the hatching has to carry the
// difference.
QColor BelowPassColour() {
  return HighContrastShown() ? QApplication::palette().color(QPalette::Highlight)
                             : kBelowPassColour;
}

}  // namespace vellicord
