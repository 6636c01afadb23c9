// The readouts with the widest texts they can show, drawn in the faces that fontconfig offers (the
// ctest entries limit it to the fonts a package installation brings, and to the fallback face
// alone): no ink is lost at a box's edge. A label is drawn as laid out, and a plain label with the
// same face, alignment and caption is drawn with room to spare on every side; clipped text is the
// ink the second shows and the first does not.
//
// SONIMET_READOUT_FACE names the face the readouts must end up in, so that a font set without it
// fails here instead of passing on another face.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "main_window.h"
#include "readout_label.h"

namespace {

constexpr int kRoom = 40;  // pixels added on each side of the unclipped drawing

// Pixels whose colour is not the image's most common one (its background).
int InkPixels(const QImage& image) {
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
  int background = 0;
  for (const auto& [colour, count] : counts) background = std::max(background, count);
  return image.width() * image.height() - background;
}

// The face a label draws its caption in: a readout's may be smaller than its font.
QFont DrawnFace(const QLabel& label) {
  QFont face = label.font();
  if (const auto* readout = dynamic_cast<const TReadoutLabel*>(&label))
    face.setPixelSize(readout->DrawnPixelSize());
  return face;
}

struct Drawn {
  int ink = 0;       // in the label's box
  int full_ink = 0;  // with room to spare
  int pixel_size = 0;
};

// The label with the text, and its unclipped twin; the label is left as it was.
Drawn Draw(QLabel& label, const QString& text) {
  const QString caption = label.text();
  label.setText(text);
  QLabel twin(text);
  twin.setTextFormat(Qt::PlainText);
  twin.setFont(DrawnFace(label));
  twin.setAlignment(label.alignment());
  twin.setPalette(label.palette());
  twin.setAutoFillBackground(true);
  // Grown alike on opposite sides, so the text keeps its place within the pixel grid whatever
  // its alignment.
  twin.resize(label.size() + QSize(2 * kRoom, 2 * kRoom));
  const Drawn drawn{InkPixels(label.grab().toImage()), InkPixels(twin.grab().toImage()),
                    twin.font().pixelSize()};
  label.setText(caption);
  return drawn;
}

std::string ExpectedFace() {
  const char* face = std::getenv("SONIMET_READOUT_FACE");
  return face != nullptr ? face : "Liberation Sans";
}
bool PackageFace() { return ExpectedFace() == "Liberation Sans"; }

class ReadoutFonts : public ::testing::Test {
 protected:
  TForm1 form;
};

TEST_F(ReadoutFonts, TheReadoutsAreSetInTheFaceTheFontSetProvides) {
  for (QLabel* label : {form.FreqLabel, form.Label2, form.NoteLabel, form.CentLabel}) {
    SCOPED_TRACE(label->objectName().toStdString());
    EXPECT_EQ(QFontInfo(label->font()).family().toStdString(), ExpectedFace());
  }
}

// Expected sizes from the face's advance widths (units of 1/1000 em): a digit 556, '.' 278, so
// "22050.0" is 3.614 em, 173 px at 48 px in a 169 px box; "G#" 1.334 em, 64 px in 73; "+49%"
// 2.585 em and " -50%" 2.612 em, 55 px at 21 px in 61; "Hz" 1.222 em, ink about 24 px in 25.
TEST_F(ReadoutFonts, TheWidestTextsShowWhole) {
  struct Case {
    QLabel* label;
    const char* text;
    bool designed_size;  // in the package's face: drawn at the designed size, else smaller
  };
  const Case kCases[] = {
      {form.FreqLabel, "22050.0", false},  // the highest frequency that can be counted
      {form.FreqLabel, "9999.9", true},
      {form.FreqLabel, "440.0", true},
      {form.Label2, "Hz", true},
      {form.NoteLabel, "G#", true},  // the widest name: the widest letter of the twelve, and #
      {form.NoteLabel, "A#", true},
      {form.NoteLabel, "A#4", false},  // with an octave number: 1.834 em, 88 px in 73
      {form.CentLabel, "+49%", true},
      {form.CentLabel, " -50%", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label->objectName().toStdString() + " \"" + c.text + "\"");
    const Drawn drawn = Draw(*c.label, c.text);
    ASSERT_GT(drawn.full_ink, 0) << "nothing was drawn";
    const QRect ink = QFontMetrics(DrawnFace(*c.label)).boundingRect(c.text);
    EXPECT_EQ(drawn.ink, drawn.full_ink)
        << (drawn.full_ink - drawn.ink) << " pixels of text cut off; its ink is " << ink.width()
        << "x" << ink.height() << " px at " << drawn.pixel_size << " px in a "
        << c.label->width() << "x" << c.label->height() << " px box";
    if (PackageFace()) {
      EXPECT_EQ(drawn.pixel_size == c.label->font().pixelSize(), c.designed_size)
          << "drawn at " << drawn.pixel_size << " px, designed " << c.label->font().pixelSize();
    }
  }
}

TEST_F(ReadoutFonts, AReadoutThatFitsIsDrawnAsAPlainLabel) {
  // The designed window, pixel for pixel: a caption that fits takes the plain label's path.
  if (!PackageFace()) GTEST_SKIP() << "the designed captions need not fit a wider face";
  for (QLabel* label : {form.FreqLabel, form.Label2, form.NoteLabel, form.CentLabel}) {
    SCOPED_TRACE(label->objectName().toStdString());
    QLabel plain(label->text());
    plain.setFont(label->font());
    plain.setAlignment(label->alignment());
    plain.setPalette(label->palette());
    plain.setAutoFillBackground(true);
    plain.resize(label->size());
    EXPECT_EQ(label->grab().toImage(), plain.grab().toImage());
  }
}

TEST_F(ReadoutFonts, TheAddressFitsTheWindow) {
  if (!PackageFace()) GTEST_SKIP() << "a wider face may run the address past the window's edge";
  QLabel& link = *form.Label1;
  EXPECT_LE(link.geometry().right(), form.width() - 1)
      << "the address runs " << (link.geometry().right() + 1 - form.width())
      << " px past the window's edge";
  const Drawn drawn = Draw(link, link.text());
  EXPECT_EQ(drawn.ink, drawn.full_ink) << (drawn.full_ink - drawn.ink) << " pixels cut off";
}

TEST_F(ReadoutFonts, ACutCaptionIsSeen) {
  // The comparison itself: a plain label too narrow for its caption shows less ink.
  QLabel narrow("22050.0");
  narrow.setFont(form.FreqLabel->font());
  narrow.setAlignment(form.FreqLabel->alignment());
  narrow.resize(100, form.FreqLabel->height());
  const Drawn drawn = Draw(narrow, narrow.text());
  EXPECT_LT(drawn.ink, drawn.full_ink);
}

}  // namespace
