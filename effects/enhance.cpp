/*
 * Fills a gallery with the reduced photo and its automatic improvements, then applies the selected
 * one to the full-size document. Showing the window runs FormActivate, which puts one small copy
 * through RunEnhancement per item; the OK button or a double click sends the document bitmap
 * through that same function. Item numbers tie everything together: gallery position, caption
 * index and improvement number are equal, with 0 for the untouched photo. Both long jobs pump
 * messages, so busy_ has to be set before the first Pump to keep a second job from starting inside
 * it.
 */
#include "effects/enhance.h"

#include "effects/editorhost.h"
#include "imageops/direct_filters.h"
#include "imageops/imageenproc.h"
#include "platform/forms/modal.h"
#include "platform/gr32/bitmap32.h"
#include "platform/ieimage/views/imageenmview.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <new>

TENH* ENH = nullptr;

namespace {

// The built-in texts of the items and of the warning, used when no language file has them.
const char* const kBuiltInTexts[kEnhanceItemCount + 1] = {
    "Исходное изображение",
    "Улучшение насыщенности",
    "Подстройка баланса белого",
    "Выравнивание гистограммы",
    "Коррекция теней",
    "Коррекция засветок",
    "Пожалуйста, выберите один вариантов обработки, а не исходное изображение. Если вы не хотите "
    "применять улучшение, нажмите кнопку \"Отмена\"",
};

// An empty answer from the host counts as a missing text, so the built-in one also serves when no
// host is installed.
QString Text(const QString& key, const char* builtIn) {
  const QString text = EditorHost() ? EditorHost()->MessageText(key) : QString();
  return text.isEmpty() ? QString::fromUtf8(builtIn) : text;
}

}  // namespace

// The longer side becomes 200 and the other follows by aspect: 3000 x 2000 gives 200 x 133.
// Smaller photos are enlarged by the same rule, 100 x 50 to 200 x 100. An empty photo gives an
// empty bitmap before any division.
TIEBitmap EnhanceReduced(const TBitmap32& photo) {
  TImageEnProc proc;
  proc.IEBitmap()->Assign(photo, false);
  const int w = photo.Width(), h = photo.Height();
  if (w <= 0 || h <= 0) return {};
  int tw, th;
  if (h > w) {
    th = kEnhanceThumbSize;
    tw = std::max(1, int(std::nearbyint(double(w) * kEnhanceThumbSize / h)));
  } else {
    tw = kEnhanceThumbSize;
    // A very flat photo would round to no rows: 5000 x 10 gives 0.4, hence the minimum of 1.
    th = std::max(1, int(std::nearbyint(double(h) * kEnhanceThumbSize / w)));
  }
  proc.Resample(tw, th, rfLinear);
  return std::move(*proc.IEBitmap());
}

// Items 4 and 5 change the bitmap directly and ignore the saturation argument. Any number outside
// 1 to 5, the original's 0 included, leaves the bitmap alone.
void RunEnhancement(int item, TBitmap32& bitmap, int saturation) {
  if (item == 4) {
    CorrectLighting(bitmap, 0, 150);
    return;
  }
  if (item == 5) {
    CorrectLighting(bitmap, 150, 0);
    return;
  }
  if (item < 1 || item > 3) return;
  TImageEnProc proc;
  proc.IEBitmap()->Assign(bitmap, false);
  if (item == 1) proc.AdjustSaturation(saturation);
  else if (item == 2) proc.WhiteBalance_AutoWhite();
  else proc.HistAutoEqualize();
  // The colours come back; the photo's alpha stays as it was.
  TBitmap32 result;
  // For items 1 to 3 the caller's bitmap is first written in the loop below, so an allocation that
  // fails up to here leaves it as it was.
  proc.IEBitmap()->AssignTo(result, false);
  const int n = bitmap.Width() * bitmap.Height();
  const TColor32* src = result.Bits();
  TColor32* dst = bitmap.Bits();
  // For example, 0x80112233 with the new colour 0xFF445566 becomes 0x80445566.
  for (int i = 0; i < n; ++i) dst[i] = (dst[i] & 0xFF000000u) | (src[i] & 0x00FFFFFFu);
}

TENH::TENH() : TForm("ENH") {
  SetCaption(QString::fromUtf8("Автоматическое улучшение"));
  Position = TPosition::MainFormCenter;
  setFixedSize(641, 495);
  auto* outer = new QVBoxLayout(this);
  MV1 = new TImageEnMView(this);
  MV1->setObjectName("MV1");
  MV1->SetThumbWidth(kEnhanceThumbSize);
  MV1->SetThumbHeight(kEnhanceThumbSize);
  MV1->Background = clWhite;
  MV1->SelectionColor = clRed;
  MV1->SelectionWidth = 3;
  MV1->Style = iemsFlat;
  outer->addWidget(MV1, 1);

  // The notice lies over the buttons while the work runs.
  auto* bottom = new QWidget(this);
  auto* stack = new QStackedLayout(bottom);
  auto* buttonsRow = new QWidget(bottom);
  auto* buttons = new QHBoxLayout(buttonsRow);
  buttons->setContentsMargins(0, 0, 0, 0);
  // This button has no ModalResult of its own, because sButton1Click may refuse the choice and
  // keep the window open.
  btbtnOK = new TButton(this, "btbtnOK", buttonsRow);
  btbtnOK->SetCaption(QString::fromUtf8("Применить"));
  btbtnOK->Default = true;
  btbtnCancel = new TButton(this, "btbtnCancel", buttonsRow);
  btbtnCancel->SetCaption(QString::fromUtf8("Отмена"));
  btbtnCancel->ModalResult = mrCancel;
  btbtnCancel->Cancel = true;
  buttons->addStretch(1);
  buttons->addWidget(btbtnOK);
  buttons->addWidget(btbtnCancel);
  stack->addWidget(buttonsRow);
  Waita = new TPanel(this, "Waita", bottom);
  Waita->SetCaption(QString::fromUtf8("Идёт обработка изображения..."));
  stack->addWidget(Waita);
  stack->setCurrentWidget(buttonsRow);
  outer->addWidget(bottom);
  waitaStack_ = stack;
  buttonsRow_ = buttonsRow;

  btbtnOK->OnClick = [this](QObject* s) { sButton1Click(s); };
  MV1->OnDblClick = [this](TImageEnMView*) { MV1DblClick(); };
  OnActivate = [this](QObject* s) { FormActivate(s); };
  FormCreate();
  // The callback captures this window, which must therefore live as long as the host may call it.
  if (TEditorHost* host = EditorHost()) host->AddLanguageRebuild([this] { FormCreate(); });
}

// The first loop runs one past the items, since the last text is the warning. The second relabels
// thumbnails already in the gallery; at construction there are none.
void TENH::FormCreate() {
  for (int i = 0; i <= kEnhanceItemCount; ++i)
    texts_[std::size_t(i)] = Text(QString("mt_Best[%1]").arg(i), kBuiltInTexts[i]);
  for (int i = 0; i < MV1->ImageCount() && i < kEnhanceItemCount; ++i)
    MV1->SetImageCaption(i, texts_[std::size_t(i)]);
}

void TENH::Pump() {
  if (TApplication* app = Application()) app->ProcessMessages();
  else QCoreApplication::processEvents();
}

// The flag stops handlers that are called directly, while the disabled controls stop the user's
// input.
void TENH::SetBusy(bool busy) {
  busy_ = busy;
  // The grid and the buttons take no clicks while the message loop runs in between.
  MV1->setEnabled(!busy);
  btbtnOK->SetEnabled(!busy);
  btbtnCancel->SetEnabled(!busy);
}

void TENH::ShowWaita(bool visible) {
  Waita->SetVisible(visible);
  waitaStack_->setCurrentWidget(visible ? static_cast<QWidget*>(Waita) : buttonsRow_);
}

// Refills the gallery from the current document at each activation. An activation delivered by one
// of the Pump calls during filling finds busy_ set and returns.
void TENH::FormActivate(QObject*) {
  TEditorHost* host = EditorHost();
  if (!host || busy_) return;
  SetBusy(true);
  // The grid and buttons come back on every path, also when filling throws.
  struct TBusyEnd {
    TENH* form;
    ~TBusyEnd() { form->SetBusy(false); }
  } busyEnd{this};
  Pump();
  MV1->Clear();
  if (!host->DocumentEmpty()) {
    const TIEBitmap reduced = EnhanceReduced(host->DocumentBitmap());
    MV1->AppendImage(reduced);
    MV1->SetImageCaption(0, texts_[0]);
    MV1->SetSelectedImage(0);
    TBitmap32 small;
    reduced.AssignTo(small, false);
    for (int item = 1; item < kEnhanceItemCount; ++item) {
      TBitmap32 work;
      // Improvements work in place, so each starts from a fresh copy of the small photo and they
      // do not add up.
      work.Assign(small);
      RunEnhancement(item, work, kEnhanceThumbSaturation);
      TIEBitmap thumb;
      thumb.Assign(work, false);
      MV1->AppendImage(thumb);
      MV1->SetImageCaption(item, texts_[std::size_t(item)]);
      Pump();
    }
    // The first improvement is preselected because item 0 cannot be applied.
    MV1->SetSelectedImage(1);
  }
  // The controls are released before the last message pass; busyEnd repeats this on exit without
  // further effect.
  SetBusy(false);
  Pump();
  SetCaption(host->MessageText(QStringLiteral("sm_AutoEnhance")));
}

void TENH::MV1DblClick() {
  // A double click with nothing selected gives a negative index and is dropped.
  if (MV1->SelectedImage() >= 0) sButton1Click(MV1);
}

void TENH::sButton1Click(QObject*) {
  TEditorHost* host = EditorHost();
  const int item = MV1->SelectedImage();
  // Nothing chosen, or a click that arrived while the work runs: nothing to apply.
  if (!host || busy_ || item < 0 || item >= MV1->ImageCount() || host->DocumentEmpty()) return;
  if (item == 0) {
    ShowMessage(texts_[kEnhanceItemCount]);
    return;
  }
  // The inner block ends the busy state before a message box opens or the history step is
  // recorded. Only allocation failures are turned into a message; other exceptions pass on after
  // workEnd has restored the controls.
  bool written = true;
  {
    SetBusy(true);
    ShowWaita(true);
    // The notice goes and the buttons come back on every path out of this block.
    struct TWorkEnd {
      TENH* form;
      ~TWorkEnd() {
        form->ShowWaita(false);
        form->SetBusy(false);
      }
    } workEnd{this};
    Pump();
    try {
      RunEnhancement(item, host->DocumentBitmap(), kEnhancePhotoSaturation);
    } catch (const EBitmapAllocError&) {
      written = false;
    } catch (const std::bad_alloc&) {
      written = false;
    }
  }
  if (!written) {
    // A half-written photo goes back to the current history state; no step is recorded.
    host->RestoreHistoryState();
    ShowMessage(host->MessageText(QStringLiteral("sm_NoMemory")));
    return;
  }
  host->DocumentChanged();
  host->CommitHistoryStep(host->MessageText(QStringLiteral("sm_AutoEnhance")));
  SetModalResult(mrOk);
}
