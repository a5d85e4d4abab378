// TIEProcHost: what the processing object (TImageEnProc, one layer up) needs from the view
// it works on. The image view implements it; the processing object registers itself with
// the view it is attached to, and the view tells it when its bitmap is replaced
// (ProcHostBitmapChanged) and, from this base's destructor, when it goes away.
//
// This layer only knows TImageEnProc by name: the two notifications reach it through hooks
// that the processing layer installs (TIEProcHost::ProcHooks).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ieimage/iebitmap.h"
#include "platform/rtl/colors.h"

class TImageEnProc;

class TIEProcHost {
public:
  TIEProcHost() = default;
  TIEProcHost(const TIEProcHost&) = delete;
  TIEProcHost& operator=(const TIEProcHost&) = delete;
  virtual ~TIEProcHost();

  // The bitmap being processed (the current layer's); null when the view has no image.
  virtual TIEBitmap* ProcBitmap() = 0;
  // The selection mask (may be returned even when nothing is selected) and whether a
  // selection is active.
  virtual TIEMask* ProcSelectionMask() { return nullptr; }
  virtual bool ProcSelectionActive() const { return false; }
  // Layers, for restoring bitmap snapshots into the layer they were taken from. A view
  // without layers answers 0 and -1.
  virtual int ProcLayerCount() const { return 0; }
  virtual int ProcCurrentLayer() const { return -1; }
  virtual TIEBitmap* ProcLayerBitmap(int /*index*/) { return nullptr; }
  // Refreshes the view and raises its image-change notification (OnImageChange).
  virtual void ProcImageChanged() {}
  // The view's background colour (Rotate's fill colour).
  virtual TColor ProcBackground() const { return clBlack; }
  virtual void ProcSetBackground(TColor) {}
  // Resolution in dots per inch (written into the clipboard bitmap).
  virtual double ProcDpiX() const { return 96; }
  virtual double ProcDpiY() const { return 96; }
  // Undo kinds 2 to 5 (selection, vector objects, layer properties, layer properties with
  // the current layer's pixels): the view writes its state into a byte stream and reads it
  // back. A view that keeps no such state answers false and stores nothing.
  virtual bool ProcSaveState(int /*kind*/, std::vector<uint8_t>& /*stream*/) { return false; }
  virtual void ProcLoadState(int /*kind*/, const std::vector<uint8_t>& /*stream*/) {}

  // To be called by the view after it replaced its bitmap.
  void ProcHostBitmapChanged();

  // Installed by the processing layer: HostGone tells an attached object that its view is
  // going away, BitmapChanged that the view's bitmap was replaced; Create makes the
  // processing object a view owns (attached to it, its progress and finish notifications
  // passed on to the two callbacks) and Destroy frees it.
  struct TProcHooks {
    void (*HostGone)(TImageEnProc*) = nullptr;
    void (*BitmapChanged)(TImageEnProc*) = nullptr;
    TImageEnProc* (*Create)(TIEProcHost* owner, std::function<void(int percent)> onProgress,
                            std::function<void()> onFinishWork) = nullptr;
    void (*Destroy)(TImageEnProc*) = nullptr;
  };
  static TProcHooks ProcHooks;

private:
  friend class TImageEnProc;
  std::vector<TImageEnProc*> FProcs;
};
