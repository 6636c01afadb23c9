#include "raw_source.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

RawSource::RawSource(std::FILE* file, bool owns_file, bool live)
    : file_(file), owns_file_(owns_file), live_(live) {}

RawSource::~RawSource() {
  if (owns_file_) std::fclose(file_);
}

std::size_t RawSource::Read(std::span<std::int16_t> out) {
  std::size_t done = 0;
  std::array<unsigned char, 8192> bytes;
  while (done < out.size() && error_.empty() && !odd_byte_) {
    const std::size_t want = std::min(bytes.size(), (out.size() - done) * 2);
    const std::size_t got = std::fread(bytes.data(), 1, want, file_);
    // Assembled byte by byte so that the result does not depend on the host's byte order.
    for (std::size_t i = 0; i + 1 < got; i += 2) {
      out[done++] = static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8));
    }
    if (got % 2 != 0) {
      // A single byte is left only at the end: fread blocks until `want` (even) bytes come.
      odd_byte_ = true;
    }
    if (got < want) {
      if (std::ferror(file_)) error_ = std::strerror(errno);
      break;
    }
  }
  return done;
}
