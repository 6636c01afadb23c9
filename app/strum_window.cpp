// The window's strum view: shown, and its sound followed, only with an instrument and the view
// chosen; the recorded blocks go to it as they come.
#include "main_window.h"
#include "strum_listener.h"
#include "strum_view.h"

void TForm1::ApplyStrumView() {
  const bool on = settings_.StrumView && !strings_.empty();
  if (!on || listened_ != strings_) {
    delete listener_;  // waits for a reading under way
    listener_ = nullptr;
    listened_.clear();
  }
  if (on && listener_ == nullptr) {
    std::vector<StrumString> strings;
    for (const InstrumentString& string : strings_)
      strings.push_back({string.Name, string.TargetHz});
    listener_ = new StrumListener(
        std::move(strings),
        [this](const StrumUpdate& update) {
          Strum->ShowStrum(update.Strings, update.Reading == 0);
        },
        this);
    listened_ = strings_;
    Strum->SetStrings(strings_);
  }
  Strum->setVisible(on);
  FitHeight();
}

void TForm1::FollowStrums(const SampleBlock& block) {
  if (listener_ != nullptr) listener_->Feed(block);
}

void TForm1::RestartStrums() {
  if (listener_ != nullptr) listener_->Restart();
}
