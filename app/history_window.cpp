#include "history_window.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "cents_scale.h"
#include "held_notes_list.h"
#include "note_naming.h"

namespace {

constexpr int kInitialWidth = 640;
constexpr int kInitialHeight = 320;
constexpr int kLeastWidth = 320;
constexpr int kLeastHeight = 200;

// The plot's margins: the head above, cents labels left, time labels below.
constexpr double kHeadHeight = 44;
constexpr double kLeftMargin = 44;
constexpr double kRightMargin = 12;
constexpr double kBottomMargin = 24;
// Readings keep this far from the frame, so that the newest one and those at +-50 cents show whole.
constexpr double kInset = 4;

constexpr double kCentsRange = kMeterRangeCents;
constexpr double kBandCents = kMeterBandCents;
constexpr double kTimeLineStep = 5;  // seconds
constexpr double kPointRadius = 3;
constexpr double kDotHalf = kPointRadius + 1;  // half the side of a point's stamp
constexpr double kLinkWidth = 1.2;
// Two points closer than this cover the whole line between them, which is then left out.
constexpr double kHiddenLink = 5.5;

const QColor kBackground{0xFF, 0xFF, 0xFF};
const QColor kBand{0xCF, 0xE3, 0xFF};
const QColor kCentreLine{0x5A, 0x8F, 0xD8};
const QColor kGridLine{0xE0, 0xE0, 0xE0};
const QColor kText{0x33, 0x33, 0x33};
const QColor kQuietText{0x88, 0x88, 0x88};
const QColor kLabelPatch{0xFF, 0xFF, 0xFF, 0xC0};

// One colour a note name, apart enough on white that neighbouring notes differ at a glance.
const std::array<QColor, 12> kNoteColours = {
    QColor(0xC0, 0x39, 0x2B), QColor(0xD3, 0x54, 0x00), QColor(0xB7, 0x95, 0x0B),
    QColor(0x27, 0xAE, 0x60), QColor(0x16, 0xA0, 0x85), QColor(0x29, 0x80, 0xB9),
    QColor(0x1F, 0x3A, 0x93), QColor(0x8E, 0x44, 0xAD), QColor(0xC2, 0x18, 0x5B),
    QColor(0x6D, 0x4C, 0x41), QColor(0x55, 0x8B, 0x2F), QColor(0x00, 0x83, 0x8F),
};

QFont Face(double pixels, bool bold = false) {
  QFont font;
  font.setPixelSize(static_cast<int>(pixels));
  font.setBold(bold);
  return font;
}

double DeviceScale(QPainter& painter) {
  const QPaintEngine* engine = painter.paintEngine();
  const QPaintDevice* device = engine != nullptr ? engine->paintDevice() : painter.device();
  return device->devicePixelRatioF();
}

QString SignedCents(double cents) {
  const double tenths = std::round(cents * 10) / 10;
  return QString::asprintf("%+.1f", tenths == 0 ? 0.0 : tenths);
}

}  // namespace

QColor HistoryNoteColour(std::int32_t note) {
  return kNoteColours[static_cast<std::size_t>(((note % 12) + 12) % 12)];
}

PitchHistoryWindow::PitchHistoryWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
  setWindowTitle(kPitchHistoryTitle);
  setObjectName("PitchHistory");
  resize(kInitialWidth, kInitialHeight);
  setMinimumSize(kLeastWidth, kLeastHeight);
  setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted; nothing behind to draw
  held_notes_ = new HeldNotesList(this, history_);
  held_notes_->setGeometry(rect());
  clock_.start();
}

void PitchHistoryWindow::resizeEvent(QResizeEvent* event) {
  if (held_notes_ != nullptr) held_notes_->setGeometry(rect());
  QWidget::resizeEvent(event);
}

void PitchHistoryWindow::AddReading(const PitchReading& reading) {
  AddReadingAt(static_cast<double>(clock_.nsecsElapsed()) * 1e-9, reading);
}

void PitchHistoryWindow::AddReadingAt(double seconds, const PitchReading& reading) {
  history_.Add(seconds, reading);
  held_notes_->Update();
  update();
}

QString PitchHistoryWindow::CurrentText() const {
  const std::optional<CurrentNote> current = history_.Current();
  if (!current) return "No note held";
  return QString::fromStdString(NoteLabel(current->Name, current->Octave)) + "   median " +
         SignedCents(current->MedianCents) + " cents   spread " + SignedCents(current->LowCents) +
         " to " + SignedCents(current->HighCents) + " cents (last 2 s)";
}

QRectF PitchHistoryWindow::PlotArea() const {
  return QRectF(QPointF(kLeftMargin, kHeadHeight),
                QPointF(width() - kRightMargin, height() - kBottomMargin));
}

QPointF PitchHistoryWindow::PlaceOf(double seconds, double cents) const {
  const QRectF area = PlotArea().adjusted(kInset, kInset, -kInset, -kInset);
  const double start = history_.Latest() - PitchHistory::kSpanSeconds;
  const double x = area.left() + area.width() * (seconds - start) / PitchHistory::kSpanSeconds;
  const double y = area.center().y() - cents * area.height() / (2 * kCentsRange);
  return {x, y};
}

void PitchHistoryWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The grid stays where it is while the readings move across it: it is drawn again only when
  // the window's size or scale changes. The scale is the one of the device painted on, which
  // for a window rendered into an image is the image's.
  const double scale = DeviceScale(painter);
  if (grid_.size() != size() * scale || grid_.devicePixelRatio() != scale) {
    grid_ = QImage(size() * scale, QImage::Format_ARGB32_Premultiplied);
    grid_.setDevicePixelRatio(scale);
    QPainter grid_painter(&grid_);
    grid_painter.setRenderHint(QPainter::Antialiasing);
    grid_painter.fillRect(rect(), kBackground);
    PaintGrid(grid_painter);
  }
  painter.drawImage(0, 0, grid_);
  painter.setRenderHint(QPainter::Antialiasing);
  PaintHead(painter);
  PaintReadings(painter);
}

const QImage& PitchHistoryWindow::Dot(std::int32_t note, bool assisted, double scale) const {
  QImage& dot = dots_[{((note % kNoteCount) + kNoteCount) % kNoteCount, assisted}];
  if (dot.isNull() || dot.devicePixelRatio() != scale) {
    // Drawn as a vector circle at the scale of the device, then stamped: as sharp as drawing
    // each point, for a tenth of the time.
    const int side = static_cast<int>(std::ceil(2 * kDotHalf * scale));
    dot = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    dot.setDevicePixelRatio(scale);
    dot.fill(Qt::transparent);
    QPainter painter(&dot);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = HistoryNoteColour(note);
    painter.setPen(assisted ? QPen(colour, kLinkWidth) : QPen(Qt::NoPen));
    painter.setBrush(assisted ? QBrush(Qt::NoBrush) : QBrush(colour));
    painter.drawEllipse(QPointF(kDotHalf, kDotHalf), kPointRadius, kPointRadius);
  }
  return dot;
}

void PitchHistoryWindow::PaintHead(QPainter& painter) const {
  const std::optional<CurrentNote> current = history_.Current();
  painter.setFont(Face(16, current.has_value()));
  painter.setPen(current ? HistoryNoteColour(current->Note) : kQuietText);
  painter.drawText(QRectF(kLeftMargin, 0, width() - kLeftMargin, kHeadHeight),
                   Qt::AlignVCenter | Qt::AlignLeft, CurrentText());
}

void PitchHistoryWindow::PaintGrid(QPainter& painter) const {
  const QRectF area = PlotArea();
  const double band_top = PlaceOf(0, kBandCents).y();
  const double band_bottom = PlaceOf(0, -kBandCents).y();
  painter.fillRect(QRectF(area.left(), band_top, area.width(), band_bottom - band_top), kBand);

  painter.setFont(Face(11));
  const double latest = history_.Latest();
  for (int k = 0; k * kTimeLineStep <= PitchHistory::kSpanSeconds; ++k) {
    const double x = PlaceOf(latest - k * kTimeLineStep, 0).x();
    painter.setPen(QPen(kGridLine, 1));
    painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    painter.setPen(kText);
    const QString label = k == 0 ? QString("now") : QString("-%1 s").arg(k * kTimeLineStep);
    painter.drawText(QRectF(x - 30, area.bottom() + 2, 60, kBottomMargin - 2),
                     Qt::AlignHCenter | Qt::AlignTop, label);
  }
  for (double cents : {-kCentsRange, -kBandCents, 0.0, kBandCents, kCentsRange}) {
    const double y = PlaceOf(latest, cents).y();
    painter.setPen(QPen(cents == 0 ? kCentreLine : kGridLine, 1));
    painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    painter.setPen(kText);
    painter.drawText(QRectF(0, y - 8, kLeftMargin - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                     cents == 0 ? QString("0") : QString::asprintf("%+.0f", cents));
  }
  painter.setPen(QPen(kText, 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(area);
}

void PitchHistoryWindow::PaintReadings(QPainter& painter) const {
  painter.setClipRect(PlotArea());
  painter.setFont(Face(11, true));
  const TimedReading* previous = nullptr;   // the reading just before, read or not
  const TimedReading* last_read = nullptr;  // the last one read in the same stretch of sound
  std::vector<std::pair<QPointF, const PitchReading*>> labels;  // where each note begins
  for (const TimedReading& timed : history_.Readings()) {
    const bool stretch_goes_on = previous != nullptr && PitchHistory::Consecutive(*previous, timed);
    const bool previous_read = stretch_goes_on && previous->Reading.Read;
    previous = &timed;
    if (!stretch_goes_on) last_read = nullptr;
    if (!timed.Reading.Read) continue;
    const QColor colour = HistoryNoteColour(timed.Reading.Note);
    const QPointF place = PlaceOf(timed.Time, timed.Reading.Cents);
    const bool same_note = last_read != nullptr && last_read->Reading.Name == timed.Reading.Name &&
                           last_read->Reading.Octave == timed.Reading.Octave;
    // Readings next to each other are joined: a gap in the line is a block not read.
    if (same_note && previous_read) {
      const QPointF from = PlaceOf(last_read->Time, last_read->Reading.Cents);
      // Points closer than this hide the line between them.
      if (QLineF(from, place).length() > kHiddenLink) {
        painter.setPen(QPen(colour, kLinkWidth));
        painter.drawLine(from, place);
      }
    }
    if (!same_note) labels.push_back({place, &timed.Reading});
    // Assisted readings hollow, as in the plots of recordings.
    const QImage& dot = Dot(timed.Reading.Note, timed.Reading.Assisted, DeviceScale(painter));
    painter.drawImage(place - QPointF(kDotHalf, kDotHalf), dot);
    last_read = &timed;
  }
  // The names last, above the points, on a patch of the background so that they read.
  const QFontMetricsF metrics(painter.font());
  for (const auto& [place, reading] : labels) {
    const QString text = QString::fromStdString(NoteLabel(reading->Name, reading->Octave));
    QRectF box = metrics.boundingRect(text).adjusted(-2, 0, 2, 0);
    const double top = std::clamp(place.y() - kDotHalf - 2 - box.height(), PlotArea().top() + 1,
                                  PlotArea().bottom() - box.height() - 1);
    box.moveTopLeft(QPointF(place.x() - 2, top));
    painter.fillRect(box, kLabelPatch);
    painter.setPen(HistoryNoteColour(reading->Note));
    painter.drawText(box, Qt::AlignCenter, text);
  }
}
