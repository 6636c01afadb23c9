/*
 * Checks the length a sound file's header announces against the bytes that are there. Inputs are
 * put together in memory from chunk names and sizes and go through MemoryBytes to
 * DeclaredFileLength, TruncationOf or ReadHeader, so no sound file on disk is needed. One table
 * pins the needed length per container, and the test after it pins the message made for a cut
 * file. Ogg streams go another way: their pages are fed to OggPages, and CutAt is asked once the
 * whole stream is in.
 */
#include "declared_length.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ogg_pages.h"
#include "sound_files.h"

using testsound::Le32;

namespace {

// The braced list builds the string from four separate chars, so zero bytes stay in it: Be32(2008)
// gives 00 00 07 D8.
std::string Be32(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
          static_cast<char>(v)};
}

std::string Le64(std::uint64_t v) {
  return Le32(static_cast<std::uint32_t>(v)) + Le32(static_cast<std::uint32_t>(v >> 32));
}
std::string Be64(std::uint64_t v) {
  return Be32(static_cast<std::uint32_t>(v >> 32)) + Be32(static_cast<std::uint32_t>(v));
}

std::optional<DeclaredLength> LengthOf(const std::string& file) {
  const std::vector<unsigned char> bytes(file.begin(), file.end());
  return DeclaredFileLength(MemoryBytes(bytes));
}

// Needed bytes, and whether the file ends in its header; nothing when nothing is declared.
struct Expected {
  std::uint64_t needed;
  // When true, needed reaches only as far as the header is known to go: a WAV that stops after its
  // fmt chunk, at 36 bytes, needs 44, the end of the next chunk's header. Needed may also equal
  // the file's size, as in the FLAC case with exactly 42 bytes of metadata.
  bool in_header;
};

TEST(DeclaredFileLength, ReadsEachContainersHeader) {
  // 24 bytes with its chunk header, so after the 12 bytes of RIFF header the next chunk starts at
  // 36 and its contents at 44.
  const std::string fmt = "fmt " + Le32(16) + std::string(16, '\0');
  // Wave64 names a chunk with 16 bytes, here four letters and a tail. The explicit 12 is needed
  // because the tail holds a zero byte, at which a plain C string would end.
  const std::string w64_tail("\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A", 12);
  const std::string w64_riff =
      std::string("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16);
  // A Wave64 size counts its own 24-byte chunk header, unlike a WAV size; hence Le64(24 + 4000)
  // for 4000 bytes of sound.
  const std::string w64_data = std::string("data") + w64_tail;
  const std::string w64_fmt = std::string("fmt ") + w64_tail;
  const std::string w64_wave = std::string("wave") + w64_tail;
  const std::string samples(100, 'x');
  struct Case {
    const char* name;
    std::string file;
    std::optional<Expected> expected;
  };
  // The sums keep the parts apart. In 44 + 12 + 10 the 12 is an odd LIST chunk: 8 bytes of chunk
  // header, 3 of content and 1 of padding; without the pad it is 11. RF64 adds 36 for ds64 and
  // takes 5000 from its second 64-bit field, since the 32-bit size is all ones. Sizes left as
  // placeholders by a writer to a pipe expect nullopt.
  const Case cases[] = {
      {"WAV, whole", "RIFF" + Le32(0) + "WAVE" + fmt + "data" + Le32(100) + samples,
       Expected{144, false}},
      {"WAV, sound cut", "RIFF" + Le32(0) + "WAVE" + fmt + "data" + Le32(1000) + samples,
       Expected{1044, false}},
      {"WAV, cut inside the data size", "RIFF" + Le32(0) + "WAVE" + fmt + "data" + "\x10\x00",
       Expected{44, true}},
      {"WAV, cut inside the fmt chunk", "RIFF" + Le32(0) + "WAVE" + fmt.substr(0, 14),
       Expected{36, true}},
      // An odd-sized chunk is followed by a pad byte, which some writers leave out.
      {"WAV with an odd LIST chunk",
       "RIFF" + Le32(0) + "WAVE" + fmt + "LIST" + Le32(3) + "abc" + '\0' + "data" + Le32(10),
       Expected{44 + 12 + 10, false}},
      {"WAV with an odd LIST chunk, unpadded",
       "RIFF" + Le32(0) + "WAVE" + fmt + "LIST" + Le32(3) + "abc" + "data" + Le32(10),
       Expected{44 + 11 + 10, false}},
      // The padded place reads "ataA" and a size from the sound data.
      {"WAV with an odd LIST chunk, unpadded, data size 'A...'",
       "RIFF" + Le32(0) + "WAVE" + fmt + "LIST" + Le32(3) + "abc" + "data" + Le32(0x41) +
           std::string(0x41, 'x'),
       Expected{44 + 11 + 0x41, false}},
      {"WAV, data after 70,000 bytes of JUNK",
       "RIFF" + Le32(0) + "WAVE" + "JUNK" + Le32(70000) + std::string(70000, '\0') + "data" +
           Le32(10) + "12345",
       Expected{12 + 70008 + 8 + 10, false}},
      {"WAV, cut inside the JUNK", "RIFF" + Le32(0) + "WAVE" + "JUNK" + Le32(100000),
       Expected{12 + 8 + 100000, true}},
      {"RIFX",
       "RIFX" + Be32(0) + "WAVE" + "fmt " + Be32(16) + std::string(16, '\0') + "data" + Be32(1000),
       Expected{1044, false}},
      {"RF64: the size is in ds64",
       "RF64" + Le32(0xFFFFFFFF) + "WAVE" + "ds64" + Le32(28) + Le64(0) + Le64(5000) + Le64(0) +
           Le32(0) + fmt + "data" + Le32(0xFFFFFFFF),
       Expected{12 + 36 + 24 + 8 + 5000, false}},
      {"RF64 written to a pipe: ds64 of all ones",
       "RF64" + Le32(0xFFFFFFFF) + "WAVE" + "ds64" + Le32(28) + Le64(~0ull) + Le64(~0ull) +
           Le64(0) + Le32(0) + fmt + "data" + Le32(0xFFFFFFFF),
       std::nullopt},
      {"Wave64",
       w64_riff + Le64(0) + w64_wave + w64_fmt + Le64(24 + 16) + std::string(16, '\0') + w64_data +
           Le64(24 + 4000),
       Expected{40 + 40 + 24 + 4000, false}},
      {"AIFF",
       "FORM" + Be32(0) + "AIFF" + "COMM" + Be32(18) + std::string(18, '\0') + "SSND" + Be32(2008),
       Expected{12 + 26 + 8 + 2008, false}},
      {"CAF",
       std::string("caff\0\1\0\0", 8) + "desc" + Be64(32) + std::string(32, '\0') + "data" +
           Be64(3000),
       Expected{8 + 44 + 12 + 3000, false}},
      {"CAF written to a pipe", std::string("caff\0\1\0\0", 8) + "data" + Be64(~0ull),
       std::nullopt},
      {"AU", ".snd" + Be32(24) + Be32(5000) + std::string(12, '\0'), Expected{5024, false}},
      {"AU, cut before its data", ".snd" + Be32(64) + Be32(5000) + std::string(12, '\0'),
       Expected{64, true}},
      {"AU written to a pipe", ".snd" + Be32(24) + Be32(0xFFFFFFFF) + std::string(12, '\0'),
       std::nullopt},
      {"IRCAM, its fixed header", std::string("\x64\xA3\x03\x00", 4) + std::string(40, '\0'),
       Expected{1024, true}},
      {"AIFF cut after its form type", "FORM" + Be32(2100) + "AIFF", Expected{20, true}},
      {"FLAC, its metadata", "fLaC" + std::string("\x80\x00\x00\x22", 4) + std::string(34, '\0'),
       Expected{42, true}},
      {"FLAC, cut inside its metadata",
       "fLaC" + std::string("\x00\x00\x00\x22", 4) + std::string(34, '\0') +
           std::string("\x84\x00\x01\x00", 4),
       Expected{42 + 4 + 256, true}},
      {"NIST",
       [] {
         // The length comes from the text fields: 3000 samples of 2 channels at 2 bytes are 12000
         // bytes after the header's 1024.
         std::string header =
             "NIST_1A\n   1024\nsample_count -i 3000\nchannel_count -i 2\n"
             "sample_n_bytes -i 2\nend_head\n";
         // Pads to the 1024 bytes the second line announces. The text must not grow past that, or
         // the unsigned difference wraps and the string's constructor throws.
         return header + std::string(1024 - header.size(), ' ');
       }(),
       Expected{1024 + 12000, false}},
      {"NIST, cut in its header", "NIST_1A\n   1024\nsample_count -i 3000\n", Expected{1024, true}},
      {"WAV written to a pipe", "RIFF" + Le32(0) + "WAVE" + fmt + "data" + Le32(0x7FFFF000),
       std::nullopt},
      {"AIFF written to a pipe", "FORM" + Be32(0) + "AIFC" + "SSND" + Be32(0x7F000008),
       std::nullopt},
      // A file without its sound is cut unless its size says it is whole.
      {"WAV cut after its fmt chunk", "RIFF" + Le32(0) + "WAVE" + fmt, Expected{44, true}},
      {"WAV without a data chunk, whole as its size says", "RIFF" + Le32(28) + "WAVE" + fmt,
       std::nullopt},
      {"CAF cut after its desc chunk",
       std::string("caff\0\1\0\0", 8) + "desc" + Be64(32) + std::string(32, '\0'),
       Expected{64, true}},
      {"WAV of nonsense chunks",
       "RIFF" + Le32(0) + "WAVE" + std::string("\x01\x02\x03\x04", 4) + Le32(1u << 30),
       std::nullopt},
      {"not a container", "MThd" + std::string(40, '\0'), std::nullopt},
      {"too short for its fixed header", "RIFF", Expected{12, true}},
      {"too short to name a format", "RIF", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DeclaredLength> got = LengthOf(c.file);
    // Stops the test before either optional is read when only one of them holds a value.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_EQ(got->Needed, c.expected->needed);
    EXPECT_EQ(got->EndsInHeader, c.expected->in_header);
  }
}

TEST(DeclaredFileLength, TruncationNamesTheFormatAndWhereTheFileEnds) {
  const std::string fmt = "fmt " + Le32(16) + std::string(16, '\0');
  auto truncation = [](const std::string& file) {
    const std::vector<unsigned char> bytes(file.begin(), file.end());
    return TruncationOf(MemoryBytes(bytes));
  };
  EXPECT_EQ(truncation("RIFF" + Le32(0) + "WAVE" + fmt + "data" + Le32(100) + "xy"),
            "truncated WAV file: the header announces 144 bytes, the file holds 46");
  EXPECT_EQ(truncation("RIFF" + Le32(0) + "WAVE" + fmt + "da"),
            "truncated WAV file: it ends inside its header, after 38 bytes");
  EXPECT_EQ(truncation("RIFF" + Le32(0) + "WAVE" + fmt + "data" + Le32(2) + "xy"), "");
}

// An Ogg page: its header with the flags and one segment of `body` bytes, then the body.
std::string OggPage(unsigned char flags, std::size_t body) {
  std::string page = "OggS";
  page += '\0';
  page += static_cast<char>(flags);
  page += std::string(20, '\0');  // granule position, serial, sequence, checksum
  page += '\1';
  // One byte holds the segment's length, so body may be 255 at most; 256 would be written as 0 and
  // no longer match the bytes that follow.
  page += static_cast<char>(body);
  return page + std::string(body, 'v');
}

TEST(OggPages, TheLastPageMustBeWholeAndCloseTheStream) {
  const std::string first = OggPage(0x02, 30);  // 58 bytes, beginning of stream
  const std::string middle = OggPage(0x00, 100);
  // The only page with the end-of-stream flag, 0x04. A stream that stops before it counts as cut
  // even at a page boundary.
  const std::string last = OggPage(0x04, 10);
  struct Case {
    const char* name;
    std::string stream;
    std::string cut;
  };
  // A page header is 28 bytes here, so the pages are 58, 128 and 38 long, and the cuts fall at 58
  // + 50 = 108 and 186 + 10 = 196. Bytes that do not begin another page are not reported as a cut.
  const Case cases[] = {
      {"whole", first + middle + last, ""},
      {"cut at a page boundary", first + middle,
       "it ends after page 2 (186 bytes), which does not close the stream"},
      {"cut after its first page", first,
       "it ends after page 1 (58 bytes), which does not close the stream"},
      {"cut inside a page body", first + middle.substr(0, 50),
       "it ends inside page 2, after 108 bytes"},
      {"cut inside a page header", first + middle + last.substr(0, 10),
       "it ends inside page 3, after 196 bytes"},
      {"not Ogg after all", first + "garbage of no page at all", ""},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fed whole, and one byte at a time as a pipe may deliver it.
    OggPages whole, bytewise;
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.stream.data());
    whole.Feed({bytes, c.stream.size()});
    // This splits the page headers across calls, so the two readers agree only if OggPages keeps
    // its place between feeds.
    for (std::size_t i = 0; i < c.stream.size(); ++i) bytewise.Feed({bytes + i, 1});
    EXPECT_EQ(whole.CutAt(), c.cut);
    EXPECT_EQ(bytewise.CutAt(), c.cut);
  }
}

// AIFF gives its rate as an 80-bit float: NaN and infinity are no rate at all.
TEST(DeclaredFileLength, AnAiffRateThatIsNotFiniteIsFound) {
  auto aiff_at = [](const std::string& rate) {
    const std::string comm = "COMM" + Be32(18) + std::string(8, '\0') + rate;
    const std::string file =
        "FORM" + Be32(0) + "AIFF" + comm + "SSND" + Be32(8) + std::string(8, '\0');
    const std::vector<unsigned char> bytes(file.begin(), file.end());
    return ReadHeader(MemoryBytes(bytes)).RateNotFinite;
  };
  // The exponent 0x400E is 15 above the bias of 16383, so the top 16 bits of the mantissa, 0xAC44,
  // read as the whole number 44100.
  EXPECT_FALSE(aiff_at(std::string("\x40\x0E\xAC\x44\0\0\0\0\0\0", 10)));  // 44100
  // An exponent of all ones marks both values below; the mantissa tells infinity from NaN, and the
  // sign bit set in the second must make no difference.
  EXPECT_TRUE(aiff_at(std::string("\x7F\xFF\x80\0\0\0\0\0\0\0", 10)));     // infinity
  EXPECT_TRUE(aiff_at(std::string("\xFF\xFF\xC0\0\0\0\0\0\0\0", 10)));     // NaN
}

}  // namespace
