// The report text, line by line, for devices that claim more or less and for queries that fail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device_records.h"
#include "device_report.h"

namespace {

using ::testing::ElementsAreArray;

// Twelve bits, four layouts (8 or 16 bit, mono or stereo) at each of three rates, from
// WAVE_FORMAT_1M08 (0x001) to WAVE_FORMAT_4S16 (0x800).
constexpr DWORD kEveryFormat = 0xfff;
constexpr DWORD kEveryFeature = WAVECAPS_VOLUME | WAVECAPS_LRVOLUME | WAVECAPS_SAMPLEACCURATE;
// Fills the 32-byte szPname with 31 characters and a terminator, the longest name that still ends
// inside the field. The assert counts the terminator, so a reworded name of another length fails
// to build.
constexpr char kName31[] = "Thirty-one characters long name";
static_assert(sizeof(kName31) == 32);
// The 32 characters take the whole of szPname and leave no room for a terminator, so reading the
// name as a plain C string would run on into the fields after it.
constexpr char kName32[] = "0123456789abcdefghijklmnopqrstuv";
static_assert(sizeof(kName32) == 33);

constexpr char kAllColumns[] = " 8bit mono 16bit mono 8bit stereo 16bit stereo";
const std::string k11All = std::string(" 11.025kHz :") + kAllColumns;
const std::string k22All = std::string(" 22.050kHz :") + kAllColumns;
const std::string k44All = std::string(" 44.100kHz :") + kAllColumns;
constexpr char kClaimsAccurate[] = " Claims sample-accurate position information";
constexpr char kNoAccurate[] = " /!\\ Does NOT claim sample-accurate position information";

// Takes the wording from ErrorText, so the failure cases check where the error stands and the
// frame round it, without fixing the text of the error itself.
std::string NoAnswer(MMRESULT code) { return "(no device answered: " + ErrorText(code) + ")"; }

struct ReportCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and hold only
  // letters, digits and underscores, or GoogleTest refuses it at start-up.
  const char* name;
  DeviceQueries queries;
  std::vector<std::string> lines;
};
// GoogleTest finds this by argument-dependent lookup and prints the name on failure instead of the
// bytes of the struct.
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

// Each row pairs scripted answers with the exact lines they must give. An answered output device
// has a feature line, blank when neither volume bit is claimed, then an accuracy line; a failed
// one has only its error. A blank line then parts output from input, and a rate with no claimed
// layout gets no line. Rows named for one failed query still carry a filled record or volume, such
// as "Stale" or 0xbeefbeef, to show that nothing of it gets through.
std::vector<ReportCase> Cases() {
  // Volume 0x7fffbfff shows the word order: the low word 0xbfff is left, the high word 0x7fff
  // right. With no left/right bit only the low word is shown, so 0x1234abcd gives 0xabcd. A zero
  // word prints as a bare 0, without the 0x. Formats 0x441 are 0x001 + 0x040 + 0x400: 8bit mono at
  // 11.025kHz and 16bit mono at the other two rates.
  return {
      {"FullExample",
       Answers()
           .Out(OutRecord("Speakers", kEveryFormat, kEveryFeature))
           .Volume(0xffffffff)
           .In(InRecord("Microphone", WAVE_FORMAT_4M16 | WAVE_FORMAT_4S16))
           .q,
       {"WaveOut driver: Speakers", k11All, k22All, k44All,
        " Supports volume control (L/R independent)", " Present volume: L:0xffff R:0xffff",
        kClaimsAccurate, "", "WaveIn driver: Microphone", " 44.100kHz : 16bit mono 16bit stereo"}},
      // The volume word holds an answer, but a device without the bit is never asked for it.
      {"NoVolumeBitLeavesEmptyLine",
       Answers()
           .Out(OutRecord("Line Out", WAVE_FORMAT_4M16, WAVECAPS_SAMPLEACCURATE))
           .Volume(0x12345678)
           .In(InRecord("Line In", WAVE_FORMAT_4M16))
           .q,
       {"WaveOut driver: Line Out", " 44.100kHz : 16bit mono", "", kClaimsAccurate, "",
        "WaveIn driver: Line In", " 44.100kHz : 16bit mono"}},
      {"OnlyLeftRightBit",
       Answers()
           .Out(OutRecord("Headset", WAVE_FORMAT_4S16, WAVECAPS_LRVOLUME))
           .Volume(0x12345678)
           .In(InRecord("Headset Mic", WAVE_FORMAT_1M16))
           .q,
       {"WaveOut driver: Headset", " 44.100kHz : 16bit stereo", " (L/R independent)", kNoAccurate,
        "", "WaveIn driver: Headset Mic", " 11.025kHz : 16bit mono"}},
      {"MonoOnly16BitAt11kHz",
       Answers()
           .Out(OutRecord("Old Card", WAVE_FORMAT_1M16, 0))
           .In(InRecord("Old Card In", WAVE_FORMAT_1M16))
           .q,
       {"WaveOut driver: Old Card", " 11.025kHz : 16bit mono", "", kNoAccurate, "",
        "WaveIn driver: Old Card In", " 11.025kHz : 16bit mono"}},
      // Columns go 8/16-bit mono, then 8/16-bit stereo, whatever the order of the bits; bits of
      // other rates (above 0x800) are not reported.
      {"ColumnsInTableOrderAndOtherRatesIgnored",
       Answers()
           .Out(OutRecord("Mixed",
                          0xfffff000 | WAVE_FORMAT_1S08 | WAVE_FORMAT_1S16 | WAVE_FORMAT_2S08 |
                              WAVE_FORMAT_4M08 | WAVE_FORMAT_4M16,
                          0))
           .In(InRecord("Other Rates Only", 0xfffff000))
           .q,
       {"WaveOut driver: Mixed", " 11.025kHz : 8bit stereo 16bit stereo",
        " 22.050kHz : 8bit stereo", " 44.100kHz : 8bit mono 16bit mono", "", kNoAccurate, "",
        "WaveIn driver: Other Rates Only"}},
      {"OneVolumeShowsLowWord",
       Answers()
           .Out(OutRecord("Mono Out", 0, WAVECAPS_VOLUME))
           .Volume(0x1234abcd)
           .In(InRecord("In", 0))
           .q,
       {"WaveOut driver: Mono Out", " Supports volume control", " Present volume: 0xabcd",
        kNoAccurate, "", "WaveIn driver: In"}},
      {"LeftIsLowWordRightIsHighWord",
       Answers()
           .Out(OutRecord("Stereo Out", 0, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME))
           .Volume(0x7fffbfff)
           .In(InRecord("In", 0))
           .q,
       {"WaveOut driver: Stereo Out", " Supports volume control (L/R independent)",
        " Present volume: L:0xbfff R:0x7fff", kNoAccurate, "", "WaveIn driver: In"}},
      {"ZeroVolumesReadZero",
       Answers()
           .Out(OutRecord("Muted", 0, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME))
           .Volume(0)
           .In(InRecord("In", 0))
           .q,
       {"WaveOut driver: Muted", " Supports volume control (L/R independent)",
        " Present volume: L:0 R:0", kNoAccurate, "", "WaveIn driver: In"}},
      {"ZeroLowWordReadsZero",
       Answers()
           .Out(OutRecord("Muted Mono", 0, WAVECAPS_VOLUME))
           .Volume(0xffff0000)
           .In(InRecord("In", 0))
           .q,
       {"WaveOut driver: Muted Mono", " Supports volume control", " Present volume: 0", kNoAccurate,
        "", "WaveIn driver: In"}},
      {"ThirtyOneCharacterNames",
       Answers().Out(OutRecord(kName31, 0, 0)).In(InRecord(kName31, 0)).q,
       {std::string("WaveOut driver: ") + kName31, "", kNoAccurate, "",
        std::string("WaveIn driver: ") + kName31}},
      // The field has no terminator and the bytes after it spell "A\x04"; only 31 characters
      // of the field are shown.
      {"UnterminatedNamesStopAtTheField",
       Answers().Out(OutRecord(kName32, 0x441, 0)).In(InRecord(kName32, 0x441)).q,
       {"WaveOut driver: 0123456789abcdefghijklmnopqrstu", " 11.025kHz : 8bit mono",
        " 22.050kHz : 16bit mono", " 44.100kHz : 16bit mono", "", kNoAccurate, "",
        "WaveIn driver: 0123456789abcdefghijklmnopqrstu", " 11.025kHz : 8bit mono",
        " 22.050kHz : 16bit mono", " 44.100kHz : 16bit mono"}},
      {"OutputQueryFailed",
       Answers()
           .OutFails(MMSYSERR_NODEVICE, OutRecord("Stale", kEveryFormat, kEveryFeature))
           .VolumeFails(MMSYSERR_NODEVICE, 0xbeefbeef)
           .In(InRecord("Microphone", WAVE_FORMAT_4M16))
           .q,
       {"WaveOut driver: " + NoAnswer(MMSYSERR_NODEVICE), "", "WaveIn driver: Microphone",
        " 44.100kHz : 16bit mono"}},
      {"VolumeQueryFailed",
       Answers()
           .Out(OutRecord("Speakers", 0, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME))
           .VolumeFails(MMSYSERR_ERROR, 0xbeefbeef)
           .In(InRecord("Microphone", 0))
           .q,
       {"WaveOut driver: Speakers", " Supports volume control (L/R independent)",
        " Present volume: " + NoAnswer(MMSYSERR_ERROR), kNoAccurate, "",
        "WaveIn driver: Microphone"}},
      {"InputQueryFailed",
       Answers()
           .Out(OutRecord("Speakers", 0, 0))
           .InFails(MMSYSERR_NOTENABLED, InRecord("Stale", kEveryFormat))
           .q,
       {"WaveOut driver: Speakers", "", kNoAccurate, "",
        "WaveIn driver: " + NoAnswer(MMSYSERR_NOTENABLED)}},
      {"EveryQueryFailed",
       Answers().q,
       {"WaveOut driver: " + NoAnswer(MMSYSERR_NODEVICE), "",
        "WaveIn driver: " + NoAnswer(MMSYSERR_NODEVICE)}},
  };
}

class ReportText : public ::testing::TestWithParam<ReportCase> {};

// ElementsAreArray wants the same number of lines in the same order, so a missing or extra blank
// line fails as well as a wrong one.
TEST_P(ReportText, ReadsLineByLine) {
  const ReportCase& c = GetParam();
  EXPECT_THAT(Lines(BuildDeviceReport(c.queries)), ElementsAreArray(c.lines));
}

INSTANTIATE_TEST_SUITE_P(Devices, ReportText, ::testing::ValuesIn(Cases()),
                         [](const auto& param) { return std::string(param.param.name); });

// Two 31-character names, every format on both devices, both volume bits with the longest volume
// text and the longer accuracy line: the longest report there is.
TEST(ReportLength, LongestReportIs585Characters) {
  // A copy, since the Answers it comes from is a temporary that ends with this statement.
  // WAVECAPS_SAMPLEACCURATE is left out because the line for its absence is longer, 56 characters
  // against 44, and full volume gives four hex digits to both channels.
  const DeviceQueries longest =
      Answers()
          .Out(OutRecord(kName31, kEveryFormat, WAVECAPS_VOLUME | WAVECAPS_LRVOLUME))
          .Volume(0xffffffff)
          .In(InRecord(kName31, kEveryFormat))
          .q;
  const std::string text = BuildDeviceReport(longest);
  EXPECT_THAT(Lines(text),
              ElementsAreArray({std::string("WaveOut driver: ") + kName31, k11All, k22All, k44All,
                                std::string(" Supports volume control (L/R independent)"),
                                std::string(" Present volume: L:0xffff R:0xffff"),
                                std::string(kNoAccurate), std::string(),
                                std::string("WaveIn driver: ") + kName31, k11All, k22All, k44All}));
  // The twelve lines hold 47 + 3*58 + 42 + 34 + 56 + 0 + 46 + 3*58 = 573 characters; the other 12
  // are one line break after each line, the last included. Changing the length of a line or of the
  // line ending moves this total.
  EXPECT_EQ(text.size(), 585u);
}

}  // namespace
