// What the terminal readout's tests look for in its output.
#pragma once

#include <cstddef>
#include <string>

// An SGR sequence ("ESC [ digits m"): colour. Erasing the line ("ESC [ K") is not one.
inline bool HasColourCodes(const std::string& text) {
  for (std::size_t at = text.find("\x1b["); at != std::string::npos;
       at = text.find("\x1b[", at + 1)) {
    const std::size_t end = text.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && text[end] == 'm') return true;
  }
  return false;
}
