// Runs the built sonimet-analyse as a user would, in a scratch directory of its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct ToolRun {
  int ExitCode = -1;  // the signal number, negated, when it did not exit
  std::string Out;
  std::string Err;
};

// A directory removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string Path(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// `stdin_data`, when given, reaches the program through a pipe, as from `parec`; otherwise its
// standard input is /dev/null.
ToolRun RunTool(const std::vector<std::string>& args,
                const std::optional<std::string>& stdin_data = std::nullopt);

// The whole of a file as it stands; empty when it cannot be read.
std::string ReadWhole(const std::string& path);

std::vector<std::string> Lines(const std::string& text);
// The blank-separated fields of one table row.
std::vector<std::string> Fields(const std::string& row);
