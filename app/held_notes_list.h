// The pitch history's held notes for a screen reader: a list of the notes that have ended, newest
// first, each as its name, median cents, spread and duration ("C4, median +2.0 cents, spread
// -1.0 to +3.0 cents, 1.5 s"). It lies over the plot, paints nothing and takes no mouse, so the
// plot looks as it did; Tab reaches it, the arrow keys go through it, and a screen reader hears
// of each note as it ends.
#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <map>

#include "held_notes.h"

class PitchHistory;

// How the list says one note.
QString HeldNoteText(const HeldNote& note);

class HeldNotesList : public QWidget {
 public:
  HeldNotesList(QWidget* parent, const PitchHistory& history);
  ~HeldNotesList() override;

  const PitchHistory& History() const { return history_; }
  // Row 0 is the newest note.
  int Rows() const;
  QString RowText(int row) const;
  // The row the keyboard is on, -1 when the list is empty.
  int CurrentRow() const;

  // To be called after each reading: tells a screen reader of notes that have ended since.
  void Update();

  // Each row's accessible object, made on first use and kept while its note is in the list.
  QAccessibleInterface* RowInterface(int row);
  int RowOf(std::int64_t number) const;  // the row of the note with this number, -1 if gone

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  std::int64_t NumberOf(int row) const;  // the note's number, counting from 1 for the first
  void FocusRow();

  const PitchHistory& history_;
  std::int64_t known_ = 0;    // notes ended when the list was last updated
  std::int64_t current_ = 0;  // the number of the note the keyboard is on; 0: the newest
  std::map<std::int64_t, QAccessible::Id> rows_;
};
