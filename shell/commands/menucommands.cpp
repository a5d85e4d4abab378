// shell/commands: the menu commands that change the photo, the menu wiring and the browser links.
// The menus' pictures, the work view's progress on the status bar and the automatic
// enhancement window's command.
#include "shell/core/mainform.h"

#include "effects/enhance.h"
#include "imageops/imageenproc.h"
#include "platform/forms/cursors.h"
#include "platform/ieimage/views/imageenview.h"

#include <QIcon>
#include <QProgressBar>

#include <algorithm>

namespace {

struct ItemIcon {
  TMenuItem* TMainForm::*item;
  const char* theme;  // a standard icon name of the desktop's theme
};

// The menu items that share a tool-bar button carry its picture; a few more have a standard
// picture of their own.
const ItemIcon kItemIcons[] = {
    {&TMainForm::N68, "document-open"},
    {&TMainForm::N75, "system-file-manager"},
    {&TMainForm::mnSave, "document-save"},
    {&TMainForm::mnSaveAs, "document-save-as"},
    {&TMainForm::mnPrint, "document-print"},
    {&TMainForm::N112, "document-print-preview"},
    {&TMainForm::N16, "application-exit"},
    {&TMainForm::N2_UndoM, "edit-undo"},
    {&TMainForm::N2_RedoM, "edit-redo"},
    {&TMainForm::N23, "edit-copy"},
    {&TMainForm::N22, "edit-paste"},
    {&TMainForm::N110, "preferences-system"},
    {&TMainForm::N903, "object-rotate-right"},
    {&TMainForm::N904, "object-rotate-left"},
    {&TMainForm::N98, "object-flip-horizontal"},
    {&TMainForm::N99, "object-flip-vertical"},
    {&TMainForm::N76, "accessories-text-editor"},
    {&TMainForm::N107, "applications-graphics"},
    {&TMainForm::N35, "image-x-generic"},
    {&TMainForm::N188, "x-office-calendar"},
    {&TMainForm::N25, "mail-message-new"},
    {&TMainForm::N1001, "zoom-original"},
    {&TMainForm::N10, "zoom-fit-best"},
    {&TMainForm::N11, "view-fullscreen"},
    {&TMainForm::N40, "help-browser"},
    {&TMainForm::N41, "go-home"},
    {&TMainForm::N45, "help-about"},
};

}  // namespace

void TMainForm::SetUpMenuCommands() {
  for (const ItemIcon& i : kItemIcons)
    if (TMenuItem* item = this->*i.item) {
      // Themes that draw only one-colour pictures carry the name with "-symbolic".
      const QString name = QString::fromLatin1(i.theme);
      item->setIcon(QIcon::fromTheme(name, QIcon::fromTheme(name + QStringLiteral("-symbolic"))));
    }
  // The zoom buttons show the zoom items' pictures.
  for (auto [button, item] : {std::pair{SBFit, N10}, std::pair{SBAct, N1001}}) {
    if (!button || item->icon().isNull()) continue;
    button->setIcon(item->icon());
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
  }

  // The hidden selection menu is "opened" by its Delete key before the item runs.
  QObject::connect(mnArrange->SubMenu(), &QMenu::aboutToShow, this, [this] { Guarded([this] { mnArrangeClick(mnArrange); }); });
  N111->OnClick = [this](QObject* s) {
    if (!DocumentEmpty()) N111Click(s);
  };
  if (TImageEnProc* proc = IEN ? IEN->Proc() : nullptr)
    proc->OnProgress = [this](TImageEnProc*, int per) { IENProgress(IEN, per); };
}

void TMainForm::N111Click(QObject*) {
  if (ENH) ENH->ShowModal();
}

void TMainForm::IENProgress(QObject*, int per) {
  QProgressBar* bar = WaitBar();
  if (per >= 100) {
    bar->setValue(0);
    bar->setVisible(false);
    if (ienBusy_) {
      ienBusy_ = false;
      SetScreenCursor(crDefault);
    }
    return;
  }
  if (!ienBusy_) {
    ienBusy_ = true;
    SetScreenCursor(crHourGlass);
  }
  bar->setRange(0, 100);
  bar->setVisible(true);
  bar->setValue(std::max(per, 0));
}
