#include "declared_length.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

std::string Le32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
          static_cast<char>(v >> 24)};
}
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
  bool in_header;
};

TEST(DeclaredFileLength, ReadsEachContainersHeader) {
  const std::string fmt = "fmt " + Le32(16) + std::string(16, '\0');
  const std::string w64_tail("\xF3\xAC\xD3\x11\x8C\xD1\x00\xC0\x4F\x8E\xDB\x8A", 12);
  const std::string w64_riff =
      std::string("riff\x2E\x91\xCF\x11\xA5\xD6\x28\xDB\x04\xC1\x00\x00", 16);
  const std::string w64_data = std::string("data") + w64_tail;
  const std::string w64_fmt = std::string("fmt ") + w64_tail;
  const std::string w64_wave = std::string("wave") + w64_tail;
  const std::string samples(100, 'x');
  struct Case {
    const char* name;
    std::string file;
    std::optional<Expected> expected;
  };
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
      {"WAV written to a pipe", "RIFF" + Le32(0) + "WAVE" + fmt + "data" + Le32(0x7FFFF000),
       std::nullopt},
      {"AIFF written to a pipe", "FORM" + Be32(0) + "AIFC" + "SSND" + Be32(0x7F000008),
       std::nullopt},
      {"WAV without a data chunk", "RIFF" + Le32(0) + "WAVE" + fmt, std::nullopt},
      {"WAV of nonsense chunks",
       "RIFF" + Le32(0) + "WAVE" + std::string("\x01\x02\x03\x04", 4) + Le32(1u << 30),
       std::nullopt},
      {"not a container", "fLaC" + std::string(40, '\0'), std::nullopt},
      {"too short", "RIFF", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<DeclaredLength> got = LengthOf(c.file);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_EQ(got->Needed, c.expected->needed);
    EXPECT_EQ(got->EndsInHeader, c.expected->in_header);
  }
}

TEST(DeclaredFileLength, TruncationSaysWhereTheFileEnds) {
  const std::string fmt = "fmt " + Le32(16) + std::string(16, '\0');
  auto truncation = [](const std::string& file) {
    const std::vector<unsigned char> bytes(file.begin(), file.end());
    return TruncationOf(MemoryBytes(bytes));
  };
  EXPECT_EQ(truncation("RIFF" + Le32(0) + "WAVE" + fmt + "data" + Le32(100) + "xy"),
            "truncated: the header announces 144 bytes, the file holds 46");
  EXPECT_EQ(truncation("RIFF" + Le32(0) + "WAVE" + fmt + "da"),
            "truncated: the file ends inside its header, after 38 bytes");
  EXPECT_EQ(truncation("RIFF" + Le32(0) + "WAVE" + fmt + "data" + Le32(2) + "xy"), "");
}

}  // namespace
