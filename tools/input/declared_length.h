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

// For RIFF and RIFX WAVE, RF64 and BW64, Sony Wave64, AIFF and AIFC, Sun/NeXT AU, Apple CAF and
// IRCAM files: what the header declares. Nothing when the file is of another kind, its chunks
// make no sense, or the sound data's size is a placeholder written by a program that could not
// seek back (a size near 2^31 or 2^32, or "to the end of the file").
std::optional<DeclaredLength> DeclaredFileLength(const FileBytes& file);

// The explanation for the error line when `file` holds less than its header declares; empty
// when the file is whole or its length is not declared.
std::string TruncationOf(const FileBytes& file);
