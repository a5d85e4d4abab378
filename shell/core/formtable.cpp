#include "shell/core/formtable.h"

#include "browser/batdialogs.h"
#include "browser/form1.h"
#include "browser/slideshow.h"
#include "browser/visualjpeg.h"
#include "effects/catsidewindows.h"
#include "effects/colorform.h"
#include "effects/enhance.h"
#include "effects/curvesdlg.h"
#include "effects/levelsdlg.h"
#include "effects/maineffect.h"
#include "effects/svemod.h"
#include "effects/mainwarp.h"
#include "effects/watercolor.h"
#include "platform/forms/forms.h"
#include "platform/forms/gradient.h"
#include "shell/tools/brushshapedlg.h"
#include "shell/decor/cardwindows.h"
#include "shell/core/jpegsimple.h"
#include "shell/core/mainform.h"
#include "shell/core/recents.h"
#include "shell/panels/rasm.h"
#include "shell/core/setta.h"
#include "shell/panels/smallwins.h"
#include "projects/calendarwindows.h"
#include "projects/album.h"
#include "shell/decor/collagewindows.h"
#include "projects/newpage.h"
#include "projects/txsamples.h"

#include <functional>
#include <vector>

namespace {

struct FormSlot {
  const char* name;
  std::function<void()> create;
  std::function<void()> destroy;
};

template <typename T>
FormSlot Slot(const char* name, T*& instance) {
  return {name, [&instance] { instance = new T; }, [&instance] {
            delete instance;
            instance = nullptr;
          }};
}

// The start-up order. Windows not built yet take their place here when they are:
// MainForm, Templates, FontBrowser, KindBrowser, Frama, Album, Maska, Templas, AboutLumerel,
// Full, VisualJPEG, CropLa, AddSome, GenWait, SetupCollage, Favor, Form1, OpenDir, BatList,
// Rasm, Recents, JpegSimple, Setta, STC, ImaBest, TXSamples, LevelsMod, CurvesMod, ColorForm,
// AIEffects, BrushShape, FilterGalery, FormEffect, FilterSetup, SelectMix, BrowseEffect,
// WaitForm, MainWarpos, MainWater, SelectCard, ImportNew, ENH, SlideForm, SlideOpt,
// TexturesCat, SveMod, FinaBatch.
std::vector<FormSlot>& FormTable() {
  static std::vector<FormSlot> table = {
      Slot("MainForm", MainForm),
      Slot("Templates", Templates),
      Slot("FontBrowser", FontBrowser),
      Slot("KindBrowser", KindBrowser),
      Slot("Frama", Frama),
      Slot("Album", Album),
      Slot("Maska", Maska),
      Slot("Templas", Templas),
      Slot("AboutLumerel", AboutLumerel),
      Slot("Full", Full),
      Slot("VisualJPEG", VisualJPEG),
      Slot("CropLa", CropLa),
      Slot("AddSome", AddSome),
      Slot("GenWait", GenWait),
      Slot("SetupCollage", SetupCollage),
      Slot("Favor", Favor),
      Slot("Form1", Form1),
      Slot("OpenDir", OpenDir),
      Slot("BatList", BatList),
      Slot("Rasm", Rasm),
      Slot("Recents", Recents),
      Slot("JpegSimple", JpegSimple),
      Slot("Setta", Setta),
      Slot("STC", STC),
      Slot("TXSamples", TXSamples),
      Slot("LevelsMod", LevelsMod),
      Slot("CurvesMod", CurvesMod),
      Slot("ColorForm", ColorForm),
      Slot("BrushShape", BrushShape),
      Slot("FilterGalery", FilterGalery),
      Slot("FormEffect", FormEffect),
      Slot("FilterSetup", FilterSetup),
      Slot("SelectMix", SelectMix),
      Slot("BrowseEffect", BrowseEffect),
      Slot("WaitForm", WaitForm),
      Slot("MainWarpos", MainWarpos),
      Slot("MainWater", MainWater),
      Slot("SelectCard", SelectCard),
      Slot("FormGD", FormGD),
      Slot("ImportNew", ImportNew),
      Slot("ENH", ENH),
      Slot("SlideForm", SlideForm),
      Slot("SlideOpt", SlideOpt),
      Slot("TexturesCat", TexturesCat),
      Slot("SveMod", SveMod),
      Slot("FinaBatch", FinaBatch),
  };
  return table;
}

}  // namespace

QStringList CreateForms() {
  QStringList made;
  for (FormSlot& s : FormTable()) {
    s.create();
    made << s.name;
  }
  // The first window is the application's main window: closing it ends the program.
  if (TApplication* app = Application()) app->SetMainForm(MainForm);
  return made;
}

void DestroyForms() {
  auto& table = FormTable();
  for (auto it = table.rbegin(); it != table.rend(); ++it) it->destroy();
}
