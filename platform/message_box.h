// Modal message boxes, as the capture cycle and the device report ask for them. Who shows them is
// the program's business: the tuner installs Qt boxes owned by its window, tests install a
// presenter that records them; until one is installed a box is written to standard error.
#pragma once

#include <memory>
#include <string>

class QObject;

inline constexpr unsigned MB_OK = 0x00000000;
inline constexpr unsigned MB_ICONERROR = 0x00000010;
inline constexpr unsigned MB_ICONWARNING = 0x00000030;
inline constexpr unsigned MB_ICONINFORMATION = 0x00000040;
inline constexpr int IDOK = 1;

class MessageBoxPresenter {
 public:
  virtual ~MessageBoxPresenter() = default;
  // Shows text under caption with the given flags; returns when the user closes it.
  virtual int Show(QObject* owner, const std::string& text, const std::string& caption,
                   unsigned flags) = 0;
  // The window the application's boxes belong to; none by default.
  virtual QObject* ApplicationWindow() { return nullptr; }
};

// Replaces the presenter (nullptr restores the one that writes to standard error); returns the
// previous one.
std::unique_ptr<MessageBoxPresenter> SetMessageBoxPresenter(std::unique_ptr<MessageBoxPresenter> p);

// The plain box: a null caption shows the default caption "Error".
int MessageBoxA(QObject* owner, const char* text, const char* caption, unsigned flags);

// The application's box, owned by the main window.
int ApplicationMessageBox(const char* text, const char* caption, unsigned flags);
