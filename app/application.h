// The application object's set-up and the guard around the program's run.
#pragma once

#include <functional>

#include "sonimet_version.h"

class QApplication;

// Caption of the application's error messages.
// The title the window and its exception boxes carry, as users know it: it stays the same
// whatever the release's number (--version and the package carry that).
inline constexpr char kApplicationTitle[] = "Sonimet v1.3";

// Names, style and font substitutes, before any window is made. The form is laid out in fixed
// pixels, so it gets one style on every desktop and faces with the designed metrics.
void ConfigureApplication(QApplication& application);

// The program's exit statuses: the run ended as the user asked, something failed (no display, an
// error shown in a box), the command line is wrong.
inline constexpr int kExitDone = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// Runs steps; an exception that escapes is shown in the application's error box (its text, the
// application title as caption). Returns kExitDone, or kExitFailure after such a box: a script
// that started the tuner learns that it failed.
int RunGuarded(const std::function<void()>& steps);
