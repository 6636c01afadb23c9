// Follows the pages of an Ogg stream as its bytes go by, to tell where it ends. Each page starts
// "OggS" and holds its own length in its segment table; the last page of a whole stream carries
// the end-of-stream flag. libsndfile reads a stream cut at a page boundary as if it were whole,
// so the ending is checked here.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

class OggPages {
 public:
  // The next bytes of the stream, in order.
  void Feed(std::span<const unsigned char> bytes);

  // Once every byte has been fed: empty when the stream ends with a whole page that closes it,
  // or when the bytes stopped looking like Ogg pages (libsndfile judges those); otherwise where
  // it was cut, for the error line.
  std::string CutAt() const;

 private:
  // The fixed part of a page header, then its segment table of up to 255 lengths.
  static constexpr std::size_t kFixedHeader = 27;

  enum class Phase { kHeader, kSegments, kBody, kLost };
  void FinishHeader();
  void EndPage();

  Phase phase_ = Phase::kHeader;
  std::array<unsigned char, kFixedHeader + 255> header_{};
  std::size_t have_ = 0;      // header bytes gathered so far
  std::size_t segments_ = 0;  // entries in this page's segment table
  std::uint64_t body_left_ = 0;
  std::uint64_t pages_ = 0;     // whole pages so far
  std::uint64_t offset_ = 0;    // bytes fed so far
  std::uint64_t page_end_ = 0;  // where the last whole page ends
  bool last_closes_ = false;    // the last whole page carries the end-of-stream flag
};
