// The desktop's high contrast, followed: when the desktop asks for it (GNOME's
// accessibility setting, or a high-contrast GTK theme), the program's
// palette is black on white, or white on black for a dark desktop, and the
// colours of right, wrong and below the pass mark give way to the palette's
// text and highlight (their marks, hatching and words still tell them
// apart).
// User-interface thread only.
#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

namespace vellicord {

struct ContrastWish {
  bool high = false;
  bool dark = false;
};

// From what the desktop says: the GTK_THEME variable ("HighContrast",
// "HighContrastInverse", "Adwaita:dark"), and GNOME's settings as gsettings
// prints them: the accessibility interface's high-contrast key ("true") and
// the colour scheme ("'prefer-dark'"). Empty where the desktop says nothing.
ContrastWish ReadContrastWish(const QString& gtk_theme, const QString& high_contrast_key,
                              const QString& color_scheme_key);

QPalette HighContrastPalette(bool dark);

// Asks the desktop (the environment and gsettings, when it is there) and,
// for high contrast, gives the application its palette. Once, at start-up.
void FollowDesktopContrast();

// Whether the application's palette is the high-contrast one.
bool HighContrastShown();

// The colours of right, wrong and of a bar below the pass mark, as the
// palette has them.
QColor RightColour();
QColor WrongColour();
QColor BelowPassColour();

}  // namespace vellicord
