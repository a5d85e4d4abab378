#include "platform/ieimage/ieprochost.h"

TIEProcHost::TProcHooks TIEProcHost::ProcHooks;

TIEProcHost::~TIEProcHost() {
  // Objects still attached fall back to bitmaps of their own. Only the processing layer
  // attaches objects, and it installs the hooks before it does.
  const std::vector<TImageEnProc*> procs = FProcs;
  if (ProcHooks.HostGone)
    for (TImageEnProc* p : procs) ProcHooks.HostGone(p);
}

void TIEProcHost::ProcHostBitmapChanged() {
  if (!ProcHooks.BitmapChanged) return;
  for (TImageEnProc* p : FProcs) ProcHooks.BitmapChanged(p);
}
