/*
 * Runs the resize window and the command that applies its result. An edit in a size, resolution,
 * unit or preset control takes one path: the controls are read into a TRasmFields value, one rule
 * from the sizing code changes that value, and the numbers go back with signals blocked. The
 * filter list and the proportions box have no handler, so their state counts only when something
 * reads it. N89Click opens the window modally, then resamples the document, rescales the layers
 * and records a history step.
 */
#include "shell/panels/rasm.h"

#include "platform/forms/modal.h"
#include "platform/rtl/sysutils.h"
#include "platform/gr32/views/image32.h"
#include "shell/core/langfile.h"
#include "shell/core/mainform.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

// N89Click does nothing while this is null.
TRasm* Rasm = nullptr;

namespace {

TSpinEdit* Spin(TRasm* owner, const char* name, int min, int max, int value, QWidget* parent) {
  auto* s = new TSpinEdit(owner, QString::fromLatin1(name), parent);
  // The range comes before the value because a Qt spin box clamps to its current range, 0 to 99 by
  // default: 300 dpi set first would end as 99.
  s->setRange(min, max);
  s->SetValue(value);
  s->setAccelerated(true);
  s->setMinimumWidth(90);
  MarkAsData(s);
  return s;
}

}  // namespace

TRasm::TRasm() : TForm(QStringLiteral("Rasm")) {
  Position = TPosition::MainFormCenter;
  SetCaption(QString::fromUtf8("Размер изображения"));
  setWindowFlags(Qt::Dialog);
  setMinimumWidth(380);  // the caption reads whole
  auto* root = new QVBoxLayout(this);
  auto label = [this](const char* name, const char* text, QWidget* parent) {
    auto* l = new TLabel(this, QString::fromLatin1(name), parent);
    l->SetCaption(QString::fromUtf8(text));
    return l;
  };

  GroupBox1 = new TGroupBox(this, "GroupBox1", this);
  GroupBox1->SetCaption(QString::fromUtf8("Размер в точках"));
  auto* px = new QGridLayout(GroupBox1);
  Label1 = label("Label1", "Ширина", GroupBox1);
  PxWidth = Spin(this, "PxWidth", 1, TRasmFields::kPxMax, 1, GroupBox1);
  Label2 = label("Label2", "пикселов", GroupBox1);
  Label3 = label("Label3", "Высота", GroupBox1);
  PxHeight = Spin(this, "PxHeight", 1, TRasmFields::kPxMax, 1, GroupBox1);
  Label4 = label("Label4", "пикселов", GroupBox1);
  px->addWidget(Label1, 0, 0);
  px->addWidget(PxWidth, 0, 1);
  px->addWidget(Label2, 0, 2);
  px->addWidget(Label3, 1, 0);
  px->addWidget(PxHeight, 1, 1);
  px->addWidget(Label4, 1, 2);
  root->addWidget(GroupBox1);

  GroupBox2 = new TGroupBox(this, "GroupBox2", this);
  GroupBox2->SetCaption(QString::fromUtf8("Печатный размер"));
  auto* sm = new QGridLayout(GroupBox2);
  Label5 = label("Label5", "Ширина", GroupBox2);
  SmWidth = Spin(this, "SmWidth", 1, TRasmFields::kSmMax, 1, GroupBox2);
  Label6 = label("Label6", "Высота", GroupBox2);
  SmHeight = Spin(this, "SmHeight", 1, TRasmFields::kSmMax, 1, GroupBox2);
  EdKind = new TComboBox(this, "EdKind", GroupBox2);
  // The order matters: Fields() reads item 1 as inches and anything else as centimetres.
  EdKind->SetItems({QString::fromUtf8("См"), QString::fromUtf8("Дюймы")});
  Label7 = label("Label7", "Разрешение", GroupBox2);
  SmDPI = Spin(this, "SmDPI", TRasmFields::kDpiMin, TRasmFields::kDpiMax, 300, GroupBox2);
  Label8 = label("Label8", "DPI", GroupBox2);
  sm->addWidget(Label5, 0, 0);
  sm->addWidget(SmWidth, 0, 1);
  // Spans two rows because one unit serves both the width and the height.
  sm->addWidget(EdKind, 0, 2, 2, 1, Qt::AlignVCenter);
  sm->addWidget(Label6, 1, 0);
  sm->addWidget(SmHeight, 1, 1);
  sm->addWidget(Label7, 2, 0);
  sm->addWidget(SmDPI, 2, 1);
  sm->addWidget(Label8, 2, 2);
  root->addWidget(GroupBox2);

  SaveProp = new TCheckBox(this, "SaveProp", this);
  SaveProp->SetCaption(QString::fromUtf8("Сохранять пропорции фото"));
  SaveProp->SetChecked(true);
  root->addWidget(SaveProp);

  auto* lists = new QGridLayout;
  Label9 = label("Label9", "Фильтрация", this);
  Resample = new TComboBox(this, "Resample", this);
  // The item's position is what N89Click hands to SetResizeResampler, so reordering these texts
  // changes which filter a choice means.
  Resample->SetItems({QString::fromUtf8("Без фильтрации"), QString::fromUtf8("Билинейная"),
                      QString::fromUtf8("Бикубическая"), QString::fromUtf8("Сплайн")});
  Label10 = label("Label10", "Пресеты", this);
  SizePresets = new TComboBox(this, "SizePresets", this);
  SizePresets->SetItems(SizePresetTexts());
  lists->addWidget(Label9, 0, 0);
  lists->addWidget(Resample, 0, 1);
  lists->addWidget(Label10, 1, 0);
  lists->addWidget(SizePresets, 1, 1);
  lists->setColumnStretch(1, 1);
  root->addLayout(lists);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  Button1 = new TButton(this, "Button1", this);
  Button1->SetCaption(QStringLiteral("OK"));
  Button1->ModalResult = mrOk;
  Button1->Default = true;
  Button3 = new TButton(this, "Button3", this);
  Button3->SetCaption(QString::fromUtf8("Отменить"));
  Button3->ModalResult = mrCancel;
  Button3->Cancel = true;
  buttons->addWidget(Button1);
  buttons->addWidget(Button3);
  root->addLayout(buttons);

  // Handlers are attached after the spin boxes have their starting values, so building the window
  // runs no size rule.
  PxWidth->OnChange = [this](QObject* s) { PxWidthChange(s); };
  PxHeight->OnChange = [this](QObject* s) { PxHeightChange(s); };
  SmWidth->OnChange = [this](QObject* s) { SmWidthChange(s); };
  SmHeight->OnChange = [this](QObject* s) { SmHeightChange(s); };
  SmDPI->OnChange = [this](QObject* s) { SmDPIChange(s); };
  EdKind->OnChange = [this](QObject* s) { EdKindChange(s); };
  SizePresets->OnChange = [this](QObject* s) { SizePresetsChange(s); };
  OnActivate = [this](QObject* s) { FormActivate(s); };

  // Needs the three lists filled above, since it selects items in them.
  FormCreate(this);
  // The lists are rebuilt in the new language's defaults after a language change.
  if (MainForm) MainForm->LanguageRebuilds.push_back([this] { FormCreate(this); });
}

void TRasm::FormCreate(QObject*) {
  Resample->SetItemIndex(1);
  SizePresets->SetItemIndex(0);
  EdKind->SetItemIndex(MainForm && MainForm->LanguageIndex == 1 ? 1 : 0);
}

// Width over height of the open document, so 1500x1000 gives 1.5; 0 stands for no document. The
// cast comes before the division to keep the fraction.
double TRasm::Aspect() const {
  if (!MainForm || MainForm->DocumentEmpty()) return 0;
  const TBitmap32& b = MainForm->ImgView->Bitmap();
  return double(b.Width()) / b.Height();
}

// The aspect comes from the document and not from the typed numbers, so rounding in one edit does
// not drift into the next.
TRasmFields TRasm::Fields() const {
  TRasmFields f;
  f.pxW = PxWidth->Value();
  f.pxH = PxHeight->Value();
  f.smW = SmWidth->Value();
  f.smH = SmHeight->Value();
  f.dpi = SmDPI->Value();
  f.unit = EdKind->ItemIndex() == 1 ? TSizeUnit::Inches : TSizeUnit::Centimetres;
  f.saveProp = SaveProp->Checked();
  f.aspect = Aspect();
  return f;
}

// Without the blockers each SetValue could start another handler, and so another rule, while the
// fields are half written. Only the five numbers go back: a rule's change to the unit, the
// proportions flag or the aspect would not reach the controls.
void TRasm::ShowFields(const TRasmFields& f) {
  const QSignalBlocker b1(PxWidth), b2(PxHeight), b3(SmWidth), b4(SmHeight), b5(SmDPI);
  PxWidth->SetValue(f.pxW);
  PxHeight->SetValue(f.pxH);
  SmWidth->SetValue(f.smW);
  SmHeight->SetValue(f.smH);
  SmDPI->SetValue(f.dpi);
}

// The rule works on a copy, so the controls change only after it has finished.
template <typename F>
void TRasm::Apply(F rule) {
  TRasmFields f = Fields();
  rule(f);
  ShowFields(f);
}

void TRasm::FormActivate(QObject*) {
  if (!MainForm) return;
  const TBitmap32& b = MainForm->ImgView->Bitmap();
  // Both fields first, then the rules: the width's rule keeps the document's aspect.
  {
    const QSignalBlocker b1(PxWidth), b2(PxHeight);
    // An empty bitmap has width 0, while the field starts at 1.
    PxWidth->SetValue(std::max(1, b.Width()));
    PxHeight->SetValue(std::max(1, b.Height()));
  }
  // Called by hand because the blocked SetValue calls ran no handler; it derives the rest at the
  // unit and resolution now in the window.
  PxWidthChange(PxWidth);
}

// Each handler tells the rules which control was edited, which the field values alone do not show.
void TRasm::PxWidthChange(QObject*) { Apply([](TRasmFields& f) { f.PxWidthChanged(); }); }
void TRasm::PxHeightChange(QObject*) { Apply([](TRasmFields& f) { f.PxHeightChanged(); }); }
void TRasm::SmWidthChange(QObject*) { Apply([](TRasmFields& f) { f.SmWidthChanged(); }); }
void TRasm::SmHeightChange(QObject*) { Apply([](TRasmFields& f) { f.SmHeightChanged(); }); }
void TRasm::SmDPIChange(QObject*) { Apply([](TRasmFields& f) { f.DpiChanged(); }); }
void TRasm::EdKindChange(QObject*) { Apply([](TRasmFields& f) { f.UnitChanged(); }); }

void TRasm::SizePresetsChange(QObject*) {
  const int index = SizePresets->ItemIndex();
  // The index travels in the lambda because Fields() does not read the preset list.
  Apply([index](TRasmFields& f) { f.ApplyPreset(index); });
}

QSize TRasm::PxToSm(int widthPx, int heightPx) const {
  const TRasmFields f = Fields();
  // The leading :: picks the free function; without it the name would find this two-argument
  // member.
  return ::PxToSm(widthPx, heightPx, f.dpi, f.unit);
}

QSize TRasm::SmToPx(int width, int height) const {
  const TRasmFields f = Fields();
  return ::SmToPx(width, height, f.dpi, f.unit);
}

void TRasm::ForSmDPI() {
  Apply([](TRasmFields& f) {
    const QSize px = ::SmToPx(f.smW, f.smH, f.dpi, f.unit);
    // Keeps the result inside the pixel fields' own range, so a size that converts to 0 becomes 1.
    f.pxW = std::clamp(px.width(), 1, TRasmFields::kPxMax);
    f.pxH = std::clamp(px.height(), 1, TRasmFields::kPxMax);
  });
}

// ---- the command ----

void TMainForm::N89Click(QObject*) {
  if (DocumentEmpty() || !Rasm) return;
  if (Rasm->ShowModal() != mrOk) return;
  TBitmap32& doc = ImgView->Bitmap();
  // The fields' minimum of 1 keeps the divisions below from dividing by zero.
  const int newW = Rasm->PxWidth->Value(), newH = Rasm->PxHeight->Value();
  if (newW != doc.Width() || newH != doc.Height()) {
    // Old size over new, taken before the resize because doc is a reference and reports the new
    // size afterwards. Going from 3000 to 1500 wide gives sx = 2, so a layer edge at 400 moves to
    // 200.
    const double sx = double(doc.Width()) / newW, sy = double(doc.Height()) / newH;
    SetResizeResampler(doc, Rasm->Resample->ItemIndex());
    try {
      ResizeBitmap(doc, newW, newH);
    } catch (const EBitmapAllocError&) {
      // Leaves before any layer moves or a history step is recorded.
      ShowMessage(Messages("sm_NoMemory"));
      return;
    }
    doc.Changed();
    // Layers keep their place on the photo.
    TLayerCollection& layers = ImgView->Layers();
    for (int i = 0; i < layers.Count(); ++i) {
      auto* layer = dynamic_cast<TPositionedLayer*>(layers.Items(i));
      // The rubber band is skipped here because it takes its place from the selected layer after
      // the loop.
      if (!layer || layer == RubberBand) continue;
      const TFloatRect l = layer->Location();
      // Each edge is rounded to a whole pixel on its own: with sx = 3, an edge at 100 lands on 33.
      layer->SetLocation({double(Round(l.Left / sx)), double(Round(l.Top / sy)), double(Round(l.Right / sx)),
                          double(Round(l.Bottom / sy))});
      layer->Changed();
    }
    // Must follow the loop, or the frame would copy the layer's old location.
    if (RubberBand && SelectedLayer) RubberBand->SetLocation(SelectedLayer->Location());
  }
  // Stands outside the size test, so pressing OK with the size unchanged also records a step.
  CommitHistoryStep(Messages("sm_Size"));
  StatusBar1->SetPanelText(1, QString("%1x%2").arg(doc.Width()).arg(doc.Height()));
}
