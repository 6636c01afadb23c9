// Sonimet: a chromatic tuner for the default sound input.
#include <QApplication>
#include <QIcon>

#include "application.h"
#include "main_window.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  ConfigureApplication(application);
  QApplication::setWindowIcon(QIcon(":/icons/sonimet.svg"));
  return RunGuarded([] {
    TForm1 form;
    Form1 = &form;
    form.show();
    QApplication::exec();
  });
}
