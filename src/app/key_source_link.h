// A key source (a MIDI adapter, a serial port's lines) brought onto the
// window's thread: the page that keys chooses one from the settings, and
// the link gives its movements, notices and failure as calls on the
// window's thread, in the order the source made them. The source's times
// are on the monotonic clock, the clock the pages keep time on.
//
// Window's thread only; the source's own thread only queues calls to it,
// and none arrives once the link is gone or has stopped the source.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QObject>
#include <QString>

#include "keysource/key_source.h"
#include "keysource/key_source_settings.h"

namespace vellicord {

using KeySourceFactory =
    std::function<std::unique_ptr<KeySource>(const KeySourceSettings& settings, std::string* error)>;

class KeySourceLink : public QObject {
  Q_OBJECT

 public:
  // Makes sources with make (MakeKeySource unless a test gives another).
  explicit KeySourceLink(KeySourceFactory make = {}, QObject* parent = nullptr);
  ~KeySourceLink() override;

  std::function<void(KeyInput input, bool down, double t_ms)> moved;
  std::function<void(const QString& text)> said;    // a notice, or the failure
  std::function<void(const QString& text)> failed;  // the source has stopped

  // Stops the source in use and starts the one settings choose (none for
  // the window's keys only); false with *error saying why it could not.
  bool Use(const KeySourceSettings& settings, QString* error);
  void Stop();
  bool Running() const { return source_ != nullptr; }
  // "MIDI port \"...\"", "/dev/ttyUSB0"; empty when none runs.
  QString Name() const;

  void SetFactory(KeySourceFactory make) { make_ = std::move(make); }

 private:
  KeySourceFactory make_;
  std::unique_ptr<KeySource> source_;
  // Counts the sources started, so that a call queued by one stopped since
  // is dropped.
  unsigned generation_ = 0;
};

}  // namespace vellicord
