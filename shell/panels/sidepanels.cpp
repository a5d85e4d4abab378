// shell/panels: the side panel and its previewing panels, sizes, printing and the small windows.
// The side panel and its sub-panels (start links, navigation, history), the small commands
// around the editor (browser, help, About, colour pick) and the mirror and new-layer
// commands.
#include "platform/forms/cursors.h"
#include "platform/forms/header.h"
#include "platform/forms/modal.h"
#include "platform/gr32/resamplers.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/iedialogs.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sysutils.h"
#include "shell/core/langfile.h"
#include "shell/core/mainform.h"
#include "shell/panels/sidepanel.h"
#include "shell/panels/sizing.h"
#include "shell/panels/smallwins.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A panel collapsed to its header bar.
constexpr int kCollapsedHeight = THeaderControl::kHeight + 4;
constexpr int kStartHeight = 273;
constexpr int kNavigationHeight = 101;
constexpr int kHistoryHeight = 150;

// The headers of every side panel, whose titles the language file's "Messages" carries.
const char* const kHeaderNames[] = {"HeaderControl15", "HeaderControl1",  "HeaderControl4",  "HeaderControl14",
                                    "HeaderControl11", "HeaderControl5",  "HeaderControl12", "HeaderControl10",
                                    "HeaderControl13", "HeaderControl9",  "HeaderControl8",  "HeaderControl6",
                                    "HeaderControl7",  "HeaderControl16"};
constexpr const char* kDesignTitle = "lumerelDesignHeader";

void TogglePanel(TPanel* panel, int openHeight) {
  SetPanelHeight(panel, panel->height() == kCollapsedHeight ? openHeight : kCollapsedHeight);
}

TLabel* Link(TMainForm* owner, QWidget* parent, QVBoxLayout* layout, const char* name, const char* text,
             std::function<void()> click) {
  auto* l = new TLabel(owner, QString::fromLatin1(name), parent);
  l->SetCaption(QString::fromUtf8(text));
  l->setCursor(Qt::PointingHandCursor);
  l->setStyleSheet(QStringLiteral("QLabel { color: palette(link); text-decoration: underline; padding: 3px 6px; }"
                                  "QLabel:disabled { color: palette(mid); }"));
  l->OnClick = [click = std::move(click)](QObject*) { click(); };
  layout->addWidget(l);
  return l;
}

}  // namespace

// A side panel: a header bar on top of a body; collapsing to the header hides the body.
TPanel* MakePanel(TMainForm* owner, QWidget* parent, const char* name, THeaderControl*& header, const char* headerName,
                  const char* title, QWidget*& body) {
  auto* panel = new TPanel(owner, QString::fromLatin1(name), parent);
  panel->setFrameShape(QFrame::StyledPanel);
  auto* layout = new QVBoxLayout(panel);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  header = new THeaderControl(owner, QString::fromLatin1(headerName), QString::fromUtf8(title), panel);
  layout->addWidget(header);
  body = new QWidget(panel);
  body->setObjectName(QStringLiteral("body"));
  layout->addWidget(body, 1);
  return panel;
}

namespace {

// The column at the main window's side that holds the side panel: as wide as the side panel
// (and its scroll bar while it shows one), and scrolling when the panels are taller than the
// window has room for, so that opening a tall panel never makes the window taller.
class TSideColumn : public QScrollArea {
public:
  explicit TSideColumn(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("SideColumn"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    verticalScrollBar()->installEventFilter(this);
  }
  void SetSidePanel(QWidget* side) {
    setWidget(side);
    side->installEventFilter(this);
    UpdateWidth();
  }
  QSize minimumSizeHint() const override { return QSize(width(), 0); }
  QSize sizeHint() const override { return QSize(width(), widget() ? widget()->sizeHint().height() : 0); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::Resize || type == QEvent::LayoutRequest)
      UpdateWidth();
    return QScrollArea::eventFilter(watched, event);
  }

private:
  void UpdateWidth() {
    if (!widget()) return;
    const int bar = verticalScrollBar()->isVisibleTo(this) ? verticalScrollBar()->sizeHint().width() : 0;
    const int w = widget()->minimumWidth() + bar;
    if (minimumWidth() != w || maximumWidth() != w) setFixedWidth(w);
  }
};

constexpr const char* kPinnedTop = "lumerelPinnedTop";
constexpr const char* kPinnedKeeper = "lumerelPinnedKeeper";

// Where a pinned panel stands: at its own top when the side panel has room for it below
// that top, else as high as its whole height needs, but never over the stacked panels.
// Returns the height the side panel needs to show it whole there.
int PlacePinned(QWidget* side, QWidget* panel) {
  int stackBottom = 0;
  if (QLayout* layout = side->layout()) {
    layout->activate();
    for (int i = 0; i < layout->count(); ++i)
      if (QWidget* w = layout->itemAt(i)->widget(); w && w->isVisibleTo(side))
        stackBottom = std::max(stackBottom, w->geometry().bottom() + 1 + layout->spacing());
  }
  const int wanted = panel->property(kPinnedTop).toInt();
  const int top = std::max(stackBottom, std::min(wanted, side->height() - panel->height()));
  panel->setGeometry(2, top, side->width() - 4, panel->height());
  panel->raise();
  return stackBottom + panel->height();
}

// The side panel is as tall as the stacked panels need and, while a pinned panel shows, as
// tall as that panel's bottom, so that the column scrolls to it where it is too low.
// Places every pinned panel that shows.
void PlaceAllPinned(QWidget* side) {
  int needed = 0;
  for (QWidget* w : side->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w->property(kPinnedTop).isValid() && w->isVisibleTo(side)) needed = std::max(needed, PlacePinned(side, w));
  if (needed > 0 && side->layout()) needed = std::max(needed, side->layout()->minimumSize().height());
  if (side->minimumHeight() != needed) side->setMinimumHeight(needed);
}

// Places the pinned panels again whenever the side panel changes its size or its stack, and
// lets the side panel shrink back when they close.
class TPinnedPanelsKeeper : public QObject {
public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    if (w->property(kPinnedTop).isValid()) {
      // A pinned panel shown or hidden.
      if ((type == QEvent::Show || type == QEvent::Hide) && w->parentWidget()) Replace(w->parentWidget());
    } else if (type == QEvent::Resize || type == QEvent::LayoutRequest) {
      Replace(w);
    }
    return false;
  }

private:
  void Replace(QWidget* side) {
    if (busy_) return;
    busy_ = true;
    PlaceAllPinned(side);
    busy_ = false;
  }
  bool busy_ = false;
};

}  // namespace

int SideColumnHeight(const QWidget* side) {
  // In a scrolling column the side panel sits in the column's viewport.
  const QWidget* viewport = side->parentWidget();
  if (viewport && qobject_cast<const QAbstractScrollArea*>(viewport->parentWidget())) return viewport->height();
  return side->height();
}

int StackedPanelTop(QWidget* panel) {
  if (QWidget* side = panel->parentWidget())
    if (QLayout* layout = side->layout()) layout->activate();
  return panel->y();
}

void PinSidePanel(TPanel* panel, int top, int height) {
  QWidget* side = panel->parentWidget();
  if (!side) return;
  if (QLayout* layout = side->layout()) layout->removeWidget(panel);
  auto* keeper = side->findChild<QObject*>(QString::fromLatin1(kPinnedKeeper), Qt::FindDirectChildrenOnly);
  if (!keeper) {
    keeper = new TPinnedPanelsKeeper(side);
    keeper->setObjectName(QString::fromLatin1(kPinnedKeeper));
    side->installEventFilter(keeper);
  }
  if (!panel->property(kPinnedTop).isValid()) panel->installEventFilter(keeper);
  panel->setProperty(kPinnedTop, top);
  SetPanelHeight(panel, height);
  PlaceAllPinned(side);
}

void SetPanelHeight(TPanel* panel, int height) {
  panel->setFixedHeight(height);
  if (auto* body = panel->findChild<QWidget*>(QStringLiteral("body"), Qt::FindDirectChildrenOnly))
    body->setVisible(height > kCollapsedHeight);
}


void TMainForm::SetUpSidePanels() {
  auto* column = new TSideColumn(Workspace);
  SidePanel = new TPanel(this, "SidePanel", column);
  SidePanel->setFrameShape(QFrame::NoFrame);
  SidePanel->setFixedWidth(kSidePanelWidth);
  auto* side = new QVBoxLayout(SidePanel);
  side->setContentsMargins(2, 2, 2, 2);
  side->setSpacing(3);
  column->SetSidePanel(SidePanel);
  workLayout_->addWidget(column);

  // Start: the links to what a session usually begins with.
  QWidget* body = nullptr;
  StartPanel = MakePanel(this, SidePanel, "StartPanel", HeaderControl15, "HeaderControl15", "Начало работы", body);
  RegisterSidePanel(StartPanel, TPanelPreview::None);
  auto* links = new QVBoxLayout(body);
  links->setContentsMargins(4, 4, 4, 4);
  links->setSpacing(2);
  StartOpen = Link(this, body, links, "StartOpen", "Открыть файл", [this] { N68Click(StartOpen); });
  // These two run the menu items' commands, however the browser gives them.
  StartBrowse = Link(this, body, links, "StartBrowse", "Просмотр фотографий", [this] {
    if (N75->OnClick) N75->OnClick(N75);
  });
  StartBatch = Link(this, body, links, "StartBatch", "Пакетная обработка", [this] {
    if (N189->OnClick) N189->OnClick(N189);
  });
  StartCollage = Link(this, body, links, "StartCollage", "Создать коллаж", [this] {
    if (ShowCollage) ShowCollage();
  });
  StartRecent = Link(this, body, links, "StartRecent", "Недавние файлы", [this] { NedFilesClick(StartRecent); });
  StartHelp = Link(this, body, links, "StartHelp", "Открыть Справку", [this] { N40Click(StartHelp); });
  StartSite = Link(this, body, links, "StartSite", "Посетить сайт программы", [this] { OpenWebPage(&WebAddresses::home); });
  StartTutorial = Link(this, body, links, "StartTutorial", "Открыть учебник на сайте",
                       [this] { OpenWebPage(&WebAddresses::tutorial); });
  links->addStretch(1);
  HeaderControl15->OnSectionClick = [this](THeaderControl* h, int s) { HeaderControl15SectionClick(h, s); };
  SetPanelHeight(StartPanel, kStartHeight);
  side->addWidget(StartPanel);

  // Navigation: adding a photo as a layer and the smoothing of the view.
  pnlImage = MakePanel(this, SidePanel, "pnlImage", HeaderControl1, "HeaderControl1", "Навигация", body);
  auto* nav = new QVBoxLayout(body);
  nav->setContentsMargins(4, 2, 4, 2);
  Button5 = new TButton(this, "Button5", body);
  Button5->SetCaption(QString::fromUtf8("Добавить фотографию"));
  Button5->OnClick = [this](QObject* s) { mnNewBitmapLayerClick(s); };
  nav->addWidget(Button5);
  ImageInterpolate = new TCheckBox(this, "ImageInterpolate", body);
  ImageInterpolate->SetCaption(QString::fromUtf8("Сглаживание при просмотре"));
  ImageInterpolate->OnClick = [this](QObject* s) { ImageInterpolateClick(s); };
  nav->addWidget(ImageInterpolate);
  HeaderControl1->OnSectionClick = [this](THeaderControl* h, int s) { HeaderControl1SectionClick(h, s); };
  SetPanelHeight(pnlImage, kNavigationHeight);
  pnlImage->SetVisible(false);
  side->addWidget(pnlImage);

  // History: the list the document built, under its own header.
  workLayout_->removeWidget(Imagos);
  Imagos->setParent(SidePanel);
  Imagos->setMinimumWidth(0);
  Imagos->setMaximumWidth(QWIDGETSIZE_MAX);
  Imagos->setFrameShape(QFrame::StyledPanel);
  delete Imagos->layout();
  auto* hist = new QVBoxLayout(Imagos);
  hist->setContentsMargins(2, 2, 2, 2);
  hist->setSpacing(2);
  HeaderControl4 = new THeaderControl(this, "HeaderControl4", QString::fromUtf8("История действий"), Imagos);
  hist->addWidget(HeaderControl4);
  auto* histBody = new QWidget(Imagos);
  histBody->setObjectName(QStringLiteral("body"));
  auto* histBodyLayout = new QVBoxLayout(histBody);
  histBodyLayout->setContentsMargins(0, 0, 0, 0);
  HList->setParent(histBody);
  histBodyLayout->addWidget(HList);
  hist->addWidget(histBody, 1);
  HeaderControl4->OnSectionClick = [this](THeaderControl* h, int s) { HeaderControl4SectionClick(h, s); };
  SetPanelHeight(Imagos, kHistoryHeight);
  Imagos->SetVisible(false);
  side->addWidget(Imagos);
  side->addStretch(1);

  // Menu commands.
  auto set = [](TMenuItem* item, TNotifyEvent click) {
    item->OnClick = std::move(click);
    item->SetEnabled(true);
  };
  set(N98, [this](QObject* s) { N98Click(s); });
  set(N99, [this](QObject* s) { N99Click(s); });
  set(N89, [this](QObject* s) { N89Click(s); });
  set(mnPrint, [this](QObject* s) { mnPrintClick(s); });
  set(N112, [this](QObject* s) { N112Click(s); });
  set(N11, [this](QObject* s) { N11Click(s); });
  set(N40, [this](QObject* s) { N40Click(s); });
  set(N45, [this](QObject* s) { N45Click(s); });
  // The menus that now hold a command open; their opening handlers enable the photo
  // commands while a photo is open.
  for (TMenuItem* m : {mnImage, mnMirror, mnHelp, mnView}) m->SetEnabled(true);
  for (TMenuItem* m : {N98, N99, N89, mnPrint, N112, N11}) m->SetEnabled(false);
  UpdateStartLinks();
}

void TMainForm::UpdateStartLinks() {
  // The menu items get their command once the browser is there.
  if (ShowBrowser) {
    N75->OnClick = [this](QObject* s) { N75Click(s); };
    N189->OnClick = [this](QObject* s) { N189Click(s); };
  }
  N75->SetEnabled(HasCommand(N75));
  N189->SetEnabled(HasCommand(N189));
  StartBrowse->SetEnabled(HasCommand(N75));
  StartBatch->SetEnabled(HasCommand(N189));
  StartCollage->SetEnabled(static_cast<bool>(ShowCollage));
  UpdateToolButtons();
}

// ---- headers ----

void TMainForm::HeaderControl1SectionClick(THeaderControl*, int section) {
  if (section == 0) TogglePanel(pnlImage, kNavigationHeight);
  else if (section == 1) pnlImage->SetVisible(false);
}

void TMainForm::HeaderControl4SectionClick(THeaderControl*, int section) {
  if (section == 0) TogglePanel(Imagos, kHistoryHeight);
  else if (section == 1) Imagos->SetVisible(false);
}

void TMainForm::HeaderControl5SectionClick(THeaderControl*, int section) {
  // The close section is the edit panel's "Отмена".
  if (section != 1) return;
  if (auto* cancel = dynamic_cast<TButton*>(FindComponent("Button12"))) cancel->Click();
}

void TMainForm::HeaderControl15SectionClick(THeaderControl*, int section) {
  // The start panel's header acts on the start panel itself.
  if (section == 0) TogglePanel(StartPanel, kStartHeight);
  else if (section == 1) StartPanel->SetVisible(false);
}

void TMainForm::TranslateHeaders(const TCustomIniFile* lang) {
  for (const char* name : kHeaderNames) {
    auto* header = dynamic_cast<THeaderControl*>(FindComponent(QString::fromLatin1(name)));
    if (!header) continue;
    QObject* o = header;
    if (!o->property(kDesignTitle).isValid()) o->setProperty(kDesignTitle, header->SectionText(0));
    const QString text = lang ? ReadMessageKey(lang, QString::fromLatin1(name) + ".Sections[0].Text") : QString();
    // A key the file lacks keeps the built-in title, as every other message does.
    header->SetSectionText(0, text.isEmpty() ? o->property(kDesignTitle).toString() : text);
  }
}

// ---- closing the panels ----

void TMainForm::RegisterSidePanel(TControl* panel, TPanelPreview preview, std::function<void()> takeBack) {
  closingPanels_.push_back({panel, preview, std::move(takeBack)});
}

void TMainForm::HideSidePanels() {
  // Each showing panel takes back what it left on the photo: a card or a calendar still being
  // composed is cancelled, so its page never stays over the photo unrecorded to be taken for
  // the photo by the next command or save; a panel that previews on the photo itself has it
  // put back as its "Отмена" does.
  bool previewShown = false;
  for (const TClosingPanel& entry : closingPanels_) {
    if (!entry.panel->Visible()) continue;
    if (entry.takeBack) entry.takeBack();
    entry.panel->SetVisible(false);
    if (entry.preview == TPanelPreview::OnPhoto) previewShown = true;
  }
  if (SelectedLayer) {
    RemoveToolLayer();
    previewShown = true;
  }
  if (previewShown && PanelBackup && !PanelBackup->Empty()) {
    ImgView->Bitmap().Assign(*PanelBackup);
    ImgView->Bitmap().Changed();
  }
  if (!IsBrushToolActive() && !ControlChecked("BtCrop")) {
    mtArrow->SetDown(true);
    ImgView->SetCursorId(0);
  }
  FreeBrushLayer();
  SetUpBrushTool(nullptr);
}

void TMainForm::RemoveToolLayer() {
  TLayerCollection& layers = ImgView->Layers();
  for (int i = 0; i < layers.Count(); ++i) {
    TCustomLayer* layer = layers.Items(i);
    if (layer->Tag == 3 || layer->Tag == 4 || layer->Tag == 55) {
      SetSelection(nullptr);
      layers.Delete(i);
      ImgView->Invalidate();
      return;
    }
  }
}

// ---- links and small windows ----

void TMainForm::N75Click(QObject*) {
  if (ShowBrowser) ShowBrowser(0);
}

void TMainForm::N189Click(QObject*) {
  if (ShowBrowser) ShowBrowser(3);
}

void TMainForm::N40Click(QObject*) {
  const QString path = ProgramPath("Help/index.html");
  if (!FileExists(path)) {
    ShowMessage(Messages("sm_HelpMissing") + "\n" + path);
    return;
  }
  const QUrl url = QUrl::fromLocalFile(path);
  if (!WebPageOpener()(url)) ShowMessage(Messages("sm_PageFailed") + "\n" + path);
}

void TMainForm::N45Click(QObject*) {
  if (!AboutLumerel) return;
  AboutLumerel->ApplyLanguage(LanguageIndex);
  AboutLumerel->ShowModal();
}

bool TMainForm::PickingColor() const { return STC && STC->Visible(); }

void TMainForm::ShowColorPick() {
  if (!STC) return;
  ImgView->SetCursorId(crCross);
  STC->Apply = [this](TColor c) { ApplyPickedColor(c); };
  STC->Finish = [this] { ImgView->SetCursorId(crDefault); };
  // 340 pixels left of the frame's right edge (one past its last pixel), kept on the screen
  // (the window is wider than that, so next to a maximised window it would stand past the
  // screen's edge).
  const QRect g = frameGeometry();
  STC->move(g.x() + g.width() - 340, g.top() + 60);
  STC->Show();
  STC->FitToScreen();
}

void TMainForm::PickColorMouseMove(int x, int y) {
  if (!PickingColor() || DocumentEmpty()) return;
  const TPoint p = ImgView->ControlToBitmap(TPoint{x, y});
  const TBitmap32& b = ImgView->Bitmap();
  if (p.X < 0 || p.Y < 0 || p.X >= b.Width() || p.Y >= b.Height()) return;
  const TColor32 c = b.Pixel(p.X, p.Y);
  // 0xAARRGGBB to the stored 0x00BBGGRR.
  STC->SetColor(TColor(((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16)));
}

void TMainForm::ApplyPickedColor(TColor color) {
  // The panel that asked is the one showing.
  if (ControlShown("Borders")) {
    if (BordersColorPicked) BordersColorPicked(color);
  } else if (ControlShown("TextPanel")) {
    if (TextColorPicked) TextColorPicked(color);
  }
}

bool TMainForm::PickColorClick() {
  if (!PickingColor()) return false;
  STC->Button2Click(STC);
  return true;
}

// ---- mirror and new layer ----

void TMainForm::N98Click(QObject*) {
  if (DocumentEmpty()) return;
  ImgView->Bitmap().FlipHorz();
  ImgView->Bitmap().Changed();
  CommitHistoryStep(Messages("sm_Flip"));
}

void TMainForm::N99Click(QObject*) {
  if (DocumentEmpty()) return;
  ImgView->Bitmap().FlipVert();
  ImgView->Bitmap().Changed();
  CommitHistoryStep(Messages("sm_Flip"));
}

void TMainForm::mnNewBitmapLayerClick(QObject*) {
  if (DocumentEmpty()) return;
  const QString file = ExecuteOpenDialog();
  if (file.isEmpty()) return;
  // The picture is read before a layer exists, so a failure leaves none behind.
  TBitmap32 picture;
  try {
    TImageEnIO io;
    io.LoadFromFile(file.toStdString());
    IEAs24(io.IEBitmap()).AssignTo(picture, false);
  } catch (const EBitmapAllocError&) {
    ShowMessage(Messages("sm_NoMemory"));
    return;
  } catch (const std::exception& e) {
    ShowMessage(Messages("sm_OpenFailed") + "\n" + file + "\n" + Messages.ErrorText(e));
    return;
  }
  const QSize size = NewLayerSize(ImgView->Bitmap().Height(), picture.Width(), picture.Height());
  if (size.isEmpty()) return;
  auto* layer = ImgView->Layers().Add<TBitmapLayer>();
  layer->Bitmap() = std::move(picture);
  layer->Bitmap().SetDrawMode(dmBlend);
  if (ImageInterpolate->Checked()) layer->Bitmap().NewResampler<TDraftResampler>();
  const TRect vp = ImgView->GetViewportRect();
  const TFloatPoint c = ImgView->ControlToBitmap(TFloatPoint{(vp.Left + vp.Right) / 2.0, (vp.Top + vp.Bottom) / 2.0});
  layer->SetLocation({c.X - size.width() / 2.0, c.Y - size.height() / 2.0, c.X + size.width() / 2.0,
                      c.Y + size.height() / 2.0});
  layer->SetScaled(true);
  layer->SetMouseEvents(true);
  layer->OnMouseDown = [this](TCustomLayer* sender, TMouseButton, TShiftState, int, int) { LayerMouseDown(sender); };
  SetSelection(layer);
}
