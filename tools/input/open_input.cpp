/*
 * Opens the input, classifies it with fstat and hands the descriptor to a raw or a libsndfile
 * source. A descriptor opened here belongs to that source from then on; standard input is passed
 * along as not owned.
 */
#include "open_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "declared_length.h"
#include "raw_source.h"
#include "sndfile_source.h"

namespace {

OpenedInput OpenRaw(int fd, bool owns_fd, bool live) {
  std::FILE* file = owns_fd ? fdopen(fd, "rb") : stdin;
  if (file == nullptr) {
    // The error text is taken before close, which may change errno.
    OpenedInput failed{nullptr, std::strerror(errno)};
    close(fd);
    return failed;
  }
  return {std::make_unique<RawSource>(file, owns_fd, live), {}};
}

OpenedInput OpenSoundFile(int fd, bool owns_fd, bool live, const struct stat& status) {
  // The header check reads from offset 0, which is where the sound file starts unless standard
  // input was handed over part-way through a file.
  SndfileSource::FileCheck check;
  // The file type is tested first, so a pipe is never asked for its offset.
  check.Whole = S_ISREG(status.st_mode) && (owns_fd || lseek(fd, 0, SEEK_CUR) == 0);
  if (check.Whole) {
    // These checks use pread, which leaves the file offset at 0 for libsndfile.
    const DescriptorBytes file(fd, static_cast<std::uint64_t>(status.st_size));
    check.Header = ReadHeader(file);
    check.Truncation = TruncationOf(file);
  }
  // Open closes an owned descriptor on failure too, so it must not be closed again here.
  SndfileSource::Opened opened = SndfileSource::Open(fd, owns_fd, live, check);
  return {std::move(opened.Source), std::move(opened.Error)};
}

}  // namespace

OpenedInput OpenInput(const std::string& name, bool raw) {
  const bool is_stdin = name == "-";
  const int fd = is_stdin ? STDIN_FILENO : open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {nullptr, std::strerror(errno)};
  struct stat status {};
  if (fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    // A directory opens read-only without error and fstat succeeds on it, so errno says nothing
    // and EISDIR is supplied.
    OpenedInput failed{nullptr, std::strerror(S_ISDIR(status.st_mode) ? EISDIR : errno)};
    if (!is_stdin) close(fd);
    return failed;
  }
  const bool live = !S_ISREG(status.st_mode);
  return raw ? OpenRaw(fd, !is_stdin, live) : OpenSoundFile(fd, !is_stdin, live, status);
}
