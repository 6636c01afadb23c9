// The readouts with the widest texts they can show, drawn in the faces that fontconfig offers (the
// ctest entry limits it to the fonts a package installation brings): no ink is lost at a box's
// edge. Each label is drawn once as laid out and once grown on every side; clipped text is the
// ink the grown label shows and the real one does not.
//
// SONIMET_READOUT_FACE names the face the readouts must end up in, so that a font set that does
// not hold it fails here instead of passing on a narrower face. With DejaVu Sans, the face a
// system without Liberation falls back to, the seven-character frequency must be found clipped:
// that is what the package's dependency on fonts-liberation2 prevents.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "application.h"
#include "main_window.h"

namespace {

constexpr int kGrowth = 40;  // pixels added on each side of a label to see all of its text

// Pixels whose colour is not the label's most common one (its background).
int InkPixels(const QImage& image) {
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
  int background = 0;
  for (const auto& [colour, count] : counts) background = std::max(background, count);
  return image.width() * image.height() - background;
}

struct Drawn {
  int ink = 0;       // as laid out
  int full_ink = 0;  // grown, nothing cut
};

// The label with the text, as laid out and grown; the label is left as it was.
Drawn Draw(QLabel& label, const QString& text) {
  const QString caption = label.text();
  const QRect box = label.geometry();
  label.setText(text);
  Drawn drawn;
  drawn.ink = InkPixels(label.grab().toImage());
  // Grown alike on opposite sides, so the text keeps its place within the pixel grid whatever
  // its alignment.
  label.setGeometry(box.adjusted(-kGrowth, -kGrowth, kGrowth, kGrowth));
  drawn.full_ink = InkPixels(label.grab().toImage());
  label.setGeometry(box);
  label.setText(caption);
  return drawn;
}

std::string ExpectedFace() {
  const char* face = std::getenv("SONIMET_READOUT_FACE");
  return face != nullptr ? face : "Liberation Sans";
}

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

TEST_F(ReadoutFonts, TheWidestTextsFitTheirBoxes) {
  if (ExpectedFace() != "Liberation Sans") GTEST_SKIP() << "checked with the package's face only";
  struct Case {
    QLabel* label;
    const char* text;
  };
  const Case kCases[] = {
      {form.FreqLabel, "22050.0"},  // the highest frequency that can be counted
      {form.FreqLabel, "440.0"},
      {form.Label2, "Hz"},
      {form.NoteLabel, "A"},
      {form.NoteLabel, "G#"},  // the widest name, with the widest letter of the twelve
      {form.NoteLabel, "A#"},
      {form.NoteLabel, "C#"},
      {form.CentLabel, "+49%"},
      {form.CentLabel, " -50%"},
      {form.CentLabel, "+0%"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label->objectName().toStdString() + " \"" + c.text + "\"");
    const Drawn drawn = Draw(*c.label, c.text);
    ASSERT_GT(drawn.full_ink, 0) << "nothing was drawn";
    const QRect ink = QFontMetrics(c.label->font()).boundingRect(c.text);
    EXPECT_EQ(drawn.ink, drawn.full_ink)
        << (drawn.full_ink - drawn.ink) << " pixels of text cut off; the text's ink is "
        << ink.width() << "x" << ink.height() << " px in a " << c.label->width() << "x"
        << c.label->height() << " px box";
  }
}

TEST_F(ReadoutFonts, TheAddressFitsTheWindow) {
  if (ExpectedFace() != "Liberation Sans") GTEST_SKIP() << "checked with the package's face only";
  QLabel& link = *form.Label1;
  EXPECT_LE(link.geometry().right(), form.width() - 1)
      << "the address runs " << (link.geometry().right() + 1 - form.width())
      << " px past the window's edge";
  const Drawn drawn = Draw(link, link.text());
  EXPECT_EQ(drawn.ink, drawn.full_ink) << (drawn.full_ink - drawn.ink) << " pixels cut off";
}

TEST_F(ReadoutFonts, AWiderFaceWouldClipTheFrequency) {
  if (ExpectedFace() == "Liberation Sans") GTEST_SKIP() << "checked with the fallback face only";
  const Drawn drawn = Draw(*form.FreqLabel, "22050.0");
  EXPECT_LT(drawn.ink, drawn.full_ink) << "the frequency fits even in " << ExpectedFace()
                                       << ": this check cannot see clipping";
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ConfigureApplication(application);
  return RUN_ALL_TESTS();
}
