// TImageEnProc: attachment, the operation frame, the undo and redo stores, the clipboard
// copy and the small colour helpers.
#include "imageops/imageenproc.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>

// ---------------------------------------------------------------------------------------
// The view side of the attachment

void TImageEnProc::RegisterViewHooks() {
  // The lambdas are written inside a member function, which lets them call the private HostGone
  // and HostBitmapChanged. The view side only needs these function slots and never the class
  // itself.
  TIEProcHost::ProcHooks.HostGone = [](TImageEnProc* p) { p->HostGone(); };
  TIEProcHost::ProcHooks.BitmapChanged = [](TImageEnProc* p) { p->HostBitmapChanged(); };
  TIEProcHost::ProcHooks.Create = [](TIEProcHost* owner, std::function<void(int)> onProgress,
                                     std::function<void()> onFinishWork) {
    auto* p = new TImageEnProc(owner);
    // The constructor uses the owner only to decide AutoUndo. This call does the attaching: it
    // drops the bitmap the constructor made and points FBitmap at the view's.
    p->SetAttachedImageEn(owner);
    p->AutoUndo = true;
    p->UndoLimit = 1;
    // Without a callback OnProgress stays empty, and ProgressFn relies on that to hand out an
    // empty function.
    if (onProgress)
      p->OnProgress = [f = std::move(onProgress)](TImageEnProc*, int percent) { f(percent); };
    if (onFinishWork) p->OnFinishWork = [f = std::move(onFinishWork)](TImageEnProc*) { f(); };
    return p;
  };
  TIEProcHost::ProcHooks.Destroy = [](TImageEnProc* p) { delete p; };
}

namespace {
// The comma expression runs the registration during static initialisation and yields true, so
// there is a value to store.
const bool kViewHooksRegistered = (TImageEnProc::RegisterViewHooks(), true);
}  // namespace

// ---------------------------------------------------------------------------------------
// Creation and attachment

TImageEnProc::TImageEnProc(TIEProcHost* owner)
    : AutoUndo(owner != nullptr), FOwnedBitmap(std::make_unique<TIEBitmap>()) {
  // FBitmap never owns anything. It points either at FOwnedBitmap or at the view's bitmap, so
  // every change of one must be followed by a change of the other.
  FBitmap = FOwnedBitmap.get();
}

TImageEnProc::~TImageEnProc() {
  // The view's list holds plain pointers, so this object must leave it before it dies, or the view
  // would later notify a dead object.
  Unregister();
  ClearUndo();
  ClearRedo();
}

// Removes this object from the view's list but leaves FHost set; the callers overwrite it or are
// destroying the object. An object that is not in the list is no problem, as the erase range is
// then empty.
void TImageEnProc::Unregister() {
  if (!FHost) return;
  auto& v = FHost->FProcs;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

// Leaving the old view first also covers attaching to the same view again: the object is removed
// and added once, so it is never listed twice. The undo and redo stores are kept across the
// change.
void TImageEnProc::SetAttachedImageEn(TIEProcHost* view) {
  Unregister();
  FHost = view;
  if (!view) {
    FOwnedBitmap = std::make_unique<TIEBitmap>();
    FBitmap = FOwnedBitmap.get();
    return;
  }
  FOwnedBitmap.reset();
  FBitmap = view->ProcBitmap();
  view->FProcs.push_back(this);
}

void TImageEnProc::HostBitmapChanged() {
  // FBitmap is a cached pointer, so it has to be fetched again whenever the view replaces its
  // bitmap.
  if (FHost) FBitmap = FHost->ProcBitmap();
}

void TImageEnProc::HostGone() {
  // The view's bitmap goes with the view: detach as if AttachedImageEn were set to none.
  FHost = nullptr;
  // FHost is already null here, so the view's list is not touched while the view is going away.
  // Operations continue on a fresh bitmap, and FBitmap is valid again.
  FOwnedBitmap = std::make_unique<TIEBitmap>();
  FBitmap = FOwnedBitmap.get();
}

// FBackground counts only while detached. Attaching or detaching does not carry the colour from
// one place to the other.
TColor TImageEnProc::Background() const { return FHost ? FHost->ProcBackground() : FBackground; }

void TImageEnProc::SetBackground(TColor c) {
  if (FHost)
    FHost->ProcSetBackground(c);
  else
    FBackground = c;
}

// ---------------------------------------------------------------------------------------
// Undo and redo

namespace {

// Turns a position counted from the newest entry into an index of a store kept oldest first. With
// 3 entries, position 0 gives index 2, position 2 gives 0, and position 3 gives -1.
int EntryIndex(size_t count, int position) {
  if (position < 0 || size_t(position) >= count) return -1;
  return int(count) - 1 - position;
}

}  // namespace

std::string TImageEnProc::UndoCaptions(int position) const {
  const int i = EntryIndex(FUndo.size(), position);
  return i < 0 ? std::string() : FUndo[size_t(i)].Caption;
}
std::string TImageEnProc::RedoCaptions(int position) const {
  const int i = EntryIndex(FRedo.size(), position);
  return i < 0 ? std::string() : FRedo[size_t(i)].Caption;
}
int TImageEnProc::UndoSource(int position) const {
  const int i = EntryIndex(FUndo.size(), position);
  // Source kinds start at 1, so 0 can only mean that there is no such entry.
  return i < 0 ? 0 : FUndo[size_t(i)].Kind;
}
int TImageEnProc::RedoSource(int position) const {
  const int i = EntryIndex(FRedo.size(), position);
  return i < 0 ? 0 : FRedo[size_t(i)].Kind;
}

// Fills an entry from the current state. On false the entry may be half filled (Kind is already
// set), so callers must discard it.
bool TImageEnProc::MakeEntry(int source, TEntry& entry) {
  entry.Kind = source;
  if (source == ieuImage) {
    if (!FBitmap || FBitmap->Width() < 2 || FBitmap->Height() < 2) return false;
    entry.Image = std::make_unique<TIEBitmap>(*FBitmap);
    // The layer index lets Restore put the picture back into the layer it came from, even if
    // another one is current by then. -1 means the working bitmap.
    entry.Layer = FHost ? FHost->ProcCurrentLayer() : -1;
    return true;
  }
  // These kinds are serialised by the view, so a detached object cannot save them.
  if (source >= ieuSelection && source <= ieuFullLayer)
    return FHost && FHost->ProcSaveState(source, entry.Stream);
  return false;
}

// Drops the oldest entries until one more fits. It loops because UndoLimit can be lowered at any
// time: with 5 entries and a limit now 2, four go and the push makes 2. Callers must have ruled
// out a limit of 0 or less, since the push happens regardless.
void TImageEnProc::PushEntry(std::vector<TEntry>& store, TEntry&& entry) {
  while (!store.empty() && int(store.size()) >= UndoLimit) store.erase(store.begin());
  store.push_back(std::move(entry));
}

void TImageEnProc::SaveUndo(int source) {
  if (UndoLimit <= 0) return;
  TEntry e;
  // The snapshot is made before the store is touched, so a refused one does not push out an older
  // entry.
  if (!MakeEntry(source, e)) return;
  PushEntry(FUndo, std::move(e));
  // The store's size cannot show that an entry was added: at limit 1 it is 1 before and after.
  // SaveUndoCaptioned compares this counter instead.
  ++FUndoSerial;
  // The handler runs before SaveUndoCaptioned sets the caption, so it sees the new entry with an
  // empty one.
  if (OnSaveUndo) OnSaveUndo(this, source);
}

void TImageEnProc::SaveUndoCaptioned(const std::string& caption, int source) {
  if (!FBitmap) return;
  // This size test applies to every kind here, while SaveUndo by itself applies it only to images.
  if (FBitmap->Width() < 2 || FBitmap->Height() < 2) return;
  const uint64_t serial = FUndoSerial;
  SaveUndo(source);
  // Caption only an entry this call added (a refused snapshot must not relabel an older one).
  if (FUndoSerial != serial && !FUndo.empty()) FUndo.back().Caption = caption;
}

void TImageEnProc::SaveRedo(int source) {
  // Kinds 1 to 4 are accepted; ieuFullLayer returns without storing anything. Unlike SaveUndo,
  // this raises no event and leaves FUndoSerial alone.
  if (UndoLimit <= 0 || source < ieuImage || source > ieuLayer) return;
  TEntry e;
  if (!MakeEntry(source, e)) return;
  PushEntry(FRedo, std::move(e));
}

void TImageEnProc::Restore(const TEntry& e) {
  if (e.Kind == ieuImage) {
    if (!e.Image) return;
    TIEBitmap* target = FBitmap;
    if (FHost && e.Layer >= 0 && FHost->ProcLayerCount() > 0) {
      // Layers may have been removed since the snapshot, so the index is limited to those present:
      // layer 5 with 3 layers left becomes 2.
      const int idx = std::clamp(e.Layer, 0, FHost->ProcLayerCount() - 1);
      if (TIEBitmap* lb = FHost->ProcLayerBitmap(idx)) target = lb;
    }
    // Assigns into the existing bitmap object, so pointers to it stay valid, and the entry keeps
    // its image for another restore.
    if (target) *target = *e.Image;
    NotifyImageChanged();
    return;
  }
  if (!FHost) return;
  FHost->ProcLoadState(e.Kind, e.Stream);
  if (e.Kind == ieuLayer || e.Kind == ieuFullLayer) FHost->ProcImageChanged();
}

void TImageEnProc::UndoAt(int position, bool saveRedo) {
  if (!FBitmap) return;
  const int i = EntryIndex(FUndo.size(), position);
  if (i < 0) return;
  // The redo snapshot must be taken before Restore overwrites the current state. It uses the
  // entry's kind, so it covers the same sort of data that is about to change. The undo entry
  // itself stays in its store.
  if (saveRedo) SaveRedo(FUndo[size_t(i)].Kind);
  Restore(FUndo[size_t(i)]);
}

void TImageEnProc::RedoAt(int position) {
  if (!FBitmap) return;
  const int i = EntryIndex(FRedo.size(), position);
  if (i < 0) return;
  Restore(FRedo[size_t(i)]);
}

void TImageEnProc::ClearOneRedo() {
  // The back of the store is the newest entry, the one Redo would use.
  if (!FRedo.empty()) FRedo.pop_back();
}

void TImageEnProc::ClearUndo() { FUndo.clear(); }
void TImageEnProc::ClearRedo() { FRedo.clear(); }

// ---------------------------------------------------------------------------------------
// The operation frame

bool TImageEnProc::EnsurePixelFormat(TIEPixelFormatSet formats) {
  if (!FBitmap) return false;
  const TIEPixelFormat current = FBitmap->PixelFormat();
  // An empty set means that any format will do.
  if (formats.Empty() || formats.Contains(current)) return true;
  if (!AutoConvertFormat) return false;
  const TIEPixelFormat target = IEChooseFormat(current, formats);
  if (target == ienull) return false;
  // The bitmap is converted in place, so FBitmap and the view keep pointing at the same object.
  FBitmap->SetPixelFormat(target);
  return true;
}

// The outputs are filled in even when the result is false: the box is then the whole bitmap, or
// all zeros without one.
bool TImageEnProc::GetSelectionBox(int& x1, int& y1, int& x2, int& y2, TIEMask*& mask) {
  mask = nullptr;
  x1 = y1 = 0;
  x2 = FBitmap ? FBitmap->Width() : 0;
  y2 = FBitmap ? FBitmap->Height() : 0;
  if (!FHost) return false;
  mask = FHost->ProcSelectionMask();
  if (!FHost->ProcSelectionActive() || !mask || mask->IsEmpty()) return false;
  x1 = mask->X1();
  y1 = mask->Y1();
  // The mask's last column and row are inclusive, while the box excludes its end. Columns 10 to 19
  // become x1 = 10, x2 = 20, a width of 10.
  x2 = mask->X2() + 1;
  y2 = mask->Y2() + 1;
  return true;
}

bool TImageEnProc::BeginOperation(TIEPixelFormatSet formats, const std::string& caption,
                                  TProcWork& work) {
  work = TProcWork{};
  if (!FBitmap) return false;
  // The snapshot comes before the format conversion, so undo also brings back the original pixel
  // format. BeginWholeOperation has the opposite order, and its snapshot holds the converted
  // bitmap.
  if (AutoUndo) SaveUndoCaptioned(caption, ieuImage);
  if (!EnsurePixelFormat(formats)) return false;
  int x1, y1, x2, y2;
  TIEMask* mask = nullptr;
  const bool selected = GetSelectionBox(x1, y1, x2, y2, mask);
  if (!selected) {
    // Without a selection the worker changes the working bitmap directly; X1 and Y1 keep their 0.
    work.Bitmap = FBitmap;
    work.X2 = FBitmap->Width();
    work.Y2 = FBitmap->Height();
    return true;
  }
  // Work on a copy of the selection's bounding box (clipped to the bitmap).
  x1 = std::clamp(x1, 0, FBitmap->Width());
  y1 = std::clamp(y1, 0, FBitmap->Height());
  // Using x1 as the lower bound keeps the width from going negative. In a bitmap 100 wide, a box
  // 90..130 becomes 90..100, and 120..130 becomes the empty 100..100.
  x2 = std::clamp(x2, x1, FBitmap->Width());
  y2 = std::clamp(y2, y1, FBitmap->Height());
  work.Copy = std::make_unique<TIEBitmap>();
  // An empty box leaves Copy unallocated but present, so IsCopy still holds and EndOperation skips
  // the merge instead of treating the work as done in place.
  if (x2 > x1 && y2 > y1) {
    work.Copy->Allocate(x2 - x1, y2 - y1, FBitmap->PixelFormat());
    // Pixels of this format are palette indices, so the copy needs the same palette for them to
    // mean the same colours.
    if (FBitmap->PixelFormat() == ie8p) work.Copy->SetPalette(FBitmap->Palette());
    FBitmap->CopyRectTo(*work.Copy, x1, y1, 0, 0, x2 - x1, y2 - y1, true);
    // The copy's alpha is merged back only when it is not fully opaque: know it exactly,
    // so an opaque picture stays marked opaque.
    if (work.Copy->HasAlphaChannel()) work.Copy->AlphaChannel().SyncFull();
  }
  work.Bitmap = work.Copy.get();
  work.Mask = mask;
  work.BoxX = x1;
  work.BoxY = y1;
  // The region is in the copy's own coordinates: picture pixel (x, y) is found at (x - BoxX, y -
  // BoxY).
  work.X2 = work.Copy->Width();
  work.Y2 = work.Copy->Height();
  return true;
}

void TImageEnProc::EndOperation(TProcWork& work) {
  if (work.IsCopy()) {
    if (work.Mask && FBitmap && !work.Copy->IsEmpty()) work.Mask->MergeInto(*FBitmap, *work.Copy);
    work.Copy.reset();
  }
  // Bitmap pointed into the copy just released. FinishWork is not called here, so an operation has
  // to call it separately.
  work.Bitmap = nullptr;
  NotifyImageChanged();
}

bool TImageEnProc::BeginWholeOperation(TIEPixelFormatSet formats, const std::string& caption) {
  if (!EnsurePixelFormat(formats)) return false;
  if (AutoUndo) SaveUndoCaptioned(caption, ieuImage);
  return true;
}

void TImageEnProc::EndWholeOperation(bool finishWork) {
  NotifyImageChanged();
  if (finishWork) FinishWork();
}

void TImageEnProc::NotifyImageChanged() {
  if (FHost) FHost->ProcImageChanged();
}

void TImageEnProc::FinishWork() {
  if (OnProgress) OnProgress(this, 100);
  if (OnFinishWork) OnFinishWork(this);
}

std::function<void(int)> TImageEnProc::ProgressFn() {
  // An empty function lets a kernel test for a listener once. The other result captures this
  // object and must not outlive it.
  if (!OnProgress) return {};
  return [this](int percent) { DoProgress(percent); };
}

// ---------------------------------------------------------------------------------------
// Colour helpers

int32_t TImageEnProc::SwapRedBlue(int32_t c) {
  // Works on an unsigned value so that the right shift brings in no sign bits. Example: 0x00112233
  // becomes 0x00332211.
  const uint32_t u = uint32_t(c);
  return int32_t(((u & 0xFFu) << 16) | (u & 0xFF00u) | ((u >> 16) & 0xFFu));
}

TRGB TImageEnProc::ColorToRGBTriple(TColor c) {
  const TColor rgb = ColorToRGB(c);
  return TRGB{uint8_t(GetBValue(rgb)), uint8_t(GetGValue(rgb)), uint8_t(GetRValue(rgb))};
}

// ---------------------------------------------------------------------------------------
// Clipboard

namespace {

// Writes low byte first whatever the machine's byte order. The buffer must already reach past the
// bytes written; only Append32 grows it.
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = uint8_t(v);
  b[at + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void Append32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

uint32_t PixelsPerMetre(double dpi) {
  // There are 39.3700787 inches in a metre: 96 dpi gives 3779.5, cut to 3779.
  const double v = dpi * 39.3700787;
  if (!std::isfinite(v) || v <= 0) return 0;
  // Converting a double beyond the 32-bit range is undefined in C++, so large values are capped
  // first.
  return v >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(v);
}

// The clipboard format names. The raw dump goes under the name the program registers for
// it, written as a Qt private MIME type (on Windows this is the registered clipboard format
// of that name).
const char* const kRawMime = "application/x-qt-windows-mime;value=\"IMAGEEN RAW FORMAT\"";
const char* const kBmpMime = "image/bmp";

}  // namespace

std::vector<uint8_t> TImageEnProc::PackedDib(const TIEBitmap& source, double dpiX, double dpiY) {
  const TIEPixelFormat f = source.PixelFormat();
  // These four formats can be stored as they are. Any other is converted to 24 bits on a copy, so
  // the source stays unchanged.
  const bool direct = f == ie1g || f == ie8p || f == ie8g || f == ie24RGB;
  TIEBitmap converted;
  if (!direct) {
    converted = source;
    converted.SetPixelFormat(ie24RGB);
  }
  const TIEBitmap& bmp = direct ? source : converted;
  const int bits = bmp.PixelFormat() == ie1g ? 1 : bmp.PixelFormat() == ie24RGB ? 24 : 8;
  const int w = bmp.Width(), h = bmp.Height();
  // Rounds the row up to whole 32-bit units. Ten 24-bit pixels are 240 bits, (240 + 31) / 32 = 8
  // units, so 32 bytes of which 30 carry pixels.
  const size_t rowLen = ((size_t(w) * size_t(bits) + 31) / 32) * 4;
  // A palette always has the full 2^bits entries: with "colours used" 0 a reader expects
  // that many, so a shorter palette of an ie8p bitmap is padded with black.
  const size_t paletteEntries = bits == 1 ? 2 : bits == 8 ? 256 : 0;
  // The zero fill supplies the row padding, the fourth byte of palette entries and the black of
  // missing ones.
  std::vector<uint8_t> dib(40 + paletteEntries * 4 + rowLen * size_t(h), 0);
  Put32(dib, 0, 40);
  Put32(dib, 4, uint32_t(w));
  // A positive height declares the rows bottom-up, which the row loop below must match.
  Put32(dib, 8, uint32_t(h));
  Put16(dib, 12, 1);
  Put16(dib, 14, uint16_t(bits));
  Put32(dib, 16, 0);  // no compression
  Put32(dib, 20, 0);  // image size 0
  Put32(dib, 24, PixelsPerMetre(dpiX));
  Put32(dib, 28, PixelsPerMetre(dpiY));
  Put32(dib, 32, 0);
  Put32(dib, 36, 0);
  size_t at = 40;
  if (bits == 1) {
    const uint8_t pal[8] = {0, 0, 0, 0, 255, 255, 255, 255};
    std::memcpy(&dib[at], pal, 8);
  } else if (bmp.PixelFormat() == ie8p) {
    const auto& pal = bmp.Palette();
    for (size_t i = 0; i < pal.size() && i < 256; ++i) {
      dib[at + i * 4] = pal[i].b;
      dib[at + i * 4 + 1] = pal[i].g;
      dib[at + i * 4 + 2] = pal[i].r;
    }
  } else if (bits == 8) {
    for (size_t i = 0; i < 256; ++i) dib[at + i * 4] = dib[at + i * 4 + 1] = dib[at + i * 4 + 2] = uint8_t(i);
  }
  at += paletteEntries * 4;
  // The bitmap's own row length may differ from the padded one; the smaller keeps the copy within
  // both rows.
  const size_t copyLen = std::min(rowLen, bmp.RowLen());
  for (int y = 0; y < h; ++y)
    std::memcpy(&dib[at + size_t(h - 1 - y) * rowLen], bmp.ScanLine(y), copyLen);
  return dib;
}

// The order and widths written here must stay in step with RawLoad, which reads the fields back
// one by one.
std::vector<uint8_t> TImageEnProc::RawDump(const TIEBitmap& bmp) {
  static const uint8_t kMagic[12] = {'T', 'I', 'E', 'B', 'I', 'T', 'M', 'A', 'P', 'R', 'A', 'W'};
  std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
  // This is only a capacity estimate. The alpha plane of a one-bit picture can exceed it, and the
  // vector then simply grows.
  out.reserve(32 + size_t(bmp.PaletteLength()) * 3 + bmp.RowLen() * size_t(bmp.Height()) * 2);
  Append32(out, uint32_t(bmp.Width()));
  Append32(out, uint32_t(bmp.Height()));
  Append32(out, uint32_t(bmp.PixelFormat()));
  Append32(out, uint32_t(bmp.PaletteLength()));
  for (const TRGB& c : bmp.Palette()) {
    out.push_back(c.b);
    out.push_back(c.g);
    out.push_back(c.r);
  }
  // RawLoad expects rows rounded up to whole bytes with no further padding, and alpha rows of one
  // byte per pixel, so RowLen must agree with that.
  for (int y = 0; y < bmp.Height(); ++y)
    out.insert(out.end(), bmp.ScanLine(y), bmp.ScanLine(y) + bmp.RowLen());
  const TIEBitmap* alpha = bmp.AlphaChannelIfAny();
  out.push_back(alpha ? 1 : 0);
  if (alpha) {
    out.push_back(alpha->Full() ? 1 : 0);
    for (int y = 0; y < alpha->Height(); ++y)
      out.insert(out.end(), alpha->ScanLine(y), alpha->ScanLine(y) + alpha->RowLen());
  }
  return out;
}

const char* TImageEnProc::RawClipboardFormat() { return kRawMime; }

bool TImageEnProc::RawLoad(const uint8_t* data, size_t size, TIEBitmap& bitmap) {
  size_t at = 0;
  auto take = [&](size_t n) -> const uint8_t* {
    // Since at never exceeds size, the subtraction cannot wrap, whereas at + n could. A failed
    // take does not advance.
    if (size - at < n) return nullptr;
    const uint8_t* p = data + at;
    at += n;
    return p;
  };
  auto take32 = [&](uint32_t& v) {
    const uint8_t* p = take(4);
    if (!p) return false;
    v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    return true;
  };
  if (!data) return false;
  const uint8_t* magic = take(12);
  if (!magic || std::memcmp(magic, "TIEBITMAPRAW", 12) != 0) return false;
  uint32_t w, h, format, palette;
  if (!take32(w) || !take32(h) || !take32(format) || !take32(palette)) return false;
  // The product is taken in 64 bits. The second limit matters for large squares: 30000 x 30000
  // passes the side limit but has 900 million pixels. The format number is checked before it is
  // cast to the enum.
  if (w > 30000 || h > 30000 || uint64_t(w) * h > 500000000ull || format >= uint32_t(kIEPixelFormatCount) ||
      palette > 256)
    return false;
  std::vector<TRGB> pal(palette);
  for (TRGB& c : pal) {
    const uint8_t* p = take(3);
    if (!p) return false;
    c = TRGB{p[0], p[1], p[2]};
  }
  const size_t rowLen = (size_t(w) * size_t(IEBitsPerPixel(TIEPixelFormat(format))) + 7) / 8;
  // A picture with no pixels takes 0 bytes here and still gets a non-null pointer, so it is not
  // mistaken for truncated data.
  const uint8_t* rows = take(rowLen * h);
  const uint8_t* hasAlpha = rows ? take(1) : nullptr;
  if (!rows || !hasAlpha || *hasAlpha > 1) return false;
  const uint8_t* full = nullptr;
  const uint8_t* alphaRows = nullptr;
  if (*hasAlpha) {
    full = take(1);
    alphaRows = full ? take(size_t(w) * h) : nullptr;
    if (!alphaRows) return false;
  }
  // Everything is built in a local bitmap and moved out at the end, after all checks have passed.
  TIEBitmap out;
  out.Allocate(int(w), int(h), TIEPixelFormat(format));
  if (!pal.empty()) out.SetPalette(std::move(pal));
  if (!out.IsEmpty())
    for (uint32_t y = 0; y < h; ++y) std::memcpy(out.ScanLine(int(y)), rows + size_t(y) * rowLen, rowLen);
  if (alphaRows && !out.IsEmpty()) {
    TIEBitmap& a = out.AlphaChannel();
    for (uint32_t y = 0; y < h; ++y) std::memcpy(a.ScanLine(int(y)), alphaRows + size_t(y) * w, w);
    a.SetFull(*full != 0);
  }
  bitmap = std::move(out);
  return true;
}

bool TImageEnProc::CopyToClipboard(bool withRawFormat) {
  if (!FBitmap || FBitmap->IsEmpty()) return false;
  // Qt's clipboard belongs to the GUI application object; with none, or only a QCoreApplication,
  // the copy is refused.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return false;
  const double dpiX = FHost ? FHost->ProcDpiX() : 96.0;
  const double dpiY = FHost ? FHost->ProcDpiY() : 96.0;
  const std::vector<uint8_t> dib = PackedDib(*FBitmap, dpiX, dpiY);

  // A BMP file is the packed bitmap behind a 14-byte file header.
  std::vector<uint8_t> header(14, 0);
  header[0] = 'B';
  header[1] = 'M';
  Put32(header, 2, uint32_t(14 + dib.size()));
  // The depth is read back from the packed header because PackedDib may have converted the picture
  // to 24 bits.
  const uint32_t bits = uint32_t(dib[14]) | uint32_t(dib[15]) << 8;
  const uint32_t paletteBytes = bits == 1 ? 8 : bits == 8 ? 1024 : 0;
  // Offset of the pixels in the file: 54 for 24 bits, 62 for 1 bit, 14 + 40 + 1024 = 1078 for 8
  // bits.
  Put32(header, 10, 14 + 40 + paletteBytes);
  QByteArray bmpFile(reinterpret_cast<const char*>(header.data()), qsizetype(header.size()));
  bmpFile.append(reinterpret_cast<const char*>(dib.data()), qsizetype(dib.size()));

  auto* mime = new QMimeData;
  QImage image;
  // If Qt cannot decode the bytes, only the plain image is left out; the BMP data is still
  // offered.
  if (image.loadFromData(bmpFile, "BMP")) mime->setImageData(image);
  mime->setData(kBmpMime, bmpFile);
  if (withRawFormat) {
    // Dumped from the working bitmap and not from the packed one, so the alpha plane and the
    // original pixel format survive.
    const std::vector<uint8_t> raw = RawDump(*FBitmap);
    mime->setData(kRawMime, QByteArray(reinterpret_cast<const char*>(raw.data()), qsizetype(raw.size())));
  }
  // The clipboard takes ownership of mime, so it must not be deleted here.
  clipboard->setMimeData(mime);
  return true;
}
