#include "declared_length.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "ogg_pages.h"

namespace {

// 64-bit fields (RF64, Wave64, CAF) hold real sizes beyond 4 GiB; only all-ones and its like
// are placeholders.
constexpr std::uint64_t kPlaceholder64 = std::uint64_t{1} << 62;
// A file of more chunks than this is not a recording; leave it to libsndfile.
constexpr int kMostChunks = 100000;

// Wave64 names its chunks by GUID: four bytes of the chunk's name, then this.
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
  // Where the whole file's size stands: RIFF and AIFF give it after the first 8 bytes at 4,
  // Wave64 gives it whole at 16; CAF gives none (0).
  std::uint64_t FormSizeAt;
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

// The file's end as its size field gives it; nothing for a placeholder (0, or near 2^31 or
// 2^32) or a layout without one.
std::optional<std::uint64_t> FormEnd(const FileBytes& file, const Layout& layout) {
  if (layout.FormSizeAt == 0) return std::nullopt;
  std::array<unsigned char, 8> field{};
  const auto bytes = static_cast<std::size_t>(layout.SizeBytes);
  if (!file.ReadAt(layout.FormSizeAt, std::span(field).first(bytes))) return std::nullopt;
  const std::uint64_t size = Read(field.data(), layout.SizeBytes, layout.BigEndian);
  const std::uint64_t placeholder = bytes == 8 ? kPlaceholder64 : kPlaceholderSize32;
  if (size == 0 || size >= placeholder) return std::nullopt;
  return bytes == 8 ? size : size + 8;
}

// AIFF's COMM chunk holds the rate as an 80-bit float after 8 bytes of other fields; an
// exponent of all ones is an infinity or NaN, which libsndfile turns into some number.
bool RateIsFinite(const FileBytes& file, std::uint64_t comm_body) {
  std::array<unsigned char, 2> exponent{};
  if (!file.ReadAt(comm_body + 8, exponent)) return true;  // a short COMM: libsndfile's to judge
  return ((exponent[0] & 0x7F) << 8 | exponent[1]) != 0x7FFF;
}

std::optional<DeclaredLength> WalkChunks(const FileBytes& file, const Layout& layout,
                                         HeaderFacts& facts) {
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
    if (std::memcmp(header.data(), "COMM", 4) == 0 && std::strcmp(layout.SoundTag, "SSND") == 0 &&
        !RateIsFinite(file, body)) {
      facts.RateNotFinite = true;
    }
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
  if (at < file.Size()) return std::nullopt;  // too many chunks to be a recording
  // The file ends between chunks before its sound: cut, unless its size field says it is whole
  // (then it holds no sound, and libsndfile says so).
  const std::optional<std::uint64_t> form_end = FormEnd(file, layout);
  if (form_end && *form_end <= file.Size()) return std::nullopt;
  return CutInHeader(at + header_bytes);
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

// FLAC: "fLaC", then metadata blocks of a 4-byte header each (the top bit marks the last, the
// low 24 bits give the length). The frames that follow state no total length; the frame count
// in STREAMINFO is checked once they have been read.
std::optional<DeclaredLength> FlacLength(const FileBytes& file) {
  std::uint64_t at = 4;
  for (int block = 0; block < kMostChunks; ++block) {
    std::array<unsigned char, 4> header{};
    if (!file.ReadAt(at, header)) return CutInHeader(at + 4);
    const std::uint64_t end = at + 4 + Read(header.data() + 1, 3, true);
    if (end > file.Size()) return CutInHeader(end);
    if ((header[0] & 0x80) != 0) return DeclaredLength{end, true};
    at = end;
  }
  return std::nullopt;
}

// The integer after "NAME -i " in a NIST SPHERE header.
std::optional<std::uint64_t> NistField(const std::string& header, const std::string& name) {
  const std::size_t at = header.find("\n" + name + " -i ");
  if (at == std::string::npos) return std::nullopt;
  std::uint64_t value = 0;
  std::size_t digits = 0;
  for (std::size_t i = at + name.size() + 5; i < header.size() && digits < 15; ++i, ++digits) {
    if (header[i] < '0' || header[i] > '9') break;
    value = value * 10 + static_cast<std::uint64_t>(header[i] - '0');
  }
  if (digits == 0) return std::nullopt;
  return value;
}

// NIST SPHERE: "NIST_1A", the header's size in text, then "name -type value" lines: the sound's
// length follows from its sample count, channels and bytes a sample (uncompressed only).
std::optional<DeclaredLength> NistLength(const FileBytes& file) {
  std::array<unsigned char, 16> start{};
  if (!file.ReadAt(0, start)) return CutInHeader(16);
  std::uint64_t header_size = 0;
  for (std::size_t i = 8; i < 15 && start[i] != '\n'; ++i) {
    if (start[i] >= '0' && start[i] <= '9') {
      header_size = header_size * 10 + static_cast<std::uint64_t>(start[i] - '0');
    }
  }
  constexpr std::uint64_t kLongestHeader = 1 << 16;
  if (header_size < 16 || header_size > kLongestHeader) return std::nullopt;
  if (file.Size() < header_size) return CutInHeader(header_size);
  std::string header(static_cast<std::size_t>(header_size), '\0');
  if (!file.ReadAt(0, std::span(reinterpret_cast<unsigned char*>(header.data()), header.size()))) {
    return std::nullopt;
  }
  if (header.find("\nsample_coding -s") != std::string::npos &&
      header.find("\nsample_coding -s3 pcm") == std::string::npos) {
    return std::nullopt;  // compressed: no length follows from the count
  }
  const auto samples = NistField(header, "sample_count");
  const auto channels = NistField(header, "channel_count");
  const auto bytes = NistField(header, "sample_n_bytes");
  if (!samples || !channels || !bytes || *channels > 1024 || *bytes > 8) return std::nullopt;
  return DeclaredLength{header_size + *samples * *channels * *bytes, false};
}

struct Magic {
  const char* Bytes;
  std::size_t Length;
  const char* Format;
};

// The kinds of file told by their first bytes. Some may be seen only in part when a file ends
// early: four bytes are enough to name each.
constexpr Magic kMagics[] = {
    {"RIFF", 4, "WAV"},
    {"RIFX", 4, "WAV"},
    {"RF64", 4, "RF64"},
    {"BW64", 4, "RF64"},
    {"riff\x2E\x91\xCF\x11", 8, "Wave64"},
    {"FORM", 4, "AIFF"},
    {"caff", 4, "CAF"},
    {".snd", 4, "AU"},
    {"dns.", 4, "AU"},
    {"fLaC", 4, "FLAC"},
    {"OggS", 4, "Ogg"},
    {"NIST_1A\n", 8, "NIST"},
    {"Creative Voice File\x1A", 20, "VOC"},
    {"\x64\xA3\x01\x00", 4, "IRCAM"},
    {"\x64\xA3\x02\x00", 4, "IRCAM"},
    {"\x64\xA3\x03\x00", 4, "IRCAM"},
    {"\x64\xA3\x04\x00", 4, "IRCAM"},
    {"\x00\x01\xA3\x64", 4, "IRCAM"},
    {"\x00\x02\xA3\x64", 4, "IRCAM"},
    {"\x00\x03\xA3\x64", 4, "IRCAM"},
    {"\x00\x04\xA3\x64", 4, "IRCAM"},
    {" paf", 4, "PAF"},
    {"fap ", 4, "PAF"},
};

// The format the first bytes name: the whole magic, or at least its first four bytes when the
// file is no longer than that.
const char* FormatOf(std::span<const unsigned char> head, std::uint64_t file_size) {
  for (const Magic& magic : kMagics) {
    const std::size_t seen =
        std::min<std::uint64_t>(magic.Length, std::min<std::uint64_t>(file_size, head.size()));
    if (seen >= 4 && (seen == magic.Length || seen == file_size) &&
        std::memcmp(head.data(), magic.Bytes, seen) == 0) {
      return magic.Format;
    }
  }
  return "";
}

// The smallest a file of each kind can be: its fixed header.
std::uint64_t SmallestHeader(std::string_view format) {
  if (format == "Wave64") return 40;
  if (format == "AU") return 24;
  if (format == "VOC") return 26;
  if (format == "NIST") return 16;
  if (format == "Ogg") return 27;
  if (format == "IRCAM") return 1024;
  if (format == "PAF") return 2048;
  if (format == "CAF" || format == "FLAC") return 8;
  return 12;
}

std::optional<DeclaredLength> LengthOf(const FileBytes& file, std::string_view format,
                                       std::span<const unsigned char> head, HeaderFacts& facts) {
  if (file.Size() < SmallestHeader(format)) return CutInHeader(SmallestHeader(format));
  if ((format == "WAV" || format == "RF64") && Starts(head, 8, "WAVE")) {
    return WalkChunks(file, {12, 4, 4, Starts(head, 0, "RIFX"), false, 2, "data", 4}, facts);
  }
  if (format == "Wave64") return WalkChunks(file, {40, 16, 8, false, true, 8, "data", 16}, facts);
  if (format == "AIFF" && (Starts(head, 8, "AIFF") || Starts(head, 8, "AIFC"))) {
    return WalkChunks(file, {12, 4, 4, true, false, 2, "SSND", 4}, facts);
  }
  if (format == "CAF") return WalkChunks(file, {8, 4, 8, true, false, 1, "data", 0}, facts);
  if (format == "AU") return AuLength(file, Starts(head, 0, ".snd"));
  if (format == "FLAC") return FlacLength(file);
  if (format == "NIST") return NistLength(file);
  return std::nullopt;
}

// Feeds a whole Ogg file through the page walk.
std::string OggCut(const FileBytes& file) {
  OggPages pages;
  std::vector<unsigned char> chunk(1 << 16);
  for (std::uint64_t at = 0; at < file.Size(); at += chunk.size()) {
    const auto length =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), file.Size() - at));
    const auto piece = std::span(chunk).first(length);
    if (!file.ReadAt(at, piece)) return {};
    pages.Feed(piece);
  }
  return pages.CutAt();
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

HeaderFacts ReadHeader(const FileBytes& file) {
  HeaderFacts facts;
  std::array<unsigned char, 20> head{};
  const auto seen = static_cast<std::size_t>(std::min<std::uint64_t>(head.size(), file.Size()));
  if (!file.ReadAt(0, std::span(head).first(seen))) return facts;
  facts.Format = FormatOf(head, file.Size());
  if (facts.Format.empty()) return facts;
  facts.Length = LengthOf(file, facts.Format, head, facts);
  return facts;
}

std::optional<DeclaredLength> DeclaredFileLength(const FileBytes& file) {
  return ReadHeader(file).Length;
}

std::string TruncatedText(const std::string& format, const std::string& cause) {
  return "truncated " + (format.empty() ? std::string("sound") : format) + " file: " + cause;
}

std::string LengthCut(const std::optional<DeclaredLength>& declared, std::uint64_t size) {
  if (!declared || declared->Needed <= size) return {};
  const std::string holds = std::to_string(size);
  if (declared->EndsInHeader) return "it ends inside its header, after " + holds + " bytes";
  return "the header announces " + std::to_string(declared->Needed) + " bytes, the file holds " +
         holds;
}

std::string TruncationOf(const FileBytes& file) {
  const HeaderFacts facts = ReadHeader(file);
  std::string cause = LengthCut(facts.Length, file.Size());
  if (cause.empty() && facts.Format == "Ogg") cause = OggCut(file);
  return cause.empty() ? std::string() : TruncatedText(facts.Format, cause);
}
