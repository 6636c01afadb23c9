#include "strum_listener.h"

#include <QMetaObject>
#include <memory>

namespace {

// Blocks waiting beyond this (three seconds of sound: the machine is far too busy) are dropped,
// and the strums followed from what comes next.
constexpr std::size_t kMostWaiting = 32;

}  // namespace

StrumListener::StrumListener(std::vector<StrumString> strings,
                             std::function<void(const StrumUpdate&)> heard, QObject* parent)
    : QObject(parent),
      heard_(std::move(heard)),
      thread_([this, strings = std::move(strings)]() mutable { Run(std::move(strings)); }) {}

StrumListener::~StrumListener() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void StrumListener::Feed(const SampleBlock& block) {
  {
    const std::lock_guard lock(mutex_);
    if (blocks_.size() >= kMostWaiting) {
      blocks_.clear();
      ++generation_;
    }
    blocks_.push_back(block);
  }
  wake_.notify_one();
}

void StrumListener::Restart() {
  const std::lock_guard lock(mutex_);
  blocks_.clear();
  ++generation_;
}

void StrumListener::Run(std::vector<StrumString> strings) {
  auto refiner = std::make_unique<StrumRefiner>(strings);
  int followed = 0;  // the generation the refiner follows
  for (;;) {
    SampleBlock block;
    int generation = 0;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !blocks_.empty(); });
      if (stop_) return;
      block = blocks_.front();
      blocks_.pop_front();
      generation = generation_;
    }
    if (generation != followed) {
      refiner = std::make_unique<StrumRefiner>(strings);
      followed = generation;
    }
    for (StrumUpdate& update : refiner->Push(block)) {
      // Queued to this object's thread; dropped there when a restart came in between, and with
      // this object when it goes first.
      QMetaObject::invokeMethod(
          this,
          [this, generation, update = std::move(update)] {
            bool current = false;
            {
              const std::lock_guard lock(mutex_);
              current = generation == generation_;
            }
            if (current && heard_) heard_(update);
          },
          Qt::QueuedConnection);
    }
  }
}
