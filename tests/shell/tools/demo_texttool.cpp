// Walks the text tool on a real display and saves screenshots: a two-line caption outlined
// and shadowed on an opened photo, the caption resized, the text style samples, a style
// picked, and the caption applied.
//   xvfb-run -s "-screen 0 1600x1000x24" demo_texttool <output folder> [language index]
// Run it from the build: it uses the program folder build-test/bin (language files,
// pictures).
#include "platform/forms/modal.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/paths.h"
#include "projects/txsamples.h"
#include "shell/core/formtable.h"
#include "shell/core/mainform.h"
#include "tests/shell/demo_support.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  const int language = DemoArguments(argc, argv, QStringLiteral(LUMEREL_BIN_DIR), 1);
  QTemporaryDir folder;
  const QString photo = folder.path() + "/meadow.jpg";
  WriteDemoPhoto(photo);

  CreateForms();
  TMainForm& f = *MainForm;
  f.Tima->SetEnabled(false);
  ShowDemoWindow(language, 1300, 900, photo);

  f.N76->Click();
  f.Rtf->SetText("Summer meadow\n\t\tat noon");
  f.ToolButton7->Click();
  f.FoSize->SetText("60");
  f.TextControlsQuiet = true;
  f.FoColo->SetColor(TColor(0x00FFFF));
  f.ContColor->SetColor(TColor(0x800000));
  f.ShadColor->SetColor(clBlack);
  f.Contas->SetChecked(true);
  f.TextControlsQuiet = false;
  f.Shadas->SetChecked(true);
  Shot("01-caption-outlined-shadowed");

  // The user drags the caption's corner out by a third and lets go.
  if (auto* layer = dynamic_cast<TBitmapLayer*>(f.SelectedLayer)) {
    TFloatRect r = layer->Location();
    r.Right = r.Left + (r.Right - r.Left) * 4 / 3;
    r.Bottom = r.Top + (r.Bottom - r.Top) * 4 / 3;
    layer->SetLocation(r);
    f.TextLayerMouseUp(f.ImgView);
  }
  Shot("02-caption-resized");

  QTimer::singleShot(400, [] {
    TXSamples->SPText->SetSelectedImage(5);
    Shot("03-text-style-samples");
    TXSamples->SetModalResult(mrOk);
  });
  f.Button20->Click();
  Shot("04-style-picked");

  f.Button18->Click();
  Shot("05-caption-applied");

  f.IsModified = false;
  DestroyForms();
  return 0;
}
