// Making a calendar page: starting a calendar from the wizard, the preview that rebuilds the
// page from the panel's controls, the backgrounds, the photo with its fit, mask or frame,
// and "ОК" / "Отмена".
#include "shell/core/mainform.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProgressBar>

#include <cmath>
#include <utility>

#include "platform/forms/gradient.h"
#include "platform/forms/modal.h"
#include "platform/gr32/resamplers.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/filelocations.h"
#include "platform/rtl/paths.h"
#include "projects/album.h"
#include "platform/rtl/sysutils.h"
#include "projects/calendarphoto.h"
#include "projects/calendarpresets.h"
#include "projects/calendarwindows.h"
#include "projects/photoframe.h"
#include "shell/core/busyscope.h"

namespace {

constexpr const char* kCalendarPhotoFile = "CalenPhoto.bmp";

int RoundInt(double v) {
  if (!std::isfinite(v)) return 0;
  return int(std::nearbyint(std::fmax(-2.0e9, std::fmin(2.0e9, v))));
}

// A copy of `src` resized to w x h with the draft resampler.
TBitmap32 Resized(const TBitmap32& src, int w, int h) {
  TBitmap32 out(w, h);
  out.Clear(0);
  TBitmap32 s;
  s.Assign(src);
  s.NewResampler<TDraftResampler>();
  s.SetDrawMode(dmOpaque);
  s.DrawTo(out, out.BoundsRect());
  return out;
}

void Step(QProgressBar* bar) {
  if (bar) bar->setValue(std::min(bar->maximum(), bar->value() + 1));
}

}  // namespace

void TMainForm::N188Click(QObject* sender) { N17Click(sender); }

void TMainForm::N17Click(QObject*) {
  // A calendar is made from the open photo: nothing to do without one.
  if (DocumentEmpty()) return;
  ConnectCalendarWindows();
  if (!Templas || Templas->ShowModal() != mrOk) return;
  const TSize size = CalendarFormatSize(Templas->CndForm->ItemIndex());
  if (!OpenCalendarPanel()) return;
  ResetCanvas(size.cx, size.cy, 0xFFFFFFFFu);
  MKHeight->SetText(QString::number(ImgView->Bitmap().Height()));
  MKWidth->SetText(QString::number(ImgView->Bitmap().Width()));
  YearBase->SetText(Templas->YearBase->Text());
  MonthBase->SetItemIndex(Templas->MonthBase->ItemIndex());
  (Templas->KindMonth->Checked() ? KindMonth : KindYear)->SetChecked(true);
  KindYearClick(this);
  Cndmake->SetEnabled(true);
}

bool TMainForm::OpenCalendarPanel() {
  mtArrow->click();
  HideSidePanels();
  ShowCalendarPanel();
  if (TApplication* app = Application()) app->ProcessMessages();
  // The photo as it stands now (its layers included) is the calendar's photo. It is written
  // to its file and handed to the preview as reading that file back gives it, so the first
  // preview does not read the whole photo back from the disk.
  const QString path = WritePath(kCalendarPhotoFile, TFileKind::Scratch);
  RenderComposite();
  TBitmap32 photo = std::move(*RenderTarget);
  RenderTarget = std::make_unique<TBitmap32>();  // made again by whoever needs it next
  TIOParams& params = IEN->IO().Params;
  {
    TBusyScope busy(WaitBar());
    try {
      SaveCalendarPhotoFile(path.toStdString(), photo, params.DpiX, params.DpiY);
    } catch (const std::exception& e) {
      busy.End();
      ShowErrorMessage(Messages("sm_SaveFailed") + "\n" + path + "\n" + Messages.ErrorText(e));
      HideCalendarPanel();
      return false;
    }
  }
  params.FileType = ioBMP;
  params.FileName = path.toStdString();
  MakeCalendarPhotoOpaque(photo);
  CalendarPhoto.bitmap = std::move(photo);
  CalendarPhoto.path = path;
  const QFileInfo written(path);
  CalendarPhoto.modified = written.exists() ? written.lastModified().toMSecsSinceEpoch() : -1;
  AddFilename->SetText(path);
  WaitBar()->setMaximum(7);
  return true;
}

void TMainForm::CndmakeTimer(QObject*) {
  Cndmake->SetEnabled(false);
  ApplyCalendarTemplate();
  Button1Click(this);
}

void TMainForm::Button1Click(QObject*) {
  {
    const TBitmap32& doc = ImgView->Bitmap();
    HeadK->SetPosition(CalendarHeadK(HeadK->Position(), HeadText->Checked(), doc.Width(), doc.Height()));
  }
  if ((GCard->Checked() && (!Album || Album->BackName->Text().isEmpty())) ||
      (MFL->Checked() && BackFile->Text().isEmpty())) {
    ShowMessage(QString::fromUtf8("Пожалуйста, выберите фоновое изображение."));
    return;
  }
  // The page is built over the document. Should any part of it fail (memory, a picture that
  // cannot be read), the document is put back as it stood: its picture, its layers (moved
  // aside meanwhile, not copied), the selection and the size shown for it; the failure then
  // goes on to be reported.
  TBitmap32 picture = ImgView->Bitmap();
  TPositionedLayer* const selected = SelectedLayer;
  TRubberbandLayer* const band = RubberBand;
  TCustomLayer* const outline = BrushLayer;
  const QString width = MKWidth->Text(), height = MKHeight->Text(), size = StatusBar1->PanelText(1);
  SetSelection(nullptr);
  RubberBand = nullptr;
  TLayerCollection aside;
  while (ImgView->Layers().Count() > 0) ImgView->Layers().Items(0)->SetLayerCollection(&aside);
  try {
    BuildCalendarPage();
  } catch (...) {
    SetSelection(nullptr);
    RubberBand = nullptr;
    ImgView->Layers().Clear();
    while (aside.Count() > 0) aside.Items(0)->SetLayerCollection(&ImgView->Layers());
    ImgView->Bitmap() = std::move(picture);
    ImgView->Bitmap().Changed();
    BrushLayer = outline;
    MKWidth->SetText(width);
    MKHeight->SetText(height);
    StatusBar1->SetPanelText(1, size);
    RubberBand = band;
    SetSelection(selected);
    WaitBar()->setValue(0);
    throw;
  }
}

void TMainForm::BuildCalendarPage() {
  QProgressBar* bar = WaitBar();
  bar->setValue(0);

  TInfoOfGen& info = *InfoOfGen;
  info.Data.Year = CalendarYearFromText(YearBase->Text());
  info.Data.Month = std::max(0, MonthBase->ItemIndex()) + 1;
  info.MonthInfo.WorkdayStyle = WorkdayFont.Style;
  info.MonthInfo.HolidayStyle = HolidayFont.Style;
  info.MonthInfo.WorkdayFont = WorkdayFont.Name;
  info.MonthInfo.HolidayFont = HolidayFont.Name;
  info.MonthInfo.WorkdayColor = WorkdayFont.Color | 0xFF000000u;
  info.MonthInfo.HolidayColor = HolidayFont.Color | 0xFF000000u;
  info.Head.Color = CalendarTitleFont.Color | 0xFF000000u;
  info.Head.FontName = CalendarTitleFont.Name;
  info.Head.Style = CalendarTitleFont.Style;
  info.MonthInfo.MonthHead.Color = MonthNameFont.Color | 0xFF000000u;
  info.MonthInfo.MonthHead.FontName = MonthNameFont.Name;
  info.MonthInfo.MonthHead.Style = MonthNameFont.Style;
  Step(bar);

  const bool year = KindYear->Checked();
  info.Kind = year ? 0 : 2;
  info.Variant = uint8_t(year ? std::max(0, ComboBox1->ItemIndex()) : 8 + std::max(0, ComboBox3->ItemIndex()));
  const TBitmap32& doc = ImgView->Bitmap();
  const TSize page = CalendarPageSize(doc.Width(), doc.Height(), info.Variant);
  if (page.cx != doc.Width() || page.cy != doc.Height()) {
    MKWidth->SetText(QString::number(page.cx));
    MKHeight->SetText(QString::number(page.cy));
  }
  Step(bar);
  info.PageHeight = StrToInt(MKHeight->Text());
  info.PageWidth = StrToInt(MKWidth->Text());

  info.Head.Visible = !VisibleHead->Checked();
  if (HeadText->Checked()) info.Head.Text = NameCalendar->Text();
  else if (HeadYear->Checked()) info.Head.Text = QString::number(info.Data.Year);
  const int posa = HeadPosa->ItemIndex();
  info.Head.HorzPos = posa == 1 ? 0 : posa == 2 ? 1 : 2;
  info.Head.VertPos = 1;
  info.MonthInfo.MonthHead.Align = 1;
  info.AntiAlias = 4;
  info.MonthInfo.MonthHead.Visible = true;

  info.Presentation.WeekOrient = OrientWeek->ItemIndex() == 0 ? 1 : 0;
  const int gap = StrToInt(BetweenMonthHor->Text());
  info.Presentation.RowGap = info.Presentation.ColumnGap = gap;
  if (year && info.Variant == 1) {
    info.Presentation.RowGap = 0;
    info.Presentation.ColumnGap = 1;
  }
  info.Presentation.DayNamesPlacement = 1;
  info.Head.SetScale(HeadK->Position() / 100.0L);
  info.Margin = StrToInt(OtstupCalendar->Text());
  Step(bar);

  try {
    CalendarGenerator->Generate(info);
  } catch (const EBitmapAllocError&) {
    // The title is what the user can make smaller: with one shown, the message says so.
    if (info.Head.Visible) throw Exception(Messages("sm_CalTitleTooLarge"));
    throw;
  }
  Step(bar);
  ApplyCalendarBackground();
  Step(bar);
  if (PodCnd->isEnabled() && PodCnd->Checked()) {
    const int alpha = CalendarUnderlayAlpha(PodOpa->Position());
    for (int i = 0; i < ImgView->Layers().Count(); ++i) {
      auto* l = dynamic_cast<TBitmapLayer*>(ImgView->Layers().Items(i));
      if (!l || l->Tag != CalendarUnderlayTag) continue;
      l->Bitmap().SetDrawMode(dmBlend);
      l->Bitmap().Clear(0xFFFFFFFFu);
      l->Bitmap().SetMasterAlpha(alpha);
    }
  }
  Step(bar);
  if (AutoPhoto->Checked()) PlaceCalendarPhoto();
  Step(bar);
  mnFlattenClick(this);
  Step(bar);
  bar->setValue(0);
  N10Click(this);
}

void TMainForm::Button40Click(QObject*) {
  Button1Click(this);
  CommitHistoryStep(Messages("sm_Calend"));
  // The page is no longer the photo: saving it must not replace the photo's file.
  DetachFromFile(QStringLiteral("-calendar"));
  HideCalendarPanel();
  mnFlattenClick(this);
  WaitBar()->setMaximum(100);
}

void TMainForm::Button41Click(QObject*) {
  Cndmake->SetEnabled(false);  // a first preview still to come would build the page again
  mnFlattenClick(this);
  RestoreCurrentState();
  N10Click(this);
  HideCalendarPanel();
  WaitBar()->setMaximum(100);
}

// ---- background ----

void TMainForm::ApplyCalendarBackground() {
  if (SK->Checked()) {
    ImgView->Bitmap().Clear(SColor->Selected() | 0xFF000000u);
    ImgView->Bitmap().Changed();
  } else if (GK->Checked()) {
    ApplyGradientBackground(GradType->ItemIndex(), SColor1->Selected(), SColor2->Selected());
  } else if (MFL->Checked()) {
    ApplyFileBackground();
  } else if (GCard->Checked() && Album) {
    Album->Button1Click(this);
  }
}

void TMainForm::ApplyGradientBackground(int style, TColor32 colour1, TColor32 colour2) {
  style = std::clamp(style, 0, kGradientStyleCount - 1);
  const uint32_t c1 = colour1 & 0xFFFFFFu, c2 = colour2 & 0xFFFFFFu;
  TBitmap32 pattern = GradientPattern(TGradientStyle(style), GradientRamp(c1, c2, 0, 0, false), c1, c2);
  TBitmap32& doc = ImgView->Bitmap();
  if (pattern.Empty() || doc.Empty()) return;
  pattern.SetDrawMode(dmOpaque);
  pattern.NewResampler<TLinearResampler>();
  pattern.DrawTo(doc, doc.BoundsRect());
  doc.Changed();
}

void TMainForm::ApplyFileBackground() {
  TBitmap32 b;
  LoadPictureFile(BackFile->Text(), b);
  b.NewResampler<TDraftResampler>();
  TBitmap32& doc = ImgView->Bitmap();
  const int W = doc.Width(), H = doc.Height();
  const TPictureFit fit = BackgroundFit(b.Width(), b.Height(), W, H, FileCrop->Checked());
  auto fade = [&](TBitmap32& src) {
    if (!FMatte->Checked()) {
      src.SetDrawMode(dmOpaque);
      return;
    }
    doc.Clear(0xFFFFFFFFu);
    src.SetMasterAlpha(88);
    src.SetDrawMode(dmBlend);
  };
  fade(b);
  if (!fit.Scale) b.DrawTo(doc, doc.BoundsRect());
  else DrawCoverWindow(b, doc, fit);
  doc.Changed();
  StatusBar1->SetPanelText(1, QString::number(W) + "x" + QString::number(H));
  N10Click(this);
}

// ---- the photo ----

void TMainForm::PlaceCalendarPhoto() {
  const int kind = KindYear->Checked() ? 0 : 2;
  const int variant = kind == 0 ? ComboBox1->ItemIndex() : 8 + ComboBox3->ItemIndex();
  if (variant == 2 || variant == 3 || variant == 9 || variant == 13) return;
  const QString file = AddFilename->Text();
  if (!file.isEmpty()) {
    // The decoded photo is kept between previews while the file stays the same.
    const QFileInfo fi(file);
    const qint64 modified = fi.exists() ? fi.lastModified().toMSecsSinceEpoch() : -1;
    if (CalendarPhoto.path != file || CalendarPhoto.modified != modified || CalendarPhoto.bitmap.Empty()) {
      LoadPictureFile(file, CalendarPhoto.bitmap);
      CalendarPhoto.path = file;
      CalendarPhoto.modified = modified;
    }
    const TBitmap32* picture = &CalendarPhoto.bitmap;
    if (ManualCrop->Checked() && CropLa && CropLa->Cropped.Width() > 5) picture = &CropLa->Cropped;

    SetSelection(nullptr);
    for (int i = ImgView->Layers().Count() - 1; i >= 0; --i)
      if (ImgView->Layers().Items(i)->Tag == CalendarPhotoTag) ImgView->Layers().Delete(i);
    RubberBand = nullptr;

    const TRect rect = CalendarGenerator->PhotoRect(kind);
    const int w = std::abs(rect.Width()), h = std::abs(rect.Height());
    // No photo area or no picture: nothing to place.
    if (w == 0 || h == 0 || picture->Empty()) return;
    CalendarPhotoAspect = double(w) / h;
    auto* layer = ImgView->Layers().Add<TBitmapLayer>();
    TBitmap32& lb = layer->Bitmap();
    lb.SetDrawMode(dmBlend);
    layer->SetLocation(FloatRect(rect));
    const TPictureFit fit = PhotoFit(picture->Width(), picture->Height(), w, h);
    if (!fit.Scale) {
      lb.Assign(*picture);
      lb.SetDrawMode(dmBlend);
    } else {
      // The picture goes straight into the area: stretched over it, or the area's window of
      // the picture scaled to cover it. The cover-sized picture itself is never made (a thin
      // photo would need billions of pixels for it).
      lb.SetSize(w, h);
      // Drawn with the draft resampler, opaque. The kept photo takes those settings itself
      // (they are all it is drawn with, and a copy of it is as large as the photo); another
      // picture is drawn from a copy that has them.
      TBitmap32 copy;
      TBitmap32* src = &CalendarPhoto.bitmap;
      if (picture != src) {
        copy.Assign(*picture);
        src = &copy;
      }
      src->NewResampler<TDraftResampler>();
      src->SetDrawMode(dmOpaque);
      if (CaStretch->Checked()) src->DrawTo(lb, lb.BoundsRect());
      else DrawCoverWindow(*src, lb, fit);
    }
    lb.NewResampler<TDraftResampler>();
    if (DMask->Checked()) {
      const QString mask = Maska ? Maska->MaskFile->Text() : QString();
      if (mask.isEmpty() || !QFileInfo(mask).isFile()) {
        ShowMessage(QString::fromUtf8("Пожалуйста, выберите маску."));
        return;
      }
      TBitmap32 m;
      LoadPictureFile(mask, m);
      IntensityToAlpha(lb, Resized(m, lb.Width(), lb.Height()));
    }
    layer->SetScaled(true);
    layer->Tag = CalendarPhotoTag;
    SetSelection(layer);
  }
  if (DFrame->Checked()) FrameCalendarPhoto();
  SetSelection(nullptr);
}

void TMainForm::FrameCalendarPhoto() {
  const QString tileFile = Frama ? Frama->PhotoFrame->Text() : QString();
  if (tileFile.isEmpty() || !QFileInfo(tileFile).isFile()) {
    ShowMessage(QString::fromUtf8("Пожалуйста, выберите рамку."));
    return;
  }
  TBitmap32 tile;
  LoadPictureFile(tileFile, tile);
  const int dal = Frama->Dal->Position();
  if (auto* layer = dynamic_cast<TBitmapLayer*>(SelectedLayer)) {
    TBitmap32& lb = layer->Bitmap();
    const int a = RoundInt(dal / 100.0 * lb.Width());
    TBitmap32 framed = ComposePhotoFrame(lb, tile, a, true);
    lb.SetSize(framed.Width(), framed.Height());
    std::copy_n(framed.Bits(), size_t(framed.Width()) * size_t(framed.Height()), lb.Bits());
    lb.SetMasterAlpha(255);
    lb.Changed();
  } else {
    TBitmap32& doc = ImgView->Bitmap();
    const int a = RoundInt(dal / 100.0 * doc.Width());
    const TBitmap32 framed = ComposePhotoFrame(doc, tile, a, false);
    doc.SetSize(framed.Width(), framed.Height());
    std::copy_n(framed.Bits(), size_t(framed.Width()) * size_t(framed.Height()), doc.Bits());
    doc.Changed();
  }
}

void TMainForm::ShiftLayers(double dx, double dy) {
  for (int i = 0; i < ImgView->Layers().Count(); ++i)
    if (auto* l = dynamic_cast<TPositionedLayer*>(ImgView->Layers().Items(i))) {
      TFloatRect r = l->Location();
      l->SetLocation({r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy});
    }
}

void TMainForm::RestoreLayer(const TBitmap32& bitmap, int index, const TFloatRect& location) {
  if (index < 0 || index >= ImgView->Layers().Count()) return;
  if (auto* l = dynamic_cast<TBitmapLayer*>(ImgView->Layers().Items(index))) {
    l->Bitmap().Assign(bitmap);
    l->SetLocation(location);
  }
}
