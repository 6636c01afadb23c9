// The form: every control with its place, size, caption, font and colours, one line each, in the
// order the window creates them. Positions are within the parent, in pixels.
#include <QComboBox>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "cents_scale.h"
#include "image.h"
#include "main_window.h"
#include "readout_colours.h"
#include "readout_label.h"
#include "screen_fit.h"
#include "shape.h"
#include "sonimet_version.h"
#include "track_bar.h"

namespace {

// The host is a CMake cache variable, the version the project's.
constexpr char kSeeAlso[] = "See also: http://" SONIMET_WEB_HOST "/audio/";
constexpr char kCaption[] = "Sonimet v1.3  (c) the Sonimet authors";  // as kApplicationTitle
const QStringList kFilters = {"Unfiltered", "A 440", "C 262"};

struct Box {
  int left, top, width, height;
};

// A height of -n in the design is an n-pixel character height: the font's pixel size.
QFont Face(const char* family, int pixels, bool bold) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}
constexpr Qt::Alignment kLeft = Qt::AlignLeft;
constexpr Qt::Alignment kRight = Qt::AlignRight;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter;

template <class Control>
Control* Place(Control* control, const char* name, Box box) {
  control->setObjectName(name);
  control->setGeometry(box.left, box.top, box.width, box.height);
  return control;
}

template <class LabelClass = QLabel>
QLabel* PlainLabel(QWidget* parent, const char* name, Box box, const char* caption) {
  auto* label = Place(new LabelClass(caption, parent), name, box);
  label->setTextFormat(Qt::PlainText);
  return label;
}

// A label sized to its caption, as an auto-size label is: the address depends on the build's host,
// so the designed width cannot be relied on to hold it. The last glyph's ink may reach past its
// advance (the slash does), and is kept too.
QLabel* Label(QWidget* parent, const char* name, Box box, const char* caption) {
  QLabel* label = PlainLabel(parent, name, box, caption);
  const QFontMetrics metrics = label->fontMetrics();
  const int width = std::max(metrics.horizontalAdvance(label->text()),
                             metrics.boundingRect(label->text()).right() + 1);
  label->resize(width, box.height);
  return label;
}

// A readout paints its own black panel and keeps its own font and colour; a caption too wide for
// its box is drawn smaller rather than cut.
QLabel* Readout(QWidget* parent, const char* name, Box box, const char* caption, const QFont& font,
                const QColor& colour, Qt::Alignment alignment) {
  QLabel* label = PlainLabel<TReadoutLabel>(parent, name, box, caption);
  label->setFont(font);
  label->setAlignment(alignment | Qt::AlignTop);
  label->setAutoFillBackground(true);
  QPalette palette = label->palette();
  palette.setColor(QPalette::Window, kPanel);
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

QGroupBox* Group(QWidget* parent, const char* name, Box box, const char* caption) {
  return Place(new QGroupBox(caption, parent), name, box);
}

QPushButton* Button(QWidget* parent, const char* name, Box box, const char* caption) {
  return Place(new QPushButton(caption, parent), name, box);
}

TShape* Shape(QWidget* parent, const char* name, Box box) {
  return Place(new TShape(parent, Qt::black), name, box);
}

// A drop-down combo box showing its first item. Disabled for the whole run: the filter choice is
// not offered.
QComboBox* Combo(QWidget* parent, const char* name, Box box, const QStringList& items) {
  auto* combo = Place(new QComboBox(parent), name, box);
  combo->setEditable(true);
  combo->addItems(items);
  combo->setCurrentIndex(0);
  combo->setEnabled(false);
  return combo;
}

TImage* Image(QWidget* parent, const char* name, Box box) {
  return Place(new TImage(parent), name, box);
}
// The cents meter: -50..50 with the +-10 band, ticks above. Disabled: only the readout moves it.
TTrackBar* Meter(QWidget* parent, const char* name, Box box) {
  auto* meter = Place(new TTrackBar(parent), name, box);
  meter->setRange(-kMeterRangeCents, kMeterRangeCents);
  meter->setValue(0);
  meter->setPageStep(5);
  meter->setTickInterval(5);
  meter->setTickPosition(QSlider::TicksAbove);
  meter->SetSelection(-kMeterBandCents, kMeterBandCents);
  meter->setEnabled(false);
  return meter;
}

}  // namespace

void TForm1::CreateControls() {
  const QFont kBig = Face("Arial", 48, true);
  const QFont kSmall = Face("Arial", 21, true);

  setWindowTitle(kCaption);
  setFont(Face("MS Sans Serif", 11, false));
  setFixedSize(466, 258);
  PlaceOnItsScreen(*this, {237, 297});

  // clang-format off
  //           kind     parent     name          left top  wide high   caption  font colour align
  Label1     = Label  (this,      "Label1",     {264, 176, 171, 13}, kSeeAlso);
  GroupBox1  = Group  (this,      "GroupBox1",  {8,   8,   241, 97}, "Frequency");
  Shape1     = Shape  (GroupBox1, "Shape1",     {8,   16,  225, 73});
  FreqLabel  = Readout(GroupBox1, "FreqLabel",  {8,   24,  169, 56}, "440.0", kBig, kLime, kRight);
  Label2     = Readout(GroupBox1, "Label2",     {184, 48,  25,  24}, "Hz", kSmall, kLime, kLeft);
  Button1    = Button (this,      "Button1",    {384, 192, 73,  25}, "&Start");
  GroupBox2  = Group  (this,      "GroupBox2",  {8,   112, 241, 97}, "Note");
  Shape2     = Shape  (GroupBox2, "Shape2",     {8,   16,  225, 73});
  NoteLabel  = Readout(GroupBox2, "NoteLabel",  {72,  24,  73,  56}, "A", kBig, kAqua, kCentre);
  CentLabel  = Readout(GroupBox2, "CentLabel",  {152, 48,  61,  24}, "+0%", kSmall, kAqua, kRight);
  ComboBox1  = Combo  (this,      "ComboBox1",  {272, 200, 81,  21}, kFilters);
  GroupBox3  = Group  (this,      "GroupBox3",  {264, 8,   193, 169}, "Oscilloscope");
  Image1     = Image  (GroupBox3, "Image1",     {8,   16,  177, 145});
  TrackBar1  = Meter  (this,      "TrackBar1",  {8,   216, 249, 45});
  Button2    = Button (this,      "Button2",    {288, 224, 73,  25}, "DevCaps");
  StopButton = Button (this,      "StopButton", {384, 224, 75,  25}, "Sto&p");
  // clang-format on
}

void TForm1::SetTabOrder() {
  QWidget* const order[] = {GroupBox1, Button1,   GroupBox2, ComboBox1,
                            GroupBox3, TrackBar1, Button2,   StopButton};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  Button1->setFocus();  // the first control in tab order that can take the focus
}
