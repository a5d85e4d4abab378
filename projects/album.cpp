/*
 * Fills a tabbed catalogue with background pictures and paints the chosen one over the editor's
 * page. A tab change lists the tab's folder in the hidden EList and loads those files into the
 * thumbnail view Back. Selecting a thumbnail puts its path into the hidden BackName, and that text
 * both enables Button1 and tells Button1Click what to load. The form only gathers the choice and
 * the look; DrawAlbumBackground does the painting on plain bitmaps and knows nothing of the form.
 */
#include "projects/album.h"

#include "effects/editorhost.h"
#include "imageops/direct_filters.h"
#include "platform/forms/modal.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/paths.h"
#include "projects/calendarpresets.h"
#include "projects/calendarwindows.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TAlbum* Album = nullptr;

namespace {

// Shares its index with kAlbumTabs and BCCTabs, so a folder and its caption must move together.
// The paths are relative, and BCCChange resolves them with ProgramPath.
const char* const kAlbumFolders[kAlbumTabCount] = {"Data/Cards/Nature", "Data/Cards/Fantasy", "Data/Cards/Holiday",
                                                   "Data/Cards/Abstro", "Data/Cards/Simple"};
const char* const kAlbumTabs[kAlbumTabCount] = {"Природа", "Фэнтези", "Праздники", "Абстракция", "Простые"};
const char* const kAlbumMasks = "*.bmp;*.jpg;*.jpeg;*.gif;*.png";
const char* const kAlbumTexture = "Textures/01.jpg";

QString Text(const char* s) { return QString::fromUtf8(s); }

// A message with the file it concerns, in the language of the editor.
void ReportFile(const QString& path) {
  TEditorHost* host = EditorHost();
  const QString head = host ? host->MessageText("sm_MissingFile") : Text("Файл не найден или не читается:");
  ShowMessage(head + "\n" + path);
}

// Folds both kinds of failure, an exception from the loader and a picture that comes out empty,
// into false. After false the contents of `out` are not to be used.
bool TryLoad(const QString& path, TBitmap32& out) {
  try {
    LoadPictureFile(path, out);
    return !out.Empty();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

QString AlbumFolder(int tab) { return tab >= 0 && tab < kAlbumTabCount ? Text(kAlbumFolders[tab]) : QString(); }
QString AlbumTabText(int tab) { return tab >= 0 && tab < kAlbumTabCount ? Text(kAlbumTabs[tab]) : QString(); }

// All the checks come before the first write to `page`, which is what keeps it untouched when the
// result is false. `texture` is looked at only with the texture look.
bool DrawAlbumBackground(TBitmap32& page, const TBitmap32& back, const TBitmap32* texture, const TAlbumLook& look) {
  const int W = page.Width(), H = page.Height();
  if (back.Empty() || page.Empty()) return false;
  if (look.Texture && (!texture || texture->Empty())) return false;
  // The drawn picture: the background itself stretched over the page, or the centred
  // page-sized window of it scaled to cover the page.
  TBitmap32 drawn;
  // Resampler, master alpha and draw mode are settings of the bitmap being drawn, so they go on a
  // copy and `back` stays as the caller passed it.
  drawn.Assign(back);
  drawn.NewResampler<TDraftResampler>();
  const TPictureFit fit = BackgroundFit(back.Width(), back.Height(), W, H, !look.Crop);
  // Texture is tested first, so with both boxes ticked the pale look has no effect.
  if (look.Texture) {
    TileBitmap(*texture, page);
    // Alpha 85 of 255 lets one third of the background through: a channel of 240 over a texture
    // value of 120 gives 120 + 120 * 85 / 255 = 160.
    drawn.SetMasterAlpha(kAlbumTextureAlpha);
    drawn.SetDrawMode(dmBlend);
  } else if (look.Pale) {
    // The page must be white before blending, or the old page would show through. At alpha 88 a
    // black pixel becomes 255 - 88 = 167, so the result stays light everywhere.
    page.Clear(0x00FFFFFFu);
    drawn.SetMasterAlpha(kAlbumPaleAlpha);
    drawn.SetDrawMode(dmBlend);
  } else {
    // Opaque drawing replaces the page's pixels, so this look needs no clearing first.
    drawn.SetDrawMode(dmOpaque);
  }
  if (fit.Scale) DrawCoverWindow(drawn, page, fit);
  else drawn.DrawTo(page, page.BoundsRect());
  return true;
}

TAlbum::TAlbum(QWidget* parent) : TForm("Album", parent) {
  Position = TPosition::MainFormCenter;
  SetCaption(Text("Каталог фоновых изображений"));
  resize(640, 560);
  auto* layout = new QVBoxLayout(this);
  BCC = new TPageControl(this, "BCC", this);
  for (int i = 0; i < kAlbumTabCount; ++i) {
    BCCTabs[i] = new TTabSheet(this, QString("BCCTab%1").arg(i), BCC);
    BCCTabs[i]->SetCaption(AlbumTabText(i));
    // Their captions come from the message keys "Album.BCC.Tabs[n]" (FormCreate).
    MarkAsData(BCCTabs[i]);
  }
  // The tab sheets hold no controls of their own, so the page control is cut down to its tab
  // strip. The single Back view below serves every tab.
  BCC->setMaximumHeight(BCC->tabBar()->sizeHint().height() + 2);
  layout->addWidget(BCC);
  Back = new TImageEnMView(this);
  Back->setObjectName("Back");
  Back->SetThumbWidth(150);
  Back->SetThumbHeight(112);
  Back->SelectionColor = clRed;
  layout->addWidget(Back, 1);
  EList = new TListBox(this, "EList", this);
  EList->SetVisible(false);
  MarkAsData(EList);
  BackName = new TEdit(this, "BackName", this);
  BackName->SetVisible(false);
  MarkAsData(BackName);
  auto* options = new QHBoxLayout;
  auto* fit = new QVBoxLayout;
  SetProp = new TRadioButton(this, "SetProp", this);
  SetProp->SetCaption(Text("Растянуть фон"));
  SetCrop = new TRadioButton(this, "SetCrop", this);
  SetCrop->SetCaption(Text("Обрезать фон"));
  SetProp->SetChecked(true);
  fit->addWidget(SetProp);
  fit->addWidget(SetCrop);
  auto* looks = new QVBoxLayout;
  Blenda = new TCheckBox(this, "Blenda", this);
  Blenda->SetCaption(Text("Бледный фон"));
  Textura = new TCheckBox(this, "Textura", this);
  Textura->SetCaption(Text("Имитация неровной поверхности"));
  looks->addWidget(Blenda);
  looks->addWidget(Textura);
  options->addLayout(fit);
  options->addLayout(looks);
  options->addStretch(1);
  layout->addLayout(options);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  Button1 = new TButton(this, "Button1", this);
  Button1->SetCaption(Text("Выбрать"));
  // No click handler is attached here: the button only ends the dialog with mrOk, and the drawing
  // waits until the window that showed the form calls Button1Click.
  Button1->ModalResult = mrOk;
  Button2 = new TButton(this, "Button2", this);
  Button2->SetCaption(Text("Закрыть"));
  Button2->ModalResult = mrCancel;
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  layout->addLayout(buttons);

  // The handlers use EList, Back, BackName and Button1, so they are connected only after all of
  // these exist.
  BCC->OnChange = [this](QObject* s) { BCCChange(s); };
  Back->OnImageSelect = [this](TImageEnMView*, int index) { BackImageSelect(index); };
  OnActivate = [this](QObject* s) { FormActivate(s); };
  FormCreate(this);
  if (TEditorHost* host = EditorHost()) host->AddLanguageRebuild([this] { FormCreate(this); });
  UpdateChoose();
}

// Language index 0 is Russian here, and a missing host counts as Russian too. The message lookup
// may therefore use `host` unchecked, since it runs only when there is one.
void TAlbum::FormCreate(QObject*) {
  TEditorHost* host = EditorHost();
  const bool russian = !host || host->LanguageIndex() == 0;
  for (int i = 0; i < kAlbumTabCount; ++i) {
    QString caption = AlbumTabText(i);
    if (!russian) {
      const QString t = host->MessageText(QString("Album.BCC.Tabs[%1]").arg(i));
      if (!t.isEmpty()) caption = t;
    }
    BCCTabs[i]->SetCaption(caption);
  }
}

// Fills the view on the first showing; later activations keep the loaded thumbnails. A folder that
// gave no pictures is listed again each time. The button is refreshed as well, because the chosen
// file may have gone in the meantime.
void TAlbum::FormActivate(QObject* sender) {
  if (Back->ImageCount() == 0) BCCChange(sender);
  UpdateChoose();
}

void TAlbum::BCCChange(QObject*) {
  EList->ClearItems();
  Back->Clear();
  // With no active page the index is negative; max turns that into the first tab instead of an
  // empty folder name.
  const QString folder = ProgramPath(AlbumFolder(std::max(0, BCC->ActivePageIndex())));
  EList->SetItems(ListFiles(folder, Text(kAlbumMasks)));
  for (int i = 0; i < EList->ItemCount(); ++i) {
    Back->AppendFile(JoinPath(folder, EList->Item(i)));
    if (TApplication* app = Application()) app->ProcessMessages();
  }
}

void TAlbum::BackImageSelect(int index) {
  BackName->SetText(Back->ImageFileName(index));
  UpdateChoose();
}

// Tests only that the file exists. One that is not a readable picture passes here and is caught by
// TryLoad in Button1Click.
void TAlbum::UpdateChoose() {
  // "Выбрать" waits for a background that exists.
  Button1->SetEnabled(!BackName->Text().isEmpty() && FileExists(BackName->Text()));
}

// The values follow the field order of TAlbumLook: Crop, Pale, Texture. All three are bool, so a
// changed order would still compile and swap the looks.
TAlbumLook TAlbum::Look() const { return {SetCrop->Checked(), Blenda->Checked(), Textura->Checked()}; }

// Loads the background, and the texture if it is wanted, before touching the document, so a bad
// file leaves the page alone.
bool TAlbum::Button1Click(QObject*) {
  TEditorHost* host = EditorHost();
  if (!host) return false;
  const QString path = BackName->Text();
  TBitmap32 back;
  if (path.isEmpty() || !TryLoad(path, back)) {
    ReportFile(path);
    return false;
  }
  const TAlbumLook look = Look();
  TBitmap32 texture;
  if (look.Texture && !TryLoad(ProgramPath(Text(kAlbumTexture)), texture)) {
    ReportFile(ProgramPath(Text(kAlbumTexture)));
    return false;
  }
  // This is the document's own bitmap, not a copy: the drawing happens in place, and the host is
  // told of it only after it succeeded.
  TBitmap32& page = host->DocumentBitmap();
  if (!DrawAlbumBackground(page, back, &texture, look)) return false;
  host->DocumentChanged();
  host->SetStatusText(1, QString::number(page.Width()) + "x" + QString::number(page.Height()));
  host->FitDocument();
  return true;
}
