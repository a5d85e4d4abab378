// The effects catalogue's engine: the one registry of its pages, modes and presets, the
// settings of the option panels, and running an effect by its identifier.
//
// The registry is a table: galleries, previews, replays and the all-presets test read it.
// Each mode has a Russian name, a language key, and either a gallery of presets or an option
// panel in its place. Every effect has two variants:
//  - full: the preview and the replay, on layer 0 of the working view (size mode 0, progress
//    shown on the wait bar);
//  - gallery: thumbnail i of the mode's gallery, on the thumbnail itself (size mode 1, no
//    progress; some modes use other arguments there, see CatalogueCall).
//
// Nothing here knows the catalogue window: it hands in its working view, the settings
// record and its wait bar.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "effects/effectprogress.h"
#include "platform/ieimage/iebitmap.h"
#include "platform/rtl/colors.h"

class TImageEnView;

// ---- Identifiers and the registry --------------------------------------------------------

// A catalogue effect: category page 0..6, the mode of that page, the preset (the selected
// thumbnail of the page's gallery, -1 when none is selected).
struct TEffectId {
  int32_t Page = 0;
  int32_t Mode = 0;
  int32_t Preset = -1;
  friend bool operator==(const TEffectId&, const TEffectId&) = default;
};

// The option panel that replaces a mode's gallery.
enum class TEffectPanel { None, Blur, Noise, Mosaic, Cubism, Pencil, Wood, Comix, GlowS };

struct TCatalogueMode {
  int Page;
  int Mode;
  const char* Name;  // built-in Russian name (UTF-8)
  const char* Key;   // language key of section "Messages", e.g. "mt_Color[0]"
  int Gallery;       // thumbnails of the gallery; 0 when a panel replaces it
  TEffectPanel Panel;
};

struct TCataloguePage {
  const char* Tab;       // built-in Russian caption of the tab
  const char* ModeList;  // component names of the page's mode list and gallery
  const char* GalleryName;
  const char* KeyStem;  // "mt_Color": the modes' keys are KeyStem[i]
};

inline constexpr int kCataloguePages = 7;

const std::vector<TCataloguePage>& CataloguePages();
// All modes, page by page, in the order of the mode lists.
const std::vector<TCatalogueMode>& CatalogueModes();
// The modes of one page (empty outside 0..6).
int CatalogueModeCount(int page);
// Null when the page or mode does not exist.
const TCatalogueMode* FindCatalogueMode(int page, int mode);
// Sum of every gallery.
int CataloguePresetTotal();
// True when the identifier names a mode and, for a gallery mode, a preset of its gallery;
// panel modes take no preset. Nothing else is ever run or recorded.
bool RunnableEffect(const TEffectId& id);

// ---- Settings ----------------------------------------------------------------------------

// The fixed settings of the effect settings object; nothing changes them.
struct TFilterSetup {
  static constexpr int SvetMode = 1;  // directed light: LightTexture's lighten rule
  static constexpr int SvetBrid = 30;
  static constexpr int DarkBrid = 80;
  static constexpr int SpotDark = 110;
  static constexpr int StarsDark = 70;
};

enum class TNoiseType : int { White = 0, Black = 1, Colour = 2 };
enum class TMosaicShape : int { Square = 0, Diamond = 1, Hexagon = 2 };  // MosQ, MosR, MosSe
enum class TPencilCanvas : int { Colour = 0, Texture = 1, Hatching = 2 };  // PenDColor, PenDText, PenDSt

// The option panels' values, with their defaults.
struct TCatalogueSettings {
  // "Эффект размытия"
  int BlurVal = 2;     // 2..25
  bool DeFoc = true;   // defocus (mode 0), else Gaussian (mode 1)
  // "Эффект шума"
  int NoiseLev = 45;   // 2..225
  TNoiseType NoiseType = TNoiseType::White;
  // "Мозаика"
  int MosEl = 35;      // 1..50
  int MosCont = 1;     // 0..10
  TMosaicShape MosShape = TMosaicShape::Hexagon;
  bool MosAA = true;
  bool PodSvet = true;
  // "Стиль кубизм"
  int CubPos = 200;    // 5..400
  // "Рисунок карандашом"
  int Pencils = 0;     // 0 one pencil, 1 six pencils, 2 a set of 12
  int PenDBrid = 50;   // 2..95
  TColor PenCola = clNavy;
  TPencilCanvas Canvas = TPencilCanvas::Colour;
  TColor ZalCola = clWhite;
  QString CanvasTexture;  // full path of the picture chosen in the texture catalogue; empty: none
  // "Выжигание по дереву"
  int WoodBrid = 50;   // 2..95
  bool NaDav = false;
  QString WoodThumb;   // file name of the selected wood thumbnail ("3.jpg"); empty: none
  // "Книжная иллюстрация"
  int ComxBrid = 0;    // -100..100
  int ComxHue = 2;
  bool ComxMono = false;
  int ComxCont = 2;
  bool ComxObvod = false;
  // "Светящиеся контуры"
  int SGlowCont = 2;   // -200..200
  bool SGlowSoft = false;
  friend bool operator==(const TCatalogueSettings&, const TCatalogueSettings&) = default;
};

// The presets of "Книжная иллюстрация" (ComixPreset): "Стандартная", "Ультра-яркая",
// "Светлые тона", "Чёрно-белая", "С обводкой".
struct TComixPreset {
  const char* Name;  // built-in Russian name; key "mt_Comix[i]"
  int ComxBrid, ComxHue;
  bool ComxMono;
  int ComxCont;
  bool ComxObvod;
};
const std::vector<TComixPreset>& ComixPresets();
// Sets the panel's values from a preset (an index outside the table changes nothing).
void ApplyComixPreset(TCatalogueSettings& settings, int preset);

// ---- The calls of the effect tables ------------------------------------------------------

enum class TEffectVariant { Full, Gallery };

enum class TEffectRoutine {
  AdjustTint, Colorize, GradientTexture, AdjustSaturation, Solarize,
  NightTexture, LightTexture, ColorLightTexture, SpotTexture,
  FishEye, Twirl, Wave,
  BrightnessContrastPreset, WhiteBalance, MirrorRotate, Blur, Noise,
  Mosaic, Cubism, Combination, MultiPhoto,
  AncientTexture, Engraving, SurfaceTexture, PencilDrawing, WoodBurning, BookIllustration,
  GlowingContours,
  StarsTexture, AtmosTexture, FireLightTexture, NightEffect,
};

// One routine with its arguments, as the effect tables give them for a variant.
struct TEffectCall {
  TEffectRoutine Routine = TEffectRoutine::AdjustTint;
  int Preset = 0;        // the preset or strength the routine takes (see CatalogueCall)
  int A = 0, B = 0;      // further integer arguments (hue, amplitude, strength, kind ...)
  double X = 0, Y = 0, Z = 0;  // floating arguments (luminosity factor, white balance)
  int SizeMode = 0;      // 0 full, 1 thumbnail
  int ProgressFlag = 0;  // 33 shows the wait bar
  int Rule = 0;          // LightTexture: 0 lighten, 1 add
};

// The call of (page, mode, preset) in a variant on a picture `width` pixels wide. The
// identifier must be runnable.
//   AdjustTint: A = degrees; Colorize: A hue, B saturation, X luminosity factor;
//   AdjustSaturation: A; Solarize: A step; texture routines: Preset, B strength, A kind;
//   FishEye, MultiPhoto: Preset = strength; Wave: A amplitude, B wave length, Preset phase;
//   WhiteBalance: X, Y, Z red, green, blue; BookIllustration: A brightness (ComxBrid + 120).
TEffectCall CatalogueCall(const TEffectId& id, TEffectVariant variant, int width,
                          const TCatalogueSettings& settings);

// The mosaic arguments on a W x H picture: k = MosEl / (W / 1.5), cells = round(W H k^2)
// (at least 1), contour = round(MosCont / (600 / W)).
struct TMosaicArgs {
  int Cells = 1;
  int Contour = 0;
  double Angle = 0;
  int Shape = 0;  // 1 hexagon
};
TMosaicArgs MosaicArguments(int width, int height, const TCatalogueSettings& settings);

// ---- Running -----------------------------------------------------------------------------

struct TCatalogueResult {
  bool Ok = true;
  QString MissingFile;   // a file the effect needs that is missing or unreadable
  QString NoticeKey;     // a message to show although the effect ran ("mt_ChooseTexture")
  explicit operator bool() const { return Ok; }
  static TCatalogueResult Missing(const QString& file) { return {false, file, {}}; }
  static TCatalogueResult NotRun() { return {false, {}, {}}; }
};

// The files the full variant of an effect reads (textures, wood, canvas, the hatching
// picture), as full paths. Empty for effects that read none.
QStringList CatalogueRequiredFiles(const TEffectId& id, const TCatalogueSettings& settings);

// Runs (page, mode, preset) in the full variant on layer 0 of the working view (which is
// left with that one layer, 24-bit). Random draws (noise, cubism, the old photo's grain)
// start from `seed`. A preset that is not runnable or a missing file changes nothing.
TCatalogueResult RunCatalogueEffect(TImageEnView& view, const TEffectId& id,
                                    const TCatalogueSettings& settings, TEffectProgress& progress,
                                    uint32_t seed);

// Thumbnail i of a gallery mode in the gallery variant (no progress), on the thumbnail
// itself. A mode with a panel or i outside its gallery changes nothing.
TCatalogueResult FillCatalogueThumbnail(TIEBitmap& thumbnail, int page, int mode, int i,
                                        const TCatalogueSettings& settings, uint32_t seed = 0);

// The gallery's item 0: a copy of the base picture whose long side is 200 pixels (filter 8).
TIEBitmap CatalogueThumbnailBase(const TIEBitmap& base);
