// The window's settings as one value, and the one place that keeps them between runs: an INI file
// in the user's XDG config folder (sonimet/sonimet.ini). A default-constructed value is the
// window as designed.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "instruments.h"
#include "tuning_settings.h"

// The window's colours: as designed, or a palette of higher contrast for low vision.
enum class WindowPalette { Designed, Dark, HighContrast };

struct AppSettings {
  TuningSettings Tuning;
  bool Assisted = false;  // assisted reading
  bool StatesInWords = false;  // "unsteady" and "too loud" also as words, not by colour alone
  WindowPalette Palette = WindowPalette::Designed;
  std::string Input;      // the recording source by the server's name for it; empty: the default
  std::optional<Instrument> Strings;  // the instrument tuned string by string; none: Chromatic
  bool StrumView = false;  // every string read from one strum, under the string row

  friend bool operator==(const AppSettings&, const AppSettings&) = default;
  bool IsDefault() const { return *this == AppSettings{}; }
};

// What was kept, value by value. A value that cannot be read (an edited file, a scale file gone
// or broken since) is the default, and `fallbacks` gets one line for it, naming the key, the value
// and the default used. Only true, false, 1 and 0 are read as switches.
AppSettings LoadSettings(std::vector<std::string>* fallbacks = nullptr);
void SaveSettings(const AppSettings& settings);

// Where they are kept.
QString SettingsFilePath();
