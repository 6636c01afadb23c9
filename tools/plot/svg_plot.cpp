/*
 * Builds an SVG document by appending to one string. SvgOfPlot writes the root element with the
 * size and font, then one g element for each scene group in order, since later elements cover
 * earlier ones. The Append functions each add their piece to the same `out`, so the order of calls
 * is the order of the markup. Group names and texts go through AppendEscaped; the other strings
 * come from constants and the style table.
 */
#include "svg_plot.h"

#include <cstdio>

#include "plot_style.h"

namespace {

// One decimal place: 12.34 is written as 12.3.
void AppendNumber(std::string& out, double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  out += text;
}

void AppendAttribute(std::string& out, const char* name, double value) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendNumber(out, value);
  out += '"';
}

// The length of the UTF-8 sequence that starts text[i], 0 when it is not a valid one.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  // The high bits of the first byte give the length: 0xC3 shifted right by 5 is 6, so two bytes. A
  // continuation byte such as 0xA9 matches none of the patterns and gives 0.
  const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                             : (lead >> 3) == 0x1E ? 4 : 0;
  // Checked before the loop below, which would otherwise read past the end when a sequence is cut
  // short.
  if (length == 0 || i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    // Each following byte must have the form 10xxxxxx: 0xA9 & 0xC0 is 0x80 and passes, 0x41 & 0xC0
    // is 0x40 and fails.
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// Markup characters escaped; bytes that are not UTF-8 (file names need not be) become '?', as
// an XML reader would refuse them.
void AppendEscaped(std::string& out, const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::size_t length = Utf8Length(text, i);
    if (length == 0) {
      // Only the one bad byte is replaced, and reading resumes at the next: the bytes C3 41 come
      // out as "?A".
      out += '?';
      continue;
    }
    if (length > 1) {
      out.append(text, i, length);
      // The loop's own ++i adds the last step past the sequence.
      i += length - 1;
      continue;
    }
    const char c = text[i];
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
}

// A missing fill must be written as "none", because SVG fills shapes with black by default. A
// missing stroke can be left out, as the default there is no stroke.
void AppendPaint(std::string& out, const PlotStyle& style) {
  out += " fill=\"";
  out += style.Fill != nullptr ? style.Fill : "none";
  out += '"';
  if (style.Stroke != nullptr) {
    out += " stroke=\"";
    out += style.Stroke;
    out += '"';
    AppendAttribute(out, "stroke-width", style.StrokeWidth);
  }
}

const char* AnchorName(TextAnchor anchor) {
  switch (anchor) {
    case TextAnchor::kStart: return "start";
    case TextAnchor::kMiddle: return "middle";
    case TextAnchor::kEnd: return "end";
  }
  return "start";
}

void AppendRect(std::string& out, const PlotRect& rect) {
  out += "<rect";
  AppendAttribute(out, "x", rect.X);
  AppendAttribute(out, "y", rect.Y);
  AppendAttribute(out, "width", rect.Width);
  AppendAttribute(out, "height", rect.Height);
  AppendPaint(out, StyleOf(rect.Role));
  out += "/>\n";
}

void AppendLine(std::string& out, const PlotLine& line) {
  out += "<line";
  AppendAttribute(out, "x1", line.X1);
  AppendAttribute(out, "y1", line.Y1);
  AppendAttribute(out, "x2", line.X2);
  AppendAttribute(out, "y2", line.Y2);
  AppendPaint(out, StyleOf(line.Role));
  out += "/>\n";
}

void AppendText(std::string& out, const PlotText& text) {
  const PlotStyle style = StyleOf(text.Role);
  out += "<text";
  AppendAttribute(out, "x", text.X);
  AppendAttribute(out, "y", text.Y);
  AppendAttribute(out, "font-size", style.FontSize);
  if (style.Bold) out += " font-weight=\"bold\"";
  out += " text-anchor=\"";
  out += AnchorName(text.Anchor);
  out += "\" fill=\"";
  // Appended without a null check, so a role used for text needs a Fill in StyleOf, as the title,
  // label and message roles have.
  out += style.Fill;
  out += '"';
  if (text.Upright) {
    // Turns the text a quarter counter-clockwise about its own anchor point; without the X and Y
    // the turn would be about the origin of the drawing and move the text away.
    out += " transform=\"rotate(-90 ";
    AppendNumber(out, text.X);
    out += ' ';
    AppendNumber(out, text.Y);
    out += ")\"";
  }
  out += '>';
  AppendEscaped(out, text.Text);
  out += "</text>\n";
}

// Points carry only their place and size; their paint is the group's, which keeps a long
// recording small.
void AppendPoints(std::string& out, const PlotGroup& group) {
  for (const PlotPoint& point : group.Points) {
    out += "<circle";
    AppendAttribute(out, "cx", point.X);
    AppendAttribute(out, "cy", point.Y);
    AppendAttribute(out, "r", kPointRadius);
    out += "/>\n";
  }
}

void AppendGroup(std::string& out, const PlotGroup& group) {
  out += "<g class=\"";
  AppendEscaped(out, group.Name);
  out += '"';
  // The circles inherit this paint from the g element. It is taken from the first point, so a
  // group's points must share one role; a group without points gets no paint of its own.
  if (!group.Points.empty()) AppendPaint(out, StyleOf(group.Points.front().Role));
  out += ">\n";
  for (const PlotRect& rect : group.Rects) AppendRect(out, rect);
  for (const PlotLine& line : group.Lines) AppendLine(out, line);
  for (const PlotText& text : group.Texts) AppendText(out, text);
  // Points come last so that they lie on top of the group's grid lines and labels.
  AppendPoints(out, group);
  out += "</g>\n";
}

}  // namespace

std::string SvgOfPlot(const PlotScene& scene) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"";
  AppendAttribute(out, "width", scene.Width);
  AppendAttribute(out, "height", scene.Height);
  // The view box equals the width and height, so one scene unit is one user unit.
  out += " viewBox=\"0 0 ";
  AppendNumber(out, scene.Width);
  out += ' ';
  AppendNumber(out, scene.Height);
  out += "\" font-family=\"";
  out += kPlotFont;
  out += ", sans-serif\">\n";
  for (const PlotGroup& group : scene.Groups) AppendGroup(out, group);
  out += "</svg>\n";
  return out;
}
