// Texture-driven effects of the catalogue: colour gradients, lights, night glows, spotlights,
// stars, weather, fire, the old-photo look, the rough surface, burnt wood and the photo
// montage.
//
// Each routine reads one numbered picture from the data folders of the program folder,
// stretches it bilinearly to the size of the picture it changes and mixes it in by a rule
// of its own. Size mode 0 is full size (the picture the catalogue applies or replays), 1 a
// gallery thumbnail (pictures from the small folders, no progress shown).
//
// Routines that compose layers work at full size on the catalogue's working view, whose
// only layer (layer 0) holds the picture the caller passed; the passed bitmap then serves
// only for its size, and the view is left with one layer. Thumbnails are composed in a
// temporary view and copied back into the passed bitmap.
//
// A picture that is missing or cannot be read leaves the target exactly as it was (format
// included) and the routine returns a failure naming the file; callers tell the user.
//
// The progress sink stands for the catalogue's wait bar: only GradientTexture and
// ColorLightTexture at full size step it (maximum = height, position = row before each row);
// every routine leaves it hidden at position 0 with maximum 100.
#pragma once

#include <QString>

#include <array>
#include <vector>

#include "effects/effectprogress.h"
#include "platform/ieimage/iebitmap.h"
#include "platform/rtl/random.h"

class TImageEnView;

// ---- Data folders ----------------------------------------------------------------------

enum class TTextureKind {
  Gradients,
  Lights,
  SpecLights,
  ColorLights,
  Night,
  Spot,
  Stars,
  Atmos,
  FireLight,
  Ancient,
  Textures,
  Wood,
};

struct TTextureKindInfo {
  TTextureKind Kind;
  const char* Name;  // the folder's own name ("Gradients")
  int Presets;       // numbered pictures 0 .. Presets - 1
};

// Every kind in the order of the enumeration.
const std::vector<TTextureKindInfo>& TextureKinds();
const TTextureKindInfo& TextureKindInfo(TTextureKind kind);

// The folder of a kind as the program names it (relative to the program folder, written as
// the program writes it: some with backslashes, the light folders joined from three pieces).
QString TextureFolder(TTextureKind kind, int sizeMode);
// The full path of picture n: program folder + folder + n + ".jpg".
QString TexturePath(TTextureKind kind, int sizeMode, int preset);

// The result of a routine: Ok, or the file that could not be read.
struct TTextureResult {
  bool Ok = true;
  QString FileName;
  explicit operator bool() const { return Ok; }
  static TTextureResult Failed(const QString& file) { return {false, file}; }
};

// Loads a picture, makes it 24-bit without alpha and stretches it bilinearly to w x h.
// False (out unchanged) when the file is missing or unreadable.
bool LoadStretchedPicture(const QString& path, int w, int h, TIEBitmap& out);

// Sets the alpha of every pixel of target to the red byte of the same pixel of mask. Only
// the overlap of the two is written; the mask may have any pixel format.
void AlphaFromMask(TIEBitmap& target, const TIEBitmap& mask);

// ---- Rules -----------------------------------------------------------------------------

enum TLightRule : int { lrLighten = 0, lrAdd = 1 };

// Each channel := clamp(Round(T.c x S / 600)), S the pixel's channel sum.
TTextureResult GradientTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                               int preset, int sizeMode);
// kind 1 Lights, 2 SpecLights. Add: every channel + Round(T.R x strength / 100). Lighten:
// a copy brightened by Round(2.5 x strength) laid over with lighten through alpha T.R.
TTextureResult LightTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                            TLightRule rule, int sizeMode, int kind, int strength, int preset);
// The gradient rule with the coloured-light pictures.
TTextureResult ColorLightTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                                 int preset, int sizeMode);
// Every channel + Round((T.R - 180) x strength / 100).
TTextureResult NightTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                            int preset, int sizeMode, int strength);
// Red + Round((T.R - 180) k), green + Round((T.B - 180) k), blue + Round((T.G - 180) k),
// k = strength / 100: green and blue take each other's offsets.
TTextureResult SpotTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                           int preset, int sizeMode, int strength);
TTextureResult StarsTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                            int preset, int sizeMode, int strength);
// The texture laid over with screen.
TTextureResult AtmosTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                            int preset, int sizeMode);
TTextureResult FireLightTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                                int preset, int sizeMode);
// The photo over white through alpha T.R, then colorized: odd presets hue 40, saturation 45,
// luminosity 1.2; even presets 35, 50, 1.1. Preset 3 at full size first adds black grain of
// level 50 (drawn from random).
TTextureResult AncientTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                              int preset, int sizeMode, TRandomGen& random = DefaultRandom());
// Every channel + Round((T.R - centre) x strength / 100); centre 190, 170 for preset 6, 120
// for preset 4 and presets above 6.
int SurfaceCentre(int preset);
TTextureResult SurfaceTexture(TImageEnView& view, TEffectProgress& progress, TIEBitmap& bitmap,
                              int preset, int sizeMode, int strength);
// wood (already stretched to the photo's size) := clamp(wood + Round((source.R - 185) x
// strength / 100)) per channel, over the overlap of the two.
void WoodBurnBlend(TIEBitmap& wood, const TIEBitmap& source, int sizeMode, int strength);

// ---- Rule passes -----------------------------------------------------------------------
// One pass of a rule over two 24-bit bitmaps of one size (the texture already stretched);
// the routines above load, stretch and call these.

// The gradient rule; with a progress sink, position = row before each row.
void MultiplyTextureRule(TIEBitmap& bitmap, const TIEBitmap& texture, TEffectProgress* progress = nullptr);
// offset[v] := Round((v - base) x strength / 100).
std::array<int, 256> RedOffsetTable(int base, int strength);
// Every channel + offset[T.R] (night, surface, light add).
void RedOffsetRule(TIEBitmap& bitmap, const TIEBitmap& texture, const std::array<int, 256>& offset);
// The spot rule with k = strength / 100.
void SpotTextureRule(TIEBitmap& bitmap, const TIEBitmap& texture, int strength);

// ---- Photo montage ---------------------------------------------------------------------

// The values of the montage page.
struct TMontageSettings {
  bool MixReady = true;   // a ready picture (else the file named in MixEdit)
  QString MixEdit;        // the picture file when MixReady is clear
  int MixMethod = 0;      // 0 pasted on a surface, 1 coloured pasting, 2 opaque, 3 soft
                          // (screen), 4 dark (darken), 5 light (lighten)
  int MixOp = 100;        // strength of methods 0 and 1, percent
  int MixPole = 3;        // margin, percent of the width
  bool MixBlur = true;    // soft photo edges through the centre mask
  bool MixLa = true;      // light grey field (192) around the photo, else 128
};

// The montage picture used when no ready picture is selected.
QString DefaultMontagePicture();
// The photo is the working view's current picture; readyPicture the full path chosen in the
// ready-picture window (empty: the default picture). On success the view's picture is the
// montage; on failure nothing changed and the result names the missing file (the page then
// shows "Пожалуйста, выберите изображение для монтажа.").
TTextureResult MontageEffect(TImageEnView& view, TEffectProgress& progress,
                             const TMontageSettings& settings, const QString& readyPicture);
// The margins of the photo inside the montage: m = Round(W x pole / 100) across, and the
// same down unless the height would keep no row, then (H - 1) div 2.
void MontageMargins(int w, int h, int pole, int& mx, int& my);
