// The pitch history: a window of its own, opened on request, that shows the readings of the last
// 30 s as cents from the nearest note against time (one point a steady reading, coloured by note
// and named where the note changes, gaps where blocks went unread), with the note held now and
// the median and spread of its last 2 s. It only listens to the main window's readings; opening
// or closing it changes nothing there. Everything is drawn as shapes, so it is sharp at any
// scale.
#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <map>
#include <utility>

#include "pitch_history.h"

class HeldNotesList;
class QPainter;

inline constexpr char kPitchHistoryTitle[] = "Pitch history";
inline constexpr char kPitchHistoryMenuText[] = "Pitch &history";

// The colour of a note's points and name: one for each of the twelve names.
QColor HistoryNoteColour(std::int32_t note);

class PitchHistoryWindow : public QWidget {
 public:
  // `owner`: the main window, whose closing closes this one too.
  explicit PitchHistoryWindow(QWidget* owner = nullptr);

  // A block's reading as the main window named it (an unread block: a default PitchReading),
  // stamped with the time it came.
  void AddReading(const PitchReading& reading);
  // The same at a time of the caller's, in seconds.
  void AddReadingAt(double seconds, const PitchReading& reading);

  const PitchHistory& History() const { return history_; }
  // What the head of the window says about the note held now.
  QString CurrentText() const;

  // Where the view puts a reading made at `seconds` with `cents`, in this widget's coordinates.
  QPointF PlaceOf(double seconds, double cents) const;
  QRectF PlotArea() const;

  // The held notes for a screen reader, over the plot.
  HeldNotesList* HeldNotes() const { return held_notes_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PaintHead(QPainter& painter) const;
  void PaintGrid(QPainter& painter) const;
  void PaintReadings(QPainter& painter) const;
  // A point of the note's colour, filled or (assisted) outlined, for a device of `scale`.
  const QImage& Dot(std::int32_t note, bool assisted, double scale) const;

  PitchHistory history_;
  QImage grid_;  // the band, the lines and their labels, for the window's size and scale
  mutable std::map<std::pair<int, bool>, QImage> dots_;
  QElapsedTimer clock_;
  HeldNotesList* held_notes_ = nullptr;
};
