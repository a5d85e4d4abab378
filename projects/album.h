// The catalogue of ready backgrounds (TAlbum, "Каталог фоновых изображений"): five folders
// of pictures under Data/Cards, one per tab, and the routine that draws the chosen one over
// the whole document page. The collage window, the calendar panel and the 3D composition
// panel show it and then call Button1Click.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/gr32/bitmap32.h"

class TImageEnMView;

// How a background is drawn over the page.
struct TAlbumLook {
  bool Crop = false;     // "Обрезать фон": cover the page and cut the middle (else stretch)
  bool Pale = false;     // "Бледный фон": alpha 88 over white
  bool Texture = false;  // "Имитация неровной поверхности": alpha 85 over the tiled texture
};
inline constexpr int kAlbumPaleAlpha = 88;
inline constexpr int kAlbumTextureAlpha = 85;
inline constexpr int kAlbumTabCount = 5;
// The folder of a tab under the program folder ("Data/Cards/Nature" ...); empty outside 0..4.
QString AlbumFolder(int tab);
// The built-in caption of a tab.
QString AlbumTabText(int tab);

// Draws `back` over the whole of `page` (its size kept). With the texture look the texture
// is tiled over the page first; it must not be empty then. Returns false (page untouched)
// when the background or the page is empty.
bool DrawAlbumBackground(TBitmap32& page, const TBitmap32& back, const TBitmap32* texture,
                         const TAlbumLook& look);

class TAlbum : public TForm {
public:
  explicit TAlbum(QWidget* parent = nullptr);
  // Tab captions: the built-in ones with the Russian texts, else the language file's
  // "Album.BCC.Tabs[n]" keys of "Messages". Run again after a language change.
  void FormCreate(QObject* sender);
  void FormActivate(QObject* sender);
  // Lists the pictures of the chosen tab's folder in `Back`.
  void BCCChange(QObject* sender);
  void BackImageSelect(int index);
  // Draws the chosen background over the document page of the editor, then shows the page
  // size and fits the view. A background or texture that cannot be read is reported by
  // name and the page stays as it was: false then.
  bool Button1Click(QObject* sender);
  TAlbumLook Look() const;

  TPageControl* BCC;
  TTabSheet* BCCTabs[kAlbumTabCount];
  TImageEnMView* Back;
  TListBox* EList;  // hidden: the files of the tab's folder
  TEdit* BackName;  // hidden: the chosen background's full path
  TRadioButton *SetProp, *SetCrop;
  TCheckBox *Blenda, *Textura;
  TButton *Button1, *Button2;

private:
  void UpdateChoose();
};

extern TAlbum* Album;
