#include "declared_length.h"

#include <cstring>

namespace {

// Programs that write to a pipe put a size near 2^31 in the header; no real recording here
// comes near it.
constexpr std::uint32_t kPlaceholderSize = 0x7F000000;

bool TagIs(std::span<const unsigned char> head, std::size_t at, const char* tag) {
  return at + 4 <= head.size() && std::memcmp(head.data() + at, tag, 4) == 0;
}

std::uint32_t LittleEndian32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint32_t BigEndian32(const unsigned char* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// Walks the chunks from offset 12 until `data_tag`; chunks are padded to an even size.
std::optional<std::uint64_t> FindChunkEnd(std::span<const unsigned char> head, const char* data_tag,
                                          bool big_endian) {
  std::uint64_t at = 12;
  while (at + 8 <= head.size()) {
    const unsigned char* size_bytes = head.data() + at + 4;
    const std::uint32_t size = big_endian ? BigEndian32(size_bytes) : LittleEndian32(size_bytes);
    if (TagIs(head, at, data_tag)) {
      if (size >= kPlaceholderSize) return std::nullopt;
      return at + 8 + size;
    }
    at += 8 + static_cast<std::uint64_t>(size) + (size % 2);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> DeclaredSoundDataEnd(std::span<const unsigned char> head) {
  if (TagIs(head, 0, "RIFF") && TagIs(head, 8, "WAVE")) {
    return FindChunkEnd(head, "data", false);
  }
  if (TagIs(head, 0, "FORM") && (TagIs(head, 8, "AIFF") || TagIs(head, 8, "AIFC"))) {
    return FindChunkEnd(head, "SSND", true);
  }
  return std::nullopt;
}
