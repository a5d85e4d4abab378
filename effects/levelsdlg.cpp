/*
 * Lets the user adjust input, gamma and output levels by channel and previews the result in the
 * document itself. FormShow creates the levels tool with its copy of the photo and a histogram;
 * FormClose drops both, so the handlers test FTool before using it. Sliders, arrows and buttons
 * change the tool's settings, then call Refresh, which recalculates the transfers and redraws the
 * controls, and Preview maps the kept copy into the document. Refresh must come first, because
 * Preview does not recalculate. The OK button maps once more and records a history step, while
 * other ways of closing restore the history state.
 */
#include "effects/levelsdlg.h"

#include "effects/editorhost.h"
#include "platform/forms/dialogbuttons.h"
#include "platform/forms/updown.h"
#include "platform/gr32/views/image32.h"
#include "platform/rtl/portablemath.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPalette>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

TLevelsMod* LevelsMod = nullptr;

namespace {

// Subtracting the two borders leaves 256 pixels, so one pixel of the bar stands for one level.
constexpr int kBarWidth = 262;  // the bars' controls: 256 levels plus a border of 3 each side

// Control and bitmap get the same size, so that a mouse x can be used directly as a bitmap column
// by the slider code.
TImage32* BarImage(QWidget* parent, const char* name, int w, int h) {
  auto* img = new TImage32(parent);
  img->setObjectName(QString::fromLatin1(name));
  img->setFixedSize(w, h);
  img->Bitmap().SetSize(w, h);
  return img;
}

TColor32 ButtonFace(const QWidget* w) {
  const QColor c = w->palette().color(QPalette::Button);
  return Color32(c.red(), c.green(), c.blue());
}

}  // namespace

TLevelsMod::TLevelsMod() : TForm("LevelsMod") {
  SetCaption(QString::fromUtf8("Уровни"));
  Position = TPosition::ScreenCenter;
  SetDialogClientSize(525, 313);
  setWindowFlag(Qt::WindowStaysOnTopHint, true);
  auto* outer = new QHBoxLayout(this);
  // Narrow margins: the controls fill the fixed client area.
  outer->setContentsMargins(6, 6, 6, 6);
  auto* left = new QVBoxLayout;
  auto* channelRow = new QHBoxLayout;
  Label1 = new TLabel(this, "Label1", this);
  Label1->SetCaption(QString::fromUtf8("Канал"));
  cmbbxChannel = new TComboBox(this, "cmbbxChannel", this);
  cmbbxChannel->SetItems({QString::fromUtf8("Яркость"), QString::fromUtf8("Красный"), QString::fromUtf8("Зелёный"),
                          QString::fromUtf8("Синий")});
  btnResetChannel = new TButton(this, "btnResetChannel", this);
  btnResetChannel->SetCaption(QString::fromUtf8("Сбросить канал"));
  channelRow->addWidget(Label1);
  channelRow->addWidget(cmbbxChannel, 1);
  channelRow->addWidget(btnResetChannel);
  left->addLayout(channelRow);

  pnlHistogramHolder = new TPanel(this, "pnlHistogramHolder", this);
  pnlHistogramHolder->setFixedSize(kBarWidth + 10, 108);
  auto* holder = new QVBoxLayout(pnlHistogramHolder);
  holder->setContentsMargins(5, 4, 5, 4);
  imgHistogram = BarImage(pnlHistogramHolder, "imgHistogram", kBarWidth, 100);
  // DrawHistogram supplies a picture 256 pixels wide, which is stretched here over the 262-pixel
  // control.
  imgHistogram->SetScaleMode(smStretch);
  holder->addWidget(imgHistogram);
  left->addWidget(pnlHistogramHolder);

  Label2 = new TLabel(this, "Label2", this);
  Label2->SetCaption(QString::fromUtf8("Уровни на входе"));
  left->addWidget(Label2);
  pnlInputArea = new TPanel(this, "pnlInputArea", this);
  pnlInputArea->setFixedSize(kBarWidth + 4, 24);
  auto* inArea = new QVBoxLayout(pnlInputArea);
  inArea->setContentsMargins(2, 2, 2, 2);
  imgInputBar = BarImage(pnlInputArea, "imgInputBar", kBarWidth, 20);
  inArea->addWidget(imgInputBar);
  left->addWidget(pnlInputArea);

  // Creates a read-only box with its arrows and stores both through the reference parameters into
  // the form's members. The value is therefore changed by the arrows or the sliders, not by
  // typing.
  auto valueBox = [this](const char* editName, const char* upName, TEdit*& edit, TUpDown*& up, int min, int max,
                         QHBoxLayout* row) {
    edit = new TEdit(this, editName, this);
    edit->setReadOnly(true);
    edit->setFixedWidth(48);
    MarkAsData(edit);
    up = new TUpDown(this, upName, this);
    up->SetRange(min, max);
    up->SetAssociate(edit);
    row->addWidget(edit);
    row->addWidget(up);
  };
  // The value boxes stand under the ends and the middle of their bar.
  auto valueRow = [this, left] {
    auto* holder = new QWidget(this);
    holder->setFixedWidth(kBarWidth + 4);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    left->addWidget(holder);
    return row;
  };
  auto* inputs = valueRow();
  valueBox("edtLevelsLowInput", "updwnLevelsLowInput", edtLevelsLowInput, updwnLevelsLowInput, 0, 255, inputs);
  inputs->addStretch(1);
  // Positions are tenths of gamma: 1 to 100 stand for 0.1 to 10.
  valueBox("edtLevelsGamma", "updwnLevelsGamma", edtLevelsGamma, updwnLevelsGamma, 1, 100, inputs);
  // The gamma box shows the gamma (1 at position 10), not the position: the arrows must not
  // step from its text.
  updwnLevelsGamma->SetAssociate(nullptr);
  inputs->addStretch(1);
  valueBox("edtLevelsHighInput", "updwnLevelsHighInput", edtLevelsHighInput, updwnLevelsHighInput, 0, 255, inputs);

  Label3 = new TLabel(this, "Label3", this);
  Label3->SetCaption(QString::fromUtf8("Уровни на выходе"));
  left->addWidget(Label3);
  pnlOutputArea = new TPanel(this, "pnlOutputArea", this);
  pnlOutputArea->setFixedSize(kBarWidth + 4, 24);
  auto* outArea = new QVBoxLayout(pnlOutputArea);
  outArea->setContentsMargins(2, 2, 2, 2);
  imgOutputBar = BarImage(pnlOutputArea, "imgOutputBar", kBarWidth, 20);
  outArea->addWidget(imgOutputBar);
  left->addWidget(pnlOutputArea);
  auto* outputs = valueRow();
  valueBox("edtLevelsLowOutput", "updwnLevelsLowOutput", edtLevelsLowOutput, updwnLevelsLowOutput, 0, 255, outputs);
  outputs->addStretch(1);
  valueBox("edtLevelsHighOutput", "updwnLevelsHighOutput", edtLevelsHighOutput, updwnLevelsHighOutput, 0, 255,
           outputs);
  outer->addLayout(left);

  auto* right = new QVBoxLayout;
  // Both handlers end the showing themselves.
  const TDialogButtons buttons = MakeDialogButtons(this, this, mrNone, mrNone);
  btbtnOK = buttons.OK;
  btbtnCancel = buttons.Cancel;
  btnResetLevelsTool = new TButton(this, "btnResetLevelsTool", this);
  btnResetLevelsTool->SetCaption(QString::fromUtf8("Сброс уровней"));
  btnAutoAdjustment = new TButton(this, "btnAutoAdjustment", this);
  btnAutoAdjustment->SetCaption(QString::fromUtf8("Авто уровни"));
  btnAutoAdjustment->SetHint("Adjust levels automatically");
  chckbxPreview = new TCheckBox(this, "chckbxPreview", this);
  chckbxPreview->SetCaption(QString::fromUtf8("Просмотр"));
  chckbxPreview->SetChecked(true);
  for (QWidget* w : std::initializer_list<QWidget*>{btbtnOK, btbtnCancel, btnResetLevelsTool, btnAutoAdjustment,
                                                    chckbxPreview})
    right->addWidget(w);
  right->addStretch(1);
  outer->addLayout(right);

  OnShow = [this](QObject* s) { FormShow(s); };
  // Whatever ends the showing without "OK" (the close box too) acts as "Отмена".
  OnHide = [this](QObject* s) {
    if (!FFinished && FTool) btbtnCancelClick(s);
    FormClose(s);
  };
  cmbbxChannel->OnChange = [this](QObject* s) { ChangeLevelsChannel(s); };
  btnResetChannel->OnClick = [this](QObject* s) { ResetChannel(s); };
  btnResetLevelsTool->OnClick = [this](QObject* s) { ResetLevelsTool(s); };
  btnAutoAdjustment->OnClick = [this](QObject* s) { btnAutoAdjustmentClick(s); };
  chckbxPreview->OnClick = [this](QObject* s) { chckbxPreviewClick(s); };
  btbtnOK->OnClick = [this](QObject* s) { btbtnOKClick(s); };
  btbtnCancel->OnClick = [this](QObject* s) { btbtnCancelClick(s); };
  updwnLevelsGamma->OnClick = [this](QObject* s, TUpDown::TUDBtnType) { updwnLevelsGammaClick(s); };
  // The gamma box is left out because its text is set by code from the arrows' own click handler.
  for (TEdit* e : {edtLevelsLowInput, edtLevelsHighInput, edtLevelsLowOutput, edtLevelsHighOutput})
    e->OnChange = [this, e](QObject*) { OnValueEdit(e); };
  // The settings follow while an arrow is held, but the whole photo is mapped only when the mouse
  // button is released.
  for (TUpDown* u : {updwnLevelsLowInput, updwnLevelsGamma, updwnLevelsHighInput, updwnLevelsLowOutput,
                     updwnLevelsHighOutput})
    u->OnMouseUp = [this](QObject*) { Preview(); };
  imgInputBar->OnMouseDown = [this](TCustomImage32*, TMouseButton b, TShiftState, int x, int, TCustomLayer*) {
    if (b == mbLeft) Guarded([&] { InputBarMouseDown(x); });
  };
  imgInputBar->OnMouseMove = [this](TCustomImage32*, TShiftState, int x, int, TCustomLayer*) {
    Guarded([&] { InputBarMouseMove(x); });
  };
  imgInputBar->OnMouseUp = [this](TCustomImage32*, TMouseButton, TShiftState, int, int, TCustomLayer*) {
    Guarded([&] { InputBarMouseUp(); });
  };
  imgOutputBar->OnMouseDown = [this](TCustomImage32*, TMouseButton b, TShiftState, int x, int, TCustomLayer*) {
    if (b == mbLeft) Guarded([&] { OutputBarMouseDown(x); });
  };
  imgOutputBar->OnMouseMove = [this](TCustomImage32*, TShiftState, int x, int, TCustomLayer*) {
    Guarded([&] { OutputBarMouseMove(x); });
  };
  imgOutputBar->OnMouseUp = [this](TCustomImage32*, TMouseButton, TShiftState, int, int, TCustomLayer*) {
    Guarded([&] { OutputBarMouseUp(); });
  };
}

TLevelsMod::~TLevelsMod() = default;

// Starts a new session with fresh settings. The order matters: the histogram is calculated from
// the tool's source, and DrawHistogram and Refresh return without drawing until the tool exists.
void TLevelsMod::FormShow(QObject*) {
  FFinished = false;
  TEditorHost* host = EditorHost();
  if (!host) return;
  FMapped = false;
  // The gradients are 256 pixels wide and 12 high; the remaining 8 rows of the 20-pixel bar hold
  // the slider triangles.
  FInputBarImage.SetSize(imgInputBar->Bitmap().Width() - 6, 12);
  FOutputBarImage.SetSize(imgOutputBar->Bitmap().Width() - 6, 12);
  FColorBar = TGimpColorBar32();
  {
    const bool was = FHandlersEnabled;
    // Selecting the first entry must not run ChangeLevelsChannel during the set-up.
    FHandlersEnabled = false;
    cmbbxChannel->SetItemIndex(0);
    FHandlersEnabled = was;
  }
  // The tool's copy is the only one kept of the photo as it was: previews go straight into
  // the document.
  FTool = std::make_unique<TGimpLevelsTool32>(host->DocumentBitmap());
  FTool->Channel = 0;
  FHistogram = std::make_unique<TGimpHistogram32>();
  FHistogram->Color = 0xFF000000u;
  FHistogram->Calculate(FTool->Source());
  DrawHistogram();
  Refresh(rfAll);
}

void TLevelsMod::FormClose(QObject*) {
  FTool.reset();
  FHistogram.reset();
  FDragging = false;
}

// The same histogram data serves all channels; only the channel number passed to Draw changes, so
// switching needs no new count over the photo.
void TLevelsMod::DrawHistogram() {
  if (!FHistogram || !FTool) return;
  FHistogram->Bitmap().SetSize(256, 100);
  FHistogram->Draw(FTool->Channel);
  imgHistogram->Bitmap().Assign(FHistogram->Bitmap());
  imgHistogram->Bitmap().Changed();
  imgHistogram->Invalidate();
}

// Brings the controls named by the flags in line with the tool. The transfers are recalculated
// whatever the flags are, since the input gradient and later mapping depend on them.
void TLevelsMod::Refresh(int flags) {
  if (!FTool) return;
  const int c = FTool->Channel;
  FTool->CalculateTransfers();
  // Setting a position changes the text of its box, which would call OnValueEdit. With handlers
  // on, that would write control values back into the tool and enter Refresh again halfway
  // through.
  FHandlersEnabled = false;
  if (flags & rfLowInput) updwnLevelsLowInput->SetPosition(FTool->GetLowInput());
  if (flags & rfGamma) {
    // The position is rounded to tenths while the box keeps the finer value: gamma 3.16 gives
    // position 32 and the text 3.16. The next arrow step therefore starts from 3.2.
    updwnLevelsGamma->SetPosition(int(std::nearbyint((FTool->GetGamma() - 1) * 10)) + 10);
    edtLevelsGamma->SetText(QString::number(FTool->GetGamma(), 'g', 4));
  }
  if (flags & rfHighInput) updwnLevelsHighInput->SetPosition(FTool->GetHighInput());
  if (flags & rfLowOutput) updwnLevelsLowOutput->SetPosition(FTool->GetLowOutput());
  if (flags & rfHighOutput) updwnLevelsHighOutput->SetPosition(FTool->GetHighOutput());
  FHandlersEnabled = true;

  FColorBar.SetChannel(c);
  const TColor32 face = ButtonFace(this);
  if (flags & rfInputBar) {
    TBitmap32& bar = imgInputBar->Bitmap();
    // Rows 0 to 11 are the gradient and the rows from 12 down the sliders. They are cleared
    // separately, so either can be redrawn without wiping the other.
    bar.FillRectS(0, 0, bar.Width(), 12, face);
    const auto& in = FTool->Levels().Input;
    // Brightness uses one table for all three colours, which keeps the gradient grey. The colour
    // channels take the tables of red, green and blue.
    if (c == 0) FColorBar.SetBuffers(in[0].data(), in[0].data(), in[0].data());
    else FColorBar.SetBuffers(in[1].data(), in[2].data(), in[3].data());
    FColorBar.Draw(FInputBarImage);
    FInputBarImage.DrawTo(bar, 3, 0);
  }
  if (flags & rfOutputBar) {
    TBitmap32& bar = imgOutputBar->Bitmap();
    bar.FillRectS(0, 0, bar.Width(), 12, face);
    FColorBar.Half = false;
    FColorBar.SetChannel(c);
    FColorBar.Draw(FOutputBarImage);
    FOutputBarImage.DrawTo(bar, 3, 0);
  }
  if (flags & rfInputSliders) {
    TBitmap32& bar = imgInputBar->Bitmap();
    bar.FillRectS(0, 12, bar.Width(), bar.Height(), face);
    FTool->DrawInputSliders(bar, 3);
  }
  if (flags & rfOutputSliders) {
    TBitmap32& bar = imgOutputBar->Bitmap();
    bar.FillRectS(0, 12, bar.Width(), bar.Height(), face);
    FTool->DrawOutputSliders(bar, 3);
  }
  imgInputBar->Invalidate();
  imgOutputBar->Invalidate();
}

// Maps from the tool's own copy of the photo, so repeated previews replace one another instead of
// adding up. FMapped is set even with the box unticked, so that ticking it later shows the
// settings made meanwhile.
void TLevelsMod::Preview() {
  if (!FTool) return;
  FMapped = true;
  if (chckbxPreview->Checked()) {
    if (TEditorHost* host = EditorHost()) {
      FTool->Map(host->DocumentBitmap());
      host->DocumentChanged();
    }
  }
}

// Turns a bar column into a level, allowing for the 3-pixel border. With a width of 262, x = 131
// gives 128; x = 0 gives -3, limited to 0, and x = 261 gives 258, limited to 255.
int TLevelsMod::PointerLevel(int x, int barWidth) {
  const int w = barWidth - 6;
  if (w <= 0) return 0;
  // The sliders are drawn at b + Round(w * level / 256): map back with the same scale.
  const double d = double(x - 3) * 256.0 / w;
  return std::clamp(int(std::nearbyint(d)), 0, 255);
}

// Applies a pointer position to one slider; numbers up to 2 belong to the input bar, higher ones
// to the output bar. Only the bar is redrawn during a drag. The number boxes catch up when the
// mouse is released.
void TLevelsMod::MoveSlider(int slider, int x) {
  if (!FTool) return;
  const int width = (slider <= 2 ? imgInputBar : imgOutputBar)->Bitmap().Width();
  const int level = PointerLevel(x, width);
  switch (slider) {
    case TGimpLevelsTool32::sLowInput:
      // The low end stops at the high end and the high end at the low one, so a drag cannot make
      // them cross.
      FTool->SetLowInput(std::clamp(level, 0, FTool->GetHighInput()));
      break;
    case TGimpLevelsTool32::sHighInput:
      FTool->SetHighInput(std::clamp(level, FTool->GetLowInput(), 255));
      break;
    case TGimpLevelsTool32::sGamma: {
      const int x0 = FTool->SliderPos[0], x2 = FTool->SliderPos[2];
      // Gamma depends on where the pointer stands between the end triangles: t runs from -1 at the
      // low end to 1 at the high end, giving 10, 1 in the middle and 0.1. With ends at 3 and 203,
      // delta is 100; x = 53 gives t = -0.5 and gamma 3.16.
      const double delta = (x2 - x0) / 2.0;
      if (delta == 0) break;  // the low and high triangles stand together: gamma stays
      // Past either end the pointer counts as being on it, which keeps gamma within 0.1 to 10.
      const int cx = std::clamp(x, std::min(x0, x2), std::max(x0, x2));
      const double t = (cx - (x0 + delta)) / delta;
      FTool->SetGamma(std::nearbyint(100.0 / portable_math::Pow(10.0, t)) / 100.0);
      break;
    }
    case TGimpLevelsTool32::sLowOutput: FTool->SetLowOutput(level); break;
    case TGimpLevelsTool32::sHighOutput: FTool->SetHighOutput(level); break;
    default: break;
  }
  Refresh(slider <= 2 ? (rfInputBar | rfInputSliders) : rfOutputSliders);
}

// Takes hold of the nearest of the three input triangles and moves it to the pointer at once. With
// triangles at 3, 131 and 258, a click at 60 is 57 from the first and 71 from the second, so the
// first is taken. On a tie the lower index stays.
void TLevelsMod::InputBarMouseDown(int x) {
  if (!FTool) return;
  int best = 0;
  for (int i = 1; i <= 2; ++i)
    if (std::abs(FTool->SliderPos[size_t(i)] - x) < std::abs(FTool->SliderPos[size_t(best)] - x)) best = i;
  FTool->ActiveSlider = best;
  MoveSlider(best, x);
  FDragging = true;
}

void TLevelsMod::InputBarMouseMove(int x) {
  // Both bars share FDragging, so the slider number decides which bar a running drag belongs to.
  if (FDragging && FTool && FTool->ActiveSlider <= 2) MoveSlider(FTool->ActiveSlider, x);
}

// Ends a drag from either bar. The full refresh brings the number boxes up to date, and only now
// is the photo mapped. A release without a drag does nothing, which spares a needless mapping.
void TLevelsMod::InputBarMouseUp() {
  if (!FDragging) return;
  FDragging = false;
  Refresh(rfAll);
  Preview();
}

void TLevelsMod::OutputBarMouseDown(int x) {
  if (!FTool) return;
  // A click equally far from both triangles takes slider 3.
  const int best = std::abs(FTool->SliderPos[4] - x) < std::abs(FTool->SliderPos[3] - x) ? 4 : 3;
  FTool->ActiveSlider = best;
  MoveSlider(best, x);
  FDragging = true;
}

void TLevelsMod::OutputBarMouseMove(int x) {
  if (FDragging && FTool && FTool->ActiveSlider >= 3) MoveSlider(FTool->ActiveSlider, x);
}

void TLevelsMod::OutputBarMouseUp() { InputBarMouseUp(); }

// Reads the value from the arrows' position, not from the text. It ignores changes made by Refresh
// itself, and leaves the mapping to the release of the mouse button.
void TLevelsMod::OnValueEdit(TEdit* edit) {
  if (!FHandlersEnabled || !FTool) return;
  if (edit == edtLevelsLowInput) FTool->SetLowInput(updwnLevelsLowInput->Position());
  else if (edit == edtLevelsHighInput) FTool->SetHighInput(updwnLevelsHighInput->Position());
  else if (edit == edtLevelsLowOutput) FTool->SetLowOutput(updwnLevelsLowOutput->Position());
  else if (edit == edtLevelsHighOutput) FTool->SetHighOutput(updwnLevelsHighOutput->Position());
  // The output gradient does not use the level values, so an output change redraws only the
  // triangles.
  const bool input = edit == edtLevelsLowInput || edit == edtLevelsHighInput;
  Refresh(input ? (rfInputBar | rfInputSliders) : rfOutputSliders);
}

void TLevelsMod::updwnLevelsGammaClick(QObject*) {
  if (!FTool) return;
  // Position 25 gives gamma 2.5 and position 10 gives 1.
  const double gamma = (updwnLevelsGamma->Position() - 10) / 10.0 + 1;
  FTool->SetGamma(gamma);
  FHandlersEnabled = false;
  // The arrows are not tied to this box, so its text has to be written here.
  edtLevelsGamma->SetText(QString::number(gamma, 'g', 4));
  FHandlersEnabled = true;
  Refresh(rfInputBar | rfInputSliders);
}

// Switching changes which settings are shown, not the settings, so no new preview is made. A combo
// box without a selection counts as channel 0.
void TLevelsMod::ChangeLevelsChannel(QObject*) {
  if (!FHandlersEnabled || !FTool) return;
  FTool->Channel = std::max(0, cmbbxChannel->ItemIndex());
  Refresh(rfAll);
  DrawHistogram();
}

void TLevelsMod::ResetChannel(QObject*) {
  if (!FTool) return;
  FTool->ResetChannel();
  Refresh(rfAll);
  Preview();
}

void TLevelsMod::ResetLevelsTool(QObject*) {
  if (!FTool) return;
  FTool->ResetAll();
  Refresh(rfAll);
  Preview();
}

// The histogram comes from the photo as it was when the window opened, so earlier previews do not
// influence the automatic levels.
void TLevelsMod::btnAutoAdjustmentClick(QObject*) {
  if (!FTool || !FHistogram) return;
  FTool->Auto(*FHistogram);
  Refresh(rfAll);
  Preview();
}

// Ticking the box maps the current settings if something has been adjusted since opening.
// Unticking leaves the document's picture alone.
void TLevelsMod::chckbxPreviewClick(QObject*) {
  // The latest result: the tool's settings are those of the last preview.
  if (!chckbxPreview->Checked() || !FMapped || !FTool) return;
  if (TEditorHost* host = EditorHost()) {
    FTool->Map(host->DocumentBitmap());
    host->DocumentChanged();
  }
}

// Maps again even after a preview, because with the box unticked the document has not yet received
// the current settings. FFinished is set before the window hides, so OnHide does not treat this as
// a cancel.
void TLevelsMod::btbtnOKClick(QObject*) {
  if (!FTool) return;
  FFinished = true;
  if (TEditorHost* host = EditorHost()) {
    FTool->Map(host->DocumentBitmap());
    host->DocumentChanged();
    // The photo as it was is not needed any more: it goes before the history's copy is made.
    FTool.reset();
    FHistogram.reset();
    host->CommitHistoryStep(host->MessageText("sm_Levels"));
  }
  SetModalResult(mrOk);
}

// Drops the previews by returning to the selected history state. OnHide also calls this when the
// window is closed in another way, hence the InModal test before a result is set.
void TLevelsMod::btbtnCancelClick(QObject*) {
  if (TEditorHost* host = EditorHost()) host->RestoreHistoryState();
  FFinished = true;
  if (InModal()) SetModalResult(mrCancel);
}
