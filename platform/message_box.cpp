/*
 * Sends every message box through one shared presenter, which can be replaced at run time but is
 * never null.
 */
#include "message_box.h"

#include <cstdio>

namespace {

// For a program without a window: the box's caption and text on standard error.
class StandardErrorPresenter : public MessageBoxPresenter {
 public:
  int Show(QObject* /*owner*/, const std::string& text, const std::string& caption,
           unsigned /*flags*/) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    return IDOK;
  }
};

std::unique_ptr<MessageBoxPresenter>& Presenter() {
  // Made on first use, so a box shown during static initialisation still finds it ready.
  static std::unique_ptr<MessageBoxPresenter> presenter =
      std::make_unique<StandardErrorPresenter>();
  return presenter;
}

}  // namespace

std::unique_ptr<MessageBoxPresenter> SetMessageBoxPresenter(
    std::unique_ptr<MessageBoxPresenter> p) {
  if (!p) p = std::make_unique<StandardErrorPresenter>();
  // The swap leaves the previous presenter in p, so the return hands its ownership to the caller.
  Presenter().swap(p);
  return p;
}

int MessageBoxA(QObject* owner, const char* text, const char* caption, unsigned flags) {
  // A std::string must not be built from a null pointer, hence the substitutes.
  return Presenter()->Show(owner, text ? text : "", caption ? caption : "Error", flags);
}

int ApplicationMessageBox(const char* text, const char* caption, unsigned flags) {
  return MessageBoxA(Presenter()->ApplicationWindow(), text, caption, flags);
}
