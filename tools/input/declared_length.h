// How long a sound file's header says the file is. libsndfile quietly shortens sound data that
// runs past the end of the file, and accepts some files that end inside their header, so a
// cut-off recording would otherwise pass unnoticed.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// The bytes of a file, read at any offset.
class FileBytes {
 public:
  virtual ~FileBytes() = default;
  virtual std::uint64_t Size() const = 0;
  // Fills `out` from `offset`; false when the file ends (or fails) first.
  virtual bool ReadAt(std::uint64_t offset, std::span<unsigned char> out) const = 0;
};

// A file held in memory.
class MemoryBytes : public FileBytes {
 public:
  explicit MemoryBytes(std::span<const unsigned char> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  bool ReadAt(std::uint64_t offset, std::span<unsigned char> out) const override;

 private:
  std::span<const unsigned char> bytes_;
};

// An open regular file of `size` bytes, read with pread.
class DescriptorBytes : public FileBytes {
 public:
  DescriptorBytes(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  bool ReadAt(std::uint64_t offset, std::span<unsigned char> out) const override;

 private:
  int fd_;
  std::uint64_t size_;
};

// Programs that write to a pipe, not knowing the length, put a size near 2^31 or 2^32 in a
// 32-bit size field; no recording this tool reads comes near it.
inline constexpr std::uint64_t kPlaceholderSize32 = 0x7F000000;

struct DeclaredLength {
  // The bytes the file must hold: one past the sound data, or, when the file ends inside its
  // header, one past the header field it ends in.
  std::uint64_t Needed = 0;
  bool EndsInHeader = false;
};

// What a file's header says, as far as it is checked here.
struct HeaderFacts {
  // The kind of file its first bytes name ("WAV", "Wave64", "AIFF", "Ogg", "FLAC", "VOC", ...);
  // empty when they name none known here.
  std::string Format;
  // For RIFF and RIFX WAVE, RF64 and BW64, Sony Wave64, AIFF and AIFC, Sun/NeXT AU, Apple CAF,
  // FLAC (its metadata) and NIST SPHERE files: what the header declares. Nothing when the file
  // is of another kind, its chunks make no sense, or the sound data's size is a placeholder
  // written by a program that could not seek back (a size near 2^31 or 2^32, or "to the end of
  // the file"). A file that ends where its fixed header or its next chunk should start ends in
  // its header.
  std::optional<DeclaredLength> Length;
  bool RateNotFinite = false;  // AIFF: a sample rate of NaN or infinity
};

HeaderFacts ReadHeader(const FileBytes& file);
std::optional<DeclaredLength> DeclaredFileLength(const FileBytes& file);

// Why a file of `size` bytes falls short of `declared`, for the error line; empty when it does
// not.
std::string LengthCut(const std::optional<DeclaredLength>& declared, std::uint64_t size);

// "truncated WAV file: " and the cause.
std::string TruncatedText(const std::string& format, const std::string& cause);

// The error line's text when `file` holds less than its header declares, or when it is an Ogg
// stream whose last page is missing or cut; empty when the file is whole as far as can be told.
std::string TruncationOf(const FileBytes& file);
