// The text tool ("Надписи"): a caption typed into the side panel's text box, drawn with its
// font, colours, outline, shadow and background into a hidden image and shown as a layer of
// the document (Tag 55) that the user moves and resizes; "Применить" flattens it into the
// photo as one history step, "Отмена" takes it away.
#include "shell/core/mainform.h"
#include "shell/panels/sidepanel.h"
#include "shell/panels/smallwins.h"

#include "platform/forms/header.h"
#include "platform/forms/menus.h"
#include "platform/forms/modal.h"
#include "platform/gr32/resamplers.h"
#include "platform/gr32/views/image32.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/sysutils.h"
#include "projects/calendarwindows.h"
#include "projects/txsamples.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMimeData>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kTextPanelHeight = 439;
// Used for the text panel folded by its header and for the history panel when the side column is
// too short for both.
constexpr int kCollapsedHeight = 29;
// The tag is the only mark that tells a caption from other layers: placing, rescaling and colour
// picking all look for it, so no other kind of layer may carry it.
constexpr int kCaptionTag = 55;

// Left also takes in whatever alignment value the switch does not name.
TCaptionAlign CaptionAlign(TParaAlign a) {
  switch (a) {
    case TParaAlign::Centre:
      return TCaptionAlign::Centre;
    case TParaAlign::Right:
      return TCaptionAlign::Right;
    case TParaAlign::Justify:
      return TCaptionAlign::Justify;
    default:
      return TCaptionAlign::Left;
  }
}

// These strings serve both as menu captions and as the text put into the box, since the menu
// handler copies the caption of the clicked item.
const char* const kGreetings[] = {"Поздравляем!",    "С праздником!",   "С Новым Годом!", "С Днём Рождения!",
                                  "С Днём свадьбы!", "С Днём 8 Марта!", "С Днём защитника отечества!"};
const char* const kTitles[] = {"Путешествие", "Наш круиз", "Прогулка по городу", "Вечеринка", "Наша семья"};

}  // namespace

// Builds the panel once and leaves it hidden. Starting values are set before the handlers are
// attached near the end, so filling the controls does not try to draw a caption while the panel is
// still half built.
void TMainForm::SetUpTextTool() {
  // Never shown: it only holds the latest rendering, which RenderTextPass writes and
  // PlaceTextLayer copies into the layer.
  Image = new TImage32(this);
  Image->setObjectName("Image");
  Image->setVisible(false);

  QWidget* body = nullptr;
  TextPanel = MakePanel(this, SidePanel, "TextPanel", HeaderControl7, "HeaderControl7", "Надписи", body);
  RegisterSidePanel(TextPanel, TPanelPreview::None);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->setSpacing(2);
  auto button = [this, body](const char* name, const char* text) {
    auto* b = new TSpeedButton(this, name, body);
    b->SetCaption(QString::fromUtf8(text));
    b->setFixedSize(26, 24);
    return b;
  };
  auto check = [this, body](const char* name, const char* text) {
    auto* c = new TCheckBox(this, name, body);
    c->SetCaption(QString::fromUtf8(text));
    return c;
  };
  auto gauge = [this, body](const char* name, int min, int max, int position) {
    auto* t = new TTrackBar(this, name, body);
    t->SetMin(min);
    t->SetMax(max);
    t->SetPosition(position);
    return t;
  };
  auto colour = [this, body](const char* name, TColor c) {
    auto* selector = new TColorSelector(this, name, body);
    selector->SetColor(c);
    selector->setFixedWidth(52);  // the narrow panel shows the swatch alone
    return selector;
  };

  Rtf = new TRichEdit(this, "Rtf", body);
  Rtf->SetText(Messages("sm_NewText"));  // follows the language while the user has not typed
  Rtf->setFixedHeight(62);
  layout->addWidget(Rtf);

  auto* fontRow = new QHBoxLayout;
  Fontos = new TComboBox(this, "Fontos", body);
  Fontos->SetItems(CalendarFontFamilies());
  Fontos->SetText(QStringLiteral("Arial"));
  Fontos->setMinimumWidth(80);
  MarkAsData(Fontos);
  FoSize = new TComboBox(this, "FoSize", body, true);
  QStringList sizes;
  for (int s : {15, 16, 18, 20, 24, 28, 30, 36, 40, 48, 56, 64, 72, 80, 96, 110, 120, 150, 170, 200})
    sizes << QString::number(s);
  FoSize->SetItems(sizes);
  FoSize->SetText(QStringLiteral("30"));
  FoSize->setFixedWidth(58);
  MarkAsData(FoSize);
  FoColo = colour("FoColo", clBlue);
  fontRow->addWidget(Fontos, 1);
  fontRow->addWidget(FoSize);
  fontRow->addWidget(FoColo);
  layout->addLayout(fontRow);

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(1);
  ToolButton3 = button("ToolButton3", "≡");
  ToolButton3->SetHint(QString::fromUtf8("По левому краю"));
  ToolButton7 = button("ToolButton7", "☰");
  ToolButton7->SetHint(QString::fromUtf8("По центру"));
  ToolButton11 = button("ToolButton11", "≣");
  ToolButton11->SetHint(QString::fromUtf8("По правому краю"));
  BoldButton = button("BoldButton", "Ж");
  BoldButton->SetHint(QString::fromUtf8("Полужирный"));
  ItBut = button("ItBut", "К");
  ItBut->SetHint(QString::fromUtf8("Курсив"));
  Under = button("Under", "Ч");
  Under->SetHint(QString::fromUtf8("Подчёркнутый"));
  ToolButton21 = button("ToolButton21", "◉");
  ToolButton21->SetHint(QString::fromUtf8("Взять цвет с фотографии"));
  // One shared group makes the three alignment buttons exclude each other; the style buttons below
  // toggle independently and may all be up.
  for (TSpeedButton* b : {ToolButton3, ToolButton7, ToolButton11}) b->SetGroupIndex(7);
  ToolButton3->SetDown(true);
  for (TSpeedButton* b : {BoldButton, ItBut, Under}) {
    b->setCheckable(true);
    b->AllowAllUp = true;
  }
  {
    QFont f = BoldButton->font();
    f.setBold(true);
    BoldButton->setFont(f);
    f = ItBut->font();
    f.setItalic(true);
    ItBut->setFont(f);
    f = Under->font();
    f.setUnderline(true);
    Under->setFont(f);
  }
  for (TSpeedButton* b : {ToolButton3, ToolButton7, ToolButton11, BoldButton, ItBut, Under, ToolButton21})
    buttons->addWidget(b);
  buttons->addStretch(1);
  layout->addLayout(buttons);

  auto* back = new QHBoxLayout;
  AlphaCheck = check("AlphaCheck", "Прозрачный фон");
  AlphaCheck->SetChecked(true);
  BcColo = colour("BcColo", clSkyBlue);
  back->addWidget(AlphaCheck, 1);
  back->addWidget(BcColo);
  layout->addLayout(back);

  auto* opacity = new QHBoxLayout;
  TextOpacityLabel = new TLabel(this, "TextOpacityLabel", body);
  TextOpacityLabel->SetCaption(QString::fromUtf8("Непрозрачность"));
  // The range matches the 8-bit master alpha that PlaceTextLayer casts the position to; a wider
  // one would wrap around.
  LayerOpacity = gauge("LayerOpacity", 0, 255, 255);
  opacity->addWidget(TextOpacityLabel);
  opacity->addWidget(LayerOpacity, 1);
  layout->addLayout(opacity);

  auto* smooth = new QHBoxLayout;
  LayerInterpolate = check("LayerInterpolate", "Сглаживание");
  LayerInterpolate->SetChecked(true);
  Propos = check("Propos", "Сохранять пропорции");
  Propos->SetChecked(true);
  smooth->addWidget(LayerInterpolate);
  smooth->addStretch(1);
  layout->addLayout(smooth);
  layout->addWidget(Propos);

  auto* squeeze = new QHBoxLayout;
  EnProp = check("EnProp", "Пропорции");
  // A percentage taken off the caption's height: 50 shows it at half height, -50 at one and a half
  // times, 0 unchanged. It counts only while EnProp is ticked.
  Ratios = gauge("Ratios", -50, 50, 0);
  squeeze->addWidget(EnProp);
  squeeze->addWidget(Ratios, 1);
  layout->addLayout(squeeze);

  auto* outline = new QHBoxLayout;
  Contas = check("Contas", "Контур");
  // The slider starts at 1 because "no outline" is expressed by the check box, which makes
  // CaptionStyle pass 0; ShadPos works the same way.
  SC = gauge("SC", 1, 7, 3);
  ContColor = colour("ContColor", clLime);
  outline->addWidget(Contas);
  outline->addWidget(SC, 1);
  outline->addWidget(ContColor);
  layout->addLayout(outline);

  auto* shadow = new QHBoxLayout;
  Shadas = check("Shadas", "Тень");
  ShadPos = gauge("ShadPos", 1, 7, 3);
  ShadColor = colour("ShadColor", clGray);
  shadow->addWidget(Shadas);
  shadow->addWidget(ShadPos, 1);
  shadow->addWidget(ShadColor);
  layout->addLayout(shadow);

  auto* blur = new QHBoxLayout;
  TextBlurLabel = new TLabel(this, "TextBlurLabel", body);
  TextBlurLabel->SetCaption(QString::fromUtf8("Размытие"));
  SR = new TSpinEdit(this, "SR", body);
  SR->setRange(1, 20);
  SR->SetValue(3);
  blur->addWidget(TextBlurLabel);
  blur->addWidget(SR);
  blur->addStretch(1);
  layout->addLayout(blur);

  auto* actions = new QGridLayout;
  actions->setSpacing(2);
  auto push = [this, body](const char* name, const char* text) {
    auto* b = new TButton(this, name, body);
    b->SetCaption(QString::fromUtf8(text));
    return b;
  };
  Button20 = push("Button20", "Стиль");
  Apllas = push("Apllas", "Просмотр");
  Button18 = push("Button18", "Применить");
  Button19 = push("Button19", "Отмена");
  actions->addWidget(Button20, 0, 0);
  actions->addWidget(Apllas, 0, 1);
  actions->addWidget(Button18, 1, 0);
  actions->addWidget(Button19, 1, 1);
  layout->addLayout(actions);
  layout->addStretch(1);

  // The pop-up menu of the text box.
  TextMenu = new TPopupMenu(this, "TextMenu");
  // A null parent puts the item at the top level of TextMenu, otherwise it goes into the submenu
  // of that parent.
  auto item = [this](TMenuItem* parent, const char* name, const QString& caption, TNotifyEvent click) {
    auto* m = new TMenuItem(this, QString::fromLatin1(name), caption);
    m->OnClick = std::move(click);
    if (parent) parent->Add(m);
    else TextMenu->Add(m);
    return m;
  };
  N116 = item(nullptr, "N116", QString::fromUtf8("Копировать"), [this](QObject*) { Rtf->CopyToClipboard(); });
  N117 = item(nullptr, "N117", QString::fromUtf8("Вставить"), [this](QObject*) { Rtf->PasteFromClipboard(); });
  N114 = item(nullptr, "N114", QString::fromUtf8("Очистить"), [this](QObject*) { Rtf->Clear(); });
  item(nullptr, "N118", QStringLiteral("-"), {});
  N119 = item(nullptr, "N119", QString::fromUtf8("Поздравления"), {});
  N127 = item(nullptr, "N127", QString::fromUtf8("Надписи"), {});
  // Replaces the whole contents of the box, not just the selection.
  auto replaceText = [this](QObject* sender) {
    if (auto* m = dynamic_cast<TMenuItem*>(sender)) Rtf->SetText(m->Caption());
  };
  // The counter gives each generated item its own object name, TextGreet0 to TextGreet6 for the
  // seven greetings, and starts again from 0 for the titles.
  int n = 0;
  for (const char* text : kGreetings)
    item(N119, QStringLiteral("TextGreet%1").arg(n++).toLatin1().constData(), QString::fromUtf8(text), replaceText);
  n = 0;
  for (const char* text : kTitles)
    item(N127, QStringLiteral("TextTitle%1").arg(n++).toLatin1().constData(), QString::fromUtf8(text), replaceText);
  // The paste item is brought up to date each time the menu is about to open, because the
  // clipboard can change at any moment in between.
  QObject::connect(TextMenu->Menu(), &QMenu::aboutToShow, this, [this] { Guarded([this] { TextMenuPopup(); }); });
  Rtf->PopupMenu = TextMenu;

  // Handlers.
  auto apply = [this](QObject* s) {
    if (!TextControlsQuiet) ApllasClick(s);
  };
  Apllas->OnClick = apply;
  for (TColorSelector* selector : {BcColo, ContColor, ShadColor, FoColo}) selector->OnChange = apply;
  for (TCheckBox* box : {AlphaCheck, EnProp, Contas, Shadas}) box->OnClick = apply;
  SR->OnChange = apply;
  Fontos->OnChange = [this](QObject* s) { FontosChange(s); };
  for (TSpeedButton* b : {BoldButton, ItBut, Under}) b->OnClick = [this](QObject* s) { BoldButtonClick(s); };
  ToolButton3->OnClick = [this](QObject*) { TextAlignClick(TParaAlign::Left); };
  ToolButton7->OnClick = [this](QObject*) { TextAlignClick(TParaAlign::Centre); };
  ToolButton11->OnClick = [this](QObject*) { TextAlignClick(TParaAlign::Right); };
  // These sliders act on release of the mouse, so a drag across the range leads to one rendering
  // instead of one for each step.
  for (TTrackBar* bar : {Ratios, SC, ShadPos}) bar->OnMouseUp = [this](QObject* s) { RatiosMouseUp(s); };
  LayerOpacity->OnChange = [this](QObject* s) { ALayerOpacityChange(s); };
  LayerInterpolate->OnClick = [this](QObject* s) { LayerInterpolateClick(s); };
  ToolButton21->OnClick = [this](QObject* s) { ToolButton21Click(s); };
  Button18->OnClick = [this](QObject* s) { Button18Click(s); };
  Button19->OnClick = [this](QObject* s) { Button19Click(s); };
  Button20->OnClick = [this](QObject* s) { Button20Click(s); };
  // Section 0 folds and unfolds the panel between 29 and 439; section 1 closes it as a cancel,
  // which also removes the caption.
  HeaderControl7->OnSectionClick = [this](THeaderControl*, int section) {
    if (section == 0) SetPanelHeight(TextPanel, TextPanel->height() == kCollapsedHeight ? kTextPanelHeight : kCollapsedHeight);
    else if (section == 1) Button19Click(HeaderControl7);
  };
  // The caption must be selected before ApllasClick, because TextLayerMouseUp works on
  // SelectedLayer and returns at once when that is not a caption.
  TextColorPicked = [this](TColor c) {
    // The click that picked the colour left the caption unselected; it is the one to redraw.
    for (int i = 0; i < ImgView->Layers().Count(); ++i)
      if (auto* l = dynamic_cast<TPositionedLayer*>(ImgView->Layers().Items(i)); l && l->Tag == kCaptionTag) {
        SetSelection(l);
        break;
      }
    FoColo->SetColor(c);
    if (!TextControlsQuiet) ApllasClick(FoColo);
  };
  UpdateTextControls();

  TextPanel->SetVisible(false);
  // Between the navigation panel and the history.
  if (auto* side = qobject_cast<QBoxLayout*>(SidePanel->layout())) side->insertWidget(side->indexOf(Imagos), TextPanel);
  // The text tool needs a photo.
  N76->OnClick = [this](QObject* s) {
    if (!DocumentEmpty()) N76Click(s);
  };
  N76->SetEnabled(true);
}

// Takes a snapshot of the controls for one rendering. Bold, italic and underline are read from
// Rtf, not from the buttons, so handlers must write a new style into Rtf before they ask for a
// redraw.
TCaptionStyle TMainForm::CaptionStyle() const {
  TCaptionStyle s;
  s.FontName = Fontos->Text();
  s.FontStyle = Rtf->FontStyle();
  s.Size = StrToInt(FoSize->Text().trimmed());
  s.TextColor = FoColo->Color32();
  s.Transparent = AlphaCheck->Checked();
  s.Background = BcColo->Color32();
  // An unticked box is passed on as 0 whatever its slider says: SC at 3 gives 3 when Contas is
  // ticked and 0 when it is not, while the slider keeps its position for later.
  s.Outline = Contas->Checked() ? SC->Position() : 0;
  s.OutlineColor = ContColor->Color32();
  s.ShadowBlur = Shadas->Checked() ? SR->Value() : 0;
  s.ShadowOffset = Shadas->Checked() ? ShadPos->Position() : 0;
  s.ShadowColor = ShadColor->Color32();
  return s;
}

// Opens the panel and places a first caption at once, with a size derived from the width of the
// photo. The size has to be in FoSize before PlaceTextLayer runs, as the rendering reads it from
// there.
void TMainForm::N76Click(QObject*) {
  if (DocumentEmpty()) return;
  mtArrow->SetDown(true);
  HideSidePanels();
  FoSize->SetText(QString::number(CaptionOpeningSize(ImgView->Bitmap().Width())));
  SetPanelHeight(TextPanel, kTextPanelHeight);
  // Any value but 53 tells PlaceTextLayer to work out a fresh position instead of reusing that of
  // an earlier caption.
  TextPlacementFlag = 15;
  TextPanel->SetVisible(true);
  // With the panel starting at 100, the column must be at least 539 high; if it is shorter, the
  // history is folded to make room.
  if (SideColumnHeight(SidePanel) < StackedPanelTop(TextPanel) + kTextPanelHeight) SetPanelHeight(Imagos, kCollapsedHeight);
  // Delivers the pending show and layout events first, so that PlaceTextLayer measures the visible
  // part of the photo after the panels have settled.
  QApplication::processEvents();
  PlaceTextLayer(N76);
}

void TMainForm::UpdateTextControls() {
  SC->SetEnabled(Contas->Checked());
  ContColor->SetEnabled(Contas->Checked());
  ShadPos->SetEnabled(Shadas->Checked());
  ShadColor->SetEnabled(Shadas->Checked());
  SR->SetEnabled(Shadas->Checked());
  Ratios->SetEnabled(EnProp->Checked());
}

// Passes Apllas on whatever the real sender was: TextLayerMouseUp compares the sender with it to
// tell a changed setting from a finished drag.
void TMainForm::ApllasClick(QObject*) {
  UpdateTextControls();
  TextLayerMouseUp(Apllas);
}

// The box gets a white ground while the caption is transparent, otherwise the chosen background
// colour. Font and ground are set even in quiet mode; only the redraw is held back.
void TMainForm::FontosChange(QObject* sender) {
  Rtf->SetFontName(Fontos->Text());
  Rtf->SetBackground(AlphaCheck->Checked() ? 0xFFFFFFFFu : BcColo->Color32());
  if (!TextControlsQuiet) ApllasClick(sender);
}

// Changes just the three bits that have buttons and keeps the rest of the style. With only
// BoldButton down, fsBold is added and fsItalic and fsUnderline are cleared.
void TMainForm::BoldButtonClick(QObject* sender) {
  TFontStyles style = Rtf->FontStyle();
  auto set = [&style](bool on, TFontStyles bit) { style = on ? TFontStyles(style | bit) : TFontStyles(style & ~bit); };
  set(BoldButton->Down(), fsBold);
  set(ItBut->Down(), fsItalic);
  set(Under->Down(), fsUnderline);
  Rtf->SetFontStyle(style);
  ApllasClick(sender);
}

// Selects everything so that all paragraphs get the alignment, then drops the selection, since the
// next key typed would otherwise replace the whole text.
void TMainForm::TextAlignClick(TParaAlign align) {
  Rtf->SelectAll();
  Rtf->SetSelectionAlignment(align);
  Rtf->ClearSelection();
}

void TMainForm::RatiosMouseUp(QObject* sender) { ApllasClick(sender); }

// Turns the text box and the controls into a picture in Image, without touching the layers. Every
// line carries its own alignment.
void TMainForm::RenderTextPass() {
  // The size box holds what is drawn: a size below 15 or above 400 is written back bounded.
  const TCaptionStyle style = CaptionStyle();
  const int size = CaptionSizeBounds(style.Size);
  if (size != style.Size) FoSize->SetText(QString::number(size));
  std::vector<TCaptionLine> lines;
  const QStringList text = Rtf->Lines();
  for (int i = 0; i < text.size(); ++i) lines.push_back({text[i], CaptionAlign(Rtf->LineAlignment(i))});
  // Drawn into a local bitmap and moved over only on success: if RenderCaption throws, Image still
  // holds the previous picture.
  TBitmap32 rendered;
  RenderCaption(rendered, lines, style);
  Image->Bitmap() = std::move(rendered);
}

// Replaces any caption on the photo with a newly drawn one and leaves it selected. Layer pointers
// taken before the call may be dead afterwards, so callers have to fetch the caption again from
// SelectedLayer.
void TMainForm::PlaceTextLayer(QObject*) {
  // The caption is drawn first: when memory runs out the caption on the photo stays as it was.
  try {
    RenderTextPass();
  } catch (const EBitmapAllocError&) {
    ShowMessage(Messages("sm_NoMemory"));
    return;
  }

  // The previous caption goes, its place remembered.
  TFloatRect remembered{0, 0, 0, 0};
  // Captions are gathered before any is deleted, because removing a layer during the walk would
  // shift the indices of those behind it.
  std::vector<TPositionedLayer*> captions;
  for (int i = 0; i < ImgView->Layers().Count(); ++i)
    if (auto* l = dynamic_cast<TPositionedLayer*>(ImgView->Layers().Items(i)); l && l->Tag == kCaptionTag)
      captions.push_back(l);
  for (TPositionedLayer* l : captions) {
    // With more than one caption, the place of the last one in layer order is kept.
    remembered = l->Location();
    SetSelection(l);
    mnDeleteClick(TextPanel);
  }
  SetSelection(nullptr);

  auto* layer = ImgView->Layers().Add<TBitmapLayer>();
  const TBitmap32& rendered = Image->Bitmap();
  // A transparent caption keeps the alpha of the rendering; otherwise the rendering is laid over
  // solid white.
  if (AlphaCheck->Checked()) {
    layer->Bitmap().Assign(rendered);
  } else {
    layer->Bitmap().SetSize(rendered.Width(), rendered.Height());
    layer->Bitmap().Clear(0xFFFFFFFFu);
    rendered.DrawTo(layer->Bitmap(), 0, 0);
  }
  layer->Bitmap().SetDrawMode(dmBlend);

  const double w = layer->Bitmap().Width(), h = layer->Bitmap().Height();
  double left = remembered.Left, top = remembered.Top;
  // At 53 the new caption takes the old top left corner. Otherwise, for a view of 900 by 600 at
  // the origin, the control point is (450, 200); if that maps to the same photo point, a 200 by 60
  // caption starts at (350, 170).
  if (TextPlacementFlag != 53) {
    // Half across and a third down the part of the photo in sight.
    const TRect vp = ImgView->GetViewportRect();
    const TFloatPoint at = ImgView->ControlToBitmap(
        TFloatPoint{vp.Left + (vp.Right - vp.Left) / 2.0, vp.Top + (vp.Bottom - vp.Top) / 3.0});
    left = at.X - w / 2;
    top = at.Y - h / 2;
  }
  // Only the shown rectangle is squeezed, not the bitmap: 80 high with Ratios at 25 is shown 60
  // high, and at -50 it is shown 120 high.
  const double shown = EnProp->Checked() ? h * (100 - Ratios->Position()) / 100.0 : h;
  layer->SetLocation({left, top, left + w, top + shown});
  // Makes the location count in photo coordinates, so the caption follows zooming and scrolling.
  layer->SetScaled(true);
  layer->SetMouseEvents(true);
  layer->OnMouseDown = [this](TCustomLayer* sender, TMouseButton, TShiftState, int, int) { LayerMouseDown(sender); };
  layer->Tag = kCaptionTag;
  layer->Bitmap().SetMasterAlpha(uint8_t(LayerOpacity->Position()));
  SetSelection(layer);
  // From here on redraws keep the caption where it is, until N76Click opens the panel again.
  TextPlacementFlag = 53;
  // The handler is called directly when the box is already ticked, as ticking it again would be no
  // change. An unticked box becomes ticked with each placement.
  if (LayerInterpolate->Checked()) LayerInterpolateClick(LayerInterpolate);
  else LayerInterpolate->SetChecked(true);
  ImgView->Invalidate();
}

// Serves two cases: a changed setting (sender is Apllas) and a finished drag of the caption. Both
// compare the shown width with the bitmap's width and let a rescale rule choose the new font size
// and whether the shown rectangle is to be kept.
void TMainForm::TextLayerMouseUp(QObject* sender) {
  // Only the caption itself is rescaled, and only while its panel is open.
  auto* layer = dynamic_cast<TBitmapLayer*>(SelectedLayer);
  if (!TextPanel || !TextPanel->isVisible() || !layer || layer->Tag != kCaptionTag || layer->Bitmap().Width() == 0)
    return;
  const TFloatRect dragged = layer->Location();
  // The scale the user sees: a bitmap 200 wide shown 300 wide gives 1.5. The absolute value covers
  // a rectangle dragged past its own edge, and the zero width test above protects the division.
  const double q = std::fabs(dragged.Right - dragged.Left) / layer->Bitmap().Width();
  const int size = StrToInt(FoSize->Text().trimmed());
  if (sender == Apllas) {
    const TCaptionRescale r = RescaleAfterRender(size, q);
    if (!r.Changed) return;
    // Written before PlaceTextLayer, which draws with the size it finds in this box.
    FoSize->SetText(QString::number(r.Size));
    PlaceTextLayer(sender);
    if (r.KeepShown) {
      // Looked up again because PlaceTextLayer has replaced the caption, so the earlier layer
      // pointer must not be used here.
      if (auto* placed = dynamic_cast<TBitmapLayer*>(SelectedLayer)) {
        TFloatRect l = placed->Location();
        const double squeeze = EnProp->Checked() ? (100 - Ratios->Position()) / 100.0 : 1.0;
        // PlaceTextLayer shows the bitmap at its own size, so the former scale is put back: 200 by
        // 80 with q 1.5 and Ratios at 25 becomes 300 by 90.
        l.Right = l.Left + placed->Bitmap().Width() * q;
        l.Bottom = l.Top + placed->Bitmap().Height() * q * squeeze;
        placed->SetLocation(l);
        SetSelection(nullptr);
        SetSelection(placed);
      }
    }
    return;
  }
  const TCaptionRescale r = RescaleAfterDrag(size, q);
  if (!r.Changed) return;
  FoSize->SetText(QString::number(r.Size));
  if (r.Place) PlaceTextLayer(sender);
  if (r.KeepShown) {
    if (auto* placed = dynamic_cast<TBitmapLayer*>(SelectedLayer)) {
      // Puts back the exact rectangle the user dragged out, which was copied before PlaceTextLayer
      // could replace the layer.
      placed->SetLocation(dragged);
      SetSelection(nullptr);
      SetSelection(placed);
    }
  }
}

// Flattening comes first so that the history step records the photo with the caption already in
// it.
void TMainForm::Button18Click(QObject*) {
  mnFlattenClick(Button18);
  CommitHistoryStep(Messages("sm_Text"));
  TextPanel->SetVisible(false);
}

void TMainForm::Button19Click(QObject*) {
  RemoveToolLayer();
  TextPanel->SetVisible(false);
}

void TMainForm::Button20Click(QObject*) {
  if (!TXSamples) return;
  if (TXSamples->ShowModal() == mrOk) ApplyTextStyle();
}

// Without the samples window the index is -1, and what follows depends on TextStyleAt accepting it
// or not.
void TMainForm::ApplyTextStyle() {
  ApplyTextStyleIndex(TXSamples ? TXSamples->SPText->SelectedImage() : -1);
}

// When the index has no style the controls stay as they are, but the redraw request still goes
// out.
void TMainForm::ApplyTextStyleIndex(int index) {
  TTextStyle style;
  if (TextStyleAt(index, style)) {
    // Set as one change: a single re-render follows.
    TextControlsQuiet = true;
    Contas->SetChecked(style.Outline);
    Shadas->SetChecked(style.Shadow);
    FoColo->SetColor(TColor(WinColor(style.Text)));
    ContColor->SetColor(TColor(WinColor(style.OutlineColor)));
    // A style without a shadow colour of its own leaves the user's choice alone.
    if (style.HasShadowColor) ShadColor->SetColor(TColor(WinColor(style.ShadowColor)));
    TextControlsQuiet = false;
  }
  ApllasClick(Button20);
}

void TMainForm::ToolButton21Click(QObject*) { ShowColorPick(); }

void TMainForm::TextMenuPopup() {
  // The clipboard may hand out no data object at all, hence the null test before hasText.
  const QMimeData* data = QApplication::clipboard()->mimeData();
  N117->SetEnabled(data && data->hasText());
}
