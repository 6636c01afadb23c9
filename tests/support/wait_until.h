// Waiting on a condition in a test: it is asked again every short while, with the thread's events
// handled in between (where it has an event loop), up to a bound generous enough for a loaded
// machine. A condition that is costly to ask (a program run, say) is asked less often.
#pragma once

#include <QCoreApplication>
#include <chrono>
#include <functional>
#include <thread>

// Answers done() once it holds or the bound has passed.
inline bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound,
                      std::chrono::milliseconds every = std::chrono::milliseconds(2)) {
  const auto give_up = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= give_up) return done();
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(every);
  }
  return true;
}
