/*
 * Paints a scene into an in-memory image and encodes that as PNG bytes. PngOfPlot first makes sure
 * a Qt application exists, then draws the groups in scene order, so later ones cover earlier ones.
 * Within a group the order is rectangles, lines, texts, points, the same as in the SVG. Colours,
 * widths and font sizes come from StyleOf.
 */
#include "png_plot.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <optional>

#include "plot_style.h"

namespace {

// Text needs a font database, which only an application object brings. Qt's own remarks on
// the way (no runtime directory, say) would only clutter the tool's standard error.
class PaintingApplication {
 public:
  // An application that already exists is used as it is, and application_ then stays empty.
  // Otherwise the quiet handler goes in first, so that it also catches what Qt says while
  // starting.
  PaintingApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    previous_handler_ = qInstallMessageHandler(Quiet);
    application_.emplace(argc_, argv_);
  }
  // Undoes only what the constructor did. The application goes before the old handler returns, so
  // messages from its shutdown are swallowed too.
  ~PaintingApplication() {
    if (!application_) return;
    application_.reset();
    qInstallMessageHandler(previous_handler_);
  }
  PaintingApplication(const PaintingApplication&) = delete;
  PaintingApplication& operator=(const PaintingApplication&) = delete;

 private:
  static void Quiet(QtMsgType, const QMessageLogContext&, const QString&) {}

  static inline char name_[] = "sonimet-analyse";
  static inline char platform_option_[] = "-platform";
  static inline char platform_[] = "offscreen";
  static inline char* argv_[] = {name_, platform_option_, platform_, nullptr};
  // QGuiApplication keeps a reference to this count, so it is a member declared before
  // application_ and outlives it.
  int argc_ = 3;
  std::optional<QGuiApplication> application_;
  QtMessageHandler previous_handler_ = nullptr;
};

QColor ColourOf(const char* name) { return name != nullptr ? QColor(name) : QColor(); }

// Sets both pen and brush each time, so nothing carries over from the shape or text drawn before.
void SetPaint(QPainter& painter, const PlotStyle& style) {
  if (style.Stroke != nullptr) {
    QPen pen(ColourOf(style.Stroke));
    pen.setWidthF(style.StrokeWidth);
    painter.setPen(pen);
  } else {
    painter.setPen(Qt::NoPen);
  }
  painter.setBrush(style.Fill != nullptr ? QBrush(ColourOf(style.Fill)) : QBrush(Qt::NoBrush));
}

void DrawText(QPainter& painter, const PlotText& text) {
  const PlotStyle style = StyleOf(text.Role);
  QFont font(kPlotFont);
  font.setPixelSize(static_cast<int>(std::lround(style.FontSize)));
  font.setBold(style.Bold);
  painter.setFont(font);
  // QPainter draws text with the pen, so a text's Fill colour goes there and not into the brush.
  painter.setPen(ColourOf(style.Fill));
  const QString content = QString::fromUtf8(text.Text.data(), static_cast<qsizetype>(text.Text.size()));
  const double width = QFontMetricsF(font).horizontalAdvance(content);
  double offset = 0;
  if (text.Anchor == TextAnchor::kMiddle) offset = -width / 2;
  if (text.Anchor == TextAnchor::kEnd) offset = -width;
  painter.save();
  painter.translate(text.X, text.Y);
  if (text.Upright) painter.rotate(-90);
  // The origin is now the anchor and the x axis runs along the text, so one offset serves both
  // directions. A centred text 60 wide starts at -30: 30 pixels left of the anchor, or 30 below it
  // when upright.
  painter.drawText(QPointF(offset, 0), content);
  painter.restore();
}

void DrawGroup(QPainter& painter, const PlotGroup& group) {
  for (const PlotRect& rect : group.Rects) {
    SetPaint(painter, StyleOf(rect.Role));
    painter.drawRect(QRectF(rect.X, rect.Y, rect.Width, rect.Height));
  }
  for (const PlotLine& line : group.Lines) {
    SetPaint(painter, StyleOf(line.Role));
    painter.drawLine(QPointF(line.X1, line.Y1), QPointF(line.X2, line.Y2));
  }
  for (const PlotText& text : group.Texts) DrawText(painter, text);
  if (group.Points.empty()) return;
  // The first point's role paints all the points of the group, so points of different roles need
  // groups of their own.
  SetPaint(painter, StyleOf(group.Points.front().Role));
  for (const PlotPoint& point : group.Points) {
    painter.drawEllipse(QPointF(point.X, point.Y), kPointRadius, kPointRadius);
  }
}

}  // namespace

std::string PngOfPlot(const PlotScene& scene) {
  // Declared first so that it is destroyed last, after the image and everything painted with its
  // fonts.
  const PaintingApplication application;
  // Rounded up so that a fractional scene is not cut off: a width of 800.2 gives 801 pixels.
  QImage image(static_cast<int>(std::ceil(scene.Width)), static_cast<int>(std::ceil(scene.Height)),
               QImage::Format_RGB32);
  // A new QImage holds uninitialised pixels until it is filled.
  image.fill(Qt::white);
  {
    // The inner block ends the painter before the image is saved.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const PlotGroup& group : scene.Groups) DrawGroup(painter, group);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return {};
  return bytes.toStdString();
}
