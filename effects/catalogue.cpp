/*
 * Lists the photo effects by page and mode and runs them, on the full picture or on small gallery
 * thumbnails. An effect id is checked against the mode table, CatalogueCall turns it into a
 * routine with its numbers, and Execute carries that call out. Both sizes take this path; the
 * variant chosen in CatalogueCall decides the strengths that differ and whether progress is
 * reported. A full run first makes sure that the files it needs exist, so a missing one is
 * reported before the picture is touched. Random effects draw from a generator seeded by the
 * caller.
 */
#include "effects/catalogue.h"

#include <cmath>
#include <memory>

#include "effects/catalogueown.h"
#include "effects/mosaic.h"
#include "effects/noiseeffect.h"
#include "effects/presets.h"
#include "effects/textureeffects.h"
#include "imageops/imageenproc.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sysutils.h"

// ---- The registry ------------------------------------------------------------------------

const std::vector<TCataloguePage>& CataloguePages() {
  // A row's position is its page number, the value that the mode table's Page column refers to, so
  // rows cannot be reordered without renumbering the modes.
  static const std::vector<TCataloguePage> pages = {
      {"Цветовые", "ColorModa", "ColorPR", "mt_Color"},
      {"Световые", "SvetoModa", "SvetaPR", "mt_Lumos"},
      {"Геометрические", "GeomModa", "GeomPR", "mt_Geom"},
      {"Базовые", "BasaModa", "BasaPR", "mt_Base"},
      {"Составные", "CompModa", "CompPR", "mt_Complex"},
      {"Стилизация", "StyleModa", "StylePR", "mt_Style"},
      {"Природные", "NaturModa", "NaturPR", "mt_Nature"},
  };
  return pages;
}

const std::vector<TCatalogueMode>& CatalogueModes() {
  using P = TEffectPanel;
  // Each mode has either a gallery, whose preset count is the number before the panel, or a
  // settings panel and a count of 0. A new row also needs its case in CatalogueCall, where page
  // and mode are joined into one number.
  static const std::vector<TCatalogueMode> modes = {
      {0, 0, "Цветовой тон", "mt_Color[0]", 14, P::None},
      {0, 1, "Колоризация", "mt_Color[1]", 14, P::None},
      {0, 2, "Градиенты", "mt_Color[2]", 14, P::None},
      {0, 3, "Насыщенность", "mt_Color[3]", 14, P::None},
      {0, 4, "Соляризация", "mt_Color[4]", 14, P::None},
      {1, 0, "Ночные свечения", "mt_Lumos[0]", 18, P::None},
      {1, 1, "Обычное освещение", "mt_Lumos[1]", 14, P::None},
      {1, 2, "Особое освещение", "mt_Lumos[2]", 14, P::None},
      {1, 3, "Освещение разных цветов", "mt_Lumos[3]", 14, P::None},
      {1, 4, "Прожекторы и вспышки", "mt_Lumos[4]", 14, P::None},
      {2, 0, "Рыбий глаз", "mt_Geom[0]", 16, P::None},
      {2, 1, "Закручивание", "mt_Geom[1]", 16, P::None},
      {2, 2, "Эффект волны", "mt_Geom[2]", 16, P::None},
      {3, 0, "Яркость и контраст", "mt_Base[0]", 12, P::None},
      {3, 1, "Баланс белого", "mt_Base[1]", 12, P::None},
      {3, 2, "Отражение и поворот", "mt_Base[2]", 8, P::None},
      {3, 3, "Эффект размытия", "mt_Base[3]", 0, P::Blur},
      {3, 4, "Эффект шума", "mt_Base[4]", 0, P::Noise},
      {4, 0, "Мозаика", "mt_Complex[0]", 0, P::Mosaic},
      {4, 1, "Стиль кубизм", "mt_Complex[1]", 0, P::Cubism},
      {4, 2, "Комбинации", "mt_Complex[2]", 12, P::None},
      {4, 3, "Мульти-фото", "mt_Complex[3]", 12, P::None},
      {5, 0, "Старинная фотография", "mt_Style[0]", 12, P::None},
      {5, 1, "Эффект гравюры", "mt_Style[1]", 12, P::None},
      {5, 2, "Неровная поверхность", "mt_Style[2]", 12, P::None},
      {5, 3, "Рисунок карандашом", "mt_Style[3]", 0, P::Pencil},
      {5, 4, "Выжигание по дереву", "mt_Style[4]", 0, P::Wood},
      {5, 5, "Книжная иллюстрация", "mt_Style[5]", 0, P::Comix},
      {5, 6, "Светящиеся контуры", "mt_Style[6]", 0, P::GlowS},
      {6, 0, "Луна и звёзды", "mt_Nature[0]", 12, P::None},
      {6, 1, "Дождь, снег и облака", "mt_Nature[1]", 12, P::None},
      {6, 2, "Огонь и молнии", "mt_Nature[2]", 12, P::None},
      {6, 3, "Ночной эффект", "mt_Nature[3]", 12, P::None},
  };
  return modes;
}

// Each comparison adds 1 or 0, so a page that does not exist gives 0.
int CatalogueModeCount(int page) {
  int n = 0;
  for (const TCatalogueMode& m : CatalogueModes()) n += m.Page == page;
  return n;
}

// The pointer leads into the static table and stays valid while the program runs; an unknown pair
// gives null, which callers must test.
const TCatalogueMode* FindCatalogueMode(int page, int mode) {
  for (const TCatalogueMode& m : CatalogueModes())
    if (m.Page == page && m.Mode == mode) return &m;
  return nullptr;
}

// Modes with a panel add 0, so this is the number of gallery thumbnails: 332 with the table above.
int CataloguePresetTotal() {
  int n = 0;
  for (const TCatalogueMode& m : CatalogueModes()) n += m.Gallery;
  return n;
}

// A mode with a panel runs whatever its preset number is, since its values come from the settings.
// A gallery mode needs a preset from 0 to Gallery - 1.
bool RunnableEffect(const TEffectId& id) {
  const TCatalogueMode* m = FindCatalogueMode(id.Page, id.Mode);
  if (!m) return false;
  return m->Panel != TEffectPanel::None || (id.Preset >= 0 && id.Preset < m->Gallery);
}

// ---- Settings ----------------------------------------------------------------------------

const std::vector<TComixPreset>& ComixPresets() {
  // ApplyComixPreset picks a row by its index, so the order of the rows is the numbering of the
  // presets.
  static const std::vector<TComixPreset> rows = {
      {"Стандартная", 0, 0, false, 0, false},
      {"Ультра-яркая", 30, 80, false, 0, false},
      {"Светлые тона", 80, -80, false, 80, false},
      {"Чёрно-белая", 80, 0, true, -100, false},
      {"С обводкой", 70, 0, false, 0, true},
  };
  return rows;
}

// Overwrites the five illustration settings and leaves the rest of the settings alone. A number
// outside the table changes nothing.
void ApplyComixPreset(TCatalogueSettings& s, int preset) {
  if (preset < 0 || preset >= int(ComixPresets().size())) return;
  const TComixPreset& r = ComixPresets()[size_t(preset)];
  s.ComxBrid = r.ComxBrid;
  s.ComxHue = r.ComxHue;
  s.ComxMono = r.ComxMono;
  s.ComxCont = r.ComxCont;
  s.ComxObvod = r.ComxObvod;
}

// ---- Calls -------------------------------------------------------------------------------

namespace {

int RoundDiv(double a, double b) { return Round(a / b); }

}  // namespace

// Translates an id into a routine and its arguments without touching a picture. It does not check
// the id; the callers here do that first, and the formulas below count on a preset within its
// gallery. The width matters only to the wave effect.
TEffectCall CatalogueCall(const TEffectId& id, TEffectVariant variant, int width,
                          const TCatalogueSettings& s) {
  using R = TEffectRoutine;
  const bool full = variant == TEffectVariant::Full;
  const int p = id.Preset;
  TEffectCall c;
  c.Preset = p;
  // Execute reads this back: 0 means the full picture with progress, 1 a thumbnail without it.
  c.SizeMode = full ? 0 : 1;
  c.ProgressFlag = full ? 33 : 0;
  const double W = width;
  // Page and mode form one key, so page 5 mode 3 is case 53. This holds only while a page has at
  // most ten modes: mode 10 would fall on mode 0 of the next page.
  switch (id.Page * 10 + id.Mode) {
    // The 14 presets run from -195 to 195 in steps of 30. The two middle ones, 6 and 7, give -15
    // and 15, so none of them is a shift of 0.
    case 0: c.Routine = R::AdjustTint; c.A = 30 * p - 195; break;
    // The first value follows the same steps as the tint above, while the second rises with it
    // from 20 to 150.
    case 1:
      c.Routine = R::Colorize;
      c.A = 30 * p - 195;
      c.B = 10 * p + 20;
      c.X = 1.5;
      break;
    case 2: c.Routine = R::GradientTexture; break;
    // Runs from -100 for preset 0 to 160 for preset 13 and passes 0 at preset 5.
    case 3: c.Routine = R::AdjustSaturation; c.A = 20 * p - 100; break;
    case 4: c.Routine = R::Solarize; c.A = 10 * p + 20; break;
    case 10: c.Routine = R::NightTexture; c.B = TFilterSetup::DarkBrid; break;
    case 11:
    case 12:
      c.Routine = R::LightTexture;
      // The mode number itself, 1 or 2, is passed on as the kind; TextureKindOf also reads it to
      // choose the texture folder. Renumbering these modes would break both uses.
      c.A = id.Mode;  // kind 1 ordinary lights, 2 special lights
      // Execute turns 0 into lrLighten and 1 into lrAdd, so thumbnails are blended by another rule
      // than the full picture, and with a fixed strength of 50.
      c.Rule = full ? 0 : 1;
      c.B = full ? TFilterSetup::SvetBrid : 50;
      break;
    case 13: c.Routine = R::ColorLightTexture; break;
    case 14: c.Routine = R::SpotTexture; c.B = TFilterSetup::SpotDark; break;
    // This routine gets its presets counted from 1, so gallery item 0 becomes 1; the multi-photo
    // case below does the same.
    case 20: c.Routine = R::FishEye; c.Preset = p + 1; break;
    case 21: c.Routine = R::Twirl; break;
    case 22:
      c.Routine = R::Wave;
      // Both values are fractions of the width, so the wave grows with the picture. Preset 0 on a
      // width of 2000 gives 2000 / 20 = 100 and 2000 / 1.4 = 1429; on a thumbnail 200 wide it
      // gives 200 / 10 = 20 and 200 / 1.2 = 167. The preset is used up in these divisions, and its
      // field then carries the third argument of Wave, 0 or 1.
      if (full) {
        c.A = RoundDiv(W, p + 20);
        c.B = RoundDiv(W, 2 * p + 1.4);
        c.Preset = 0;
      } else {
        c.A = RoundDiv(W, p + 10);
        c.B = RoundDiv(W, 2 * p + 1.2);
        c.Preset = 1;
      }
      break;
    case 30: c.Routine = R::BrightnessContrastPreset; break;
    case 31:
      c.Routine = R::WhiteBalance;
      // Three factors that move with the preset: preset 0 gives 1, 1.4 and 1.7, preset 11 gives
      // 1.44, 1.03 and 0.97.
      c.X = 1 + p / 25.0;
      c.Y = 1.4 - p / 30.0;
      c.Z = 1.7 - p / 15.0;
      break;
    case 32: c.Routine = R::MirrorRotate; break;
    case 33: c.Routine = R::Blur; c.A = s.BlurVal; c.B = s.DeFoc ? 0 : 1; break;
    case 34: c.Routine = R::Noise; c.A = s.NoiseLev; c.B = int(s.NoiseType); break;
    case 40: c.Routine = R::Mosaic; break;
    case 41: c.Routine = R::Cubism; c.A = s.CubPos; break;
    case 42: c.Routine = R::Combination; break;
    case 43: c.Routine = R::MultiPhoto; c.Preset = p + 1; break;
    case 50: c.Routine = R::AncientTexture; break;
    case 51: c.Routine = R::Engraving; break;
    case 52: c.Routine = R::SurfaceTexture; c.B = TFilterSetup::DarkBrid; break;
    case 53: c.Routine = R::PencilDrawing; break;
    case 54: c.Routine = R::WoodBurning; break;
    // The setting is shifted by 120, so the presets' 0 and 80 become 120 and 200. Execute takes
    // the other illustration values straight from the settings.
    case 55: c.Routine = R::BookIllustration; c.A = s.ComxBrid + 120; break;
    case 56: c.Routine = R::GlowingContours; break;
    case 60: c.Routine = R::StarsTexture; c.B = full ? TFilterSetup::StarsDark : 80; break;
    case 61: c.Routine = R::AtmosTexture; break;
    case 62: c.Routine = R::FireLightTexture; break;
    case 63: c.Routine = R::NightEffect; break;
    default: break;
  }
  return c;
}

// Scales the mosaic settings to the picture. A picture without area returns the default arguments,
// which also avoids dividing by zero.
TMosaicArgs MosaicArguments(int width, int height, const TCatalogueSettings& s) {
  TMosaicArgs a;
  if (width <= 0 || height <= 0) return a;
  const double W = width, H = height;
  // The width cancels out except through the proportions, so pictures of the same shape get the
  // same number of cells at any resolution. For 1500 x 1000 and MosEl 20, k is 20 / 1000 = 0.02
  // and the count is 1500000 x 0.0004 = 600; at least one cell is kept.
  const double k = s.MosEl / (W / 1.5);
  a.Cells = std::max(1, Round(W * H * k * k));
  // The contour is given for a picture 600 wide and grows with the width: 4 becomes 10 at a width
  // of 1500.
  a.Contour = Round(s.MosCont / (600.0 / W));
  a.Angle = s.MosShape == TMosaicShape::Diamond ? 45 : 0;
  a.Shape = s.MosShape == TMosaicShape::Hexagon ? 1 : 0;
  return a;
}

// ---- Running -----------------------------------------------------------------------------

namespace {

// The texture folder a routine reads, or false for routines that read none.
bool TextureKindOf(const TEffectCall& c, TTextureKind& kind) {
  using R = TEffectRoutine;
  // `kind` is written only when the answer is true; after false it must not be read.
  switch (c.Routine) {
    case R::GradientTexture: kind = TTextureKind::Gradients; return true;
    case R::NightTexture: kind = TTextureKind::Night; return true;
    case R::LightTexture: kind = c.A == 2 ? TTextureKind::SpecLights : TTextureKind::Lights; return true;
    case R::ColorLightTexture: kind = TTextureKind::ColorLights; return true;
    case R::SpotTexture: kind = TTextureKind::Spot; return true;
    case R::AncientTexture: kind = TTextureKind::Ancient; return true;
    case R::SurfaceTexture: kind = TTextureKind::Textures; return true;
    case R::StarsTexture: kind = TTextureKind::Stars; return true;
    case R::AtmosTexture: kind = TTextureKind::Atmos; return true;
    case R::FireLightTexture: kind = TTextureKind::FireLight; return true;
    default: return false;
  }
}

// A texture routine that fails hands back a file name, which becomes the "missing" result; success
// becomes the empty result.
TCatalogueResult FromTexture(const TTextureResult& r) {
  return r ? TCatalogueResult{} : TCatalogueResult::Missing(r.FileName);
}

// Runs one call on `picture`. `view` is the working view at full size (picture = its layer 0)
// or a scratch view for thumbnails.
TCatalogueResult Execute(const TEffectCall& c, TImageEnView& view, TIEBitmap& picture,
                         const TCatalogueSettings& s, TEffectProgress& bar, TRandomGen& random) {
  using R = TEffectRoutine;
  const bool full = c.SizeMode == 0;
  // Thumbnails report to a bar that shows nothing. Routines that take a reference get `progress`,
  // those that take a pointer get `sink`, which is null for thumbnails.
  TEffectProgress& progress = full ? bar : NoEffectProgress();
  TEffectProgress* sink = full ? &progress : nullptr;
  switch (c.Routine) {
    case R::AdjustTint: WithBitmapProc(picture, [&](TImageEnProc& p) { p.AdjustTint(c.A); }); break;
    case R::Colorize: WithBitmapProc(picture, [&](TImageEnProc& p) { p.Colorize(c.A, c.B, c.X); }); break;
    case R::AdjustSaturation: WithBitmapProc(picture, [&](TImageEnProc& p) { p.AdjustSaturation(c.A); }); break;
    case R::WhiteBalance:
      WithBitmapProc(picture, [&](TImageEnProc& p) { p.WhiteBalance_coef(c.X, c.Y, c.Z); });
      break;
    case R::Wave:
      WithBitmapProc(picture, [&](TImageEnProc& p) { p.Wave(c.A, c.B, c.Preset, false); });
      break;
    case R::BrightnessContrastPreset:
      WithBitmapProc(picture, [&](TImageEnProc& p) { BrightnessContrastPreset(p, c.Preset); });
      break;
    case R::NightEffect: WithBitmapProc(picture, [&](TImageEnProc& p) { NightEffect(p, c.Preset); }); break;
    case R::Solarize: SolarizeBitmap(c.A, picture, sink); break;
    case R::FishEye: FishEyeEffect(picture, c.ProgressFlag, c.Preset, sink); break;
    case R::Twirl: TwirlEffect(picture, c.Preset, c.ProgressFlag, sink); break;
    case R::MirrorRotate: MirrorRotateEffect(picture, c.Preset); break;
    case R::Blur: BlurEffect(picture, c.A, c.ProgressFlag, c.B, sink); break;
    case R::Noise: NoiseEffect(picture, c.A, c.B, random); break;
    case R::Engraving: EngravingEffect(picture, c.Preset, c.SizeMode, sink); break;
    case R::Combination: CombinationEffect(picture, c.Preset, c.SizeMode, sink); break;
    case R::MultiPhoto: MultiPhotoEffect(picture, c.ProgressFlag, c.Preset, sink); break;
    case R::GradientTexture: return FromTexture(GradientTexture(view, progress, picture, c.Preset, c.SizeMode));
    case R::ColorLightTexture:
      return FromTexture(ColorLightTexture(view, progress, picture, c.Preset, c.SizeMode));
    case R::NightTexture: return FromTexture(NightTexture(view, progress, picture, c.Preset, c.SizeMode, c.B));
    case R::LightTexture:
      return FromTexture(LightTexture(view, progress, picture, c.Rule == 0 ? lrLighten : lrAdd, c.SizeMode, c.A,
                                      c.B, c.Preset));
    case R::SpotTexture: return FromTexture(SpotTexture(view, progress, picture, c.Preset, c.SizeMode, c.B));
    case R::StarsTexture: return FromTexture(StarsTexture(view, progress, picture, c.Preset, c.SizeMode, c.B));
    case R::AtmosTexture: return FromTexture(AtmosTexture(view, progress, picture, c.Preset, c.SizeMode));
    case R::FireLightTexture: return FromTexture(FireLightTexture(view, progress, picture, c.Preset, c.SizeMode));
    case R::AncientTexture:
      return FromTexture(AncientTexture(view, progress, picture, c.Preset, c.SizeMode, random));
    case R::SurfaceTexture:
      return FromTexture(SurfaceTexture(view, progress, picture, c.Preset, c.SizeMode, c.B));
    // From here on the routines work on the view and ignore `picture`, so the photo has to be the
    // view's layer 0. That holds in RunCatalogueEffect; FillCatalogueThumbnail, whose view is an
    // empty scratch one, turns these modes away because they have panels.
    case R::Mosaic: MosaicOrCubism(view, 1, s, random); break;
    case R::Cubism: MosaicOrCubism(view, 2, s, random); break;
    case R::PencilDrawing: return PencilDrawing(view, s);
    case R::WoodBurning: return WoodBurning(view, s);
    case R::BookIllustration:
      BookIllustration(view, s.ComxHue, c.A, s.ComxCont, s.ComxMono, s.ComxObvod);
      break;
    case R::GlowingContours: GlowingContours(view, s.SGlowCont, s.SGlowSoft); break;
  }
  // Routines that end with a break have no failure to report, so they all arrive here as a
  // success.
  return {};
}

// Puts the working view in the state every effect starts from: one layer, current, 24-bit.
void PrepareView(TImageEnView& view) {
  view.LayersClear();
  view.SetLayersCurrent(0);
  TIEBitmap& pic = view.Layers(0).Bitmap;
  pic.RemoveAlphaChannel();
  if (!pic.IsEmpty()) pic.SetPixelFormat(ie24RGB);
}

}  // namespace

// An id that cannot run gives an empty list, the same answer as for an effect that needs no files,
// so callers have to test RunnableEffect themselves.
QStringList CatalogueRequiredFiles(const TEffectId& id, const TCatalogueSettings& s) {
  QStringList files;
  if (!RunnableEffect(id)) return files;
  // The width of 1 is only a filler: the file depends on the routine, the kind and the preset, and
  // none of these changes with the width here.
  const TEffectCall c = CatalogueCall(id, TEffectVariant::Full, 1, s);
  TTextureKind kind;
  if (TextureKindOf(c, kind)) files << TexturePath(kind, 0, c.Preset);
  if (c.Routine == TEffectRoutine::WoodBurning) files << WoodTexturePath(s.WoodThumb);
  if (c.Routine == TEffectRoutine::PencilDrawing) {
    // A texture canvas with no file chosen adds nothing to the list, so the check before a run
    // does not stop it.
    if (s.Canvas == TPencilCanvas::Texture && !s.CanvasTexture.isEmpty()) files << s.CanvasTexture;
    if (s.Canvas == TPencilCanvas::Hatching) files << PencilHatchPath();
  }
  return files;
}

TCatalogueResult RunCatalogueEffect(TImageEnView& view, const TEffectId& id,
                                    const TCatalogueSettings& settings, TEffectProgress& progress,
                                    uint32_t seed) {
  // Both checks come before PrepareView, so a refused run leaves the view's layers and pixels as
  // they were. The first file that is absent, or whose path is empty, is the one reported.
  if (!RunnableEffect(id)) return TCatalogueResult::NotRun();
  for (const QString& f : CatalogueRequiredFiles(id, settings))
    if (f.isEmpty() || !FileExists(f)) return TCatalogueResult::Missing(f);
  PrepareView(view);
  // An empty picture counts as a success with nothing done, though the layers have been cleared by
  // then.
  if (view.Layers(0).Bitmap.IsEmpty()) return {};
  TRandomGen random(seed);
  // Built only now because the wave effect needs the real width. The same seed starts the
  // generator in the same state, so repeated runs with equal input draw the same numbers.
  const TEffectCall c = CatalogueCall(id, TEffectVariant::Full, view.Layers(0).Bitmap.Width(), settings);
  TCatalogueResult r = Execute(c, view, view.Layers(0).Bitmap, settings, progress, random);
  // Every routine leaves one 24-bit layer behind; merge whatever a failed one left.
  if (view.LayersCount() > 1) view.LayersMergeAll();
  view.SetLayersCurrent(0);
  if (!view.Layers(0).Bitmap.IsEmpty()) view.Layers(0).Bitmap.SetPixelFormat(ie24RGB);
  view.Update();
  // Returned after the tidying above, so the view is back to one layer and redrawn even when the
  // routine reported a missing file.
  return r;
}

TCatalogueResult FillCatalogueThumbnail(TIEBitmap& thumbnail, int page, int mode, int i,
                                        const TCatalogueSettings& settings, uint32_t seed) {
  const TCatalogueMode* m = FindCatalogueMode(page, mode);
  // Only gallery modes have thumbnails, and `i` must lie within the gallery. The thumbnail is
  // changed in place, so each call needs a fresh copy of the base picture.
  if (!m || m->Panel != TEffectPanel::None || i < 0 || i >= m->Gallery) return TCatalogueResult::NotRun();
  if (thumbnail.IsEmpty()) return {};
  thumbnail.RemoveAlphaChannel();
  thumbnail.SetPixelFormat(ie24RGB);
  TRandomGen random(seed);
  const TEffectCall c = CatalogueCall({page, mode, i}, TEffectVariant::Gallery, thumbnail.Width(), settings);
  // Texture routines compose thumbnails in a view of their own; they only need one to name.
  TImageEnView scratch;
  return Execute(c, scratch, thumbnail, settings, NoEffectProgress(), random);
}

// Works on a copy, so the caller's photo keeps its size and format. The copy is made 24-bit before
// it is resampled.
TIEBitmap CatalogueThumbnailBase(const TIEBitmap& base) {
  TIEBitmap t = base;
  if (t.IsEmpty()) return t;
  t.RemoveAlphaChannel();
  t.SetPixelFormat(ie24RGB);
  WithBitmapProc(t, [](TImageEnProc& p) {
    const TIEBitmap& b = *p.IEBitmap();
    // The longer side becomes 200 and -1 lets the other follow in proportion: 4000 x 3000 becomes
    // 200 x 150. A square takes the first branch, and a photo smaller than 200 is enlarged.
    if (b.Width() >= b.Height())
      p.Resample(200, -1, rfLinear);
    else
      p.Resample(-1, 200, rfLinear);
  });
  return t;
}
