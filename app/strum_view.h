// The strum view, below the string row when it is turned on: every string's deviation from one
// strum of the open strings at once, a bar a string from the centre line (up sharp, down flat,
// the ends at 50 cents), green within 3 cents of the target and orange beyond, with the cents
// above it ("-12", a "?" after a reading of low confidence) and a grey "–" for a string not
// heard; a line above names how many are off. A screen reader that tabs to it hears the strings
// that are off, "D 3, 12 cents flat; B 3, 5 cents sharp", or "all strings in tune", afresh at
// each strum and when a string comes into or goes out of tune as the readings refine.
#pragma once

#include <QAccessible>
#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "instruments.h"
#include "strum_estimate.h"

inline constexpr int kStrumViewHeight = 100;
inline constexpr int kStrumInTuneCents = 3;  // either way, as the cents shown round

inline const QColor kStrumInTune{0x00, 0xFF, 0x00};
inline const QColor kStrumOff{0xFF, 0x8C, 0x00};
inline const QColor kStrumNotHeard{0x80, 0x80, 0x80};

// What a screen reader hears for a strum's readings, one a string in the set's order: the
// strings that are off, those not heard, or "all strings in tune".
QString StrumSpeech(const std::vector<InstrumentString>& strings,
                    const std::vector<StrumStringReading>& readings);

class StrumView : public QWidget, public QAccessible::ActivationObserver {
 public:
  explicit StrumView(QWidget* parent);
  ~StrumView() override;

  // A column a string, none heard yet.
  void SetStrings(const std::vector<InstrumentString>& strings);
  // A strum's readings, one a string: the first of a strum or a refinement of it.
  void ShowStrum(const std::vector<StrumStringReading>& readings, bool first);

  std::size_t Count() const { return strings_.size(); }
  // The cents a string's column shows, rounded; none when not heard (or before a strum).
  std::optional<int> ShownCents(std::size_t index) const;
  QString CentsText(std::size_t index) const;
  QColor BarColour(std::size_t index) const;
  // Where a string's bar is drawn, in the view; a bar from the centre line, or a flat one on it.
  QRect BarRect(std::size_t index) const;
  QString Caption() const { return caption_; }
  int Announced() const { return announced_; }
  int Shown() const { return shown_; }  // readings shown since the strings were set

  void accessibilityActiveChanged(bool active) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QRect Column(std::size_t index) const;
  void Announce(const QString& phrase, bool news);

  std::vector<InstrumentString> strings_;
  std::vector<StrumStringReading> readings_;  // the last strum's; empty before one
  QString caption_;
  QString told_;       // the off strings last announced, as words
  int announced_ = 0;  // phrases announced so far: the accessible value
  int shown_ = 0;
};
