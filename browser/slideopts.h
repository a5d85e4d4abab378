// The slideshow's options ("Confyg.ini" [Slide]) and the order of its slides and
// transitions, without a window.
#pragma once

#include "platform/rtl/colors.h"

#include <QString>
#include <QStringList>

class TCustomIniFile;
class TRandomGen;

constexpr int kTransitionCount = 11;
constexpr int kSingleRandom = -2;
constexpr int kSingleInOrder = -1;

struct TSlideOptions {
  bool repeat = false;
  bool hideCursor = false;
  bool autoAdvance = false;
  int time = 0;  // seconds as stored
  TColor color = clBlack;
  int single = 0;  // kSingleRandom, kSingleInOrder or a transition 0..10

  // Seconds between slides: a stored time below 1 counts as 1.
  int IntervalSeconds() const { return time < 1 ? 1 : time; }
};

TSlideOptions ReadSlideOptions(const TCustomIniFile& ini);
void WriteSlideOptions(TCustomIniFile& ini, const TSlideOptions& options);
// The colour of a stored colour text; black when it is no colour.
TColor SlideColorFromText(const QString& text);

// The names of the eleven transitions, in list order.
QStringList TransitionNames();

// Which photo and which transition come next. Paths are those of the browse grid.
class TSlideSequence {
public:
  TSlideSequence(QStringList paths, int single, bool repeat)
      : paths_(std::move(paths)), single_(single), repeat_(repeat) {}

  // What showing the next slide does.
  struct TStep {
    int transition = 0;  // the transition to run
    int photo = -1;      // the photo to show, -1 when none (all remaining were skipped)
    bool finished = false;  // the show ends after this step
  };
  // Picks the transition, skips GIF files, then advances past the photo shown; at the end of
  // the list it starts again with repeat or finishes.
  TStep Next(TRandomGen& random);
  // The photo shown before the current one (the first stays the first).
  TStep Previous(TRandomGen& random);
  int NextPhoto() const { return next_; }
  int NextInOrder() const { return inOrder_; }

private:
  int PickTransition(TRandomGen& random);
  QStringList paths_;
  int single_;
  bool repeat_;
  int next_ = 0;
  int inOrder_ = 0;
};
