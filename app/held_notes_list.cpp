/*
 * Presents the notes the pitch history has kept as items of an accessible list, moved through by
 * keyboard. No note is copied: rows are worked out from the history on request, and a note is
 * identified by its running number, which stays the same while its row grows. That number is the
 * key to the registered item objects, which queries, key presses and events share. Update has to
 * follow a change in the history, so that items of dropped notes are deleted and a new one is
 * announced.
 */
#include "held_notes_list.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>
#include <cmath>

#include "pitch_history.h"
#include "sample_block.h"

namespace {

constexpr double kBlockSeconds = static_cast<double>(kBlockLength) / kSampleRate;

// Rounds before printing so that a tiny negative value does not come out as "-0.0": -0.04 rounds
// to negative zero, which equals 0 and is replaced, giving "+0.0".
QString SignedCents(double cents) {
  const double tenths = std::round(cents * 10) / 10;
  return QString::asprintf("%+.1f", tenths == 0 ? 0.0 : tenths);
}

// One held note: a list item, known by the note's number so that it stays the same object while
// newer notes push it down the list.
class HeldNoteAccessible : public QAccessibleInterface {
 public:
  HeldNoteAccessible(HeldNotesList* list, std::int64_t number) : list_(list), number_(number) {}

  // Turns false when the list is destroyed or the history drops the note; text and state check it
  // before they use the row.
  bool isValid() const override { return !list_.isNull() && list_->RowOf(number_) >= 0; }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override {
    return list_.isNull() ? nullptr : list_->window()->windowHandle();
  }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return list_.isNull() ? nullptr : QAccessible::queryAccessibleInterface(list_.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override {
    if (t != QAccessible::Name || !isValid()) return {};
    return list_->RowText(list_->RowOf(number_));
  }
  void setText(QAccessible::Text, const QString&) override {}
  // Nothing is painted for a row, so each item reports the whole list's rectangle.
  QRect rect() const override {
    if (list_.isNull()) return {};
    return QRect(list_->mapToGlobal(QPoint(0, 0)), list_->size());
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  // The current row stays selected when the keyboard leaves the list, but is focused only while
  // the list has the focus.
  QAccessible::State state() const override {
    QAccessible::State state;
    state.selectable = true;
    state.focusable = true;
    if (isValid() && list_->RowOf(number_) == list_->CurrentRow()) {
      state.selected = true;
      state.focused = list_->hasFocus();
    }
    return state;
  }

 private:
  // Becomes null when the widget is destroyed, so an item can still be queried after that.
  QPointer<HeldNotesList> list_;
  std::int64_t number_;
};

class HeldNotesAccessible : public QAccessibleWidget {
 public:
  explicit HeldNotesAccessible(HeldNotesList* list)
      : QAccessibleWidget(list, QAccessible::List), list_(*list) {}

  int childCount() const override { return list_.Rows(); }
  QAccessibleInterface* child(int index) const override {
    return index >= 0 && index < list_.Rows() ? list_.RowInterface(index) : nullptr;
  }
  // Comparing pointers works because RowInterface returns the same object for a note each time;
  // items not yet made are made during the search.
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (int row = 0; row < list_.Rows(); ++row) {
      if (list_.RowInterface(row) == child) return row;
    }
    return -1;
  }
  QAccessibleInterface* focusChild() const override {
    return list_.hasFocus() && list_.CurrentRow() >= 0 ? list_.RowInterface(list_.CurrentRow())
                                                       : nullptr;
  }
  // The name depends on whether there are rows, which is why Update also sends a name change.
  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      return list_.Rows() == 0 ? QStringLiteral("Held notes, none yet")
                               : QStringLiteral("Held notes");
    }
    if (t == QAccessible::Description) {
      return QStringLiteral("The notes held, newest first: median and spread in cents, and "
                            "how long each was held");
    }
    return QAccessibleWidget::text(t);
  }

 private:
  HeldNotesList& list_;
};

// Qt offers objects of other classes here too; null leaves them to other factories.
QAccessibleInterface* ListAccessible(const QString&, QObject* object) {
  if (auto* list = dynamic_cast<HeldNotesList*>(object)) return new HeldNotesAccessible(list);
  return nullptr;
}

}  // namespace

QString HeldNoteText(const HeldNote& note) {
  return QStringLiteral("%1, median %2 cents, spread %3 to %4 cents, %5 s")
      .arg(QString::fromStdString(note.Label()), SignedCents(note.MedianCents),
           SignedCents(note.LowCents), SignedCents(note.HighCents),
           QString::number(static_cast<double>(note.Blocks) * kBlockSeconds, 'f', 1));
}

HeldNotesList::HeldNotesList(QWidget* parent, const PitchHistory& history)
    : QWidget(parent), history_(history) {
  // The factory is global to the program, so the static installs it once however many lists are
  // made.
  static const bool installed = [] {
    QAccessible::installFactory(ListAccessible);
    return true;
  }();
  (void)installed;
  setObjectName(QStringLiteral("HeldNotes"));
  setAttribute(Qt::WA_TransparentForMouseEvents);  // the plot beneath stays as it is
  setFocusPolicy(Qt::TabFocus);
  // Notes that ended before the list was made are not announced as new.
  known_ = history_.EndedCount();
}

// The stored ids are enough to delete the items, so the history is not consulted here.
HeldNotesList::~HeldNotesList() {
  for (const auto& [number, id] : rows_) QAccessible::deleteAccessibleInterface(id);
}

int HeldNotesList::Rows() const { return static_cast<int>(history_.EndedNotes().size()); }

QString HeldNotesList::RowText(int row) const {
  return HeldNoteText(history_.EndedNotes()[static_cast<std::size_t>(row)]);
}

// Counts back from the newest: with 7 notes ended, row 0 is number 7 and row 2 is number 5.
std::int64_t HeldNotesList::NumberOf(int row) const { return history_.EndedCount() - row; }

// The inverse of NumberOf. With 7 ended and 5 kept, number 3 is row 4, while number 2 would be row
// 5 and gives -1.
int HeldNotesList::RowOf(std::int64_t number) const {
  const std::int64_t row = history_.EndedCount() - number;
  return row >= 0 && row < Rows() ? static_cast<int>(row) : -1;
}

// If the note the keyboard was on has been dropped, the last row, the oldest note kept, takes its
// place.
int HeldNotesList::CurrentRow() const {
  if (Rows() == 0) return -1;
  const int row = current_ == 0 ? 0 : RowOf(current_);
  return row >= 0 ? row : Rows() - 1;
}

// The row must exist, as it is not checked here. Once registered, the item belongs to Qt's
// accessibility cache and is deleted through its id, not directly.
QAccessibleInterface* HeldNotesList::RowInterface(int row) {
  const std::int64_t number = NumberOf(row);
  if (const auto found = rows_.find(number); found != rows_.end()) {
    return QAccessible::accessibleInterface(found->second);
  }
  auto* item = new HeldNoteAccessible(this, number);
  rows_[number] = QAccessible::registerAccessibleInterface(item);
  return item;
}

// Dropped items are removed even when no assistive technology is active, since they may have been
// made while one was.
void HeldNotesList::Update() {
  const std::int64_t ended = history_.EndedCount();
  if (ended == known_) return;
  known_ = ended;
  // Rows of notes no longer kept go with them.
  for (auto it = rows_.begin(); it != rows_.end();) {
    if (RowOf(it->first) < 0) {
      QAccessible::deleteAccessibleInterface(it->second);
      it = rows_.erase(it);
    } else {
      ++it;
    }
  }
  if (!QAccessible::isActive()) return;
  QAccessibleEvent created(RowInterface(0), QAccessible::ObjectCreated);
  QAccessible::updateAccessibility(&created);
  QAccessibleEvent renamed(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&renamed);
  // On the newest note, the keyboard follows the list's head, and the new note is said.
  if (hasFocus() && current_ == 0) FocusRow();
}

// Also called after new notes arrive, so it works out the row afresh; it makes no item unless
// accessibility is active.
void HeldNotesList::FocusRow() {
  const int row = CurrentRow();
  if (row < 0 || !QAccessible::isActive()) return;
  QAccessibleEvent focus(RowInterface(row), QAccessible::Focus);
  QAccessible::updateAccessibility(&focus);
}

void HeldNotesList::keyPressEvent(QKeyEvent* event) {
  const int rows = Rows();
  const int row = CurrentRow();
  int to = row;
  switch (event->key()) {
    case Qt::Key_Up: to = row - 1; break;
    case Qt::Key_Down: to = row + 1; break;
    case Qt::Key_Home: to = 0; break;
    case Qt::Key_End: to = rows - 1; break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  if (rows > 0 && to >= 0 && to < rows) {
    // Row 0 is stored as 0 so that the keyboard keeps to the newest note. Another row is stored by
    // number: with 7 ended, Down from the top stores 6, which is row 2 once an eighth ends.
    current_ = to == 0 ? 0 : NumberOf(to);
    FocusRow();
  }
  // Accepted even at either end of the list, where nothing moves, so the key does not go on to the
  // parent.
  event->accept();
}

// The focus is checked again in the queued call, as it may have moved elsewhere by then.
void HeldNotesList::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Qt tells of the list's own focus after this event, and a screen reader follows the last it
  // heard of: the row goes after it, else arriving says "list with 3 items" and not the note.
  QMetaObject::invokeMethod(
      this, [this] { if (hasFocus()) FocusRow(); }, Qt::QueuedConnection);
}
