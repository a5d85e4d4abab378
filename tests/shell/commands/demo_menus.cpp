// Opens each menu of the main window on a real display with a photo loaded, then runs a few
// one-step commands and the automatic-enhancement window, saving screenshots of the screen.
//   xvfb-run -s "-screen 0 1600x1000x24" demo_menus <output folder>
#include "effects/enhance.h"
#include "platform/forms/modal.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/paths.h"
#include "shell/core/formtable.h"
#include "shell/core/mainform.h"
#include "tests/shell/demo_support.h"

#include <QDir>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>

int main(int argc, char** argv) {
  TApplication app(argc, argv);
  outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
  QDir().mkpath(outDir);
  QTemporaryDir folder;
  SetProgramFolder(folder.path());
  const QString photo = folder.path() + "/harbour.png";
  WriteDemoPhoto(photo);

  CreateForms();
  MainForm->Tima->SetEnabled(false);
  MainForm->SelectLanguage(0);
  MainForm->move(0, 0);
  MainForm->resize(1200, 900);
  MainForm->show();
  Settle();
  MainForm->LoadPhoto(photo);
  Settle();

  // Each menu of the bar, opened as a click on it opens it.
  QMenuBar* bar = MainForm->MainMenu->Bar();
  for (int i = 0; i < MainForm->MainMenu->Count(); ++i) {
    TMenuItem* menu = MainForm->MainMenu->Items(i);
    if (!menu->Visible()) continue;
    bar->setActiveAction(menu);
    Shot(QString("menu-%1").arg(menu->Name()));
    menu->SubMenu()->hide();
    Settle();
  }
  // Two sub-menus of "Изображение" and "Эффекты".
  for (auto [top, sub] : {std::pair{MainForm->mnImage, MainForm->mnFilters}, std::pair{MainForm->mnEffects, MainForm->mnArtistic}}) {
    bar->setActiveAction(top);
    Settle();
    top->SubMenu()->setActiveAction(sub);
    sub->SubMenu()->popup(top->SubMenu()->mapToGlobal(top->SubMenu()->actionGeometry(sub).topRight()));
    Shot(QString("submenu-%1").arg(sub->Name()));
    sub->SubMenu()->hide();
    top->SubMenu()->hide();
    Settle();
  }

  // One-step commands, each with its history line.
  for (TMenuItem* item : {MainForm->N152, MainForm->N155, MainForm->N184, MainForm->Fade1}) {
    MainForm->N4Click(MainForm->mnImage);
    MainForm->N4Click(MainForm->mnEffects);
    item->Click();
    Settle();
  }
  Shot("commands-history");

  // The enhancement gallery, then item 4 applied.
  MainForm->N4Click(MainForm->mnImage);
  ENH->show();
  Settle();
  Shot("enhance-gallery");
  ENH->MV1->SetSelectedImage(4);
  ENH->MV1->ShowImage(4);
  Shot("enhance-item4");
  ENH->btbtnOK->Click();
  ENH->hide();
  Shot("enhance-applied");
  DestroyForms();
  return 0;
}
