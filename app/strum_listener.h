// The strum view's ear: the recorded blocks, handed over on the window's thread, are followed by
// a StrumRefiner on a thread of its own (an estimate takes some 20 ms, longer than a paint should
// wait), and each reading comes back to the window's thread through its event loop.
#pragma once

#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "sample_block.h"
#include "strum_refiner.h"

class StrumListener : public QObject {
 public:
  // heard gets each reading, on the thread that made the listener.
  StrumListener(std::vector<StrumString> strings, std::function<void(const StrumUpdate&)> heard,
                QObject* parent = nullptr);
  ~StrumListener() override;  // waits for a reading under way, drops the rest
  StrumListener(const StrumListener&) = delete;
  StrumListener& operator=(const StrumListener&) = delete;

  void Feed(const SampleBlock& block);
  // The sound goes on from a new recording: no strum of the last one is followed on, and a
  // reading of one still on its way is dropped.
  void Restart();

 private:
  void Run(std::vector<StrumString> strings);

  std::function<void(const StrumUpdate&)> heard_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<SampleBlock> blocks_;  // handed over, not followed yet
  int generation_ = 0;              // counts the restarts
  bool stop_ = false;
  std::thread thread_;  // last: starts once the rest is there
};
