// The progress bar an effect routine steps while it works (the catalogue window passes its
// wait bar; tests pass a recorder; quiet callers pass NoEffectProgress()).
#pragma once

class TEffectProgress {
public:
  virtual ~TEffectProgress() = default;
  virtual void SetVisible(bool visible) { (void)visible; }
  virtual void SetMax(int max) { (void)max; }
  virtual void SetPosition(int position) { (void)position; }
};

// The progress flag the catalogue passes for a full-size run with progress.
inline constexpr int kProgressFlag = 33;

// A bar that shows nothing.
TEffectProgress& NoEffectProgress();

// Puts a bar back to its resting state when it goes out of scope: position 0, maximum 100,
// hidden. Routines hold one so that every return path leaves the bar the same way.
class TEffectProgressReset {
public:
  explicit TEffectProgressReset(TEffectProgress& p) : FProgress(p) {}
  ~TEffectProgressReset() {
    FProgress.SetPosition(0);
    FProgress.SetMax(100);
    FProgress.SetVisible(false);
  }
  TEffectProgressReset(const TEffectProgressReset&) = delete;
  TEffectProgressReset& operator=(const TEffectProgressReset&) = delete;

private:
  TEffectProgress& FProgress;
};
