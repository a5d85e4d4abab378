// Program entry: initialise the units, create the windows in start-up order, run the
// message loop. The program takes no arguments; its own path gives the program folder.
#include "shell/formtable.h"
#include "platform/forms/cursors.h"
#include "platform/forms/forms.h"
#include "platform/formats/formats.h"
#include "platform/rtl/fileio.h"
#include "shell/langfile.h"
#include "shell/messages.h"

int main(int argc, char** argv) {
  // Under a file-size limit a write that goes past it fails and is reported, from the first
  // write on, instead of ending the program and leaving part files behind.
  IgnoreFileSizeSignal();
  TApplication app(argc, argv);
  app.SetTitle(kApplicationTitle);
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
