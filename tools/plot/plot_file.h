// The file a plot goes to. It is opened before any analysis, so that a place that cannot be
// written is said at once; the plot is written in full to a temporary file beside it and renamed
// over it at the end, so that a failed run leaves an earlier plot as it was.
#pragma once

#include <memory>
#include <string>

class PlotFile {
 public:
  // Null, with `error` saying why, when `path` cannot be written.
  static std::unique_ptr<PlotFile> Open(const std::string& path, std::string& error);

  PlotFile(const PlotFile&) = delete;
  PlotFile& operator=(const PlotFile&) = delete;
  ~PlotFile();  // removes the temporary file unless the plot was committed

  // Writes `bytes` and puts them in place of the file; false with `error` saying why.
  bool Commit(const std::string& bytes, std::string& error);

 private:
  PlotFile(std::string path, std::string temporary, int descriptor)
      : path_(std::move(path)), temporary_(std::move(temporary)), descriptor_(descriptor) {}

  std::string path_;
  std::string temporary_;
  int descriptor_;
  bool committed_ = false;
};
