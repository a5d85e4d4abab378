// The geometric and preset routines report rows through TProgressSink; the catalogue and the
// texture routines drive the wait bar through TEffectProgress. This adapter lets one bar serve
// both until the routines share one interface.
#pragma once

#include "effects/effectprogress.h"
#include "effects/progresssink.h"

class TEffectProgressSink : public TProgressSink {
public:
  explicit TEffectProgressSink(TEffectProgress& bar) : FBar(bar) {}
  void Begin(int maximum) override {
    FBar.SetVisible(true);
    FBar.SetMax(maximum);
    FBar.SetPosition(0);
  }
  void Position(int position) override { FBar.SetPosition(position); }
  void End() override {
    FBar.SetPosition(0);
    FBar.SetMax(100);
    FBar.SetVisible(false);
  }

private:
  TEffectProgress& FBar;
};
