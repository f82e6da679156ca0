// Announcer: tells assistive technology what has just appeared in a window
// (a result, a verdict, a decoded character, a count-down, an error), as one
// short text, without taking the focus from where the user works.
//
// With Qt 6.8 and later it is an announcement event. Before that the stack
// has no announcement, and Orca 43 reads neither a label's new text nor a
// changed description (Qt 6.4 sends the object, not the words, with the
// change); what it speaks besides a focus move is a notification that
// shows. So each text is an unseen notification that shows in the window.
//
// A speaker (the voice of a "speak results" setting) may listen as well: it
// is given each text announced.
// User-interface thread only.
#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace vellicord::ui {

class Announcer {
 public:
  // Announces text from the window that `where` is in.
  static void Announce(QWidget* where, const QString& text);

  using Speaker = std::function<void(const QString& text)>;
  // Replaces the speaker; an empty one for none (the default).
  static void SetSpeaker(Speaker speaker);
};

}  // namespace vellicord::ui
