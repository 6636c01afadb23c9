/*
 * Starts the program with its output and errors directed to two files, feeds it any input through
 * a pipe, waits for it to end and reads both files back. The files live in a ScratchDir local to
 * the run, so they must be read before RunTool returns. Lines and Fields then cut the captured
 * text up for the tests.
 */
#include "run_tool.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

ScratchDir::ScratchDir() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "sonimet-analyse-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer, and path_
  // is set only afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The error_code overload reports a failed removal without throwing, which a destructor must not
  // do.
  std::filesystem::remove_all(path_, ignored);
}

ToolRun RunTool(const std::vector<std::string>& args,
                const std::optional<std::string>& stdin_data) {
  const ScratchDir capture;
  const std::string out_path = capture.Path("out"), err_path = capture.Path("err");

  int in_pipe[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdin_data) {
    if (pipe(in_pipe) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_adddup2(&actions, in_pipe[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, in_pipe[0]);
    // The child must not keep the write end: while it held one, its own standard input would never
    // reach end of file.
    posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);

  std::vector<std::string> argv_text = {SONIMET_ANALYSE_PATH};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into argv_text, so it must be complete first: a later insertion could
  // move the strings.
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " SONIMET_ANALYSE_PATH);

  if (stdin_data) {
    // With the parent's copy of the read end closed, a write fails once the child has gone,
    // instead of blocking on a full pipe.
    close(in_pipe[0]);
    // The program's output goes to files, so writing all input first cannot deadlock. A program
    // that stops reading early closes the pipe: ignore SIGPIPE for that case.
    signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    while (written < stdin_data->size()) {
      const ssize_t n =
          write(in_pipe[1], stdin_data->data() + written, stdin_data->size() - written);
      if (n <= 0) break;
      written += static_cast<std::size_t>(n);
    }
    // Closing gives the child its end of file; it has to come before waitpid, or both could wait
    // for ever.
    close(in_pipe[1]);
  }

  int status = 0;
  waitpid(pid, &status, 0);
  ToolRun run;
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  run.Out = ReadWhole(out_path);
  run.Err = ReadWhole(err_path);
  return run;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Fields(const std::string& row) {
  std::istringstream in(row);
  std::vector<std::string> fields;
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}
