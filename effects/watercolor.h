// The watercolor engine: every pixel pushes its colour along short diagonal paper steps into
// its neighbours for N iterations; each pixel keeps the largest colour that reached it (or
// the smallest, where it holds less water than pigment); the result is widened by one pixel
// and smoothed over the 8-neighbourhood.
//
// Colours are TBitmap32 words compared as unsigned numbers (alpha, then red, green, blue).
// Directions, with s the step: 0 up-left, 1 down-left, 2 down-right, 3 up-right.
//
// Memory: a pixel's four received colours are either the value of the last mix or the colour
// of the pixel that pushed into it, so each is stored as the distance of its pusher (4 bits,
// 0 = the mix value) and resolved when mixing. A pixel takes 14 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gr32/bitmap32.h"

class QObject;
class TRandomGen;

struct TWaterSetting {
  bool DifferenceColor = false;    // mix by the ratio of water to pigment
  bool WaterMode = false;          // every push costs the source one unit of water
  bool WaterTransferMode = false;  // water moves with the colour
  bool PigmentMode = false;        // pigment moves with the colour
  bool RandomPaper = false;        // steps drawn at random (0..HeightPaper) instead of fixed
  uint8_t HeightPaper = 1;         // 1..8
  bool RandomPigment = false;
  int16_t DifferencePigment = 0;   // -15..15
  bool RandomWater = false;
  int16_t DifferenceWater = 0;     // -15..15
};

// "Preset1" .. "Preset4".
extern const TWaterSetting kWaterPresets[4];

// The paper textures, tiled over the picture: Map[row mod rows][column mod columns].
inline constexpr int kWaterMapRows = 163, kWaterMapColumns = 197;
inline constexpr int kPigmentMapRows = 220, kPigmentMapColumns = 240;
uint8_t WaterMap(int row, int column);
uint8_t PigmentMap(int row, int column);

// Pigment a push carries for a pixel holding w water: 1 below 26, 2 for 26..37, 1 for 38,
// 3 from 39.
int PigmentPortion(int w);
TColor32 MaxColor(const TColor32 colours[4]);
TColor32 MinColor(const TColor32 colours[4]);

// The particle grid of one run.
class TWaterGrid {
public:
  TWaterGrid(int width, int height, const TWaterSetting& setting);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

  // Water and pigment of every pixel from the paper textures and their offsets.
  void FillWaterAndPigment(TRandomGen& random);
  // Colours from the picture; every received colour := the pixel's colour; the steps drawn.
  void LoadColours(const TBitmap32& picture, TRandomGen& random);
  // One iteration: the move phase, then the mix phase.
  void MovePhase();
  void MixPhase();
  // keepArrivals: the pushes stay recorded for the next iteration (see StaticPushes).
  void MixPhase(bool keepArrivals);
  // True when no setting moves water or pigment: then every iteration pushes alike.
  bool StaticPushes() const {
    return !FSetting.WaterMode && !FSetting.WaterTransferMode && !FSetting.PigmentMode;
  }
  // The push of the pixel at (row, column) in direction k with colour c.
  void MoveParticle(int row, int column, int k, TColor32 c);
  // The dilation and smoothing passes into the picture (which must be of the grid's size).
  void Finish(TBitmap32& picture);

  TColor32 Colour(int row, int column) const { return FColour[Index(row, column)]; }
  TColor32 Received(int row, int column, int k) const;
  int Steps(int row, int column, int k) const { return (FMeta[Index(row, column)].Steps >> (4 * k)) & 15; }
  void SetSteps(int row, int column, int k, int s);
  uint8_t WaterCount(int row, int column) const { return FMeta[Index(row, column)].Water; }
  uint8_t PigmentCount(int row, int column) const { return FMeta[Index(row, column)].Pigment; }
  void SetWaterCount(int row, int column, uint8_t w) { FMeta[Index(row, column)].Water = w; }
  void SetPigmentCount(int row, int column, uint8_t p) { FMeta[Index(row, column)].Pigment = p; }

private:
  struct TMeta {
    uint16_t Steps;     // 4 bits per direction
    uint16_t Arrivals;  // 4 bits per direction: distance of the pusher, 0 = the mix value
    uint8_t Water;
    uint8_t Pigment;
  };
  static_assert(sizeof(TMeta) == 6);
  // A zero-filled array of width x height items. A 24-megapixel grid takes hundreds of
  // megabytes: its rows are zeroed (and their pages first touched) on every core.
  template <class T> class TArray {
  public:
    void Reset(int width, int height);
    T& operator[](size_t i) { return p_[i]; }
    const T& operator[](size_t i) const { return p_[i]; }
    T* data() { return p_.get(); }
    const T* data() const { return p_.get(); }

  private:
    std::unique_ptr<T[]> p_;
  };
  size_t Index(int row, int column) const { return size_t(row) * size_t(FWidth) + size_t(column); }
  // The received colour of slot k, reading pushers' colours from `colourOf`.
  template <class F>
  TColor32 ResolveSlot(int row, int column, int k, const F& colourOf) const;
  // Mixes row y of the chunk of rows start..end-1 in place; ring keeps the pre-mix colours
  // of the chunk's rows above y, and neighbourEdge(0, i) / neighbourEdge(1, i) give the pre-mix
  // row i of the next chunk's first rows / of the previous chunk's last HeightPaper rows.
  template <class F>
  void MixRow(int y, int start, int end, std::vector<TColor32>& ring, const F& neighbourEdge, bool keepArrivals);

  int FWidth, FHeight;
  TWaterSetting FSetting;
  TArray<TColor32> FColour;
  TArray<TColor32> FMixed;  // the value all four received colours held after the last mix
  TArray<TMeta> FMeta;
};

// NeighbourMax of every pixel: the largest colour among its inside 8 neighbours (0 when it has
// none).
void NeighbourhoodMax(const TColor32* colours, int width, int height, TColor32* out);
// The smoothed colour of (x, y) from the NeighbourMax values: its own NeighbourMax when at least
// 2 inside neighbours share it, else the rounded mean of the neighbours' values with alpha 255;
// `own` (the pixel's colour) when it has no neighbour at all.
TColor32 SmoothPixel(const TColor32* neighbourMax, int width, int height, int x, int y, TColor32 own);

// A whole run on a picture with N iterations.
void Watercolor(TBitmap32& picture, const TWaterSetting& setting, int iterations, TRandomGen& random);

// The engine object of the watercolor command (never shown). Its work picture is set by the
// caller; RunClick turns it into a watercolor with the selected preset ("Preset1") and the
// detail level as the number of iterations.
class TMainWater {
public:
  TMainWater();
  TBitmap32& Bitmap() { return FPicture; }
  // The main window's detail level (1..12); 1 when not set.
  std::function<int()> DetailLevel;
  int PresetIndex = 0;
  void GetSetting(TWaterSetting& setting) const;
  // Shows "Изображение не загружено" for an empty picture.
  void RunClick(QObject* sender);

private:
  TBitmap32 FPicture;
};

extern TMainWater* MainWater;
