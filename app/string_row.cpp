/*
 * Shows a button for each string of an instrument, with a line of guidance beside them. A click
 * only reports the string's index through clicked_; which string is lit or held is told to the row
 * by Light and SetHeld. SetStrings replaces all buttons and forgets both states, so they have to
 * be given again afterwards.
 */
#include "string_row.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "readout_colours.h"

namespace {

// The buttons share the readouts' column, the guide the column to the right of it.
constexpr int kButtonsLeft = 8;
constexpr int kButtonsWidth = 249;
constexpr int kWidestButton = 40;
constexpr int kButtonGap = 2;
constexpr int kButtonTop = 2;
constexpr int kButtonHeight = 25;
// The buttons end at 8 + 249 = 257, so the guide at 264 leaves 7 pixels between them.
constexpr QRect kGuideBox{264, 0, 194, kStringRowHeight};

// A name that starts with a digit is a frequency; an empty one is not a note either.
bool IsNote(const std::string& name) { return !name.empty() && !(name[0] >= '0' && name[0] <= '9'); }

QString FrequencyWords(const InstrumentString& string) {
  return QString::number(string.TargetHz, 'f', 2) + QStringLiteral(" hertz");
}

}  // namespace

QString StringCaption(const std::string& name) {
  QString caption = QString::fromStdString(name);
  // A sign needs a letter before it and an octave after it, hence more than two characters: "Bb2"
  // becomes "B♭2", while "B2" stays.
  if (IsNote(name) && caption.size() > 2) {
    if (caption[1] == '#') caption[1] = QChar(0x266F);
    if (caption[1] == 'b') caption[1] = QChar(0x266D);
  }
  return caption;
}

QString StringWords(const std::string& name) {
  const QString text = QString::fromStdString(name);
  if (!IsNote(name)) return text + QStringLiteral(" hertz");
  // The letter is split off first, so a small "b" as the note's name is not mistaken for a flat:
  // "b2" gives "B 2", and "F#3" gives "F sharp 3".
  QString words = text.left(1).toUpper();
  QString octave = text.mid(1);
  if (octave.startsWith('#')) {
    words += QStringLiteral(" sharp");
    octave.remove(0, 1);
  } else if (octave.startsWith('b')) {
    words += QStringLiteral(" flat");
    octave.remove(0, 1);
  }
  return words + ' ' + octave;
}

StringRow::StringRow(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("StringRow"));
  // The width is read from the parent once, here, so a parent is required and should have its size
  // already.
  setGeometry(0, kStringRowTop, parent->width(), kStringRowHeight);
  guide_ = new QLabel(this);
  guide_->setObjectName(QStringLiteral("StringGuide"));
  guide_->setTextFormat(Qt::PlainText);
  guide_->setWordWrap(true);
  guide_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  guide_->setGeometry(kGuideBox);
  hide();
}

void StringRow::SetStrings(const std::vector<InstrumentString>& strings) {
  for (QPushButton* button : buttons_) delete button;
  buttons_.clear();
  // Without this, lighting the same index in the new set would look like no change and leave the
  // new button unlit.
  lit_.reset();
  guide_->clear();
  // Also keeps the division by count below from meeting a zero.
  if (strings.empty()) return;
  const int count = static_cast<int>(strings.size());
  // Six strings get (249 - 10) / 6 = 39 pixels each; four would get 60 and are held to 40.
  const int width =
      std::min(kWidestButton, (kButtonsWidth - (count - 1) * kButtonGap) / count);
  for (std::size_t i = 0; i < strings.size(); ++i) {
    auto* button = new QPushButton(StringCaption(strings[i].Name), this);
    button->setObjectName(QStringLiteral("String%1").arg(i + 1));
    button->setCheckable(true);
    // The keys 1 to n hold a string from anywhere; the buttons keep out of the tab order, which
    // stays as designed.
    button->setFocusPolicy(Qt::NoFocus);
    button->setGeometry(kButtonsLeft + static_cast<int>(i) * (width + kButtonGap), kButtonTop,
                        width, kButtonHeight);
    // The first nine strings have the keys 1 to 9 and the tenth has 0; later ones have none, and
    // their tooltip leaves the key out.
    const QString key = i < 9 ? QString::number(i + 1) : i == 9 ? QStringLiteral("0") : QString();
    button->setToolTip(QStringLiteral("%1: %2 Hz%3")
                           .arg(StringCaption(strings[i].Name),
                                QString::number(strings[i].TargetHz, 'f', 2),
                                key.isEmpty() ? QString() : QStringLiteral(", key ") + key));
    button->setAccessibleName(QStringLiteral("String ") + StringWords(strings[i].Name));
    button->setAccessibleDescription(
        QStringLiteral("Target %1; press to measure every reading from this string")
            .arg(FrequencyWords(strings[i])));
    connect(button, &QPushButton::clicked, this, [this, i] {
      if (clicked_) clicked_(i);
    });
    button->show();
    buttons_.push_back(button);
  }
}

void StringRow::Light(std::optional<std::size_t> index) {
  if (index == lit_) return;
  // Lit in the note readout's aqua with black text, which stands out in every palette; the other
  // roles, and an unlit button's, come from the window.
  if (lit_ && *lit_ < buttons_.size()) buttons_[*lit_]->setPalette(QPalette());
  lit_ = index;
  if (lit_ && *lit_ < buttons_.size()) {
    QPalette palette;
    palette.setColor(QPalette::Button, kAqua);
    palette.setColor(QPalette::ButtonText, Qt::black);
    buttons_[*lit_]->setPalette(palette);
  }
}

void StringRow::SetHeld(std::optional<std::size_t> index) {
  // An empty index equals no i, so it releases every button. setChecked does not emit clicked, so
  // nothing is reported back.
  for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setChecked(index == i);
}

void StringRow::SetGuide(const QString& guide) {
  if (guide_->text() != guide) guide_->setText(guide);
}
