/*
 * Blends pictures read from disk into a photo, either channel by channel or as layers of an image
 * view. The texture effects turn kind, size mode and preset into a path and load that picture
 * stretched to the photo's size before changing the photo, so a failed load returns early.
 * Per-pixel effects go through PixelRule and write into the given bitmap. Layered ones use
 * TLayerStage, which leaves the result in the view at size mode 0 and copies it back to the bitmap
 * otherwise. WoodBurnBlend works on pictures already loaded, while MontageEffect replaces the
 * view's content with a montage.
 */
#include "effects/textureeffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "effects/noiseeffect.h"
#include "imageops/imageenproc.h"
#include "imageops/proc_pixels.h"
#include "imageops/resample.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sysutils.h"

TEffectProgress& NoEffectProgress() {
  // One instance, built at the first call and shared by all callers, so the returned reference
  // stays valid after the call.
  static TEffectProgress none;
  return none;
}

// ---- Data folders ----------------------------------------------------------------------

const std::vector<TTextureKindInfo>& TextureKinds() {
  // TextureKindInfo indexes this list with the numeric value of the kind, so the rows must stay in
  // the order of the enumeration.
  static const std::vector<TTextureKindInfo> kinds = {
      {TTextureKind::Gradients, "Gradients", 14}, {TTextureKind::Lights, "Lights", 14},
      {TTextureKind::SpecLights, "SpecLights", 14}, {TTextureKind::ColorLights, "ColorLights", 14},
      {TTextureKind::Night, "Night", 18},         {TTextureKind::Spot, "Spot", 14},
      {TTextureKind::Stars, "Stars", 12},         {TTextureKind::Atmos, "Atmos", 12},
      {TTextureKind::FireLight, "FireLight", 12}, {TTextureKind::Ancient, "Ancient", 12},
      {TTextureKind::Textures, "Textures", 12},   {TTextureKind::Wood, "Wood", 8},
  };
  return kinds;
}

const TTextureKindInfo& TextureKindInfo(TTextureKind kind) { return TextureKinds()[size_t(kind)]; }

QString TextureFolder(TTextureKind kind, int sizeMode) {
  // Size mode 0 selects the full-size folder; any other value selects the small one.
  const bool full = sizeMode == 0;
  switch (kind) {
    case TTextureKind::Gradients: return full ? "Data/Full/Gradients/" : "Data/Small/Gradients/";
    case TTextureKind::Lights: return JoinPath("Data/", full ? "Full" : "Small", "/Lights/");
    case TTextureKind::SpecLights: return JoinPath("Data/", full ? "Full" : "Small", "/SpecLights/");
    case TTextureKind::ColorLights: return full ? "Data\\Full\\ColorLights\\" : "Data\\Small\\ColorLights\\";
    case TTextureKind::Night: return full ? "Data/Full/Night/" : "Data/Small/Night/";
    case TTextureKind::Spot: return full ? "Data/Full/Spot/" : "Data/Small/Spot/";
    case TTextureKind::Stars: return full ? "Data/Full/Stars/" : "Data/Small/Stars/";
    case TTextureKind::Atmos: return full ? "Data/Full/Atmos/" : "Data/Small/Atmos/";
    case TTextureKind::FireLight: return full ? "Data/Full/FireLight/" : "Data/Small/FireLight/";
    case TTextureKind::Ancient: return full ? "Data/Full/Ancient/" : "Data/Small/Ancient/";
    case TTextureKind::Textures: return full ? "Data/Full/Textures/" : "Data/Small/Textures/";
    case TTextureKind::Wood: return full ? "Data\\Full\\Wood\\" : "\\Data\\Small\\Wood\\";
  }
  // Reached only for a value outside the listed kinds; the folder is then empty.
  return {};
}

QString TexturePath(TTextureKind kind, int sizeMode, int preset) {
  // The preset number is the file name itself: preset 3 reads 3.jpg in the folder of its kind and
  // size.
  return ProgramPath(JoinPath(TextureFolder(kind, sizeMode), QString::number(preset) + ".jpg"));
}

bool LoadStretchedPicture(const QString& path, int w, int h, TIEBitmap& out) {
  // On every failure path out keeps its former content, because the work is done in a local bitmap
  // that is moved into out at the very end.
  if (w <= 0 || h <= 0 || !FileExists(path)) return false;
  TIEBitmap pic;
  try {
    TImageEnIO io(&pic);
    io.LoadFromFile(path.toStdString());
  } catch (const EIEIOError&) {
    // Only the picture library's own I/O error becomes a plain false; other exceptions pass
    // through to the caller.
    return false;
  }
  if (pic.IsEmpty()) return false;
  // Grey, palette and other formats are read by the rules as 24-bit colours.
  pic.RemoveAlphaChannel();
  pic.SetPixelFormat(ie24RGB);
  if (pic.Width() != w || pic.Height() != h) {
    if (!ResampleIEBitmap(pic, w, h, rfBilinear)) return false;
    // Callers read the result through RGBLine, so the 24-bit format is set again after resampling.
    pic.SetPixelFormat(ie24RGB);
  }
  out = std::move(pic);
  return true;
}

void AlphaFromMask(TIEBitmap& target, const TIEBitmap& mask) {
  if (target.IsEmpty() || mask.IsEmpty()) return;
  TIEBitmap& alpha = target.AlphaChannel();
  // Only the common top left area is written. Where the mask is smaller than the target, the
  // remaining alpha values stay as they were.
  const int w = std::min(target.Width(), mask.Width());
  const int h = std::min(target.Height(), mask.Height());
  for (int y = 0; y < h; ++y) {
    uint8_t* a = alpha.ScanLine(y);
    if (mask.PixelFormat() == ie24RGB) {
      const TRGB* m = mask.RGBLine(y);
      // The red channel alone is the opacity: red 255 makes a pixel opaque, red 0 transparent,
      // whatever green and blue hold.
      for (int x = 0; x < w; ++x) a[x] = m[x].r;
    } else {
      for (int x = 0; x < w; ++x) a[x] = mask.PixelRGB(x, y).r;
    }
  }
  alpha.SyncFull();
}

// ---- Per-pixel rules -------------------------------------------------------------------

namespace {

inline uint8_t Clamp(int v) { return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Round(v), limited far beyond any byte offset (and 0 for NaN) so the conversion is defined.
inline int RoundInt(double v) {
  if (!(v == v)) return 0;
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  return int(std::nearbyint(std::clamp(v, -1e6, 1e6)));
}

// Loads the texture of a routine for the bitmap's size; on success makes the bitmap 24-bit.
TTextureResult LoadFor(TTextureKind kind, int sizeMode, int preset, const TIEBitmap& bitmap,
                       TIEBitmap& texture) {
  const QString path = TexturePath(kind, sizeMode, preset);
  // The bitmap only supplies the size here; PixelRule or TLayerStage converts the picture
  // afterwards. An empty bitmap is reported like an unreadable file, with the same path.
  if (bitmap.IsEmpty() || !LoadStretchedPicture(path, bitmap.Width(), bitmap.Height(), texture))
    return TTextureResult::Failed(path);
  return {};
}

// Runs rule(P row, T row, width) over every row; with progress, position = row first.
template <class Rule>
void EachRow(TIEBitmap& bitmap, const TIEBitmap& texture, TEffectProgress* progress, Rule rule) {
  // The bounds come from the bitmap alone, so the texture must be at least as wide and high, and
  // both must be 24-bit.
  const int w = bitmap.Width(), h = bitmap.Height();
  for (int y = 0; y < h; ++y) {
    if (progress) progress->SetPosition(y);
    rule(bitmap.RGBLine(y), texture.RGBLine(y), w);
  }
}

// Round(n / 600) with halves to even, exactly as the floating division rounds.
inline int RoundDiv600(int n) {
  // Meant for n >= 0. For n = 300, q is 0 and even, so the result is 0; for n = 900, q is 1 with
  // remainder 300, so it is 2; n = 301 gives 1.
  const int q = n / 600, r = n - q * 600;
  return q + ((r > 300) | ((r == 300) & q & 1));
}

// Loads the texture of a per-pixel rule, makes the bitmap 24-bit and runs pass(bitmap,
// texture, progress or null). Only the multiplying rules show progress, at full size.
template <class Pass>
TTextureResult PixelRule(TTextureKind kind, TEffectProgress& progress, TIEBitmap& bitmap, int preset,
                         int sizeMode, bool showProgress, Pass pass) {
  // Declared ahead of the load so that it spans every way out, a failed load included.
  TEffectProgressReset reset(progress);
  TIEBitmap tex;
  if (TTextureResult r = LoadFor(kind, sizeMode, preset, bitmap, tex); !r) return r;
  // Converted only once the texture is there, so a failed load leaves the bitmap in its own
  // format.
  bitmap.SetPixelFormat(ie24RGB);
  TEffectProgress* shown = nullptr;
  if (showProgress && sizeMode == 0) {
    shown = &progress;
    progress.SetVisible(true);
    progress.SetMax(bitmap.Height());
    progress.SetPosition(0);
  }
  pass(bitmap, tex, shown);
  return {};
}

TTextureResult MultiplyRule(TTextureKind kind, TEffectProgress& progress, TIEBitmap& bitmap,
                            int preset, int sizeMode) {
  return PixelRule(kind, progress, bitmap, preset, sizeMode, true,
                   [](TIEBitmap& b, const TIEBitmap& t, TEffectProgress* p) { MultiplyTextureRule(b, t, p); });
}

TTextureResult OffsetRule(TTextureKind kind, TEffectProgress& progress, TIEBitmap& bitmap, int preset,
                          int sizeMode, const std::array<int, 256>& offsets) {
  return PixelRule(kind, progress, bitmap, preset, sizeMode, false,
                   [&](TIEBitmap& b, const TIEBitmap& t, TEffectProgress*) { RedOffsetRule(b, t, offsets); });
}

TTextureResult SpotRule(TTextureKind kind, TEffectProgress& progress, TIEBitmap& bitmap,
                        int preset, int sizeMode, int strength) {
  return PixelRule(kind, progress, bitmap, preset, sizeMode, false,
                   [&](TIEBitmap& b, const TIEBitmap& t, TEffectProgress*) { SpotTextureRule(b, t, strength); });
}

// The view a layered rule composes in: the working view at full size, else a temporary
// view holding a copy of the thumbnail, copied back by Finish.
class TLayerStage {
public:
  // Holds a reference to the bitmap, which must outlive the stage. At full size FView borrows the
  // working view; otherwise FTemp owns the view and FView points into it, so the view disappears
  // with the stage.
  TLayerStage(TImageEnView& working, TIEBitmap& bitmap, int sizeMode)
      : FBitmap(bitmap), FFull(sizeMode == 0) {
    if (FFull) {
      FView = &working;
      FView->SetLayersCurrent(0);
    } else {
      FTemp = std::make_unique<TImageEnView>();
      FView = FTemp.get();
      FView->Assign(bitmap);
    }
    FView->Layers(0).Bitmap.SetPixelFormat(ie24RGB);
  }
  TImageEnView& View() { return *FView; }
  TIEBitmap& Base() { return FView->Layers(0).Bitmap; }
  // Merges every layer into layer 0.
  void Merge() { FView->LayersMergeAll(); }
  // Thumbnails take the merged picture back.
  void CopyBack() {
    // At full size the result stays in layer 0 of the working view and the bitmap passed in is not
    // written.
    if (!FFull) FBitmap = FView->Layers(0).Bitmap;
  }
  void Finish() {
    Merge();
    CopyBack();
  }

private:
  TIEBitmap& FBitmap;
  bool FFull;
  TImageEnView* FView = nullptr;
  std::unique_ptr<TImageEnView> FTemp;
};

TIEBitmap& SizeSource(TImageEnView& view, TIEBitmap& bitmap, int sizeMode) {
  // Layered rules compose on layer 0 at full size, so the texture has to match that layer rather
  // than the bitmap. The bitmap gives the size for thumbnails and when layer 0 is empty.
  return sizeMode == 0 && !view.Layers(0).Bitmap.IsEmpty() ? view.Layers(0).Bitmap : bitmap;
}

TTextureResult ScreenRule(TTextureKind kind, TImageEnView& view, TEffectProgress& progress,
                          TIEBitmap& bitmap, int preset, int sizeMode) {
  TEffectProgressReset reset(progress);
  TIEBitmap tex;
  if (TTextureResult r = LoadFor(kind, sizeMode, preset, SizeSource(view, bitmap, sizeMode), tex); !r)
    return r;
  // Created after the load because its constructor already changes the view's current layer and
  // pixel format.
  TLayerStage stage(view, bitmap, sizeMode);
  const int layer = stage.View().LayersAdd(tex);
  // Under screen blending black parts of the texture leave the photo as it is and bright parts
  // lighten it.
  stage.View().Layers(layer).Operation = ielScreen;
  stage.Finish();
  return {};
}

}  // namespace

void MultiplyTextureRule(TIEBitmap& bitmap, const TIEBitmap& texture, TEffectProgress* progress) {
  // Every result for a channel sum S and a texture value T, 766 rows of 256 (196 KB).
  std::vector<uint8_t> table(766 * 256);
  for (int s = 0; s < 766; ++s)
    for (int t = 0; t < 256; ++t) table[size_t(s * 256 + t)] = Clamp(RoundDiv600(t * s));
  const uint8_t* tab = table.data();
  EachRow(bitmap, texture, progress, [tab](TRGB* p, const TRGB* t, int w) {
    for (int x = 0; x < w; ++x) {
      const uint8_t* row = tab + (p[x].r + p[x].g + p[x].b) * 256;
      // The photo enters only through the sum of its channels, so its own hue is lost and the
      // colour comes from the texture. The initializer follows the pixel's byte order of blue,
      // green, red.
      p[x] = TRGB{row[t[x].b], row[t[x].g], row[t[x].r]};
    }
  });
}

std::array<int, 256> RedOffsetTable(int base, int strength) {
  std::array<int, 256> t{};
  // Texture values equal to base change nothing, lower ones darken and higher ones lighten when
  // strength is positive. With base 180 and strength 50, 220 gives +20 and 100 gives -40.
  for (int i = 0; i < 256; ++i) t[size_t(i)] = RoundInt(double(i - base) * strength / 100.0);
  return t;
}

namespace {

// p[k] := clamp(p[k] + v[k]) over a row of bytes; a plain loop the compiler turns into
// vector code.
void AddClampedRow(uint8_t* __restrict p, const int16_t* __restrict v, int n) {
  for (int k = 0; k < n; ++k) {
    const int s = p[k] + v[k];
    p[k] = uint8_t(s < 0 ? 0 : (s > 255 ? 255 : s));
  }
}

// The offsets of a row: pick(texture pixel, offsets of blue, green, red) per pixel, then
// one vector pass adds them.
template <class Pick>
void OffsetRows(TIEBitmap& bitmap, const TIEBitmap& texture, Pick pick) {
  // One spare element: a pixel's offsets may be written as one 8-byte word.
  std::vector<int16_t> v(size_t(bitmap.Width()) * 3 + 1);
  EachRow(bitmap, texture, nullptr, [&](TRGB* p, const TRGB* t, int w) {
    int16_t* o = v.data();
    // Pixels must be taken from left to right: an 8-byte write for pixel x also touches element 3x
    // + 3, the blue offset of the next pixel, which the next step then sets properly.
    for (int x = 0; x < w; ++x) pick(t[x], o + 3 * x);
    // The row is handled as 3 * w separate bytes, which relies on TRGB being three bytes without
    // padding.
    AddClampedRow(reinterpret_cast<uint8_t*>(p), v.data(), 3 * w);
  });
}

}  // namespace

void RedOffsetRule(TIEBitmap& bitmap, const TIEBitmap& texture, const std::array<int, 256>& offset) {
  // The three offsets of a pixel packed in one word (the fourth lane is overwritten by the
  // next pixel or lies in the spare element).
  std::array<uint64_t, 256> packed{};
  for (size_t i = 0; i < 256; ++i) {
    // Limiting to +-512 cannot change a result, since an offset of 255 already saturates any byte,
    // and it makes the value fit 16 bits. The cast to uint16_t keeps the sign bits of a negative
    // offset out of the neighbouring lanes.
    const uint64_t o = uint16_t(int16_t(std::clamp(offset[i], -512, 512)));
    packed[i] = o | (o << 16) | (o << 32);
  }
  OffsetRows(bitmap, texture, [&](TRGB t, int16_t* d) { std::memcpy(d, &packed[t.r], 8); });
}

void SpotTextureRule(TIEBitmap& bitmap, const TIEBitmap& texture, int strength) {
  const double k = strength / 100.0;
  std::array<int, 256> d{};
  // With strength 50, a texture pixel of red 200, green 100, blue 180 has the offsets +10, -40 and
  // 0. The swap below then adds -40 to the photo's blue, 0 to its green and +10 to its red.
  for (int i = 0; i < 256; ++i) d[size_t(i)] = RoundInt((i - 180) * k);
  // Bytes blue, green, red: blue takes the texture's green offset, green the blue one. Each
  // offset sits in its lane of a packed word, so a pixel is three loads and one store.
  std::array<uint64_t, 256> toBlue{}, toGreen{}, toRed{};
  for (size_t i = 0; i < 256; ++i) {
    const uint64_t o = uint16_t(int16_t(std::clamp(d[i], -512, 512)));
    toBlue[i] = o;
    toGreen[i] = o << 16;
    toRed[i] = o << 32;
  }
  OffsetRows(bitmap, texture, [&](TRGB t, int16_t* dst) {
    // The lanes do not overlap, so OR joins them without carries. The copy relies on little-endian
    // order, where the lowest 16 bits land in dst[0], the blue offset.
    const uint64_t word = toBlue[t.g] | toGreen[t.b] | toRed[t.r];
    std::memcpy(dst, &word, 8);
  });
}

TTextureResult GradientTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                               int preset, int sizeMode) {
  (void)view;
  return MultiplyRule(TTextureKind::Gradients, progress, bitmap, preset, sizeMode);
}

TTextureResult ColorLightTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                                 int preset, int sizeMode) {
  (void)view;
  return MultiplyRule(TTextureKind::ColorLights, progress, bitmap, preset, sizeMode);
}

TTextureResult LightTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                            TLightRule rule, int sizeMode, int kind, int strength, int preset) {
  // Kind 2 selects the SpecLights folder; every other value falls back to Lights.
  const TTextureKind k = kind == 2 ? TTextureKind::SpecLights : TTextureKind::Lights;
  if (rule == lrAdd) {
    std::array<int, 256> add{};
    // Unlike RedOffsetTable with a raised centre, this table starts at zero, so a positive
    // strength only lightens: at strength 50 a texture red of 200 adds 100 to all three channels.
    for (int i = 0; i < 256; ++i) add[size_t(i)] = RoundInt(double(i) * strength / 100.0);
    return OffsetRule(k, progress, bitmap, preset, sizeMode, add);
  }
  TEffectProgressReset reset(progress);
  TIEBitmap tex;
  if (TTextureResult r = LoadFor(k, sizeMode, preset, SizeSource(view, bitmap, sizeMode), tex); !r)
    return r;
  TLayerStage stage(view, bitmap, sizeMode);
  TImageEnView& v = stage.View();
  // The other rule brightens a second layer of the photo and lets it show through the texture's
  // red values. Lighten mode keeps the brighter value of the two layers, so the effect does not
  // darken the base.
  const int layer = v.LayersAdd(stage.Base());
  TIEBitmap& bright = v.Layers(layer).Bitmap;
  v.Layers(layer).Operation = ielLighten;
  // Strength 40 becomes a brightness of 100, with contrast and saturation passed as 0. The texture
  // serves only as opacity, so its colours do not reach the photo.
  BrightnessContrastSaturationRows(RgbRowsOf(bright), TRegion{0, 0, bright.Width(), bright.Height()},
                                   Round(2.5 * strength), 0, 0);
  AlphaFromMask(bright, tex);
  stage.Finish();
  return {};
}

TTextureResult NightTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                            int preset, int sizeMode, int strength) {
  (void)view;
  // A texture red of 180 is neutral here. Darker texture areas pull all three channels down by the
  // same amount, brighter ones push them up.
  return OffsetRule(TTextureKind::Night, progress, bitmap, preset, sizeMode, RedOffsetTable(180, strength));
}

TTextureResult SpotTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                           int preset, int sizeMode, int strength) {
  (void)view;
  return SpotRule(TTextureKind::Spot, progress, bitmap, preset, sizeMode, strength);
}

TTextureResult StarsTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                            int preset, int sizeMode, int strength) {
  (void)view;
  // Shares the per-channel rule of SpotTexture, so coloured texture areas tint the photo; only the
  // folder differs.
  return SpotRule(TTextureKind::Stars, progress, bitmap, preset, sizeMode, strength);
}

TTextureResult AtmosTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                            int preset, int sizeMode) {
  return ScreenRule(TTextureKind::Atmos, view, progress, bitmap, preset, sizeMode);
}

TTextureResult FireLightTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                                int preset, int sizeMode) {
  return ScreenRule(TTextureKind::FireLight, view, progress, bitmap, preset, sizeMode);
}

TTextureResult AncientTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                              int preset, int sizeMode, TRandomGen& random) {
  TEffectProgressReset reset(progress);
  TIEBitmap tex;
  if (TTextureResult r = LoadFor(TTextureKind::Ancient, sizeMode, preset,
                                 SizeSource(view, bitmap, sizeMode), tex);
      !r)
    return r;
  TLayerStage stage(view, bitmap, sizeMode);
  TImageEnView& v = stage.View();
  // The noise goes in before the photo is added as a layer, so that layer carries it too.
  // Thumbnails of preset 3 skip it, and the random generator is then not used.
  if (preset == 3 && sizeMode == 0) NoiseEffect(stage.Base(), 50, 1, random);
  const int photo = v.LayersAdd(stage.Base());
  stage.Base().RemoveAlphaChannel();
  // The base becomes white paper after the photo has been added above it. Where the texture's red
  // is 0 the paper shows, where it is 255 the photo does.
  stage.Base().Fill(MakeRGB(255, 255, 255));
  AlphaFromMask(v.Layers(photo).Bitmap, tex);
  // Merged separately instead of through Finish, because the toning below must cover paper and
  // photo together and thumbnails must be copied back only after it.
  stage.Merge();
  const bool odd = preset % 2 != 0;
  TIEBitmap& merged = stage.Base();
  // Odd presets pass 40, 45 and 1.2, even ones 35, 50 and 1.1; preset 0 counts as even.
  ColorizeRows(RgbRowsOf(merged), TRegion{0, 0, merged.Width(), merged.Height()}, odd ? 40 : 35,
               odd ? 45 : 50, odd ? 1.2 : 1.1);
  stage.CopyBack();
  stage.View().Update();
  return {};
}

// Gives the texture red that leaves the photo unchanged: 190 for presets 0 to 3 and 5, 170 for 6,
// and 120 for 4 and from 7 up. At strength 100 a red of 150 therefore adds 30 with preset 4 but
// subtracts 40 with preset 0.
int SurfaceCentre(int preset) {
  if (preset == 6) return 170;
  if (preset == 4 || preset > 6) return 120;
  return 190;
}

TTextureResult SurfaceTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                              int preset, int sizeMode, int strength) {
  (void)view;
  return OffsetRule(TTextureKind::Textures, progress, bitmap, preset, sizeMode,
                    RedOffsetTable(SurfaceCentre(preset), strength));
}

void WoodBurnBlend(TIEBitmap& wood, const TIEBitmap& source, int sizeMode, int strength) {
  (void)sizeMode;
  if (wood.IsEmpty() || source.IsEmpty()) return;
  wood.SetPixelFormat(ie24RGB);
  // The source is const, so one in another format is converted in a local copy and the caller's
  // picture keeps its format.
  TIEBitmap converted;
  const TIEBitmap* src = &source;
  if (source.PixelFormat() != ie24RGB) {
    converted = source;
    converted.SetPixelFormat(ie24RGB);
    src = &converted;
  }
  // The roles are reversed here: the wood is the picture being changed and the photo supplies the
  // offsets. At strength 100 a photo red of 85 darkens the wood by 100 and a red of 255 lightens
  // it by 70.
  const std::array<int, 256> v = RedOffsetTable(185, strength);
  if (wood.Width() == src->Width() && wood.Height() == src->Height()) {
    RedOffsetRule(wood, *src, v);
    return;
  }
  // RedOffsetRule needs equal sizes, so differing pictures are blended here over their common top
  // left area; wood beyond it stays unburnt.
  const int w = std::min(wood.Width(), src->Width()), h = std::min(wood.Height(), src->Height());
  for (int y = 0; y < h; ++y) {
    TRGB* p = wood.RGBLine(y);
    const TRGB* s = src->RGBLine(y);
    for (int x = 0; x < w; ++x) {
      const int d = v[s[x].r];
      p[x].r = Clamp(p[x].r + d);
      p[x].g = Clamp(p[x].g + d);
      p[x].b = Clamp(p[x].b + d);
    }
  }
}

// ---- Photo montage ---------------------------------------------------------------------

QString DefaultMontagePicture() { return ProgramPath("Data/Mix/7.jpg"); }

void MontageMargins(int w, int h, int pole, int& mx, int& my) {
  // Both margins come from the width, so the frame is equally thick on all sides: 800 x 600 at 10
  // percent gives 80 and 80. At 50 percent mx would be 400 and leave nothing, so it becomes 399,
  // and my is cut to 299, leaving an inset of 2 x 2 pixels. A negative percentage gives no margin.
  mx = std::max(0, Round(double(w) * pole / 100.0));
  if (w - 2 * mx < 1) mx = std::max(0, (w - 1) / 2);
  my = mx;
  if (h - 2 * my < 1) my = std::max(0, (h - 1) / 2);
}

TTextureResult MontageEffect(TImageEnView& view, TEffectProgress& progress,
                             const TMontageSettings& settings, const QString& readyPicture) {
  TEffectProgressReset reset(progress);
  // The photo is copied out first, because the view is later overwritten with the montage picture.
  TIEBitmap photo = view.IEBitmap();
  if (photo.IsEmpty()) return TTextureResult::Failed(QString());
  photo.SetPixelFormat(ie24RGB);
  const int w = photo.Width(), h = photo.Height();
  QString file;
  if (settings.MixReady)
    file = readyPicture.isEmpty() ? DefaultMontagePicture() : readyPicture;
  else
    file = settings.MixEdit;
  TIEBitmap montage, centre;
  if (file.isEmpty() || !LoadStretchedPicture(file, w, h, montage)) return TTextureResult::Failed(file);
  const QString centreFile = ProgramPath("Area/Center.jpg");
  // Both files are loaded before the view is touched, so a failure leaves it unchanged. The centre
  // mask is required whatever MixBlur says.
  if (!LoadStretchedPicture(centreFile, w, h, centre)) return TTextureResult::Failed(centreFile);

  int mx = 0, my = 0;
  MontageMargins(w, h, settings.MixPole, mx, my);
  // The limit keeps the operation table below within its four entries, since methods 2 to 5 index
  // it as 0 to 3.
  const int method = std::clamp(settings.MixMethod, 0, 5);
  view.SetLayersCurrent(0);
  view.Assign(montage);

  if (method >= 2) {
    const int l1 = view.LayersAdd(photo);
    TIELayer& layer = view.Layers(l1);
    if (settings.MixBlur) AlphaFromMask(layer.Bitmap, centre);
    layer.PosX = mx;
    layer.PosY = my;
    layer.SetWidth(w - 2 * mx);
    layer.SetHeight(h - 2 * my);
    static constexpr TIERenderOperation ops[] = {ielNormal, ielScreen, ielDarken, ielLighten};
    // Method 2 is normal blending, 3 screen, 4 darken and 5 lighten, with the montage picture as
    // the base layer.
    layer.Operation = ops[method - 2];
    view.LayersMergeAll();
    return {};
  }

  // Methods 0 and 1: a grey field with the photo set into it modulates the montage picture.
  TIELayer field;
  const uint8_t grey = settings.MixLa ? 192 : 128;
  field.Bitmap.Allocate(w, h, ie24RGB);
  field.Bitmap.Fill(MakeRGB(grey, grey, grey));
  TIELayer inset;
  // The photo is moved, not copied, so it must not be read after this line.
  inset.Bitmap = std::move(photo);
  if (settings.MixBlur) AlphaFromMask(inset.Bitmap, centre);
  inset.PosX = mx;
  inset.PosY = my;
  inset.SetWidth(w - 2 * mx);
  inset.SetHeight(h - 2 * my);
  TIEBitmap g;
  // The order matters: the grey field lies below and the inset above it, so g holds the photo in
  // the middle and plain grey in the margins.
  IEMergeLayers({&field, &inset}, view.Background(), g);

  const double k = settings.MixOp / 100.0;
  std::array<int, 256> d{};
  // At MixOp 100 the margins shift the montage by 192 - 180 = +12 with MixLa and by 128 - 180 =
  // -52 without it.
  for (int i = 0; i < 256; ++i) d[size_t(i)] = RoundInt((i - 180) * k);
  TIEBitmap& m = view.Layers(0).Bitmap;
  m.SetPixelFormat(ie24RGB);
  for (int y = 0; y < h; ++y) {
    TRGB* p = m.RGBLine(y);
    const TRGB* gr = g.RGBLine(y);
    for (int x = 0; x < w; ++x) {
      // Method 0 moves all three channels by the offset of the red value, which keeps the
      // montage's tint; method 1 takes each channel's own offset, so the photo's colours come
      // through.
      if (method == 0) {
        const int v = d[gr[x].r];
        p[x] = MakeRGB(Clamp(p[x].r + v), Clamp(p[x].g + v), Clamp(p[x].b + v));
      } else {
        p[x] = MakeRGB(Clamp(p[x].r + d[gr[x].r]), Clamp(p[x].g + d[gr[x].g]), Clamp(p[x].b + d[gr[x].b]));
      }
    }
  }
  view.Update();
  return {};
}
