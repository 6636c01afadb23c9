#include "qt_message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace {

QMessageBox::Icon IconFor(unsigned flags) {
  switch (flags & 0xF0u) {
    case MB_ICONERROR:
      return QMessageBox::Critical;
    case MB_ICONWARNING:
      return QMessageBox::Warning;
    case MB_ICONINFORMATION:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// A real modal box. exec() runs a nested event loop, so posted events (blocks of sound) are
// still handled while it is open.
class QtMessageBoxPresenter : public MessageBoxPresenter {
 public:
  int Show(QObject* owner, const std::string& text, const std::string& caption,
           unsigned flags) override {
    QMessageBox box(IconFor(flags), QString::fromStdString(caption), QString::fromStdString(text),
                    QMessageBox::Ok, qobject_cast<QWidget*>(owner));
    box.exec();
    return IDOK;  // the only button
  }

  // The active window, else the first top-level window on screen (the main window is the only
  // one the program shows), else none.
  QObject* ApplicationWindow() override {
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->isWindow() && widget->isVisible()) return widget;
    }
    return nullptr;
  }
};

}  // namespace

std::unique_ptr<MessageBoxPresenter> MakeQtMessageBoxPresenter() {
  return std::make_unique<QtMessageBoxPresenter>();
}
