// The strings of the chosen instrument, in a row under the readouts: one button a string with its
// target, the string a reading belongs to lit, a held string pressed in; and beside them, when a
// reading is more than half a semitone from its string, the way to it ("A2: 2 semitones flat,
// tune up"). Hidden with Chromatic, when the window is as designed.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "instruments.h"

class QLabel;
class QPushButton;

// The row's place in the window, below the designed client area, which grows by its height.
inline constexpr int kStringRowTop = 261;
inline constexpr int kStringRowHeight = 30;

class StringRow : public QWidget {
 public:
  explicit StringRow(QWidget* parent);

  // A button for each string, in the set's order; none lit, none held.
  void SetStrings(const std::vector<InstrumentString>& strings);
  // The string the reading belongs to, or none (no steady reading).
  void Light(std::optional<std::size_t> index);
  std::optional<std::size_t> Lit() const { return lit_; }
  void SetHeld(std::optional<std::size_t> index);
  void SetGuide(const QString& guide);

  // A string's button was clicked.
  void OnClicked(std::function<void(std::size_t)> clicked) { clicked_ = std::move(clicked); }

  std::size_t Count() const { return buttons_.size(); }
  QPushButton* Button(std::size_t index) const { return buttons_[index]; }
  QLabel* Guide() const { return guide_; }

 private:
  std::vector<QPushButton*> buttons_;
  QLabel* guide_ = nullptr;
  std::optional<std::size_t> lit_;
  std::function<void(std::size_t)> clicked_;
};

// A string's name as the note panel shows it, with real sharp and flat signs: "A♯3", "B♭1".
QString StringCaption(const std::string& name);
// As speech says it: "A 2", "D sharp 3", "B flat 1", "146.8 hertz".
QString StringWords(const std::string& name);
