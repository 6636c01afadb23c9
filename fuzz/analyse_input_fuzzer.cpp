// sonimet-analyse's whole path for one input, from opening to the last line, on bytes the
// fuzzer makes up. The first byte chooses the options (--assist among them) and whether the rest
// arrives as a named regular file or through a pipe on standard input; the output goes to
// /dev/null.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analyse_input.h"
#include "analyse_options.h"

namespace {

constexpr std::uint8_t kRaw = 1, kJson = 2, kSummary = 4, kPipe = 8, kSeveral = 16, kAssist = 32;

// A pipe holds this much without a reader; longer inputs are cut to it.
constexpr int kPipeCapacity = 1 << 20;

std::FILE* NullOutput() {
  static std::FILE* const sink = std::fopen("/dev/null", "w");
  if (sink == nullptr) std::abort();
  return sink;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = write(fd, data, size);
    if (done <= 0) return false;
    data += done;
    size -= static_cast<std::size_t>(done);
  }
  return true;
}

// A memory file under a path open() accepts, as a named input would be.
void AnalyseMemoryFile(const std::uint8_t* data, std::size_t size, const AnalyseOptions& options,
                       OutputContext& context) {
  const int fd = memfd_create("fuzz-input", MFD_CLOEXEC);
  if (fd < 0 || !WriteAll(fd, data, size)) std::abort();
  AnalyseInput("/proc/self/fd/" + std::to_string(fd), options, context);
  close(fd);
}

// The bytes wait in a pipe whose writer has gone, as after `cat file |`.
void AnalysePipe(const std::uint8_t* data, std::size_t size, const AnalyseOptions& options,
                 OutputContext& context) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) std::abort();
  const int capacity = fcntl(ends[1], F_SETPIPE_SZ, kPipeCapacity);
  const std::size_t fits = capacity > 0 ? static_cast<std::size_t>(capacity) : 65536;
  if (!WriteAll(ends[1], data, size < fits ? size : fits)) std::abort();
  close(ends[1]);
  if (dup2(ends[0], STDIN_FILENO) < 0) std::abort();
  close(ends[0]);
  std::clearerr(stdin);  // --raw reads through stdin, which remembers the last input's end
  AnalyseInput("-", options, context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  AnalyseOptions options;
  options.Raw = (choice & kRaw) != 0;
  options.Format = (choice & kJson) != 0 ? OutputFormat::kJson : OutputFormat::kTable;
  options.Summary = (choice & kSummary) != 0;
  options.Assist = (choice & kAssist) != 0;
  OutputContext context;
  context.Out = context.Err = NullOutput();
  context.SeveralInputs = (choice & kSeveral) != 0;
  if ((choice & kPipe) != 0) {
    AnalysePipe(data + 1, size - 1, options, context);
  } else {
    AnalyseMemoryFile(data + 1, size - 1, options, context);
  }
  return 0;
}
