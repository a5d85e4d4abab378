// Program entry: initialise the units, create the windows in start-up order, run the
// message loop. The program takes no arguments; its own path gives the program folder.
#include "app/startup.h"
#include "shell/langfile.h"
#include "shell/messages.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(kApplicationTitle);
  // The main window decides when the program ends: closing it quits even while other
  // windows are open.
  QApplication::setQuitOnLastWindowClosed(false);
  CreateForms();
  const int code = QApplication::exec();
  DestroyForms();
  CloseLanguageFile();
  return code;
}
