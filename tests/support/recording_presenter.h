// A message box presenter that records each box instead of showing it, and the object that installs
// it for a test. An action set with WhileOpen or WhileNextOpen runs inside Show, where a real box
// would run its nested event loop.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "message_box.h"

struct ShownBox {
  QObject* owner = nullptr;
  std::string text;
  std::string caption;
  unsigned flags = 0;
};

class RecordingPresenter : public MessageBoxPresenter {
 public:
  struct Log {
    std::vector<ShownBox> boxes;
    std::function<void()> while_open;
    bool once = false;  // clear while_open before running it, so a box opened inside runs nothing
    std::function<QObject*()> application_window;  // none when empty
  };
  explicit RecordingPresenter(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  int Show(QObject* owner, const std::string& text, const std::string& caption,
           unsigned flags) override {
    log_->boxes.push_back({owner, text, caption, flags});
    if (!log_->while_open) return IDOK;
    if (log_->once) {
      auto run = std::move(log_->while_open);
      log_->while_open = nullptr;
      run();
    } else {
      log_->while_open();
    }
    return IDOK;
  }
  QObject* ApplicationWindow() override {
    return log_->application_window ? log_->application_window() : nullptr;
  }

 private:
  std::shared_ptr<Log> log_;
};

// Installs a RecordingPresenter while it lives.
class RecordedBoxes {
 public:
  RecordedBoxes()
      : log_(std::make_shared<RecordingPresenter::Log>()),
        previous_(SetMessageBoxPresenter(std::make_unique<RecordingPresenter>(log_))) {}
  ~RecordedBoxes() { SetMessageBoxPresenter(std::move(previous_)); }
  RecordedBoxes(const RecordedBoxes&) = delete;
  RecordedBoxes& operator=(const RecordedBoxes&) = delete;

  const std::vector<ShownBox>& boxes() const { return log_->boxes; }

  // Runs action inside every box shown from now on.
  void WhileOpen(std::function<void()> action) { SetWhileOpen(std::move(action), false); }
  // Runs action inside the next box only.
  void WhileNextOpen(std::function<void()> action) { SetWhileOpen(std::move(action), true); }
  // Where the application's boxes go from now on.
  void SetApplicationWindow(std::function<QObject*()> window) {
    log_->application_window = std::move(window);
  }

 private:
  void SetWhileOpen(std::function<void()> action, bool once) {
    log_->while_open = std::move(action);
    log_->once = once;
  }

  std::shared_ptr<RecordingPresenter::Log> log_;
  std::unique_ptr<MessageBoxPresenter> previous_;
};
