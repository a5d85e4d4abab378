// TImageEnProc: the image-processing object of a view.
//
// Every operation works on the working bitmap: the bitmap of the attached view, or a bitmap
// the object owns when it is not attached. Operations share one frame:
//   BeginOperation: undo snapshot with a caption, pixel-format check and conversion, the
//                   selection box (work on a copy of the box when a selection is active);
//   the worker:     processes TProcWork::Bitmap over TProcWork's region;
//   EndOperation:   merges a box copy back through the selection mask, refreshes the view;
//   FinishWork:     progress 100 and OnFinishWork.
// Operations that ignore the selection use BeginWholeOperation / EndWholeOperation.
//
// Undo and redo stores keep their snapshots in memory. Position 0 is the newest entry.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imageops/proc_pixels.h"
#include "imageops/neighbourhood.h"
#include "imageops/resample.h"
#include "platform/ieimage/iebitmap.h"
#include "platform/ieimage/ieprochost.h"
#include "platform/rtl/colors.h"

// Undo source kinds.
enum : int {
  ieuImage = 1,
  ieuSelection = 2,
  ieuObject = 3,
  ieuLayer = 4,
  ieuFullLayer = 5,
};

// The work handed from BeginOperation to a worker and on to EndOperation.
struct TProcWork {
  TIEBitmap* Bitmap = nullptr;  // what the worker processes (the working bitmap or a box copy)
  int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;  // region: columns X1..X2-1, rows Y1..Y2-1
  TIEMask* Mask = nullptr;               // the selection mask when Bitmap is a box copy
  int BoxX = 0, BoxY = 0;                // where the copy came from
  std::unique_ptr<TIEBitmap> Copy;       // owns the box copy
  bool IsCopy() const { return Copy != nullptr; }
};

class TImageEnProc {
public:
  // With an owner (the view that creates the object) AutoUndo starts on; without, off.
  // The owner is not attached here: the view attaches through SetAttachedImageEn.
  explicit TImageEnProc(TIEProcHost* owner = nullptr);
  TImageEnProc(const TImageEnProc&) = delete;
  TImageEnProc& operator=(const TImageEnProc&) = delete;
  virtual ~TImageEnProc();

  // Installs the hooks through which views create their processing object (Proc: owned by
  // the view, attached to it, undo on with limit 1) and notify attached objects. Runs once
  // at start-up by itself; calling it again does no harm.
  static void RegisterViewHooks();

  // --- Attachment and working bitmap ------------------------------------------------------
  TIEProcHost* AttachedImageEn() const { return FHost; }
  void SetAttachedImageEn(TIEProcHost* view);
  // The bitmap operations work on: the view's, or the owned one when not attached.
  TIEBitmap* IEBitmap() const { return FBitmap; }

  // --- Properties -------------------------------------------------------------------------
  bool AutoUndo = false;
  int UndoLimit = 1;  // most entries each store keeps; 0 disables both stores
  bool AutoConvertFormat = true;
  TColor Background() const;
  void SetBackground(TColor c);

  // --- Events -----------------------------------------------------------------------------
  std::function<void(TImageEnProc* sender, int percent)> OnProgress;
  std::function<void(TImageEnProc* sender)> OnFinishWork;
  std::function<void(TImageEnProc* sender, int source)> OnSaveUndo;

  // --- Undo and redo ----------------------------------------------------------------------
  int UndoCount() const { return int(FUndo.size()); }
  int RedoCount() const { return int(FRedo.size()); }
  // Caption and kind of an entry; position 0 is the newest. Empty/0 outside the store.
  std::string UndoCaptions(int position) const;
  std::string RedoCaptions(int position) const;
  int UndoSource(int position) const;
  int RedoSource(int position) const;
  void SaveUndoCaptioned(const std::string& caption, int source = ieuImage);
  virtual void SaveUndo(int source = ieuImage);
  virtual void Undo(bool saveRedo = false) { UndoAt(0, saveRedo); }
  virtual void UndoAt(int position, bool saveRedo = false);
  virtual void SaveRedo(int source = ieuImage);
  virtual void ClearOneRedo();
  virtual void Redo() { RedoAt(0); }
  virtual void RedoAt(int position);
  void ClearUndo();
  void ClearRedo();

  // --- Clipboard and colour helpers -------------------------------------------------------
  // Puts the working bitmap on the clipboard as a device-independent bitmap (with a BMP file
  // and a plain image beside it for other programs) and, when withRawFormat, as the raw dump
  // under the private format. False when there is no bitmap or no clipboard.
  bool CopyToClipboard(bool withRawFormat = true);
  // The packed device-independent bitmap (header, palette, bottom-up rows padded to 4 bytes)
  // of a bitmap at the given resolution in dots per inch.
  static std::vector<uint8_t> PackedDib(const TIEBitmap& bitmap, double dpiX, double dpiY);
  // The raw dump of a bitmap: "TIEBITMAPRAW", then width, height, format and palette length
  // (32-bit little-endian), the palette (blue, green, red), the rows, a byte telling whether
  // an alpha plane follows and, if so, its full flag and rows.
  static std::vector<uint8_t> RawDump(const TIEBitmap& bitmap);
  // Reads a raw dump back (the paste side). False, with the bitmap unchanged, for anything
  // truncated, oversized or malformed.
  static bool RawLoad(const uint8_t* data, size_t size, TIEBitmap& bitmap);
  // The clipboard format the raw dump is placed under.
  static const char* RawClipboardFormat();
  static TRGB MakeRGB(uint8_t r, uint8_t g, uint8_t b) { return TRGB{b, g, r}; }
  // Exchanges the lowest and the third byte of a 24-bit colour and clears the top byte.
  static int32_t SwapRedBlue(int32_t c);
  // Resolves a colour, system colours included, to an RGB triple.
  static TRGB ColorToRGBTriple(TColor c);

  // --- The operation frame ----------------------------------------------------------------
  // Frame of operations that honour the selection. False: the operation must do nothing
  // more (no bitmap, or no accepted format); an undo snapshot already taken stays.
  bool BeginOperation(TIEPixelFormatSet formats, const std::string& caption, TProcWork& work);
  void EndOperation(TProcWork& work);
  // Frame of operations that work on the whole bitmap: format check, then the snapshot.
  bool BeginWholeOperation(TIEPixelFormatSet formats, const std::string& caption);
  void EndWholeOperation(bool finishWork = true);
  // Converts the working bitmap to a format of the set as the preference table says.
  bool EnsurePixelFormat(TIEPixelFormatSet formats);
  // The selection box and mask. False when not attached or nothing is selected; the mask is
  // handed back whenever the view has one.
  virtual bool GetSelectionBox(int& x1, int& y1, int& x2, int& y2, TIEMask*& mask);
  void NotifyImageChanged();
  virtual void FinishWork();
  void DoProgress(int percent) {
    if (OnProgress) OnProgress(this, percent);
  }
  // A progress callback for row kernels that raises OnProgress.
  std::function<void(int)> ProgressFn();

  // --- Colour operations ------------------------------------------------------------------
  void Contrast(int v);
  void AdjustBrightnessContrastSaturation(int brightness, int contrast, int saturation);
  void AdjustSaturation(int v);
  void AdjustTint(int degrees);
  void IntensityRGBall(int r, int g, int b);
  void Colorize(int hue, int saturation, double luminosityFactor);
  void Negative();
  void ConvertToGray();
  void WhiteBalance_coef(double red, double green, double blue);
  void ConvertTo(int colours, bool automaticBW = false);
  void ConvertToBWThreshold(int threshold);
  void ConvertTo24Bit();

  // --- Automatic corrections --------------------------------------------------------------
  void HistAutoEqualize();
  void WhiteBalance_AutoWhite();

  // --- Resampling, geometry, neighbourhood filters, shadows and fills ---------------------
  // (declared here by the geometry and filter units)
  // Resample: w or h -1 keeps the aspect ratio, 0 keeps that side (imageops/resample.h).
  void Resample(int newWidth, int newHeight, TResampleFilter filter);
  // Rotate by degrees, counter-clockwise; background -1 is Background().
  void Rotate(double angle, bool antialias = true, bool quality = false, TColor background = -1);
  void Flip(int direction);  // 0 left to right, 1 top to bottom
  void Blur(double sigma);
  void Sharpen(int intensity = 10, int neighbourhood = 4);
  void MedianFilter(int windowWidth, int windowHeight, int offset, int scale, int sharpness,
                    int threshold, int mode);
  void Sobel();
  void ApplyFilter(const TGraphFilter& kernel);
  void ApplyFilterPreset(int preset);
  void Wave(int amplitude, int wavelength, int phase, bool reflective);
  void AddSoftShadow(int offsetX, int offsetY, double radius, bool enlarge = true,
                     TColor colour = clBlack, int intensity = 100);
  void Fill(int32_t rgb);  // red * 65536 + green * 256 + blue
  void FillColor(TColor colour);

  // --- End of operations ------------------------------------------------------------------

private:
  friend class TIEProcHost;
  struct TEntry {
    int Kind = ieuImage;
    std::string Caption;
    std::unique_ptr<TIEBitmap> Image;  // kind 1
    int Layer = -1;                    // kind 1: the view's current layer when taken
    std::vector<uint8_t> Stream;       // kinds 2 to 5
  };
  bool MakeEntry(int source, TEntry& entry);
  void Restore(const TEntry& entry);
  void PushEntry(std::vector<TEntry>& store, TEntry&& entry);
  void HostGone();
  void HostBitmapChanged();
  void Unregister();

  TIEProcHost* FHost = nullptr;
  TIEBitmap* FBitmap = nullptr;
  std::unique_ptr<TIEBitmap> FOwnedBitmap;
  TColor FBackground = clBlack;
  std::vector<TEntry> FUndo;  // oldest first
  std::vector<TEntry> FRedo;
  uint64_t FUndoSerial = 0;  // counts entries added to the undo store
};

// The 24-bit rows of a bitmap for the row kernels of imageops/proc_pixels.h.
inline TRgbRows RgbRowsOf(TIEBitmap& bitmap) {
  if (bitmap.IsEmpty()) return TRgbRows{};
  return TRgbRows{bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(),
                  std::ptrdiff_t(bitmap.RowLen())};
}
