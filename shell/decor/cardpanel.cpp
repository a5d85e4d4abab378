// Greeting cards on the main window: the card command (the template picker, then the card
// panel where the photo is moved and sized behind the card), the import of templates, and
// the hidden decorations list filled at start-up.
#include "shell/decor/cardwindows.h"
#include "shell/core/mainform.h"
#include "shell/panels/sidepanel.h"

#include "platform/forms/header.h"
#include "platform/forms/modal.h"
#include "platform/gr32/resamplers.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/paths.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Heights handed to SetPanelHeight while a card is composed: SetCard gets the first, and the layer
// options panel is cut down to the second.
constexpr int kCardPanelHeight = 152;
constexpr int kLayerOptionsHeader = 21;
constexpr int kHandCursor = 252;

// A location of the given size centred on the page.
TFloatRect CentredOnPage(const TBitmap32& page, double w, double h) {
  // The halves stay fractional, so edges may fall between pixels: on a page 800 wide a picture 301
  // wide runs from 249.5 to 550.5. A picture larger than the page gets negative left and top
  // edges.
  const double cx = page.Width() / 2.0, cy = page.Height() / 2.0;
  return {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2};
}
}  // namespace

// Runs once while the main window is being built. Closing the panel from its header, through the
// side panel's callback or with Button33 all end in Button33Click, so each of them brings the
// photo back.
void TMainForm::SetUpCards() {
  QWidget* body = nullptr;
  SetCard = MakePanel(this, SidePanel, "SetCard", HeaderControl12, "HeaderControl12", "Создание открытки", body);
  // A card still being composed is cancelled.
  RegisterSidePanel(SetCard, TPanelPreview::None, [this] { Button33Click(this); });
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->setSpacing(1);
  // One paragraph that wraps at the panel's width, so its lines break between words in every
  // language.
  CardHint = new TLabel(this, "CardHint", body);
  CardHint->SetCaption(QString::fromUtf8("Вы можете передвигать вашу фотографию и изменять её размер внутри открытки "
                                         "с помощью мыши. После нажмите кнопку ОК."));
  CardHint->setWordWrap(true);
  layout->addWidget(CardHint);
  auto* row = new QHBoxLayout;
  Button32 = new TButton(this, "Button32", body);
  Button32->SetCaption(QString::fromUtf8("ОК"));
  Button33 = new TButton(this, "Button33", body);
  Button33->SetCaption(QString::fromUtf8("Отменить"));
  row->addWidget(Button32);
  row->addWidget(Button33);
  layout->addSpacing(4);
  layout->addLayout(row);
  layout->addStretch(1);
  Button32->OnClick = [this](QObject* s) { Button32Click(s); };
  Button33->OnClick = [this](QObject* s) { Button33Click(s); };
  HeaderControl12->OnSectionClick = [this](THeaderControl*, int section) {
    if (section == 1) Button33Click(HeaderControl12);
  };
  SetCard->SetVisible(false);
  // The panel goes just before Imagos. If Imagos is not in that layout, indexOf gives -1 and
  // insertWidget appends the panel at the end.
  if (auto* side = qobject_cast<QBoxLayout*>(SidePanel->layout())) side->insertWidget(side->indexOf(Imagos), SetCard);

  // The decorations: a hidden thumbnail list and its file list.
  DAVIS = new TImageEnMView(this);
  DAVIS->setObjectName(QStringLiteral("DAVIS"));
  DAVIS->setVisible(false);
  FLBD = new TListBox(this, "FLBD", this);
  FLBD->setVisible(false);
  MarkAsData(FLBD);

  // The empty-document test sits in this handler; N25Click itself does not repeat it, so another
  // caller has to make the test first.
  N25->OnClick = [this](QObject* s) {
    if (!DocumentEmpty()) N25Click(s);
  };
  N183->OnClick = [this](QObject* s) { N183Click(s); };
}

// Both callbacks are simply overwritten, so calling this again does no harm. The photo size comes
// from PanelBackup and not from the page, and it is read when the user presses OK, so PanelBackup
// must hold the photo by then.
void TMainForm::ConnectCardWindows() {
  if (!SelectCard) return;
  SelectCard->PhotoSize = [this] { return QSize(PanelBackup->Width(), PanelBackup->Height()); };
  SelectCard->PlaceCard = [this](TBitmap32& card) { PlaceCard(card); };
}

void TMainForm::LoadCardsAtStart() {
  ConnectCardWindows();
  // N25Click depends on this step: until the thumbnails are loaded FirstTemplate returns an empty
  // string and the command stops with the "no template" message.
  if (SelectCard) SelectCard->LoadCardThumbnails();
}

void TMainForm::FillDecorations() {
  const QString folder = ProgramPath("Decor");
  FLBD->SetItems(ListFiles(folder, QStringLiteral("*.bmp;*.jpg;*.jpeg;*.gif;*.png")));
  DAVIS->Clear();
  for (int i = 0; i < FLBD->ItemCount(); ++i) {
    // The picture goes in at the index of its name in FLBD, so one number serves both lists.
    DAVIS->InsertFile(i, JoinPath(folder, FLBD->Item(i)));
    // Lets the window repaint and react between files, since loading a large folder takes a while.
    QCoreApplication::processEvents();
  }
}

// ---- making a card ----

void TMainForm::N25Click(QObject*) {
  mtArrow->SetDown(true);
  HideSidePanels();
  // The photo must be copied before the picker opens: its OK button calls PlaceCard, which
  // overwrites the page. The copy then serves three times, as the size for the card, as the photo
  // layer's picture and as what Button33Click restores.
  PanelBackup->Assign(ImgView->Bitmap());
  ConnectCardWindows();
  if (!SelectCard) return;
  if (SelectCard->FirstTemplate().isEmpty()) {
    ShowMessage(Messages("sm_NoCardTemplate"));
    return;
  }
  // mrOk means that ApplyCard has succeeded and PlaceCard has already run, so the page and the
  // card layer are in place when the photo layer is added.
  if (SelectCard->ShowModal() != mrOk) return;
  AddCardPhotoLayer();
}

void TMainForm::PlaceCard(const TBitmap32& card) {
  // The selection and RubberBand refer to layers, so they are let go before Clear destroys those
  // layers.
  SetSelection(nullptr);
  RubberBand = nullptr;
  ImgView->Layers().Clear();
  ImgView->SetScale(1);
  TBitmap32& page = ImgView->Bitmap();
  page.SetSize(card.Width(), card.Height());
  // Just the pixels are copied, so the page keeps its other settings. SetSize above has to come
  // first to make both buffers equally long; the count is multiplied as size_t so that it cannot
  // overflow an int.
  std::copy_n(card.Bits(), size_t(card.Width()) * size_t(card.Height()), page.Bits());
  AddCardLayer();
  N10Click(this);
}

// Moves the page's picture into a layer of its own. The layer takes its copy first, and then the
// page is cleared to white with zero alpha, keeping its size; in the other order the card would be
// lost.
TBitmapLayer* TMainForm::AddCardLayer() {
  RemoveToolLayer();
  TBitmap32& page = ImgView->Bitmap();
  auto* layer = ImgView->Layers().Add<TBitmapLayer>();
  layer->Bitmap().Assign(page);
  layer->Bitmap().SetMasterAlpha(255);
  layer->Bitmap().SetDrawMode(dmBlend);
  page.SetDrawMode(dmOpaque);
  page.Clear(0x00FFFFFFu);
  page.Changed();
  // On the page's own centre: the view may show only part of the page.
  layer->SetLocation(CentredOnPage(page, layer->Bitmap().Width(), layer->Bitmap().Height()));
  // A scaled layer has its location in page coordinates, so it follows the zoom and scrolling of
  // the view.
  layer->SetScaled(true);
  layer->SetMouseEvents(true);
  layer->OnMouseDown = [this](TCustomLayer* sender, TMouseButton, TShiftState, int, int) { LayerMouseDown(sender); };
  SetSelection(layer);
  return layer;
}

TBitmapLayer* TMainForm::AddCardPhotoLayer() {
  // The card lets clicks through, so only the photo behind it can be picked.
  TLayerCollection& layers = ImgView->Layers();
  for (int i = 0; i < layers.Count(); ++i)
    if (auto* card = dynamic_cast<TBitmapLayer*>(layers.Items(i))) {
      card->OnMouseDown = nullptr;
      card->SetMouseEvents(false);
    }
  RemoveToolLayer();
  const TBitmap32& page = ImgView->Bitmap();
  auto* photo = layers.Add<TBitmapLayer>();
  photo->Bitmap().Assign(*PanelBackup);
  photo->Bitmap().SetMasterAlpha(255);
  photo->Bitmap().SetDrawMode(dmBlend);
  photo->Bitmap().NewResampler<TDraftResampler>();
  // Height alone decides on shrinking. On a page 1000 by 700 a photo of 3000 by 2000 becomes 630
  // high (0.9 of 700) and 945 wide (630 times 1.5), while one of 2000 by 600 keeps its size and
  // sticks out at the sides. The lower bound of 1 keeps a very narrow photo from losing its width.
  double w = PanelBackup->Width(), h = PanelBackup->Height();
  if (h > page.Height() && h > 0) {
    const double aspect = w / h;
    h = std::nearbyint(0.9 * page.Height());
    w = std::max(1.0, std::nearbyint(h * aspect));
  }
  photo->SetLocation(CentredOnPage(page, w, h));
  photo->SetScaled(true);
  photo->SetMouseEvents(true);
  photo->OnMouseDown = [this](TCustomLayer* sender, TMouseButton, TShiftState, int, int) { LayerMouseDown(sender); };
  // Parts of the photo that reach beyond the page are not drawn while it is moved or enlarged.
  photo->Cropped = true;
  SetSelection(photo);
  // Puts the photo beneath the card, where it shows through the card's transparent places.
  photo->SendToBack();
  SetSelection(photo);
  if (auto* options = dynamic_cast<TPanel*>(FindComponent("pnlBitmapLayer"))) SetPanelHeight(options, kLayerOptionsHeader);
  SetPanelHeight(SetCard, kCardPanelHeight);
  SetCard->SetVisible(true);
  mtHand->SetDown(true);
  ImgView->SetCursorId(kHandCursor);
  ImgView->Invalidate();
  return photo;
}

void TMainForm::Button32Click(QObject*) {
  // The layers are merged before the history step is committed, so the step covers the finished
  // card and not a page with loose layers.
  mnFlattenClick(this);
  CommitHistoryStep(Messages("sm_Card"));
  // The card is no longer the photo: saving it must not replace the photo's file.
  DetachFromFile(QStringLiteral("-card"));
  SetCard->SetVisible(false);
  mtArrow->SetDown(true);
  ImgView->SetCursorId(0);
}

void TMainForm::Button33Click(QObject*) {
  SetSelection(nullptr);
  RubberBand = nullptr;
  ImgView->Layers().Clear();
  // The page takes back the photo's size as well as its pixels, undoing the resize made in
  // PlaceCard. With an empty backup the page is left as it is.
  if (!PanelBackup->Empty()) ImgView->Bitmap().Assign(*PanelBackup);
  ImgView->Bitmap().Changed();
  N10Click(this);
  SetCard->SetVisible(false);
  mtArrow->SetDown(true);
  ImgView->SetCursorId(0);
}

// ---- importing templates ----

void TMainForm::N183Click(QObject*) {
  if (ImportNew) ImportNew->ShowModal();
}
