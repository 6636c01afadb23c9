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

#include "main_window.h"
#include "readout_colours.h"
#include "settings_menu.h"
#include "settings_text.h"
#include "string_row.h"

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

  Strings = new StringRow(this);
  Strings->OnClicked([this](std::size_t index) { HoldString(index); });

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

void TForm1::ApplySettings() {
  const bool tuning_changed = !(naming_.Settings() == settings_.Tuning);
  if (tuning_changed) naming_ = TunedNaming(settings_.Tuning);
  if (tuning_changed || instrument_ != settings_.Strings) ApplyInstrument();
  const QString summary = SettingsSummary(settings_);
  SettingsLabel->setToolTip(summary);
  SettingsLabel->setText(SettingsLabel->fontMetrics().elidedText(summary, Qt::ElideRight,
                                                                 kSettingsLine.width()));
  SettingsLabel->setAccessibleName(summary.isEmpty() ? QString()
                                                     : QStringLiteral("Settings: ") + summary);
  SettingsLabel->setVisible(!summary.isEmpty());
  SettingsLabel->raise();
  if (menu_ != nullptr) menu_->Show(settings_);
  ShowNoteText(NoteLabel->text());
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
  setFixedSize(kFormWidth, strings_.empty() ? kFormHeight : kStringRowTop + kStringRowHeight);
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
