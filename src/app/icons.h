// The pictures of the menus and the tool bar, drawn in code on a 16 × 16
// grid (sharp at any scale), and the program's icon.
#pragma once

#include <QIcon>

namespace vellicord {

enum class Picture {
  Open, Save, Exit, Cut, Copy, Paste, Delete, GenerateText, MorseCode, Play, Stop, WebSite,
  Contact,
};

QIcon PictureIcon(Picture picture);

// The window icon: the installed theme icon "vellicord", else the shipped
// drawing.
QIcon ProgramIcon();

}  // namespace vellicord
