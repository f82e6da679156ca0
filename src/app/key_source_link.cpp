/*
 * Runs at most one key source and carries its callbacks over to this object's thread through Qt's
 * event queue. Use stops the old source, makes and starts the new one, and tags its callbacks with
 * a generation number; Stop advances that number, so calls still waiting in the queue are dropped
 * when their turn comes.
 */
#include "app/key_source_link.h"

#include <QMetaObject>
#include <QPointer>

#include "keysource/make_key_source.h"

namespace vellicord {

KeySourceLink::KeySourceLink(KeySourceFactory make, QObject* parent)
    : QObject(parent), make_(make ? std::move(make) : KeySourceFactory(MakeKeySource)) {}

KeySourceLink::~KeySourceLink() { Stop(); }

bool KeySourceLink::Use(const KeySourceSettings& settings, QString* error) {
  Stop();
  std::string why;
  std::unique_ptr<KeySource> source = make_(settings, &why);
  if (!source) {
    // No source and no reason means the settings ask for none, which is a success.
    if (why.empty()) return true;  // the window's keys only
    *error = QString::fromStdString(why);
    return false;
  }
  const unsigned generation = ++generation_;
  // Each call is queued to this object: Qt drops it once the object is gone.
  const auto queue = [this, generation](std::function<void()> call) {
    QMetaObject::invokeMethod(
        this,
        [this, generation, call = std::move(call)] {
          // Checked when the call runs, not when it is queued. A call queued during Start runs
          // after Use has returned, when source_ is set; if Start failed, source_ is null and the
          // call is dropped.
          if (generation == generation_ && source_) call();
        },
        Qt::QueuedConnection);
  };
  KeySourceSink sink;
  sink.moved = [this, queue](const KeySourceEdge& e) {
    queue([this, e] {
      if (moved) moved(e.input, e.down, e.t_ms);
    });
  };
  sink.notice = [this, queue](const std::string& text) {
    queue([this, t = QString::fromStdString(text)] {
      if (said) said(t);
    });
  };
  sink.failed = [this, queue](const std::string& text) {
    queue([this, t = QString::fromStdString(text)] {
      // The source's thread has ended; it is stopped here, on ours.
      Stop();
      if (said) said(t);
      if (failed) failed(t);
    });
  };
  if (!source->Start(std::move(sink), &why)) {
    *error = QString::fromStdString(why);
    return false;
  }
  source_ = std::move(source);
  return true;
}

void KeySourceLink::Stop() {
  if (!source_) return;
  source_->Stop();
  source_.reset();
  ++generation_;
}

QString KeySourceLink::Name() const {
  return source_ ? QString::fromStdString(source_->Name()) : QString();
}

}  // namespace vellicord
