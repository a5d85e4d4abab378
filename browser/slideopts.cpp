/*
 * Loads and stores the slideshow settings and works out the run of slides. An unusable colour text
 * or effect number is replaced on reading, so callers need no checks of their own. Stepping
 * forward and back both end in Next, which moves one photo position and one effect counter kept in
 * the sequence.
 */
#include "browser/slideopts.h"

#include "platform/rtl/inifiles.h"
#include "platform/rtl/random.h"
#include "platform/rtl/sysutils.h"

TColor SlideColorFromText(const QString& text) {
  try {
    return StringToColor(text.trimmed());
  } catch (const std::exception&) {
    return clBlack;
  }
}

TSlideOptions ReadSlideOptions(const TCustomIniFile& ini) {
  TSlideOptions o;
  o.repeat = ini.ReadInteger("Slide", "Repeat", 0) == 1;
  o.hideCursor = ini.ReadInteger("Slide", "Cursor", 0) == 1;
  o.autoAdvance = ini.ReadInteger("Slide", "Auto", 0) == 1;
  o.time = ini.ReadInteger("Slide", "Time", 0);
  o.color = SlideColorFromText(ini.ReadString("Slide", "Color", "clBlack"));
  o.single = ini.ReadInteger("Slide", "Single", 0);
  // Random (-2), in order (-1) and 0 to 10 pass; a stored 11 or -3 becomes 0, so a non-negative
  // number is a valid index into TransitionNames.
  if (o.single < kSingleRandom || o.single >= kTransitionCount) o.single = 0;
  return o;
}

void WriteSlideOptions(TCustomIniFile& ini, const TSlideOptions& o) {
  ini.WriteInteger("Slide", "Repeat", o.repeat ? 1 : 0);
  ini.WriteInteger("Slide", "Cursor", o.hideCursor ? 1 : 0);
  ini.WriteInteger("Slide", "Auto", o.autoAdvance ? 1 : 0);
  ini.WriteInteger("Slide", "Time", o.time);
  ini.WriteString("Slide", "Color", ColorToString(o.color));
  ini.WriteInteger("Slide", "Single", o.single);
}

QStringList TransitionNames() {
  return {QString::fromUtf8("Растворение"),   QString::fromUtf8("Интерлейс"),
          QString::fromUtf8("Водопад"),       QString::fromUtf8("Выталкивание"),
          QString::fromUtf8("Перелистывание"), QString::fromUtf8("Скручивание"),
          QString::fromUtf8("Песок"),         QString::fromUtf8("Блоки"),
          QString::fromUtf8("Часы"),          QString::fromUtf8("Замещение"),
          QString::fromUtf8("Диагональ")};
}

int TSlideSequence::PickTransition(TRandomGen& random) {
  if (single_ >= 0) return single_;
  if (single_ == kSingleRandom) return random.Random(kTransitionCount);
  // After effect 10 the counter stands at 11, so the following call starts over at 0.
  if (inOrder_ >= kTransitionCount) inOrder_ = 0;
  return inOrder_++;
}

TSlideSequence::TStep TSlideSequence::Next(TRandomGen& random) {
  TStep step;
  // Taken before the photo search, so a step that finds no photo still uses up an effect of the
  // in-order run.
  step.transition = PickTransition(random);
  const int count = int(paths_.size());
  while (next_ < count && paths_[next_].toUpper().endsWith(".GIF")) ++next_;
  if (next_ < count) {
    step.photo = next_;
    ++next_;
  }
  if (next_ >= count) {
    if (repeat_) next_ = 0;
    else step.finished = true;
  }
  return step;
}

TSlideSequence::TStep TSlideSequence::Previous(TRandomGen& random) {
  // next_ points past the photo shown; two back is the one before it, never before the first.
  next_ = std::max(0, next_ - 2);
  // With index 2 on screen next_ was 3 and is now 1, so Next shows index 1 and leaves next_ at 2.
  return Next(random);
}
