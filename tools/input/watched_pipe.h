// A pipe read through a thread that keeps watch over it. A pipe cannot be measured against its
// header before it is read, and libsndfile reads an Ogg stream or a Wave64 file cut short as if
// it were whole; so libsndfile reads from a socket on this side while the thread passes the
// input on, keeping its first bytes, counting them all and following the Ogg pages. Once the
// input has ended, it is judged as a named file would be.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "declared_length.h"
#include "ogg_pages.h"

class WatchedPipe {
 public:
  // Watches `fd`, which stays the caller's. Valid() tells whether it could be set up.
  explicit WatchedPipe(int fd);
  ~WatchedPipe();
  WatchedPipe(const WatchedPipe&) = delete;
  WatchedPipe& operator=(const WatchedPipe&) = delete;

  bool Valid() const { return thread_.joinable(); }
  // What libsndfile reads from.
  int ReadEnd() const { return sockets_[0]; }
  // libsndfile closes the descriptor it was given when it fails to open it: not again here.
  void ForgetReadEnd() { sockets_[0] = -1; }

  // The input has ended and the reader has taken every byte of it.
  bool Drained() const;

  // What the first bytes seen so far say: the format's name, the rate check.
  HeaderFacts Header() const;
  // The first bytes seen so far (up to 256 KiB, enough for any header read here), and how many
  // there were in all.
  std::vector<unsigned char> KeptBytes() const;
  std::uint64_t Total() const;
  // Asked once the reader has met the end: empty when the input has not ended (the reader
  // stopped first) or ended whole; otherwise why it is cut, or its read error.
  std::string Fault() const;

 private:
  void Pass();
  void Note(const unsigned char* bytes, std::size_t count);
  bool SendAll(const unsigned char* bytes, std::size_t count) const;

  const int source_;
  int sockets_[2] = {-1, -1};  // [0] libsndfile's, [1] the thread's
  int stop_[2] = {-1, -1};     // written to end the thread

  mutable std::mutex mutex_;
  std::vector<unsigned char> first_bytes_;
  std::uint64_t total_ = 0;
  OggPages ogg_;
  bool ended_ = false;
  std::string read_error_;

  std::thread thread_;  // last: it starts once everything it uses is ready
};
