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

std::optional<std::uint64_t> EndOf(const std::string& head) {
  const std::vector<unsigned char> bytes(head.begin(), head.end());
  return DeclaredSoundDataEnd(bytes);
}

TEST(DeclaredSoundDataEnd, FindsTheSoundChunkAndSkipsPlaceholders) {
  const std::string fmt = "fmt " + Le32(16) + std::string(16, '\0');
  struct Case {
    const char* name;
    std::string head;
    std::optional<std::uint64_t> end;
  };
  const Case cases[] = {
      {"WAV", "RIFF" + Le32(0) + "WAVE" + fmt + "data" + Le32(1000), 44 + 1000},
      // An odd-sized chunk is followed by a pad byte.
      {"WAV with an odd LIST chunk",
       "RIFF" + Le32(0) + "WAVE" + fmt + "LIST" + Le32(3) + "abc" + '\0' + "data" + Le32(10),
       44 + 12 + 10},
      {"AIFF",
       "FORM" + Be32(0) + "AIFF" + "COMM" + Be32(18) + std::string(18, '\0') + "SSND" + Be32(2008),
       12 + 26 + 8 + 2008},
      {"WAV written to a pipe", "RIFF" + Le32(0) + "WAVE" + fmt + "data" + Le32(0x7FFFF000),
       std::nullopt},
      {"AIFF written to a pipe", "FORM" + Be32(0) + "AIFC" + "SSND" + Be32(0x7F000008),
       std::nullopt},
      {"data chunk beyond the head", "RIFF" + Le32(0) + "WAVE" + "JUNK" + Le32(100000),
       std::nullopt},
      {"not RIFF", "fLaC" + std::string(40, '\0'), std::nullopt},
      {"too short", "RIFF", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(EndOf(c.head), c.end) << c.name;
}

}  // namespace
