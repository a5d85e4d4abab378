// The catalogue window's behaviour: opening, galleries, previews and their steps, areas and
// opacity, the window's own undo and redo, the montage page and the hand-back.
#include "effects/maineffect.h"

#include "effects/catsidewindows.h"
#include "effects/editorhost.h"
#include "imageops/imageenproc.h"
#include "platform/forms/modal.h"
#include "platform/gr32/bitmap32.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/paths.h"

#include <QFileInfo>
#include <QMenu>
#include <QProgressBar>
#include <QScopedValueRollback>

#include <cmath>

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

void ProcessMessages() {
  if (TApplication* app = Application()) app->ProcessMessages();
}

// The steps that go with the base picture: a preview that would be replaced is not part of
// it, and the next preview appends.
TEffectSteps StepsOfBase(TEffectSteps steps) {
  if (!steps.EffectStepAppend && steps.EffectStepCount > 1) --steps.EffectStepCount;
  steps.EffectStepAppend = 1;
  return steps;
}

}  // namespace

// While a gallery fills or steps replay the window takes no input, though the message loop
// runs between items.
class TBusyScope {
public:
  explicit TBusyScope(TFormEffect& form) : FForm(form) { FForm.SetBusy(true); }
  ~TBusyScope() { FForm.SetBusy(false); }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;

private:
  TFormEffect& FForm;
};

void TFormEffect::SetBusy(bool busy) {
  FBusy += busy ? 1 : -1;
  if (busy && FBusy == 1) {
    for (QWidget* w : FBusyDisabled) w->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else if (!busy && FBusy == 0) {
    for (QWidget* w : FBusyDisabled) w->setEnabled(true);
    QApplication::restoreOverrideCursor();
  }
}

const TIEBitmap& TFormEffect::ScreenPicture() const { return Imaga->Layers(0).Bitmap; }

void TFormEffect::ShowScreen(const TIEBitmap& picture) {
  Imaga->LayersClear();
  Imaga->SetLayersCurrent(0);
  Imaga->Layers(0).Bitmap = picture;
  Imaga->Update();
}

void TFormEffect::SetBase(const TIEBitmap& picture) {
  EffectBase = picture;
  ++FBaseGeneration;
}

void TFormEffect::Rebase() {
  SetBase(ScreenPicture());
  Steps.EffectStepAppend = 1;
}

void TFormEffect::UpdateStatus() {
  const TIEBitmap& b = ScreenPicture();
  if (b.Width() < 2 && b.Height() < 2) return;
  Stata->SetPanelText(1, QStringLiteral("%1 x %2").arg(b.Width()).arg(b.Height()));
  Stata->SetPanelText(2, QString::number(int(std::nearbyint(Imaga->Zoom()))) + "%");
}

void TFormEffect::ReportResult(const QString& missingFile, const QString& noticeKey) {
  if (!missingFile.isEmpty()) ShowMessage(Text("mt_FileMissing") + "\n" + missingFile);
  else if (!noticeKey.isEmpty()) ShowMessage(Text(noticeKey));
}

void TFormEffect::OpenPage(const QString& page) {
  TEditorHost* host = EditorHost();
  if (host && !host->WebAddress(page).isEmpty()) host->OpenWebPage(host->WebAddress(page));
}

// ---- opening and closing ----

void TFormEffect::FormActivate() {
  FOpen = true;
  OkButa->SetEnabled(false);
  FAskOnClose = true;
  EffectBase = TIEBitmap();
  EffectUndoImage = TIEBitmap();
  EffectRedoImage = TIEBitmap();
  Undo1->SetEnabled(false);
  Redo1->SetEnabled(false);
  Steps.EffectStepAppend = 1;
  Imaga->LayersClear();
  Imaga->SetLayersCurrent(0);

  TIEBitmap picture;
  if (TEditorHost* host = EditorHost()) picture.Assign(host->DocumentBitmap());
  if (!picture.IsEmpty()) picture.SetPixelFormat(ie24RGB);
  const TWorkSize size = CatalogueWorkSize(picture.Width(), picture.Height(), Options);
  EffectFullSize = size.FullSize ? 1 : 0;
  Imaga->Layers(0).Bitmap = std::move(picture);
  if (size.Width != ScreenPicture().Width() || size.Height != ScreenPicture().Height())
    Imaga->Proc()->Resample(size.Width, size.Height, rfNone);
  Imaga->Update();
  ProcessMessages();
  FitImage();

  MegaTab->SetActivePage(sTabSheet16);
  SetBase(ScreenPicture());
  FOriginal = ScreenPicture();
  FillActiveGallery();
  Stata->SetPanelText(0, FStatusHint);
  Steps.EffectStepCount = 1;
  FUndoSteps = FRedoSteps = Steps;
}

void TFormEffect::FormCloseQuery(bool& canClose) {
  if (Busy()) {
    canClose = false;
    return;
  }
  if (!FAskOnClose || !HasStepsToHandBack()) return;
  switch (MessageDlg(FCloseQuestion, TMsgDlgType::mtConfirmation, mbYes | mbNo | mbCancel)) {
    case mrYes:
      canClose = ApplyEffectSteps();
      if (canClose) FAskOnClose = false;
      break;
    case mrNo:
      break;
    default:
      canClose = false;
  }
}

void TFormEffect::FormClose() {
  if (!FOpen) return;
  FOpen = false;
  EffectBase = TIEBitmap();
  EffectUndoImage = TIEBitmap();
  EffectRedoImage = TIEBitmap();
  FOriginal = TIEBitmap();
}

void TFormEffect::sSpeedButton4Click() {
  if (!ApplyEffectSteps()) return;
  Undo1->SetEnabled(false);
  FAskOnClose = false;
  SetModalResult(mrOk);
  if (!InModal()) Close();
}

void TFormEffect::sSpeedButton3Click() {
  FAskOnClose = false;
  SetModalResult(mrCancel);
  if (!InModal()) Close();
}

bool TFormEffect::ApplyEffectSteps() {
  TEditorHost* host = EditorHost();
  if (!host || Busy()) return false;
  TIEBitmap result;
  if (EffectFullSize) {
    result = ScreenPicture();
  } else {
    TBusyScope busy(*this);
    const TIEBitmap screen = ScreenPicture();
    // The replay shows the full-size photo in the view: a view that showed the whole picture
    // is fitted to each new one (also to the reduced copy put back after a failed replay)
    // instead of showing a crop of it.
    const bool whole = std::ceil(screen.Width() * Imaga->Zoom() / 100) <= Imaga->width() &&
                       std::ceil(screen.Height() * Imaga->Zoom() / 100) <= Imaga->height();
    const QScopedValueRollback<bool> keep(FKeepFitted, whole);
    result.Assign(host->DocumentBitmap());
    WaitPan->SetVisible(true);
    WaitPan->raise();
    const TStepResult r = ReplayEffectSteps(*Imaga, result, Steps, ProcessMessages, *FWaitBar);
    ProcessMessages();
    WaitPan->SetVisible(false);
    if (!r) {
      // The document keeps its picture and the window what it showed.
      ShowScreen(screen);
      ReportResult(r.MissingFile, {});
      return false;
    }
    // result holds the replay's picture, the one the view shows.
    if (!r.NoticeKey.isEmpty()) ReportResult({}, r.NoticeKey);
  }
  result.AssignTo(host->DocumentBitmap());
  host->DocumentChanged();
  host->CommitHistoryStep(host->MessageText("sm_Effect"));
  return true;
}

double TFormEffect::FitZoom() const {
  const TIEBitmap& b = ScreenPicture();
  if (b.Width() < 1 || b.Height() < 1) return 100;
  const int w = std::max(1, Imaga->width()), h = std::max(1, Imaga->height());
  if (b.Width() <= w && b.Height() <= h) return 100;
  const double zoom = std::min(100.0 * w / b.Width(), 100.0 * h / b.Height());
  return std::max(1.0, zoom - 1);
}

void TFormEffect::FitImage() {
  const TIEBitmap& b = ScreenPicture();
  if (b.Width() < 1 || b.Height() < 1) return;
  Imaga->SetZoom(FitZoom());
  UpdateStatus();
}

void TFormEffect::Zoom100() {
  Imaga->SetZoom(100);
  UpdateStatus();
}

void TFormEffect::CopyClick() { Imaga->Proc()->CopyToClipboard(true); }

// ---- galleries ----

void TFormEffect::FillActiveGallery() {
  if (ScreenPicture().Width() < 6) return;
  ProcessMessages();
  ModaChange(MegaTabs->ActivePageIndex());
}

void TFormEffect::ShowPanelOf(int page) {
  const TCatalogueMode* mode = FindCatalogueMode(page, ModeLists[size_t(page)]->ItemIndex());
  const TEffectPanel want = mode ? mode->Panel : TEffectPanel::None;
  const std::pair<TEffectPanel, TGroupBox*> panels[] = {
      {TEffectPanel::Blur, BlurPana},    {TEffectPanel::Noise, NoisePana}, {TEffectPanel::Mosaic, MosPanel},
      {TEffectPanel::Cubism, CubPanel},  {TEffectPanel::Pencil, PenPan},   {TEffectPanel::Wood, FirePan},
      {TEffectPanel::Comix, ComixPanel}, {TEffectPanel::GlowS, GlowSPanel}};
  for (const auto& [kind, box] : panels)
    if (box->parentWidget() == CategoryTabs[size_t(page)]) box->SetVisible(kind == want);
  // The panel takes the gallery's place; the gallery keeps its thumbnails.
  Galleries[size_t(page)]->setVisible(want == TEffectPanel::None);
}

void TFormEffect::ModaChange(int page) {
  if (page < 0 || page >= kCataloguePages) return;
  ShowPanelOf(page);
  // While the window is closed (creation, a language change, a selector) only the panels
  // follow the mode; the galleries fill when the window is open.
  if (!FOpen || Busy()) return;
  const TCatalogueMode* mode = FindCatalogueMode(page, ModeLists[size_t(page)]->ItemIndex());
  if (!mode || mode->Gallery <= 0 || EffectBase.Width() < 6) return;
  TBusyScope busy(*this);
  Imaga->setFocus();
  TImageEnMView* gallery = Galleries[size_t(page)];
  gallery->Clear();
  const TIEBitmap first = CatalogueThumbnailBase(EffectBase);
  for (int i = 0; i < mode->Gallery; ++i) gallery->AppendImage(first);
  const TCatalogueSettings settings = PanelSettings();
  QString missing;
  for (int i = 0; i < mode->Gallery; ++i) {
    gallery->SetSelectedImage(i);
    TIEBitmap thumb = first;
    const TCatalogueResult r = FillCatalogueThumbnail(thumb, page, mode->Mode, i, settings);
    if (!r && missing.isEmpty()) missing = r.MissingFile;
    gallery->SetBitmap(i, thumb);
    ProcessMessages();
  }
  // The last thumbnail stays selected.
  gallery->SetSelectedImage(mode->Gallery - 1);
  FGalleryGeneration[size_t(page)] = FBaseGeneration;
  FGalleryMode[size_t(page)] = mode->Mode;
  if (!missing.isEmpty()) ReportResult(missing, {});
}

void TFormEffect::MegaTabsChange() {
  if (FOpen && !Busy()) FillActiveGallery();
}

void TFormEffect::SelectCategory(int page) {
  if (page < 0 || page >= kCataloguePages || Busy()) return;
  MegaTabs->SetActivePageIndex(page);
  // A gallery made from another picture than the current base is refilled.
  if (FOpen && FGalleryGeneration[size_t(page)] != FBaseGeneration) FillActiveGallery();
}

void TFormEffect::N58Click() {
  if (!BrowseEffect) return;
  if (BrowseEffect->ShowModal() != mrOk) return;
  BrowseTo(BrowseEffect->Choice);
}

void TFormEffect::BrowseTo(int choice) {
  if (choice == TBrowseEffect::bcMontage) {
    MegaTab->SetActivePage(sTabSheet17);
    Rebase();
  } else if (choice >= 0 && choice < kCataloguePages) {
    MegaTab->SetActivePage(sTabSheet16);
    MegaTabs->SetActivePageIndex(choice);
    Rebase();
    FillActiveGallery();
  }
}

// ---- preview and steps ----

TCatalogueSettings TFormEffect::PanelSettings() const {
  TCatalogueSettings s;
  s.BlurVal = BlurVal->Position();
  s.DeFoc = DeFoc->Checked();
  s.NoiseLev = NoiseLev->Position();
  s.NoiseType = NoiseB->Checked() ? TNoiseType::Black : NoiseC->Checked() ? TNoiseType::Colour : TNoiseType::White;
  s.MosEl = MosEl->Position();
  s.MosCont = MosCont->Position();
  s.MosShape = MosQ->Checked() ? TMosaicShape::Square : MosR->Checked() ? TMosaicShape::Diamond : TMosaicShape::Hexagon;
  s.MosAA = MosAA->Checked();
  s.PodSvet = PodSvet->Checked();
  s.CubPos = CubPos->Position();
  s.Pencils = std::max(0, Pencils->ItemIndex());
  s.PenDBrid = PenDBrid->Position();
  s.PenCola = PenCola->Color();
  s.Canvas = PenDText->Checked() ? TPencilCanvas::Texture
             : PenDSt->Checked() ? TPencilCanvas::Hatching
                                 : TPencilCanvas::Colour;
  s.ZalCola = ZalCola->Color();
  if (TexturesCat) s.CanvasTexture = TexturesCat->SelectedTexture();
  s.WoodBrid = WoodBrid->Position();
  s.NaDav = NaDav->Checked();
  const int wood = WoodBase->SelectedImage();
  if (wood >= 0 && wood < WoodBase->ImageCount()) s.WoodThumb = QFileInfo(WoodBase->ImageFileName(wood)).fileName();
  s.ComxBrid = ComxBrid->Position();
  s.ComxHue = ComxHue->Position();
  s.ComxMono = ComxMono->Checked();
  s.ComxCont = ComxCont->Position();
  s.ComxObvod = ComxObvod->Checked();
  s.SGlowCont = SGlowCont->Position();
  s.SGlowSoft = SGlowSoft->Checked();
  return s;
}

TEffectStep TFormEffect::StepFromControls() {
  TEffectStep step;
  step.Page = MegaTabs->ActivePageIndex();
  step.Mode = ModeLists[size_t(step.Page)]->ItemIndex();
  const TCatalogueMode* mode = FindCatalogueMode(step.Page, step.Mode);
  step.Preset = mode && mode->Panel == TEffectPanel::None ? Galleries[size_t(step.Page)]->SelectedImage() : -1;
  step.Area = std::max(0, AreaBox->ItemIndex());
  step.UseOpacity = OpasCheck->Checked() && OpasCheck->Enabled() ? 1 : 0;
  step.Opacity = OpasBar->Position();
  step.Settings = PanelSettings();
  step.Seed = Random.Next();
  return step;
}

void TFormEffect::SetUndo(const QString& caption, const TEffectSteps& steps) {
  Undo1->SetEnabled(true);
  Undo1->SetCaption(caption);
  EffectUndoImage = ScreenPicture();
  FUndoSteps = steps;
  Redo1->SetEnabled(false);
}

bool TFormEffect::FilesPresent(const TEffectStep& step) {
  for (const QString& f : StepRequiredFiles(step))
    if (f.isEmpty() || !FileExists(f)) {
      // The montage page asks for a picture; effects name the file they miss.
      if (step.Montage) ShowMessage(FChooseMix);
      else ReportResult(f, {});
      return false;
    }
  return true;
}

bool TFormEffect::RunPreview(const TEffectStep& step, const QString& undoCaption) {
  if (Steps.Full()) {
    ShowMessage(Text(kStepsFullKey));
    return false;
  }
  if (!FilesPresent(step)) return false;
  // Every preview starts again from the base picture.
  ShowScreen(EffectBase);
  SetUndo(undoCaption, StepsOfBase(Steps));
  const TStepResult r = RunEffectStep(*Imaga, step, *FWaitBar);
  Imaga->Update();
  if (!r) {
    // Only a file that vanished meanwhile gets here: the base stays on screen.
    ShowScreen(EffectBase);
    Steps = StepsOfBase(Steps);
    ReportResult(r.MissingFile, {});
    return false;
  }
  Steps.Record(step);
  OkButa->SetEnabled(true);
  if (!r.NoticeKey.isEmpty()) ReportResult({}, r.NoticeKey);
  return true;
}

void TFormEffect::OkFilterClick() {
  const TEffectStep step = StepFromControls();
  if (!RunnableEffect(step.Id())) return;  // no thumbnail to take the preset from
  RunPreview(step, U("Отменить применение эффекта"));
}

void TFormEffect::sButton30Click() {
  if (!Steps.SaveForCombination()) {
    ShowMessage(Text(kStepsFullKey));
    return;
  }
  SetBase(ScreenPicture());
}

void TFormEffect::AreaBoxChange() {
  const bool whole = AreaBox->ItemIndex() == 0;
  OpasCheck->SetEnabled(whole);
  OpasBar->SetEnabled(whole && OpasCheck->Checked());
}

void TFormEffect::OpasCheckClick() { OpasBar->SetEnabled(OpasCheck->Checked() && OpasCheck->Enabled()); }

void TFormEffect::UndoClick() {
  if (!Undo1->Enabled()) return;
  EffectRedoImage = ScreenPicture();
  FRedoSteps = Steps;
  ShowScreen(EffectUndoImage);
  Steps = FUndoSteps;
  Rebase();
  Undo1->SetEnabled(false);
  Redo1->SetEnabled(true);
  // "Отменить применение эффекта" gives "Повторить применение эффекта": the undo caption
  // without its first 8 characters ("Отменить").
  Redo1->SetCaption(U("Повторить") + Undo1->Caption().mid(8));
}

void TFormEffect::RedoClick() {
  if (!Redo1->Enabled()) return;
  EffectUndoImage = ScreenPicture();
  FUndoSteps = Steps;
  ShowScreen(EffectRedoImage);
  Steps = FRedoSteps;
  Rebase();
  Redo1->SetEnabled(false);
  Undo1->SetEnabled(true);
  Undo1->SetCaption(U("Отменить") + Redo1->Caption().mid(9));
}

void TFormEffect::ReturnToStartClick() {
  if (FOriginal.IsEmpty()) return;
  SetUndo(U("Отменить возврат к исходному"), Steps);
  ShowScreen(FOriginal);
  Steps.Open();
  SetBase(ScreenPicture());
}

// ---- option panels ----

void TFormEffect::PenDColorClick() {
  LoadPText->SetEnabled(PenDText->Checked());
  ZalCola->SetEnabled(PenDColor->Checked());
}

void TFormEffect::ComixPresetChange() {
  TCatalogueSettings s = PanelSettings();
  ApplyComixPreset(s, ComixPreset->ItemIndex());
  ComxBrid->SetPosition(s.ComxBrid);
  ComxHue->SetPosition(s.ComxHue);
  ComxMono->SetChecked(s.ComxMono);
  ComxCont->SetPosition(s.ComxCont);
  ComxObvod->SetChecked(s.ComxObvod);
}

void TFormEffect::LoadTeClick() {
  if (TexturesCat) TexturesCat->ShowModal();
}

// ---- montage page ----

TMontageSettings TFormEffect::MontageSettings() const {
  TMontageSettings m;
  m.MixReady = MixReady->Checked();
  m.MixEdit = MixEdit->Text();
  m.MixMethod = std::max(0, MixMethod->ItemIndex());
  m.MixOp = MixOp->Position();
  m.MixPole = MixPole->Position();
  m.MixBlur = MixBlur->Checked();
  m.MixLa = MixLa->Checked();
  return m;
}

void TFormEffect::MixReadyClick() {
  MixChoose->SetEnabled(MixReady->Checked());
  MixEdit->SetEnabled(!MixReady->Checked());
  MixBrowse->SetEnabled(!MixReady->Checked());
}

void TFormEffect::MixChooseClick() {
  if (SelectMix && SelectMix->ShowModal() == mrOk) sButton6Click();
}

void TFormEffect::sButton6Click() {
  // Every montage starts again from the base picture and is recorded like a preview, so the
  // hand-back rebuilds it at full size.
  TEffectStep step;
  step.Montage = true;
  step.MontageSettings = MontageSettings();
  if (step.MontageSettings.MixReady && SelectMix) step.MontagePicture = SelectMix->SelectedPicture();
  step.Seed = Random.Next();
  RunPreview(step, U("Отменить монтаж фотографии"));
}

void TFormEffect::sButton19Click() {
  Imaga->LayersClear();
  Imaga->RemoveAllObjects();
  Imaga->MouseInteract = miScroll;
  // The base picture returns, so a montage (or preview) shown from it is taken back with
  // its step.
  Steps = StepsOfBase(Steps);
  ShowScreen(EffectBase);
}

void TFormEffect::sPageControl1Change() {
  if (Imaga->LayersCount() > 1) {
    ShowScreen(EffectBase);
    Steps = StepsOfBase(Steps);
    Imaga->MouseInteract = miNone;
  }
  Rebase();
}

// "Применить" of the collage tab. The collage templates' gallery has no source, so the view
// never holds a template (and its two other layers): the user is asked to choose one.
void TFormEffect::sButton28Click() {
  SetUndo(U("Отменить оформление фотографии"), Steps);
  if (Imaga->LayersCount() < 3) ShowMessage(FChooseTemplate);
}
