/*
 * Writes error lines with input names made printable.
 */
#include "diagnostics.h"

#include "analyse_options.h"

std::string DisplayName(std::string_view name) {
  if (name == "-") return "standard input";
  std::string shown(name);
  for (char& c : shown) {
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would compare as negative
    // and become '?'.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return shown;
}

void Diagnose(std::FILE* err, std::string_view name, std::string_view message) {
  const std::string line =
      std::string(kToolName) + ": " + DisplayName(name) + ": " + std::string(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), err);
}
