/*
 * Shows and speaks how far each string was off in one strum of the open strings. SetStrings starts
 * afresh with an empty set of readings; after it, ShowStrum takes each set of readings, works out
 * the caption, the spoken phrase and a verdict for each string, passes the phrase to Announce and
 * asks for a repaint. Painting takes each column's text, colour and bar from the same rounded
 * cents, and the caption and speech judge by that rounding too, so they agree on which strings are
 * in tune.
 */
#include "strum_view.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

#include "readout_colours.h"
#include "readout_speech.h"
#include "string_row.h"

namespace {

// The columns share the window's width; in each, from the top: the cents, the bar, the string.
constexpr int kLeft = 8;
constexpr int kWidth = 450;
constexpr int kWidestColumn = 64;
constexpr QRect kCaptionBox{kLeft, 2, kWidth, 14};
constexpr int kCentsTop = 18;
constexpr int kTextHeight = 14;
constexpr int kCentreLine = 56;
constexpr int kBarReach = 22;    // pixels from the centre line to either end
// A double, so that dividing whole cents by it in BarRect keeps the fraction.
constexpr double kBarEnds = 50;  // cents at either end
constexpr int kBarInset = 10;    // either side of a bar within its column
constexpr int kNameTop = 80;
constexpr int kNameHeight = 16;
const QColor kLineColour{0x60, 0x60, 0x60};
const QColor kTextColour{0xFF, 0xFF, 0xFF};
const QString kNotHeardMark = QString(QChar(0x2013));  // –

int Rounded(double cents) { return static_cast<int>(std::lround(cents)); }
bool WithinStrumTune(int cents) { return std::abs(cents) <= kStrumInTuneCents; }

// The view's phrases reach a screen reader as the announcer's do (see readout_speech.h): an
// animation's name, read afresh when its value, the count of phrases, changes.
class StrumViewAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit StrumViewAccessible(StrumView* view)
      : QAccessibleWidget(view, QAccessible::Animation), view_(*view) {}

  // QAccessibleWidget knows nothing of the value interface added here, so without this override a
  // screen reader could not reach currentValue().
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QVariant currentValue() const override { return view_.Announced(); }
  void setCurrentValue(const QVariant&) override {}
  QVariant maximumValue() const override { return std::numeric_limits<int>::max(); }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  const StrumView& view_;
};

// Qt offers this factory other objects as well; a null result leaves them to the other factories.
QAccessibleInterface* StrumViewInterface(const QString&, QObject* object) {
  if (auto* view = dynamic_cast<StrumView*>(object)) return new StrumViewAccessible(view);
  return nullptr;
}

}  // namespace

// Strings off come first, each with its deviation, then those not heard in one part: "A 2, 12
// cents flat; E 4 not heard". Strings in tune are left unnamed, and "the others in tune" is added
// only when none is off.
QString StrumSpeech(const std::vector<InstrumentString>& strings,
                    const std::vector<StrumStringReading>& readings) {
  QStringList off, not_heard;
  for (std::size_t i = 0; i < strings.size() && i < readings.size(); ++i) {
    const QString name = StringWords(strings[i].Name);
    if (!readings[i].Cents) {
      not_heard << name;
    } else if (const int cents = Rounded(*readings[i].Cents); !WithinStrumTune(cents)) {
      off << QStringLiteral("%1, %2").arg(name, CentsSpeech(cents));
    }
  }
  if (off.isEmpty() && not_heard.isEmpty()) return QStringLiteral("all strings in tune");
  QStringList parts = off;
  if (!not_heard.isEmpty())
    parts << not_heard.join(QStringLiteral(", ")) + QStringLiteral(" not heard");
  if (off.isEmpty()) parts << QStringLiteral("the others in tune");
  return parts.join(QStringLiteral("; "));
}

StrumView::StrumView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("StrumView"));
  QAccessible::installFactory(StrumViewInterface);
  setAccessibleDescription(
      QStringLiteral("Every string's deviation from one strum of the open strings"));
  QAccessible::installActivationObserver(this);
  // The observer hears only of later changes, so the state at construction is applied by hand.
  accessibilityActiveChanged(QAccessible::isActive());
  hide();
}

// Qt keeps a bare pointer to the observer, which must not outlive the view.
StrumView::~StrumView() { QAccessible::removeActivationObserver(this); }

// Like the announcer, it takes the keyboard focus only for a screen reader.
void StrumView::accessibilityActiveChanged(bool active) {
  setFocusPolicy(active ? Qt::TabFocus : Qt::NoFocus);
}

void StrumView::SetStrings(const std::vector<InstrumentString>& strings) {
  strings_ = strings;
  // Empty readings mean "no strum yet": paintEvent then draws the names and the centre line, but
  // no bars or cents.
  readings_.clear();
  told_.clear();
  shown_ = 0;
  caption_ = QStringLiteral("Strum all the open strings");
  setAccessibleName(QStringLiteral("Strum, no strum yet"));
  update();
}

void StrumView::ShowStrum(const std::vector<StrumStringReading>& readings, bool first) {
  readings_ = readings;
  // Keeps one reading for each string, in the same order, whatever length came in; the counts and
  // verdicts below rely on it.
  readings_.resize(strings_.size());
  ++shown_;
  int off = 0, heard = 0;
  for (const StrumStringReading& reading : readings_) {
    if (!reading.Cents) continue;
    ++heard;
    off += WithinStrumTune(Rounded(*reading.Cents)) ? 0 : 1;
  }
  const int strings = static_cast<int>(strings_.size());
  // A string off outranks one not heard: of six strings with one off and one unheard, the caption
  // is "Strum: 1 of 6 off". With none off and four heard it is "Strum: 4 of 6 in tune, the others
  // not heard".
  if (off > 0) {
    caption_ = QStringLiteral("Strum: %1 of %2 off").arg(off).arg(strings);
  } else {
    caption_ = heard == strings ? QStringLiteral("Strum: all in tune")
                                : QStringLiteral("Strum: %1 of %2 in tune, the others not heard")
                                      .arg(heard)
                                      .arg(strings);
  }
  const QString phrase = StrumSpeech(strings_, readings_);
  // Refinements move the cents a little; they are news only when a string comes into or goes
  // out of tune, or is heard or lost.
  QString verdicts;
  // One character a string, in order: "0b-+" is in tune, flat, not heard, sharp. A string going
  // from 12 to 11 cents flat stays 'b' if both are out of tune, so that alone is not news.
  for (const StrumStringReading& reading : readings_) {
    verdicts += !reading.Cents                             ? '-'
                : WithinStrumTune(Rounded(*reading.Cents)) ? '0'
                : *reading.Cents > 0                       ? '+'
                                                           : 'b';
  }
  Announce(phrase, first || verdicts != told_);
  // Kept even when Announce stayed silent for want of focus, so a later refinement with the same
  // verdicts is not spoken on gaining it.
  told_ = verdicts;
  update();
}

// The name is brought up to date even without news or focus, so a screen reader arriving later
// finds the latest phrase. It must be set before the event goes out, because the event makes the
// reader read the name.
void StrumView::Announce(const QString& phrase, bool news) {
  const QString name = QStringLiteral("Strum: ") + phrase;
  if (accessibleName() != name) setAccessibleName(name);
  // Only when focused: elsewhere a change is noise a screen reader drops.
  if (!news || !hasFocus()) return;
  // A new number each time makes the value differ even when the phrase is the same as the last.
  ++announced_;
  QAccessibleValueChangeEvent event(this, announced_);
  QAccessible::updateAccessibility(&event);
}

void StrumView::focusInEvent(QFocusEvent* event) {
  update();
  QWidget::focusInEvent(event);
}

void StrumView::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

// Nothing for a string not heard, and for any index before the first strum, when readings_ is
// empty.
std::optional<int> StrumView::ShownCents(std::size_t index) const {
  if (index >= readings_.size() || !readings_[index].Cents) return std::nullopt;
  return Rounded(*readings_[index].Cents);
}

QString StrumView::CentsText(std::size_t index) const {
  const std::optional<int> cents = ShownCents(index);
  if (!cents) return kNotHeardMark;
  QString text = *cents > 0 ? QStringLiteral("+%1").arg(*cents) : QString::number(*cents);
  // A reading of low confidence is still shown, but marked as doubtful: "+7?".
  if (readings_[index].Confidence < 0.5) text += '?';
  return text;
}

QColor StrumView::BarColour(std::size_t index) const {
  const std::optional<int> cents = ShownCents(index);
  if (!cents) return kStrumNotHeard;
  return WithinStrumTune(*cents) ? kStrumInTune : kStrumOff;
}

// Columns are capped in width and centred as a group. Six strings would get 75 pixels each, are
// held to 64, and start at 8 + (450 - 384) / 2 = 41; twelve get 37 each and start at 11.
QRect StrumView::Column(std::size_t index) const {
  const int count = std::max<int>(1, static_cast<int>(strings_.size()));
  const int width = std::min(kWidestColumn, kWidth / count);
  const int left = kLeft + (kWidth - width * count) / 2 + static_cast<int>(index) * width;
  return {left, 0, width, height()};
}

QRect StrumView::BarRect(std::size_t index) const {
  const QRect column = Column(index);
  const int left = column.left() + kBarInset;
  const int width = column.width() - 2 * kBarInset;
  const std::optional<int> cents = ShownCents(index);
  // In tune or not heard, a flat bar on the centre line shows the column's colour all the same.
  const int reach =
      cents ? static_cast<int>(std::lround(std::clamp(*cents / kBarEnds, -1.0, 1.0) * kBarReach))
            : 0;
  // Up to 3 cents either way rounds to a reach below 2 and gets this three-pixel bar. At +25 cents
  // the reach is 11 and the bar fills rows 45 to 55, just above the line at 56; at -25 it fills 57
  // to 67. Beyond 50 cents the bar stays at 22 pixels.
  if (std::abs(reach) < 2) return {left, kCentreLine - 1, width, 3};
  return reach > 0 ? QRect(left, kCentreLine - reach, width, reach)
                   : QRect(left, kCentreLine + 1, width, -reach);
}

void StrumView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kPanel);
  QFont font = painter.font();
  font.setPixelSize(11);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(kTextColour);
  painter.drawText(kCaptionBox, Qt::AlignLeft | Qt::AlignVCenter, caption_);
  painter.setPen(kLineColour);
  painter.drawLine(kLeft, kCentreLine, kLeft + kWidth - 1, kCentreLine);
  for (std::size_t i = 0; i < strings_.size(); ++i) {
    const QRect column = Column(i);
    const QColor colour = BarColour(i);
    // Painted after the centre line, so a flat bar covers it.
    if (!readings_.empty()) painter.fillRect(BarRect(i), colour);
    painter.setPen(readings_.empty() ? kTextColour : colour);
    painter.drawText(QRect(column.left(), kCentsTop, column.width(), kTextHeight), Qt::AlignCenter,
                     readings_.empty() ? QString() : CentsText(i));
    painter.setPen(kTextColour);
    painter.drawText(QRect(column.left(), kNameTop, column.width(), kNameHeight), Qt::AlignCenter,
                     StringCaption(strings_[i].Name));
  }
  if (hasFocus()) {
    painter.setPen(QPen(kTextColour, 1, Qt::DotLine));
    // A one-pixel outline extends one pixel past its rectangle to the right and below; shrinking
    // it keeps those edges inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}
