/*
 * Writes a file by way of a temporary one. Open refuses a directory or an existing file without
 * write access and creates the temporary; Commit fills it, closes it and renames it over the
 * target; the destructor deletes it unless that rename succeeded. Commit gives up the descriptor
 * whatever the outcome, so one object serves for one Commit.
 */
#include "plot_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::string Directory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// write may take only part of the bytes, so the loop goes on from `done`; a call interrupted by a
// signal is simply repeated.
bool WriteAll(int descriptor, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

std::unique_ptr<PlotFile> PlotFile::Open(const std::string& path, std::string& error) {
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) {
      error = "is a directory";
      return nullptr;
    }
    // Renaming would replace a file the user may not write; that is refused as writing is.
    if (::access(path.c_str(), W_OK) != 0) {
      error = std::strerror(errno);
      return nullptr;
    }
  }
  // The temporary sits in the target's own directory because rename cannot cross file systems:
  // "out/plot.svg" gives "out/.plot.svg.XXXXXX".
  std::string pattern = Directory(path) + "/." + BaseName(path) + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemp replaces the X's in place, hence the writable, null-terminated copy. It creates the
  // file with mode 0600, which the fchmod below widens: a umask of 022 gives 0644.
  const int descriptor = ::mkstemp(name.data());
  if (descriptor < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  // As a file created the ordinary way would be.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(descriptor, 0666 & ~mask);
  return std::unique_ptr<PlotFile>(new PlotFile(path, name.data(), descriptor));
}

PlotFile::~PlotFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
  if (!committed_) ::unlink(temporary_.c_str());
}

bool PlotFile::Commit(const std::string& bytes, std::string& error) {
  const bool written = WriteAll(descriptor_, bytes);
  // Kept before close, which may set errno itself.
  const int write_errno = errno;
  const bool closed = ::close(descriptor_) == 0;
  // Keeps the destructor from closing the same descriptor again.
  descriptor_ = -1;
  if (!written || !closed) {
    error = std::strerror(written ? errno : write_errno);
    return false;
  }
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  committed_ = true;
  return true;
}
