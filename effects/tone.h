// Tone classes of the levels and curves dialogs: a per-channel lookup table and its
// application to 32-bit bitmaps, the histogram, the levels record with its automatic
// stretch and transfers, the levels tool that owns a source copy and draws the sliders, and
// the colour bar that paints gradient strips. No windows, no global state.
//
// Channel numbers everywhere: 0 value (brightness), 1 red, 2 green, 3 blue, 4 alpha.
//
// Rounding: the transfers and the table build round halves up (integer part of x + 0.5);
// everything else rounds halves to even.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gr32/bitmap32.h"

// ---- Lookup table ------------------------------------------------------------------------

// One 256-entry table per channel. With three channels, table 0 maps red, 1 green, 2 blue.
struct TGimpLut {
  std::vector<std::array<uint8_t, 256>> Luts;
  int NChannels() const { return int(Luts.size()); }
  // n identity tables.
  void SetIdentity(int channels);
};

// Sets dest to source's size and writes every pixel through the table; the alpha byte is
// kept. Channels the table does not have (fewer than three tables) pass unchanged. dest may
// be source itself.
void GimpLutApply(const TGimpLut& lut, const TBitmap32& source, TBitmap32& dest);

// ---- Histogram ---------------------------------------------------------------------------

class TGimpHistogram32 {
public:
  TGimpHistogram32();

  // Four channels: counts of red, green, blue and of max(R, G, B) as the value.
  void Calculate(const TBitmap32& bitmap);
  // Sum of the counts from..to (both clamped to 0..255); 0 when to < from, when nothing was
  // counted or when the channel is not present.
  double Count(int channel, int from, int to) const;
  // One count; 0 outside the channels and bins.
  double Value(int channel, int bin) const;
  int NChannels() const { return int(FCounts.size()); }

  // Fills the drawing bitmap with the background, then draws one bar per column: the
  // largest count m of the column's bins, h := Round(m * (H - 1) / M) with M the channel's
  // largest count; the bar covers the h rows above the bottom edge (rows H - h .. H - 1).
  void Draw(int channel);

  TBitmap32& Bitmap() { return FBitmap; }
  const TBitmap32& Bitmap() const { return FBitmap; }
  TColor32 Color = 0xFFBFBFBFu;
  TColor32 BackgroundColor = 0xFFFFFFFFu;

private:
  // Counts are doubles: a float count stops growing at 2^24.
  std::vector<std::array<double, 256>> FCounts;
  TBitmap32 FBitmap;
};

// ---- Levels ------------------------------------------------------------------------------

class TLevels {
public:
  static constexpr int kChannels = 5;

  TLevels();

  std::array<double, kChannels> Gamma{};
  std::array<int, kChannels> LowInput{};
  std::array<int, kChannels> HighInput{};
  std::array<int, kChannels> LowOutput{};
  std::array<int, kChannels> HighOutput{};
  // The input transfer of each channel (paints the input bar), made by CalculateTransfers.
  std::array<std::array<uint8_t, 256>, kChannels> Input{};

  // Gamma 1, inputs 0..255, outputs 0..255. Channels outside 0..4 are ignored.
  void ResetChannel(int channel);
  void ResetAll();
  // Colour image: resets the value channel and stretches red, green and blue; otherwise
  // stretches the value channel.
  void Auto(const TGimpHistogram32& histogram, bool colour);
  // Clips about 0.6 % of the pixels at each end of the channel's histogram. An empty channel
  // gives inputs 0 and 0.
  void Stretch(const TGimpHistogram32& histogram, int channel);
  void CalculateTransfers();
  // The levels function of channel k of an n-channel image for v in 0..1: a colour channel
  // passes its own levels and then the value levels; the alpha of 2- and 4-channel images
  // passes unchanged.
  double LutValue(int nChannels, int channel, double value) const;
};

// ---- Levels tool -------------------------------------------------------------------------

class TGimpLevelsTool32 {
public:
  // Active slider numbers, also the order of SliderPos.
  enum : int { sLowInput = 0, sGamma = 1, sHighInput = 2, sLowOutput = 3, sHighOutput = 4 };

  explicit TGimpLevelsTool32(const TBitmap32& source);

  TGimpLut Lut;
  int Color = 1;          // 1: a colour image
  int Channel = 0;        // the active channel
  int ActiveSlider = 0;   // one of the s... numbers
  // The x positions of the five sliders, written by the Draw...Sliders calls.
  std::array<int, 5> SliderPos{};

  TLevels& Levels() { return *FLevels; }
  const TBitmap32& Source() const { return FSource; }

  // Builds the three-channel table from the levels and writes the source through it into
  // dest.
  void Map(TBitmap32& dest);
  void BuildLut(int nChannels = 3);

  void ResetAll() { FLevels->ResetAll(); }
  void ResetChannel() { FLevels->ResetChannel(Channel); }
  void Auto(const TGimpHistogram32& histogram) { FLevels->Auto(histogram, Color != 0); }
  void CalculateTransfers() { FLevels->CalculateTransfers(); }

  // The active channel's settings.
  double GetGamma() const;
  void SetGamma(double v);
  int GetLowInput() const;
  void SetLowInput(int v);
  int GetHighInput() const;
  void SetHighInput(int v);
  int GetLowOutput() const;
  void SetLowOutput(int v);
  int GetHighOutput() const;
  void SetHighOutput(int v);

  // Draws the slider triangles on a canvas bitmap whose clip rectangle is its bounds, with
  // a border (3 in the dialog), and records their x positions: input sliders low (black),
  // gamma (grey) and high (white); output sliders low (black) and high (white).
  void DrawInputSliders(TBitmap32& canvas, int border);
  void DrawOutputSliders(TBitmap32& canvas, int border);

private:
  int Ch() const;
  TBitmap32 FSource;
  std::unique_ptr<TLevels> FLevels;
};

// A slider triangle with its tip at (x, 12): rows 12..19, filled with fill, outlined in black.
void DrawSliderTriangle(TBitmap32& canvas, int x, TColor32 fill);

// ---- Colour bar --------------------------------------------------------------------------

class TGimpColorBar32 {
public:
  struct TTriple {
    uint8_t R = 0, G = 0, B = 0;
    friend bool operator==(const TTriple&, const TTriple&) = default;
  };

  TGimpColorBar32();

  // Ramp from black to white (channels 0, 4, 5 and anything unknown), to red (1), green (2)
  // or blue (3).
  void SetChannel(int channel);
  // Entry i := (Round(i r), Round(i g), Round(i b)) for r, g, b in 0..1.
  void SetColor(double r, double g, double b);
  void SetBuffers(const uint8_t* red, const uint8_t* green, const uint8_t* blue);
  // Writes the colours (alpha bytes kept). Horizontal: pixel (x, y) takes entry
  // x * 256 div width on every row, or only the upper half of the rows when the half flag is
  // set; a draw with the flag clear sets it. Vertical: entry 255 - (y * 256 div height), the
  // bright end at the top.
  void Draw(TBitmap32& bitmap);

  std::array<TTriple, 256> Buffer{};
  int Orientation = 0;  // 0 horizontal, 1 vertical
  bool Half = false;
};
