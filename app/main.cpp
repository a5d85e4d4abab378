// Program entry: initialise the units, create the windows in start-up order, run the
// message loop. The program takes no arguments; its own path gives the program folder.
#include "shell/core/formtable.h"
#include "platform/forms/cursors.h"
#include "platform/forms/forms.h"
#include "platform/formats/formats.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/fileio.h"
#include "shell/core/langfile.h"
#include "shell/core/messages.h"

#include <QIcon>

int main(int argc, char** argv) {
  // Under a file-size limit a write that goes past it fails and is reported, from the first
  // write on, instead of ending the program and leaving part files behind.
  IgnoreFileSizeSignal();
  TApplication app(argc, argv);
  app.SetTitle(kApplicationTitle);
  // The icon the desktop entry shows, and the entry itself, so the desktop groups the windows
  // under the program.
  QIcon icon;
  for (const char* file : {"Icons/lumerel-48.png", "Icons/lumerel-64.png", "Icons/lumerel-128.png", "Icons/lumerel-256.png"})
    icon.addFile(ProgramPath(QString::fromLatin1(file)));
  app.setWindowIcon(icon);
  QGuiApplication::setDesktopFileName(QStringLiteral("lumerel"));
  // The main window ends the program when it closes, whatever other windows are open.
  QApplication::setQuitOnLastWindowClosed(false);
  RegisterCursors();
  // TGA, PCX, PNM, SGI and PSD files open like the built-in formats.
  RegisterFormatReaders();
  CreateForms();
  const int code = app.Run();
  DestroyForms();
  CloseLanguageFile();
  return code;
}
