// The window's settings: the context menu that changes them, the line that shows which differ
// from the defaults, and the note panel fitted to longer names ("B♭4").
#include <QContextMenuEvent>
#include <QFont>
#include <QKeyEvent>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <algorithm>

#include "image.h"
#include "main_window.h"
#include "message_box.h"
#include "reading_state.h"
#include "readout_colours.h"
#include "settings_menu.h"
#include "settings_text.h"
#include "string_row.h"
#include "strum_view.h"
#include "wave_sources.h"

namespace {

// The settings line: small, along the top of the note panel, above the letters' tops.
constexpr QRect kSettingsLine{10, 17, 221, 12};
const QColor kSettingsColour{0xFF, 0xD0, 0x40};
// The client area as designed; an instrument's strings add their row below it.
constexpr int kFormWidth = 466;
constexpr int kFormHeight = 258;
// The note panel as designed, and widened to the left for names longer than two characters.
constexpr QRect kNoteBox{72, 24, 73, 56};
constexpr QRect kWideNoteBox{12, 24, 133, 56};
constexpr int kNoteMargin = 2;
// The state word: the frequency panel's top right corner, clear of the digits' tops and of "Hz".
constexpr QRect kStateWord{150, 17, 81, 12};
const QColor kStateColour{0xFF, 0xFF, 0xFF};

}  // namespace

void TForm1::CreateSettingsControls() {
  SettingsLabel = new QLabel(GroupBox2);
  SettingsLabel->setObjectName("SettingsLabel");
  SettingsLabel->setTextFormat(Qt::PlainText);
  SettingsLabel->setGeometry(kSettingsLine);
  QFont font = SettingsLabel->font();
  font.setPixelSize(10);
  font.setBold(true);
  SettingsLabel->setFont(font);
  QPalette palette = SettingsLabel->palette();
  palette.setColor(QPalette::WindowText, kSettingsColour);
  SettingsLabel->setPalette(palette);
  SettingsLabel->hide();

  StateLabel = new QLabel(GroupBox1);
  StateLabel->setObjectName("StateLabel");
  StateLabel->setTextFormat(Qt::PlainText);
  StateLabel->setGeometry(kStateWord);
  StateLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
  StateLabel->setFont(font);
  palette.setColor(QPalette::WindowText, kStateColour);
  StateLabel->setPalette(palette);
  StateLabel->hide();
  Strings = new StringRow(this);
  Strings->OnClicked([this](std::size_t index) { HoldString(index); });
  Strum = new StrumView(this);
  Strum->setGeometry(0, kStringRowTop + kStringRowHeight, width(), kStrumViewHeight);

  menu_ = new SettingsMenu(*this);
  for (const QKeySequence& key : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
    auto* shortcut = new QShortcut(key, this);
    connect(shortcut, &QShortcut::activated, this, [this] {
      const QWidget* focus = focusWidget() != nullptr ? focusWidget() : this;
      ShowContextMenu(focus->mapToGlobal(focus->rect().center()));
    });
  }
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
  ShowContextMenu(event->globalPos());
  event->accept();
}

QMenu* TForm1::ContextMenu() const { return menu_; }

QAction* TForm1::AddMenuAction(const QString& text, const std::function<void()>& triggered) {
  return menu_->AddViewAction(text, triggered);
}

void TForm1::ShowContextMenu(const QPoint& global_position) { menu_->popup(global_position); }

void TForm1::SetAssistedReading(bool on) {
  settings_.Assisted = on;
  ApplySettings();
}

void TForm1::UseSettings(const AppSettings& kept, const AppSettings& in_use) {
  kept_ = kept;
  settings_ = in_use;
  ApplySettings();
}

void TForm1::ChangeSettings(const std::function<void(AppSettings&)>& change) {
  change(kept_);
  change(settings_);
  if (saver_) saver_(kept_);
  ApplySettings();
}

void TForm1::RestoreDefaults() {
  ChangeSettings([](AppSettings& settings) { settings = AppSettings{}; });
}

void TForm1::TellSettingsFallbacks(const std::vector<std::string>& fallbacks) {
  if (fallbacks.empty()) return;
  std::string text = "Some kept settings could not be read; their defaults are used until they "
                     "are set again (or \"Restore defaults\" is chosen):\n";
  for (const std::string& line : fallbacks) text += "\n" + line;
  text += "\n\nThe settings file: " + SettingsFilePath().toStdString();
  MessageBoxA(this, text.c_str(), "Settings", MB_OK | MB_ICONWARNING);
}

void TForm1::ApplySettings() {
  const bool tuning_changed = !(naming_.Settings() == settings_.Tuning);
  if (tuning_changed) naming_ = TunedNaming(settings_.Tuning);
  if (tuning_changed || instrument_ != settings_.Strings) ApplyInstrument();
  ApplyStrumView();
  // The next Start records from it; a recording under way stays on its source.
  waveInSelectSource(settings_.Input);
  // Shortened, never cut, to fit; the whole of it in the tooltip and for a screen reader.
  const QString summary = SettingsSummary(settings_);
  SettingsLabel->setToolTip(summary);
  SettingsLabel->setText(
      FittedSettingsSummary(settings_, SettingsLabel->fontMetrics(), kSettingsLine.width()));
  SettingsLabel->setAccessibleName(summary.isEmpty() ? QString()
                                                     : QStringLiteral("Settings: ") + summary);
  SettingsLabel->setAccessibleDescription(summary);
  SettingsLabel->setVisible(!summary.isEmpty());
  SettingsLabel->raise();
  if (menu_ != nullptr) menu_->Show(settings_);
  ShowNoteText(NoteLabel->text());
  ApplyPalette();
  if (shown_any_) {
    ShowStateWord(last_state_);
  } else {
    StateLabel->hide();
  }
}

namespace {

// The palettes for low vision: the window's own colours and the oscilloscope's paper and ink. The
// readouts keep their black panels and their colours, which tell the reading's state.
QPalette WindowColours(WindowPalette palette) {
  const bool dark = palette == WindowPalette::Dark;
  const QColor window = dark ? QColor(0x20, 0x20, 0x20) : QColor(Qt::black);
  const QColor text = dark ? QColor(0xE8, 0xE8, 0xE8) : QColor(Qt::white);
  const QColor base = dark ? QColor(0x12, 0x12, 0x12) : QColor(Qt::black);
  const QColor ink = dark ? QColor(0x9C, 0xDC, 0xFF) : QColor(Qt::yellow);
  const QColor button = dark ? QColor(0x38, 0x38, 0x38) : QColor(Qt::black);
  QPalette colours(text, button, button.lighter(), button.darker(), button, text, text, base,
                   window);
  colours.setColor(QPalette::Text, ink);
  colours.setColor(QPalette::Highlight, dark ? QColor(0x3D, 0x7E, 0xC6) : QColor(Qt::cyan));
  colours.setColor(QPalette::HighlightedText, Qt::black);
  colours.setColor(QPalette::ToolTipBase, base);
  colours.setColor(QPalette::ToolTipText, text);
  colours.setColor(QPalette::Disabled, QPalette::WindowText, text.darker(dark ? 160 : 130));
  colours.setColor(QPalette::Disabled, QPalette::ButtonText, text.darker(dark ? 160 : 130));
  colours.setColor(QPalette::Disabled, QPalette::Text, text.darker(dark ? 160 : 130));
  return colours;
}

}  // namespace

void TForm1::ApplyPalette() {
  if (settings_.Palette == palette_) return;
  palette_ = settings_.Palette;
  if (palette_ == WindowPalette::Designed) {
    setPalette(QPalette());  // the application's again, as designed
    Image1->SetColours(Qt::white, Qt::black);
  } else {
    const QPalette colours = WindowColours(palette_);
    setPalette(colours);
    Image1->SetColours(colours.color(QPalette::Base), colours.color(QPalette::Text));
  }
  // The trace is drawn again with the next block; until then the empty guides show the colours.
  DrawScopeGuides();
}

void TForm1::ShowStateWord(const BlockAnalysis& analysis) {
  last_state_ = analysis;
  shown_any_ = true;
  QString word;
  if (settings_.StatesInWords) {
    switch (StateOf(analysis)) {
      case ReadingState::kOverload: word = QStringLiteral("too loud"); break;
      case ReadingState::kUnsteady: word = QStringLiteral("unsteady"); break;
      case ReadingState::kSteady: break;
    }
  }
  if (StateLabel->text() != word) StateLabel->setText(word);
  StateLabel->setVisible(!word.isEmpty());
  if (!word.isEmpty()) StateLabel->raise();
}

void TForm1::ShowNoteText(const QString& text) {
  // Longer names take the panel's width to the left; beyond that the letters shrink.
  QFont font = FreqLabel->font();
  const int width = QFontMetrics(font).horizontalAdvance(text) + kNoteMargin;
  // With the default names every one fits the designed panel, which stays as it is.
  const QRect box = width <= kNoteBox.width() ? kNoteBox : kWideNoteBox;
  if (width > kWideNoteBox.width()) {
    font.setPixelSize(std::max(12, font.pixelSize() * kWideNoteBox.width() / width));
  }
  if (NoteLabel->geometry() != box) NoteLabel->setGeometry(box);
  if (NoteLabel->font() != font) NoteLabel->setFont(font);
  NoteLabel->setText(text);
}

void TForm1::ApplyInstrument() {
  if (instrument_ != settings_.Strings) held_.reset();  // another set: its strings are new
  instrument_ = settings_.Strings;
  strings_ = instrument_ ? StringTargets(*instrument_, settings_.Tuning)
                         : std::vector<InstrumentString>{};
  Strings->SetStrings(strings_);
  Strings->SetHeld(held_);
  Strings->setVisible(!strings_.empty());
}

void TForm1::FitHeight() {
  int height = kFormHeight;
  if (!strings_.empty()) height = kStringRowTop + kStringRowHeight;
  if (listener_ != nullptr) height += kStrumViewHeight;
  setFixedSize(kFormWidth, height);
}

void TForm1::HoldString(std::size_t index) {
  if (index >= strings_.size()) return;
  held_ = held_ == index ? std::nullopt : std::optional<std::size_t>(index);
  Strings->SetHeld(held_);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool digit = key >= Qt::Key_0 && key <= Qt::Key_9 &&
                     (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (!digit || strings_.empty()) {
    QWidget::keyPressEvent(event);
    return;
  }
  // 1 is the first string, 0 the tenth.
  HoldString(key == Qt::Key_0 ? 9 : static_cast<std::size_t>(key - Qt::Key_1));
  event->accept();
}
