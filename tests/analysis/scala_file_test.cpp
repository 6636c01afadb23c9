// Scala scale files: the pitches each kind of line gives, and every malformed file refused with
// the line and what is wrong.
#include "scala_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Feeds scale texts to ParseScala and checks one of two outcomes: a filled Value with name,
// description and pitches, or an empty Value with an exact Error text. Both tables are walked the
// same way, with the row's label traced so that a failure names its case. The last test goes
// through ReadScalaFile instead: it writes a file, reads it, removes it and reads the same path
// again, so its steps depend on their order.
struct GoodCase {
  const char* what;
  // Null asks the loop to generate the 1024-pitch text; cents then starts empty and is filled
  // alongside it.
  const char* text;
  std::vector<double> cents;  // every pitch's cents, the period last
  const char* description;
};

TEST(ScalaFile, ReadsCentsRatiosAndIntegersWithCommentsAnywhere) {
  // The first line that is not a comment is the description even when blank, so "\n5 notes\n"
  // gives an empty description and a count of 5. Reading stops after the counted pitches: with a
  // count of 1, the 3/1 after 2/1 is ignored and the period stays 1200 cents.
  const GoodCase kCases[] = {
      {"12 notes in cents",
       "! equal.scl\n!\n12-tone equal temperament\n 12\n!\n 100.0\n 200.\n 300.0\n 400.0\n"
       " 500.0\n 600.0\n 700.0\n 800.0\n 900.0\n 1000.0\n 1100.0\n 1200.0\n",
       {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1100, 1200},
       "12-tone equal temperament"},
      {"ratios, an integer period, words after the pitches, CRLF lines",
       "5-limit major\r\n7\r\n9/8 tone\r\n5/4  third\r\n4/3\r\n! the fifth\r\n3/2\r\n5/3\r\n"
       "15/8\r\n2\r\n",
       {203.910, 386.314, 498.045, 701.955, 884.359, 1088.269, 1200},
       "5-limit major"},
      {"19 notes",
       "19-EDO\n19\n63.158\n126.316\n189.474\n252.632\n315.789\n378.947\n442.105\n505.263\n"
       "568.421\n631.579\n694.737\n757.895\n821.053\n884.211\n947.368\n1010.526\n1073.684\n"
       "1136.842\n2/1\n",
       {63.158,  126.316, 189.474, 252.632, 315.789, 378.947,  442.105,  505.263,  568.421, 631.579,
        694.737, 757.895, 821.053, 884.211, 947.368, 1010.526, 1073.684, 1136.842, 1200},
       "19-EDO"},
      {"5 notes, a blank description, a count with words after it",
       "\n5 notes\n240.0\n480.0\n720.0\n960.0\n1200.0\n", {240, 480, 720, 960, 1200}, ""},
      {"period 3/1", "tritave\n3\n4/3\n+1200.0\n3/1\n", {498.045, 1200, 1901.955}, "tritave"},
      {"more lines than pitches are left alone", "x\n1\n2/1\n3/1\n", {1200}, "x"},
      {"the narrowest period", "n\n1\n10.0\n", {10}, "n"},
      {"the narrowest period as a ratio", "n\n1\n173/172\n", {10.036}, "n"},
      {"the widest period", "w\n2\n5000.0\n10000.0\n", {5000, 10000}, "w"},
      {"1024 pitches in the narrowest period", nullptr, {}, "many"},
  };
  for (const GoodCase& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string text = c.text != nullptr ? c.text : "many\n1024\n";
    std::vector<double> cents = c.cents;
    if (c.text == nullptr) {
      for (int i = 1; i <= 1024; ++i) {
        // Pitches rise by 10/1024, about 0.0098 cents, so the six decimals std::to_string writes
        // still keep them apart. The last, i = 1024, is exactly 10 cents, the smallest period
        // accepted.
        cents.push_back(10.0 * i / 1024);
        text += std::to_string(10.0 * i / 1024) + "\n";
      }
    }
    const ScalaResult result = ParseScala(text, "test.scl");
    // Stops the test here on a refusal, because the lines below dereference Value.
    ASSERT_TRUE(result.Value) << result.Error;
    EXPECT_EQ(result.Value->Description, c.description);
    EXPECT_EQ(result.Value->Name, "test.scl");
    // The sizes must agree before the loop indexes both lists.
    ASSERT_EQ(result.Value->Pitches.size(), cents.size());
    for (std::size_t i = 0; i < cents.size(); ++i) {
      // The expected cents are rounded to three decimals, for example 386.314 for 5/4, so they can
      // be off by up to 0.0005; the tolerance leaves room for that.
      EXPECT_NEAR(PitchCents(result.Value->Pitches[i]), cents[i], 0.001) << "pitch " << i + 1;
    }
  }
  // A ratio stays a ratio (exact targets), cents stay cents.
  const ScalaResult kinds = ParseScala("k\n2\n3/2\n1200.0\n", "k.scl");
  ASSERT_TRUE(kinds.Value);
  // The unused part of a pitch is zero: a ratio has zero cents, and a pitch in cents has 0 for
  // both ratio parts. The comparison is exact, so 3/2 turned into 701.955 cents would fail.
  EXPECT_EQ(kinds.Value->Pitches[0], (ScalePitch{3, 2, 0}));
  EXPECT_EQ(kinds.Value->Pitches[1], (ScalePitch{0, 0, 1200.0}));
}

struct BadCase {
  const char* what;
  const char* text;
  // The whole message, compared character for character: the name given to the parser, the line
  // number counted from 1, then the reason.
  const char* error;
};

TEST(ScalaFile, RefusesMalformedFilesWithTheLineAndWhatIsWrong) {
  const BadCase kCases[] = {
      {"empty", "", "bad.scl:1: the description line is missing"},
      {"only comments", "! a\n! b\n", "bad.scl:2: the description line is missing"},
      {"missing count", "! a\ndescription\n", "bad.scl:2: the number of pitches is missing"},
      {"count not a number", "d\ntwelve\n100.0\n", "bad.scl:2: 'twelve' is not the number of pitches"},
      {"count zero", "d\n0\n", "bad.scl:2: the number of pitches must be 1 to 1024, not 0"},
      {"count negative", "d\n-3\n", "bad.scl:2: the number of pitches must be 1 to 1024, not -3"},
      {"too few lines", "d\n3\n100.0\n! gone\n200.0\n",
       "bad.scl:5: the file ends after 2 of its 3 pitches"},
      {"zero ratio", "d\n2\n0/1\n2/1\n", "bad.scl:3: the ratio '0/1' must have both parts above zero"},
      {"zero denominator", "d\n1\n3/0\n", "bad.scl:3: the ratio '3/0' must have both parts above zero"},
      {"negative ratio", "d\n2\n3/2\n-2/1\n",
       "bad.scl:4: the ratio '-2/1' must have both parts above zero"},
      {"garbage", "d\n2\nfifth\n2/1\n",
       "bad.scl:3: 'fifth' is not a pitch (cents with a decimal point, a ratio n/d or a whole "
       "number)"},
      {"bad cents", "d\n1\n12.3.4\n", "bad.scl:3: '12.3.4' is not a number of cents"},
      {"ratio too large", "d\n1\n99999999999999999999/2\n",
       "bad.scl:3: '99999999999999999999/2' is not a ratio of two whole numbers below 2^63"},
      {"pitch below the tonic", "d\n2\n-100.0\n1200.0\n",
       "bad.scl:3: the first pitch must lie above the tonic"},
      {"unison", "d\n2\n1/1\n2/1\n", "bad.scl:3: the first pitch must lie above the tonic"},
      {"falling pitches", "d\n3\n5/4\n9/8\n2/1\n",
       "bad.scl:4: the pitches must rise, each above the one before"},
      // Periods outside 10 to 10000 cents, either side of each bound and far beyond.
      {"period of 1e-300 cents", "d\n1\n1.0e-300\n",
       "bad.scl:3: the period (the last pitch) '1.0e-300' must lie between 10 and 10000 cents"},
      {"period of 0.1 cents", "d\n2\n0.05\n0.1 tiny\n",
       "bad.scl:4: the period (the last pitch) '0.1' must lie between 10 and 10000 cents"},
      {"period just below 10 cents", "d\n1\n9.999\n",
       "bad.scl:3: the period (the last pitch) '9.999' must lie between 10 and 10000 cents"},
      {"ratio period just below 10 cents", "d\n1\n174/173\n",
       "bad.scl:3: the period (the last pitch) '174/173' must lie between 10 and 10000 cents"},
      {"period just above 10000 cents", "d\n2\n1200.0\n10000.001\n! end\n",
       "bad.scl:4: the period (the last pitch) '10000.001' must lie between 10 and 10000 cents"},
      {"period of 1e300 cents", "d\n1\n1.0e300\n",
       "bad.scl:3: the period (the last pitch) '1.0e300' must lie between 10 and 10000 cents"},
      {"the largest ratio", "d\n1\n9223372036854775807/1\n",
       "bad.scl:3: the period (the last pitch) '9223372036854775807/1' must lie between 10 and "
       "10000 cents"},
  };
  for (const BadCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const ScalaResult result = ParseScala(c.text, "bad.scl");
    // A refused file must give no scale at all, not the pitches read before the bad line.
    EXPECT_FALSE(result.Value);
    EXPECT_EQ(result.Error, c.error);
  }
}

TEST(ScalaFile, ReadsAFileAndNamesOneThatCannotBeRead) {
  const std::string path = ::testing::TempDir() + "sonimet_scala_test.scl";
  {
    // The inner scope destroys the stream, which flushes and closes the file before it is read
    // back.
    std::ofstream file(path);
    file << "! fifths\nfifth and octave\n2\n3/2\n2/1\n";
  }
  const ScalaResult read = ReadScalaFile(path);
  ASSERT_TRUE(read.Value) << read.Error;
  // The name is the full path as passed in, not just the file name.
  EXPECT_EQ(read.Value->Name, path);
  EXPECT_EQ(read.Value->Pitches.size(), 2u);
  // Cleans up and also sets up the second half, where the same path must no longer open.
  std::remove(path.c_str());

  const ScalaResult missing = ReadScalaFile(path);
  EXPECT_FALSE(missing.Value);
  // No line number here, since no line was reached.
  EXPECT_EQ(missing.Error, path + ": cannot be opened");
}

}  // namespace
