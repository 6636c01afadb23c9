// Puts the C library's numbers in a German locale (decimal comma) while it lives, as Qt does for
// a user whose locale is German. ctest makes the locale in SONIMET_TEST_LOCALE_DIR when the system
// has none; without one the test says so and skips.
#pragma once

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

class CommaLocale {
 public:
  CommaLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
#ifdef SONIMET_TEST_LOCALE_DIR
    // Looked in by every setlocale call while set; the system's own locales stay found.
    if (std::getenv("LOCPATH") == nullptr) {
      setenv("LOCPATH", SONIMET_TEST_LOCALE_DIR, 1);
      set_path_ = true;
    }
#endif
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE"}) {
      if (std::setlocale(LC_ALL, name) != nullptr && Formats("%.1f", 0.5) == "0,5") {
        active_ = true;
        return;
      }
    }
    std::setlocale(LC_ALL, previous_.c_str());
  }
  ~CommaLocale() {
    std::setlocale(LC_ALL, previous_.c_str());
    if (set_path_) unsetenv("LOCPATH");
  }
  CommaLocale(const CommaLocale&) = delete;
  CommaLocale& operator=(const CommaLocale&) = delete;

  bool Active() const { return active_; }

  static std::string Formats(const char* format, double value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
  }

 private:
  std::string previous_;
  bool active_ = false;
  bool set_path_ = false;
};
