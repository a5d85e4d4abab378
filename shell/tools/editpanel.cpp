// shell/tools: brushes and shapes, the text tool, the edit panel with crop, the unsharp-mask panel.
// The edit panel of the side panel: brightness and contrast, colour balance, hue and
// saturation, rotation by any angle and the crop frame. Each preview is made afresh from
// PanelBackup (the photo as the panel found it), so sliders never accumulate; "ОК" records
// one history step, "Отмена" puts PanelBackup back, "Сброс" does so and stays open. Also the
// command that returns to the photo as it was opened.
#include "shell/core/mainform.h"
#include "shell/panels/sidepanel.h"

#include "imageops/crop_frame.h"
#include "imageops/edit_adjust.h"
#include "imageops/pixel_filters.h"
#include "platform/forms/cursors.h"
#include "platform/forms/header.h"
#include "platform/forms/modal.h"
#include "platform/forms/updown.h"
#include "platform/gr32/views/image32.h"
#include "shell/core/bmpmanager.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kEditPanelHeight = 235;
constexpr int kCropPage = 4;
constexpr int kCropFrameTag = 4;
// Grey 127 at alpha 159 over the photo outside the frame.
constexpr TColor32 kCropShade = 0x9F7F7F7Fu;

TLabel* PanelLabel(TMainForm* owner, QWidget* parent, const char* name, const char* text) {
  auto* l = new TLabel(owner, QString::fromLatin1(name), parent);
  l->SetCaption(QString::fromUtf8(text));
  return l;
}

TTrackBar* Slider(TMainForm* owner, QWidget* parent, const char* name, int min, int max) {
  auto* t = new TTrackBar(owner, QString::fromLatin1(name), parent);
  t->SetMin(min);
  t->SetMax(max);
  t->SetPosition(0);
  return t;
}

// A slider under its caption, or between the two colours it moves between.
void AddSliderRow(QVBoxLayout* layout, TLabel* left, TTrackBar* bar, TLabel* right = nullptr) {
  auto* row = new QHBoxLayout;
  row->addWidget(left);
  row->addStretch(1);
  if (right) row->addWidget(right);
  layout->addLayout(row);
  layout->addWidget(bar);
}

TTabSheet* Page(TMainForm* owner, TPageControl* tabs, const char* name, const char* caption, QVBoxLayout*& layout) {
  auto* page = new TTabSheet(owner, QString::fromLatin1(name), tabs);
  page->SetCaption(QString::fromUtf8(caption));
  layout = new QVBoxLayout(page);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(1);
  return page;
}

int RoundPixel(double v) { return std::isfinite(v) ? static_cast<int>(std::nearbyint(v)) : 0; }

}  // namespace

// ---- the pixel corrections ----

uint8_t TMainForm::ClampByte(int value) { return ::ClampByte(value); }
void TMainForm::ApplyBrightness(TBitmap32& bitmap, int amount) { ::ApplyBrightness(bitmap, amount); }
void TMainForm::ApplyContrast(TBitmap32& bitmap, int amount) { ::ApplyContrast(bitmap, amount); }
void TMainForm::ApplyColorBalance(TBitmap32& bitmap, int red, int green, int blue) {
  ::ApplyColorBalance(bitmap, red, green, blue);
}
void TMainForm::RotateFree(TBitmap32& bitmap, int angle) {
  ::RotateFree(bitmap, angle, ImageInterpolate && ImageInterpolate->Checked());
}

// ---- building ----

void TMainForm::SetUpEditPanel() {
  QWidget* body = nullptr;
  EditPanel = MakePanel(this, SidePanel, "EditPanel", HeaderControl5, "HeaderControl5", "Редактирование", body);
  RegisterSidePanel(EditPanel, TPanelPreview::OnPhoto, [this] { ResetEditSliders(); });
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->setSpacing(2);
  EditMTab = new TPageControl(this, "EditMTab", body);
  layout->addWidget(EditMTab, 1);

  QVBoxLayout* page = nullptr;
  EditTabBright = Page(this, EditMTab, "EditTabBright", "Яркость", page);
  EBrid = Slider(this, EditTabBright, "EBrid", -100, 100);
  AddSliderRow(page, PanelLabel(this, EditTabBright, "LblBrid", "Яркость"), EBrid);
  EContrast = Slider(this, EditTabBright, "EContrast", -150, 150);
  AddSliderRow(page, PanelLabel(this, EditTabBright, "LblContrast", "Контраст"), EContrast);
  page->addStretch(1);

  EditTabBalance = Page(this, EditMTab, "EditTabBalance", "Баланс", page);
  ERed = Slider(this, EditTabBalance, "ERed", -60, 60);
  AddSliderRow(page, PanelLabel(this, EditTabBalance, "LblCyan", "Голубой"), ERed,
               PanelLabel(this, EditTabBalance, "LblRed", "Красный"));
  EGreen = Slider(this, EditTabBalance, "EGreen", -60, 60);
  AddSliderRow(page, PanelLabel(this, EditTabBalance, "LblMagenta", "Пурпурный"), EGreen,
               PanelLabel(this, EditTabBalance, "LblGreen", "Зелёный"));
  EBlue = Slider(this, EditTabBalance, "EBlue", -60, 60);
  AddSliderRow(page, PanelLabel(this, EditTabBalance, "LblYellow", "Жёлтый"), EBlue,
               PanelLabel(this, EditTabBalance, "LblBlue", "Синий"));
  page->addStretch(1);

  EditTabHue = Page(this, EditMTab, "EditTabHue", "Оттенки", page);
  EHue = Slider(this, EditTabHue, "EHue", -100, 100);
  AddSliderRow(page, PanelLabel(this, EditTabHue, "LblHue", "Оттенок"), EHue);
  ESat = Slider(this, EditTabHue, "ESat", -250, 250);
  AddSliderRow(page, PanelLabel(this, EditTabHue, "LblSat", "Насыщенность"), ESat);
  ELum = Slider(this, EditTabHue, "ELum", -100, 100);
  AddSliderRow(page, PanelLabel(this, EditTabHue, "LblLum", "Светлота"), ELum);
  page->addStretch(1);

  EditTabRotate = Page(this, EditMTab, "EditTabRotate", "Поворот", page);
  ALV = Slider(this, EditTabRotate, "ALV", -180, 180);
  Angle = new TEdit(this, "Angle", EditTabRotate);
  Angle->SetText(QStringLiteral("0"));
  Angle->setMaximumWidth(60);
  {
    auto* row = new QHBoxLayout;
    row->addWidget(PanelLabel(this, EditTabRotate, "LblAngle", "Угол"));
    row->addStretch(1);
    row->addWidget(Angle);
    page->addLayout(row);
  }
  page->addWidget(ALV);
  sBitBtn1 = new TButton(this, "sBitBtn1", EditTabRotate);
  sBitBtn1->SetCaption(QString::fromUtf8(" 90 влево  "));
  sBitBtn2 = new TButton(this, "sBitBtn2", EditTabRotate);
  sBitBtn2->SetCaption(QString::fromUtf8("90  вправо"));
  {
    auto* row = new QHBoxLayout;
    row->addWidget(sBitBtn1);
    row->addWidget(sBitBtn2);
    page->addLayout(row);
  }
  page->addStretch(1);

  EditTabCrop = Page(this, EditMTab, "EditTabCrop", "Обрезка", page);
  CropFree = new TRadioButton(this, "CropFree", EditTabCrop);
  CropFree->SetCaption(QString::fromUtf8("Свободная"));
  CropFree->SetChecked(true);
  CropProp = new TRadioButton(this, "CropProp", EditTabCrop);
  CropProp->SetCaption(QString::fromUtf8("Пропорции"));
  CropPrec = new TRadioButton(this, "CropPrec", EditTabCrop);
  CropPrec->SetCaption(QString::fromUtf8("Точный размер"));
  CropsP = new TComboBox(this, "CropsP", EditTabCrop);
  CropsP->SetItems({QString::fromUtf8("Не выбрано"), QString::fromUtf8("Квадрат"), QString::fromUtf8("Золотое сечение"),
                    QString::fromUtf8("Видео DV"), QString::fromUtf8("Фото 10 x 15"),
                    QString::fromUtf8("Фото 15 x 21")});
  CropsP->SetItemIndex(0);
  Obrat = new TCheckBox(this, "Obrat", EditTabCrop);
  Obrat->SetCaption(QString::fromUtf8("Портретные"));
  Edit6 = new TEdit(this, "Edit6", EditTabCrop);
  Edit7 = new TEdit(this, "Edit7", EditTabCrop);
  CropaW = new TUpDown(this, "CropaW", EditTabCrop);
  CropaH = new TUpDown(this, "CropaH", EditTabCrop);
  for (TUpDown* ud : {CropaW, CropaH}) ud->SetRange(50, 10000);
  CropaW->SetAssociate(Edit6);
  CropaH->SetAssociate(Edit7);
  CropaW->SetPosition(300);
  CropaH->SetPosition(200);
  {
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(1);
    // Each mode on its own line; the orientation box shares the shortest one.
    auto* first = new QHBoxLayout;
    first->addWidget(CropFree);
    first->addStretch(1);
    first->addWidget(Obrat);
    page->addLayout(first);
    page->addWidget(CropProp);
    page->addWidget(CropPrec);
    grid->addWidget(PanelLabel(this, EditTabCrop, "LblPreset", "Пресет"), 3, 0);
    grid->addWidget(CropsP, 3, 1, 1, 2);
    grid->addWidget(PanelLabel(this, EditTabCrop, "LblCropW", "Ширина"), 4, 0);
    grid->addWidget(Edit6, 4, 1);
    grid->addWidget(CropaW, 4, 2);
    grid->addWidget(PanelLabel(this, EditTabCrop, "LblCropH", "Высота"), 5, 0);
    grid->addWidget(Edit7, 5, 1);
    grid->addWidget(CropaH, 5, 2);
    page->addLayout(grid);
  }
  page->addStretch(1);
  for (TControl* c : std::initializer_list<TControl*>{CropaW, CropaH, CropsP, Obrat, Edit6, Edit7}) c->SetEnabled(false);

  auto* buttons = new QHBoxLayout;
  Button11 = new TButton(this, "Button11", body);
  Button11->SetCaption(QString::fromUtf8("ОК"));
  Button12 = new TButton(this, "Button12", body);
  Button12->SetCaption(QString::fromUtf8("Отмена"));
  Button13 = new TButton(this, "Button13", body);
  Button13->SetCaption(QString::fromUtf8("Сброс"));
  for (TButton* b : {Button11, Button12, Button13}) buttons->addWidget(b);
  layout->addLayout(buttons);

  // Handlers. The previews run when the mouse is released over a slider, never while it is
  // dragged; the edits preview on every key the user types.
  EBrid->OnMouseUp = EContrast->OnMouseUp = [this](QObject* s) { EBridMouseUp(s); };
  ERed->OnMouseUp = EGreen->OnMouseUp = EBlue->OnMouseUp = [this](QObject* s) { ERedMouseUp(s); };
  EHue->OnMouseUp = ESat->OnMouseUp = ELum->OnMouseUp = [this](QObject* s) { EHueMouseUp(s); };
  ALV->OnMouseUp = [this](QObject* s) { ALVMouseUp(s); };
  ALV->OnChange = [this](QObject* s) { ALVChange(s); };
  Angle->OnChange = [this](QObject* s) { AngleChange(s); };
  // The typed angle's preview runs after AngleChange has moved the slider to it.
  Angle->OnEdited = [this](QObject* s) { AngleKeyUp(s); };
  sBitBtn1->OnClick = [this](QObject* s) { sBitBtn1Click(s); };
  sBitBtn2->OnClick = [this](QObject* s) { sBitBtn2Click(s); };
  EditMTab->OnChange = [this](QObject* s) { EditMTabChange(s); };
  CropFree->OnClick = CropProp->OnClick = CropPrec->OnClick = [this](QObject* s) { CropFreeClick(s); };
  CropsP->OnChange = [this](QObject* s) { CropsPChange(s); };
  Obrat->OnClick = [this](QObject* s) { Edit6MouseUp(s); };
  CropaW->OnMouseUp = CropaH->OnMouseUp = [this](QObject* s) { Edit6MouseUp(s); };
  Edit6->OnEdited = Edit7->OnEdited = [this](QObject* s) { Edit6KeyUp(s); };
  Button11->OnClick = [this](QObject* s) { Button11Click(s); };
  Button12->OnClick = [this](QObject* s) { Button12Click(s); };
  Button13->OnClick = [this](QObject* s) { Button13Click(s); };
  HeaderControl5->OnSectionClick = [this](THeaderControl* h, int s) { HeaderControl5SectionClick(h, s); };

  SetPanelHeight(EditPanel, kEditPanelHeight);
  EditPanel->SetVisible(false);
  // Under the navigation panel, above the history.
  if (auto* side = qobject_cast<QBoxLayout*>(SidePanel->layout())) side->insertWidget(side->indexOf(Imagos), EditPanel);

  // The crop tool button joins the arrow, hand and zoom group on the tools bar.
  BtCrop = new TSpeedButton(this, "BtCrop", ToolBar3);
  BtCrop->SetCaption(QString::fromUtf8("Обрезка"));
  BtCrop->SetHint(QString::fromUtf8("Обрезка"));
  BtCrop->SetGroupIndex(1);
  if (auto* tools = qobject_cast<QBoxLayout*>(ToolBar3->layout())) tools->insertWidget(tools->count() - 1, BtCrop);
  BtCrop->OnClick = [this](QObject* s) {
    if (DocumentEmpty()) mtArrow->SetDown(true);
    else N87Click(s);
  };

  auto set = [](TMenuItem* item, TNotifyEvent click) {
    item->OnClick = std::move(click);
    item->SetEnabled(true);
  };
  set(N73, [this](QObject* s) { N73Click(s); });
  set(N85, [this](QObject* s) { N85Click(s); });
  set(N86, [this](QObject* s) { N86Click(s); });
  set(N96, [this](QObject* s) { N96Click(s); });
  set(N87, [this](QObject* s) { N87Click(s); });
  set(N71, [this](QObject* s) { N71Click(s); });
  for (TMenuItem* m : {mnImage, mnRotate}) m->SetEnabled(true);
  // "Вернуться к исходному" needs a history and the opened photo; the edit menu enables it
  // each time it opens (after its own handler).
  QObject::connect(N8->SubMenu(), &QMenu::aboutToShow, this, [this] {
    Guarded([this] { N71->SetEnabled(BmpManager && BmpManager->Count() > 0 && SourceImage && !SourceImage->Empty()); });
  });
}

// ---- opening ----

void TMainForm::OpenEditPage(int page) {
  if (DocumentEmpty()) return;
  if (page == kCropPage) {
    ImgView->SetCursorId(crDefault);
    BtCrop->SetDown(true);
  } else {
    mtArrow->SetDown(true);
  }
  HideSidePanels();
  SetPanelHeight(EditPanel, kEditPanelHeight);
  EditPanel->SetVisible(true);
  // Only the page's own tab shows; it becomes active before the others hide, so hiding them
  // never moves the selection.
  EditMTab->Pages(page)->SetTabVisible(true);
  EditMTab->SetActivePageIndex(page);
  for (int i = 0; i < EditMTab->PageCount(); ++i)
    if (i != page) EditMTab->Pages(i)->SetTabVisible(false);
  PanelBackup->Assign(ImgView->Bitmap());
  if (page == kCropPage) {
    // The view takes its new size before the frame is fitted to it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    EditMTabChange(EditMTab);
  }
}

void TMainForm::N73Click(QObject*) { OpenEditPage(0); }
void TMainForm::N85Click(QObject*) { OpenEditPage(1); }
void TMainForm::N86Click(QObject*) { OpenEditPage(2); }
void TMainForm::N96Click(QObject*) { OpenEditPage(3); }
void TMainForm::N87Click(QObject*) { OpenEditPage(kCropPage); }

void TMainForm::EditMTabChange(QObject*) {
  if (!PanelBackup->Empty()) {
    ImgView->Bitmap().Assign(*PanelBackup);
    ImgView->Bitmap().Changed();
  }
  if (EditMTab->ActivePageIndex() == kCropPage) {
    N10Click(this);
    if (CropFrame()) return;  // one frame at a time
    TPositionedLayer* frame = CreatePositionedLayer();
    const TBitmap32& photo = ImgView->Bitmap();
    frame->SetLocation(InitialCropFrame(photo.Width(), photo.Height()));
    frame->OnPaint = [this](TPositionedLayer* sender, TBitmap32& buffer) { PaintCropFrame(sender, buffer); };
    frame->Tag = kCropFrameTag;
    SetSelection(frame);
  } else if (SelectedLayer) {
    RemoveToolLayer();
  }
}

// ---- previews ----

void TMainForm::EBridMouseUp(QObject*) {
  if (PanelBackup->Empty()) return;
  ImgView->Bitmap().Assign(*PanelBackup);
  ApplyBrightnessContrast(ImgView->Bitmap(), EBrid->Position(), EContrast->Position());
  ImgView->Bitmap().Changed();
}

void TMainForm::ERedMouseUp(QObject*) {
  if (PanelBackup->Empty()) return;
  ImgView->Bitmap().Assign(*PanelBackup);
  ApplyColorBalance(ImgView->Bitmap(), ERed->Position(), EGreen->Position(), EBlue->Position());
  ImgView->Bitmap().Changed();
}

void TMainForm::EHueMouseUp(QObject*) {
  if (PanelBackup->Empty()) return;
  HLSCorrect(*PanelBackup, ImgView->Bitmap(), EHue->Position(), ESat->Position(), ELum->Position());
  ImgView->Bitmap().Changed();
}

void TMainForm::ALVMouseUp(QObject*) {
  if (PanelBackup->Empty()) return;
  TBitmap32& photo = ImgView->Bitmap();
  photo.Assign(*PanelBackup);
  try {
    RotateFree(photo, ALV->Position());
  } catch (const EBitmapAllocError&) {
    // The turned picture did not fit in memory: the photo stays as the panel found it.
    photo.Assign(*PanelBackup);
    ShowMessage(Messages("sm_NoMemory"));
  }
  photo.Changed();
  N10Click(this);
}

void TMainForm::AngleKeyUp(QObject* sender) { ALVMouseUp(sender); }

void TMainForm::ALVChange(QObject*) {
  // While the slider follows a typed angle it does not write back into the edit: a "-" or an
  // empty box being typed must stay as typed.
  if (Angle->property("lumerelFollowing").toBool()) return;
  Angle->SetText(QString::number(ALV->Position()));
}

void TMainForm::AngleChange(QObject*) {
  Angle->setProperty("lumerelFollowing", true);
  ALV->SetPosition(Angle->Text().trimmed().toInt());  // 0 when it is not a number
  Angle->setProperty("lumerelFollowing", false);
}

void TMainForm::sBitBtn1Click(QObject* sender) {
  ALV->SetPosition(-90);
  ALVMouseUp(sender);
}

void TMainForm::sBitBtn2Click(QObject* sender) {
  ALV->SetPosition(90);
  ALVMouseUp(sender);
}

// ---- the crop frame ----

TPositionedLayer* TMainForm::CropFrame() const {
  TLayerCollection& layers = ImgView->Layers();
  for (int i = 0; i < layers.Count(); ++i)
    if (auto* p = dynamic_cast<TPositionedLayer*>(layers.Items(i)); p && p->Tag == kCropFrameTag) return p;
  return nullptr;
}

void TMainForm::PaintCropFrame(TPositionedLayer* sender, TBitmap32& buffer) {
  const TFloatRect f = sender->GetPaintLocation();
  const TRect L{RoundPixel(f.Left), RoundPixel(f.Top), RoundPixel(f.Right), RoundPixel(f.Bottom)};
  TRect B = ImgView->GetBitmapRect();
  const TPoint origin = ImgView->Layers().PaintOrigin();
  B = {B.Left - origin.X, B.Top - origin.Y, B.Right - origin.X, B.Bottom - origin.Y};
  // Above, below, right of and left of the frame; the parts outside the photo stay clear.
  for (const TRect& r : {TRect{B.Left, B.Top, B.Right, L.Top}, TRect{B.Left, L.Bottom, B.Right, B.Bottom},
                         TRect{L.Right, L.Top, B.Right, L.Bottom}, TRect{B.Left, L.Top, L.Left, L.Bottom}}) {
    const TRect clip = IntersectRect(r, B);
    if (!clip.IsEmpty()) buffer.FillRectTS(clip, kCropShade);
  }
}

void TMainForm::CropFreeClick(QObject*) {
  const bool numbers = CropProp->Checked() || CropPrec->Checked();
  for (TControl* c : std::initializer_list<TControl*>{CropaW, CropaH, CropsP, Obrat, Edit6, Edit7})
    c->SetEnabled(numbers);
}

void TMainForm::Edit6MouseUp(QObject*) {
  TPositionedLayer* frame = CropFrame();
  if (!frame || !(CropProp->Checked() || CropPrec->Checked())) return;
  frame->SetLocation(ShapeCropFrame(frame->Location(), CropaW->Position(), CropaH->Position(), CropPrec->Checked(),
                                    Obrat->Checked()));
  // The rubber band takes the frame's new location.
  if (SelectedLayer == frame) {
    SetSelection(nullptr);
    SetSelection(frame);
  }
  ImgView->Invalidate();
}

void TMainForm::Edit6KeyUp(QObject* sender) {
  // A typed number inside the fields' range is already the up-down's position (the text
  // stays as typed); the frame takes it.
  Edit6MouseUp(sender);
}

void TMainForm::CropsPChange(QObject* sender) {
  // The presets are written as listed (landscape); "Портретные" turns the frame upright
  // when it is shaped.
  const QSize size = CropPresetSize(CropsP->ItemIndex());
  if (!size.isEmpty()) {
    CropaW->SetPosition(size.width());
    CropaH->SetPosition(size.height());
  }
  Edit6MouseUp(sender);
}

bool TMainForm::CropToFrame() {
  TPositionedLayer* frame = CropFrame();
  if (!frame) return false;
  TBitmap32& photo = ImgView->Bitmap();
  if (!PanelBackup->Empty()) photo.Assign(*PanelBackup);
  try {
    CropToRect(photo, frame->Location());
  } catch (const EBitmapAllocError&) {
    ShowMessage(Messages("sm_NoMemory"));
    return false;
  }
  RemoveToolLayer();
  StatusBar1->SetPanelText(1, QString("%1x%2").arg(photo.Width()).arg(photo.Height()));
  return true;
}

// ---- ОК, Отмена, Сброс ----

void TMainForm::Button11Click(QObject*) {
  ResetEditSliders();
  switch (EditMTab->ActivePageIndex()) {
    case 0:
      CommitHistoryStep(Messages("sm_Contrast"));
      break;
    case 1:
      CommitHistoryStep(Messages("sm_Balance"));
      break;
    case 2:
      CommitHistoryStep(Messages("sm_Hue"));
      break;
    case 3:
      CommitHistoryStep(Messages("sm_Rotate"));
      break;
    case kCropPage:
      // The frame is cropped to whether or not it is still selected. Without a frame nothing
      // is recorded and the document's layers stay.
      if (CropToFrame()) {
        CommitHistoryStep(Messages("sm_Crop"));
        N10Click(this);
        SetSelection(nullptr);
        RubberBand = nullptr;
        ImgView->Layers().Clear();  // the layers' places belonged to the uncropped photo
        ImgView->Invalidate();
      }
      EditMTab->SetActivePageIndex(0);
      mtArrow->SetDown(true);
      ImgView->SetCursorId(crDefault);
      break;
    default:
      break;
  }
  if (SelectedLayer) RemoveToolLayer();
  EditPanel->SetVisible(false);
  ResetEditSliders();
}

void TMainForm::Button12Click(QObject*) {
  if (!PanelBackup->Empty()) {
    ImgView->Bitmap().Assign(*PanelBackup);
    ImgView->Bitmap().Changed();
  }
  if (SelectedLayer) RemoveToolLayer();
  // The crop tool ends with its panel.
  if (BtCrop->Down()) {
    mtArrow->SetDown(true);
    ImgView->SetCursorId(crDefault);
  }
  EditPanel->SetVisible(false);
  ResetEditSliders();
}

void TMainForm::Button13Click(QObject*) {
  ResetEditSliders();
  if (!PanelBackup->Empty()) {
    ImgView->Bitmap().Assign(*PanelBackup);
    ImgView->Bitmap().Changed();
  }
  if (EditMTab->ActivePageIndex() >= 3) N10Click(this);
}

void TMainForm::ResetEditSliders() {
  // Previews run on the sliders' mouse-up, so moving them here applies nothing.
  for (TTrackBar* t : {EBrid, EContrast, ERed, EGreen, EBlue, EHue, ESat, ELum, ALV})
    if (t) t->SetPosition(0);
}

// ---- back to the opened photo ----

void TMainForm::N71Click(QObject*) {
  if (!BmpManager || BmpManager->Count() == 0 || !SourceImage || SourceImage->Empty()) return;
  ImgView->Bitmap().Assign(*SourceImage);
  ImgView->Bitmap().Changed();
  CommitHistoryStep(Messages("sm_SrcImage"));
}
