#include "declared_length.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// 64-bit fields (RF64, Wave64, CAF) hold real sizes beyond 4 GiB; only all-ones and its like
// are placeholders.
constexpr std::uint64_t kPlaceholder64 = std::uint64_t{1} << 62;
// A file of more chunks than this is not a recording; leave it to libsndfile.
constexpr int kMostChunks = 100000;

// Wave64 names its chunks by GUID; the first four bytes spell the RIFF name.
constexpr std::array<unsigned char, 16> kWave64Riff = {
    'r', 'i', 'f', 'f', 0x2E, 0x91, 0xCF, 0x11, 0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr std::array<unsigned char, 12> kWave64Suffix = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1,
                                                         0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

std::uint64_t Read(const unsigned char* p, int bytes, bool big_endian) {
  std::uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) {
    const unsigned char byte = big_endian ? p[i] : p[bytes - 1 - i];
    value = (value << 8) | byte;
  }
  return value;
}

bool Printable(const unsigned char* tag) {
  return std::all_of(tag, tag + 4, [](unsigned char c) { return c >= 0x20 && c <= 0x7E; });
}

// How one family of formats lays out its chunks after the file header.
struct Layout {
  std::uint64_t First;  // offset of the first chunk
  int TagBytes;         // 4, or 16 for a GUID
  int SizeBytes;        // 4 or 8
  bool BigEndian;
  bool SizeCountsHeader;  // Wave64: a chunk's size includes its own tag and size
  std::uint64_t Align;    // chunks start at multiples of this from the file's start
  const char* SoundTag;   // the chunk that holds the sound data
};

std::optional<DeclaredLength> CutInHeader(std::uint64_t needed) {
  return DeclaredLength{needed, true};
}

// The declared end of the sound chunk, or why there is none.
std::optional<DeclaredLength> SoundChunkEnd(const Layout& layout, std::uint64_t body,
                                            std::uint64_t size, std::optional<std::uint64_t> ds64) {
  if (layout.SizeBytes == 8) {
    if (size >= kPlaceholder64) return std::nullopt;
    if (layout.SizeCountsHeader) {
      const std::uint64_t header = static_cast<std::uint64_t>(layout.TagBytes + layout.SizeBytes);
      return size < header ? std::nullopt
                           : std::optional(DeclaredLength{body - header + size, false});
    }
    return DeclaredLength{body + size, false};
  }
  // RF64 and BW64 put 0xFFFFFFFF here and the real size in their ds64 chunk.
  if (size == 0xFFFFFFFF && ds64) {
    if (*ds64 >= kPlaceholder64) return std::nullopt;
    return DeclaredLength{body + *ds64, false};
  }
  if (size >= kPlaceholderSize32) return std::nullopt;
  return DeclaredLength{body + size, false};
}

std::optional<DeclaredLength> WalkChunks(const FileBytes& file, const Layout& layout) {
  const auto header_bytes = static_cast<std::size_t>(layout.TagBytes + layout.SizeBytes);
  std::array<unsigned char, 24> header{};
  std::optional<std::uint64_t> ds64;
  std::uint64_t at = layout.First;
  for (int chunk = 0; chunk < kMostChunks && at < file.Size(); ++chunk) {
    if (!file.ReadAt(at, std::span(header).first(header_bytes))) {
      return CutInHeader(at + header_bytes);
    }
    if (!Printable(header.data())) return std::nullopt;
    const std::uint64_t size =
        Read(header.data() + layout.TagBytes, layout.SizeBytes, layout.BigEndian);
    const std::uint64_t body = at + header_bytes;
    const bool sound =
        std::memcmp(header.data(), layout.SoundTag, 4) == 0 &&
        (layout.TagBytes == 4 || std::memcmp(header.data() + 4, kWave64Suffix.data(), 12) == 0);
    if (sound) return SoundChunkEnd(layout, body, size, ds64);

    if (layout.SizeCountsHeader && size < header_bytes) return std::nullopt;
    if (size >= kPlaceholder64) return std::nullopt;
    const std::uint64_t end = layout.SizeCountsHeader ? at + size : body + size;
    if (end > file.Size()) return CutInHeader(end);
    if (std::memcmp(header.data(), "ds64", 4) == 0 && size >= 16) {
      std::array<unsigned char, 8> data_size{};
      if (file.ReadAt(body + 8, data_size)) ds64 = Read(data_size.data(), 8, false);
    }
    std::uint64_t next = (end + layout.Align - 1) / layout.Align * layout.Align;
    // Some writers leave out the pad byte after an odd-sized chunk: then the next name starts
    // at once, and the padded place shows part of it.
    if (next != end && next < file.Size()) {
      std::array<unsigned char, 4> padded{}, unpadded{};
      if (file.ReadAt(next, padded) && file.ReadAt(end, unpadded) &&
          (std::memcmp(unpadded.data(), layout.SoundTag, 4) == 0 ||
           (!Printable(padded.data()) && Printable(unpadded.data())))) {
        next = end;
      }
    }
    at = next;
  }
  // No sound chunk: libsndfile has its own word for that.
  return std::nullopt;
}

bool Starts(std::span<const unsigned char> head, std::size_t at, const char* tag) {
  return std::memcmp(head.data() + at, tag, 4) == 0;
}

// Sun/NeXT AU: a fixed header with the data's offset and size.
std::optional<DeclaredLength> AuLength(const FileBytes& file, bool big_endian) {
  std::array<unsigned char, 12> header{};
  if (!file.ReadAt(0, header)) return CutInHeader(24);
  const std::uint64_t offset = Read(header.data() + 4, 4, big_endian);
  const std::uint64_t size = Read(header.data() + 8, 4, big_endian);
  if (offset < 24) return std::nullopt;
  if (file.Size() < offset) return CutInHeader(offset);
  if (size >= kPlaceholderSize32) return std::nullopt;
  return DeclaredLength{offset + size, false};
}

bool IsIrcam(std::span<const unsigned char> head) {
  static constexpr std::array<std::array<unsigned char, 4>, 8> kMagic = {{
      {0x64, 0xA3, 0x01, 0x00},
      {0x64, 0xA3, 0x02, 0x00},
      {0x64, 0xA3, 0x03, 0x00},
      {0x64, 0xA3, 0x04, 0x00},
      {0x00, 0x01, 0xA3, 0x64},
      {0x00, 0x02, 0xA3, 0x64},
      {0x00, 0x03, 0xA3, 0x64},
      {0x00, 0x04, 0xA3, 0x64},
  }};
  return std::any_of(kMagic.begin(), kMagic.end(), [&](const auto& magic) {
    return std::memcmp(head.data(), magic.data(), 4) == 0;
  });
}

}  // namespace

bool MemoryBytes::ReadAt(std::uint64_t offset, std::span<unsigned char> out) const {
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
  std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return true;
}

bool DescriptorBytes::ReadAt(std::uint64_t offset, std::span<unsigned char> out) const {
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got =
        pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

std::optional<DeclaredLength> DeclaredFileLength(const FileBytes& file) {
  std::array<unsigned char, 16> head{};
  if (!file.ReadAt(0, head)) return std::nullopt;  // too short for any of these: libsndfile says no
  if ((Starts(head, 0, "RIFF") || Starts(head, 0, "RF64") || Starts(head, 0, "BW64")) &&
      Starts(head, 8, "WAVE")) {
    return WalkChunks(file, {12, 4, 4, false, false, 2, "data"});
  }
  if (Starts(head, 0, "RIFX") && Starts(head, 8, "WAVE")) {
    return WalkChunks(file, {12, 4, 4, true, false, 2, "data"});
  }
  if (std::memcmp(head.data(), kWave64Riff.data(), 16) == 0) {
    return WalkChunks(file, {40, 16, 8, false, true, 8, "data"});
  }
  if (Starts(head, 0, "FORM") && (Starts(head, 8, "AIFF") || Starts(head, 8, "AIFC"))) {
    return WalkChunks(file, {12, 4, 4, true, false, 2, "SSND"});
  }
  if (Starts(head, 0, "caff")) return WalkChunks(file, {8, 4, 8, true, false, 1, "data"});
  if (Starts(head, 0, ".snd")) return AuLength(file, true);
  if (Starts(head, 0, "dns.")) return AuLength(file, false);
  if (IsIrcam(head)) return CutInHeader(1024);  // a fixed header of 1024 bytes, no data size
  return std::nullopt;
}

std::string TruncationOf(const FileBytes& file) {
  const std::optional<DeclaredLength> declared = DeclaredFileLength(file);
  if (!declared || declared->Needed <= file.Size()) return {};
  const std::string holds = std::to_string(file.Size());
  if (declared->EndsInHeader) {
    return "truncated: the file ends inside its header, after " + holds + " bytes";
  }
  return "truncated: the header announces " + std::to_string(declared->Needed) +
         " bytes, the file holds " + holds;
}
