// The benches' wait for the desktop program: runs Qt's event loop until a
// condition holds.
#pragma once

#include <functional>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace vellicord::bench {

// Runs the event loop, sleeping between events, until done() holds; a 20 ms
// timer wakes it to look again when nothing else happens.
inline void RunUntil(const std::function<bool()>& done) {
  QTimer check;
  check.start(20);
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace vellicord::bench
