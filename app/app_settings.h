// The window's settings as one value, and the one place that keeps them between runs: an INI file
// in the user's XDG config folder (sonimet/sonimet.ini). A default-constructed value is the
// window as designed.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "instruments.h"
#include "tuning_settings.h"

struct AppSettings {
  TuningSettings Tuning;
  bool Assisted = false;  // assisted reading
  std::optional<Instrument> Strings;  // the instrument tuned string by string; none: Chromatic

  friend bool operator==(const AppSettings&, const AppSettings&) = default;
  bool IsDefault() const { return *this == AppSettings{}; }
};

// What was kept, value by value; a value that cannot be read (an edited file, a scale file gone
// or broken since) is the default, and `problem` says which, for the user.
AppSettings LoadSettings(std::string* problem = nullptr);
void SaveSettings(const AppSettings& settings);

// Where they are kept.
QString SettingsFilePath();
