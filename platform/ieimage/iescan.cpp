/*
 * Turns a device's option descriptors into TScanOption records, converts values between what a
 * person enters and the bytes the device takes, and joins scanned frames into one 24-bit picture.
 * Values on their way to the device pass through ScanConstrain inside ScanValueBytes, and the
 * preview settings use the same options and the area found by ScanFindArea. The picture side is
 * TScanAssembler, whose state ties its calls to an order: BeginFrame, Append as often as data
 * comes, EndFrame, the same again for further colour frames, then TakePicture. ConvertLine writes
 * whole lines into a shared R, G, B buffer, so separate colour frames fill the same rows one
 * channel at a time. Nothing here talks to a device.
 */
#include "platform/ieimage/iescan.h"

#include "platform/ieimage/ieio.h"

#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

// A double holds both limits of the 32-bit word exactly, so clamping against them loses nothing.
constexpr double kWordMin = double(std::numeric_limits<SANE_Word>::min());
constexpr double kWordMax = double(std::numeric_limits<SANE_Word>::max());

// SANE's strings may be null; these become empty text.
QString Text(SANE_String_Const s) { return s ? QString::fromUtf8(s) : QString(); }

// A flag counts as 1 or 0, and a text or NaN as 0, so the clamping and rounding that follow get a
// real number.
double Number(const TScanValue& value) {
  if (const auto* d = std::get_if<double>(&value)) return std::isnan(*d) ? 0.0 : *d;
  if (const auto* b = std::get_if<bool>(&value)) return *b ? 1.0 : 0.0;
  return 0.0;
}

// The nearest whole number that a SANE word holds.
double WholeWord(double d) { return std::clamp(std::nearbyint(d), kWordMin, kWordMax); }

// The longest start of `text` whose UTF-8 form fits `bytes` bytes, cut between characters.
QString FitUtf8(const QString& text, int bytes) {
  // ScanConstrain passes size - 1, which is -1 for an option without storage; that gives an empty
  // text.
  if (bytes <= 0) return {};
  QByteArray utf8 = text.toUtf8();
  if (utf8.size() <= bytes) return text;
  // The byte at `cut` is the first one dropped. With "añ" (3 bytes) and room for 2, that byte is
  // the second half of "ñ", so the cut moves back to 1 and "a" is left.
  int cut = bytes;
  // Step back over continuation bytes so no character is split.
  while (cut > 0 && (uint8_t(utf8[cut]) & 0xC0) == 0x80) --cut;
  return QString::fromUtf8(utf8.left(cut));
}

// The result points into `options`, so it holds only while that vector is unchanged. Null when no
// option has the name; the first one wins when several do.
const TScanOption* Named(const std::vector<TScanOption>& options, const char* name) {
  for (const TScanOption& o : options)
    if (o.name == QLatin1String(name)) return &o;
  return nullptr;
}

// Takes null too, so the result of Named can be passed in unchecked.
bool Usable(const TScanOption* o) {
  return o && o->active && o->settable && o->Count() == 1 &&
         (o->type == TScanValueType::Int || o->type == TScanValueType::Fixed || o->type == TScanValueType::Bool);
}

// Scales with rounding instead of dropping the low byte: 255 gives 1, where a shift would give 0,
// and 65535 gives 255. The largest sum, 65535 * 255 + 32767, fits 32 bits.
uint8_t From16(uint16_t v) { return uint8_t((uint32_t(v) * 255u + 32767u) / 65535u); }

}  // namespace

SANE_Word ScanFixedFromDouble(double value) {
  // NaN has to go first: it fails every comparison, so the next test would turn it into the
  // largest word.
  if (std::isnan(value)) return 0;
  const double scaled = value * 65536.0;
  // The limits are tested before the cast because casting a double outside the word's range is
  // undefined. Infinities end here too. Within them, 21.5 becomes 1409024.
  if (!(scaled < kWordMax)) return std::numeric_limits<SANE_Word>::max();
  if (!(scaled > kWordMin)) return std::numeric_limits<SANE_Word>::min();
  return SANE_Word(std::nearbyint(scaled));
}

double ScanFixedToDouble(SANE_Word word) { return double(word) / 65536.0; }

int TScanOption::Count() const {
  switch (type) {
    case TScanValueType::Bool:
    case TScanValueType::Int:
    // A size of 16 gives 4 values. A size below one word still counts as one value.
    case TScanValueType::Fixed: return std::max(1, size / int(sizeof(SANE_Word)));
    case TScanValueType::String: return 1;
    default: return 0;
  }
}

// Copies the texts and lists out of the descriptor, so the result does not depend on SANE's memory
// afterwards. An option whose constraint pointer is null keeps TScanConstraint::None.
TScanOption ScanOptionFromSane(int index, const SANE_Option_Descriptor& d) {
  TScanOption o;
  o.index = index;
  o.name = Text(d.name);
  o.title = Text(d.title);
  o.desc = Text(d.desc);
  switch (d.type) {
    case SANE_TYPE_BOOL: o.type = TScanValueType::Bool; break;
    case SANE_TYPE_INT: o.type = TScanValueType::Int; break;
    case SANE_TYPE_FIXED: o.type = TScanValueType::Fixed; break;
    case SANE_TYPE_STRING: o.type = TScanValueType::String; break;
    case SANE_TYPE_BUTTON: o.type = TScanValueType::Button; break;
    default: o.type = TScanValueType::Group; break;
  }
  switch (d.unit) {
    case SANE_UNIT_PIXEL: o.unit = TScanUnit::Pixel; break;
    case SANE_UNIT_BIT: o.unit = TScanUnit::Bit; break;
    case SANE_UNIT_MM: o.unit = TScanUnit::Mm; break;
    case SANE_UNIT_DPI: o.unit = TScanUnit::Dpi; break;
    case SANE_UNIT_PERCENT: o.unit = TScanUnit::Percent; break;
    case SANE_UNIT_MICROSECOND: o.unit = TScanUnit::Microsecond; break;
    default: o.unit = TScanUnit::None; break;
  }
  o.size = std::max(0, int(d.size));
  o.active = (d.cap & SANE_CAP_INACTIVE) == 0;
  o.settable = (d.cap & SANE_CAP_SOFT_SELECT) != 0;
  o.detectable = (d.cap & SANE_CAP_SOFT_DETECT) != 0;
  o.advanced = (d.cap & SANE_CAP_ADVANCED) != 0;
  o.automatic = (d.cap & SANE_CAP_AUTOMATIC) != 0;
  // Limits and list words are in the option's own type, so those of a Fixed option are scaled down
  // by 65536 and those of an Int option are taken as they are. The type must be known before this
  // point.
  const bool fixed = o.type == TScanValueType::Fixed;
  auto number = [fixed](SANE_Word w) { return fixed ? ScanFixedToDouble(w) : double(w); };
  switch (d.constraint_type) {
    case SANE_CONSTRAINT_RANGE:
      if (d.constraint.range) {
        o.constraint = TScanConstraint::Range;
        o.min = number(d.constraint.range->min);
        o.max = number(d.constraint.range->max);
        o.quant = number(d.constraint.range->quant);
        // std::clamp in ScanConstrain needs min <= max, so reversed limits are put in order here.
        if (o.max < o.min) std::swap(o.min, o.max);
      }
      break;
    case SANE_CONSTRAINT_WORD_LIST:
      if (d.constraint.word_list) {
        o.constraint = TScanConstraint::WordList;
        // The first word of a SANE word list is the number of words after it, so the values start
        // at index 1. A negative count is read as an empty list.
        const SANE_Word n = std::max<SANE_Word>(0, d.constraint.word_list[0]);
        for (SANE_Word i = 1; i <= n; ++i) o.words.push_back(number(d.constraint.word_list[i]));
      }
      break;
    case SANE_CONSTRAINT_STRING_LIST:
      if (d.constraint.string_list) {
        o.constraint = TScanConstraint::StringList;
        // SANE ends a string list with a null pointer.
        for (const SANE_String_Const* s = d.constraint.string_list; *s; ++s) o.strings << Text(*s);
      }
      break;
    default: break;
  }
  return o;
}

bool ScanOptionShown(const TScanOption& o) {
  const bool valueType = o.type == TScanValueType::Bool || o.type == TScanValueType::Int ||
                         o.type == TScanValueType::Fixed || o.type == TScanValueType::String;
  return valueType && o.active && o.settable && o.detectable && !o.advanced && o.Count() == 1 &&
         o.name != QLatin1String(SANE_NAME_PREVIEW);
}

// A group title is held back until the first shown option below it, so groups with nothing to show
// leave no title. With a group at 0, a hidden option at 1, a shown one at 2 and a group at 3 with
// nothing shown, the rows are 0 and 2. Shown options ahead of the first group get no title.
std::vector<int> ScanDialogRows(const std::vector<TScanOption>& options) {
  std::vector<int> rows;
  int group = -1;
  bool groupShown = false;
  for (int i = 0; i < int(options.size()); ++i) {
    const TScanOption& o = options[size_t(i)];
    if (o.type == TScanValueType::Group) {
      group = i;
      groupShown = false;
      continue;
    }
    if (!ScanOptionShown(o)) continue;
    if (group >= 0 && !groupShown) {
      rows.push_back(group);
      groupShown = true;
    }
    rows.push_back(i);
  }
  return rows;
}

// The result's kind depends on the option's type and not on `value`: bool for Bool, double for Int
// and Fixed, QString for String. ScanValueBytes and ScanPreviewChanges rely on this when they call
// std::get.
TScanValue ScanConstrain(const TScanOption& o, const TScanValue& value) {
  switch (o.type) {
    case TScanValueType::Bool:
      if (const auto* b = std::get_if<bool>(&value)) return *b;
      return Number(value) != 0.0;
    case TScanValueType::Int:
    case TScanValueType::Fixed: {
      const bool integer = o.type == TScanValueType::Int;
      double d = Number(value);
      if (o.constraint == TScanConstraint::Range) {
        d = std::clamp(d, o.min, o.max);
        if (o.quant > 0) {
          // Steps are counted from the range's minimum, not from zero. With 0..110 in steps of 30,
          // the value 110 rounds to 120, which is past the maximum, so the next line goes back one
          // step to 90.
          d = o.min + std::nearbyint((d - o.min) / o.quant) * o.quant;
          if (d > o.max) d -= o.quant;
        }
      } else if (o.constraint == TScanConstraint::WordList && !o.words.empty()) {
        // On a tie the earlier word in the list stays, since only a strictly smaller distance
        // replaces it.
        double best = o.words.front();
        for (double w : o.words)
          if (std::fabs(w - d) < std::fabs(best - d)) best = w;
        return best;
      }
      // Rounds and saturates, so that the cast to SANE_Word in ScanValueBytes stays in range.
      if (integer) return WholeWord(d);
      // What the word can hold, as it will be read back.
      return ScanFixedToDouble(ScanFixedFromDouble(d));
    }
    case TScanValueType::String: {
      QString text;
      if (const auto* s = std::get_if<QString>(&value)) text = *s;
      if (o.constraint == TScanConstraint::StringList && !o.strings.isEmpty()) {
        // An exact match is kept first, so that entries differing only in case can still be told
        // apart.
        if (!o.strings.contains(text)) {
          const auto it = std::find_if(o.strings.begin(), o.strings.end(),
                                       [&](const QString& s) { return s.compare(text, Qt::CaseInsensitive) == 0; });
          text = it != o.strings.end() ? *it : o.strings.front();
        }
      }
      // One byte of the storage is kept for the terminating zero.
      return FitUtf8(text, o.size - 1);
    }
    default: return false;
  }
}

std::vector<uint8_t> ScanValueBytes(const TScanOption& o, const TScanValue& value) {
  const TScanValue v = ScanConstrain(o, value);
  SANE_Word word = 0;
  switch (o.type) {
    case TScanValueType::Bool: word = std::get<bool>(v) ? SANE_TRUE : SANE_FALSE; break;
    case TScanValueType::Int: word = SANE_Word(std::get<double>(v)); break;
    case TScanValueType::Fixed: word = ScanFixedFromDouble(std::get<double>(v)); break;
    case TScanValueType::String: {
      // The buffer has the option's full size and starts as zeros; copying at most size - 1 bytes
      // leaves the text terminated.
      std::vector<uint8_t> bytes(size_t(std::max(o.size, 1)), 0);
      const QByteArray utf8 = std::get<QString>(v).toUtf8();
      std::memcpy(bytes.data(), utf8.constData(), std::min(size_t(utf8.size()), bytes.size() - 1));
      return bytes;
    }
    // Buttons and groups carry no value, so they give no bytes.
    default: return {};
  }
  std::vector<uint8_t> bytes(sizeof(SANE_Word));
  std::memcpy(bytes.data(), &word, sizeof word);
  return bytes;
}

TScanValue ScanValueFromBytes(const TScanOption& o, const std::vector<uint8_t>& bytes) {
  if (o.type == TScanValueType::String) {
    // Text ends at the first zero, or at the end of the buffer when there is none.
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t(0));
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), qsizetype(end - bytes.begin()));
  }
  SANE_Word word = 0;
  // A buffer shorter than a word reads as 0 or false.
  if (bytes.size() >= sizeof word) std::memcpy(&word, bytes.data(), sizeof word);
  switch (o.type) {
    case TScanValueType::Bool: return word != SANE_FALSE;
    case TScanValueType::Int: return double(word);
    case TScanValueType::Fixed: return ScanFixedToDouble(word);
    default: return false;
  }
}

QString ScanUnitSuffix(TScanUnit unit) {
  switch (unit) {
    case TScanUnit::Pixel: return QStringLiteral("px");
    case TScanUnit::Bit: return QStringLiteral("bit");
    case TScanUnit::Mm: return QStringLiteral("mm");
    case TScanUnit::Dpi: return QStringLiteral("dpi");
    case TScanUnit::Percent: return QStringLiteral("%");
    case TScanUnit::Microsecond: return QStringLiteral("µs");
    default: return {};
  }
}

// Only works out the changes; the caller has to apply them. Each part is left out on its own when
// the device lacks the option or it is not usable, so the list may be empty.
std::vector<std::pair<int, TScanValue>> ScanPreviewChanges(const std::vector<TScanOption>& options) {
  constexpr double kPreviewDpi = 75;
  std::vector<std::pair<int, TScanValue>> changes;
  const TScanOption* preview = Named(options, SANE_NAME_PREVIEW);
  if (Usable(preview) && preview->type == TScanValueType::Bool) changes.emplace_back(preview->index, true);
  const TScanOption* res = Named(options, SANE_NAME_SCAN_RESOLUTION);
  if (Usable(res) && res->type != TScanValueType::Bool) {
    double dpi = kPreviewDpi;
    if (res->constraint == TScanConstraint::Range) {
      if (res->min >= kPreviewDpi) dpi = res->min;
      else if (res->max < kPreviewDpi) dpi = res->max;
      else {
        dpi = std::get<double>(ScanConstrain(*res, kPreviewDpi));
        // Rounding to the nearest step can land below 75. With 50..600 in steps of 50, 75 lies
        // halfway and rounds to 50, so one step is added and 100 is used.
        if (dpi < kPreviewDpi && res->quant > 0 && dpi + res->quant <= res->max) dpi += res->quant;
      }
    } else if (res->constraint == TScanConstraint::WordList && !res->words.empty()) {
      // The list need not be sorted. 200, 50, 100 gives 100, the lowest that is at least 75; 30,
      // 60 has none, so the highest, 60, is taken.
      std::optional<double> lowest;
      for (double w : res->words)
        if (w >= kPreviewDpi && (!lowest || w < *lowest)) lowest = w;
      dpi = lowest ? *lowest : *std::max_element(res->words.begin(), res->words.end());
    }
    changes.emplace_back(res->index, dpi);
  }
  if (const auto area = ScanFindArea(options)) {
    changes.emplace_back(area->tlx, area->full.left());
    changes.emplace_back(area->tly, area->full.top());
    changes.emplace_back(area->brx, area->full.right());
    changes.emplace_back(area->bry, area->full.bottom());
  }
  return changes;
}

// All four options must be usable numbers with a range; if one is not, there is no area at all.
std::optional<TScanArea> ScanFindArea(const std::vector<TScanOption>& options) {
  const TScanOption* o[4] = {Named(options, SANE_NAME_SCAN_TL_X), Named(options, SANE_NAME_SCAN_TL_Y),
                             Named(options, SANE_NAME_SCAN_BR_X), Named(options, SANE_NAME_SCAN_BR_Y)};
  for (const TScanOption* p : o)
    if (!Usable(p) || p->type == TScanValueType::Bool || p->constraint != TScanConstraint::Range) return std::nullopt;
  TScanArea area;
  area.tlx = o[0]->index;
  area.tly = o[1]->index;
  area.brx = o[2]->index;
  area.bry = o[3]->index;
  // The whole area runs from the lowest top-left to the highest bottom-right position.
  area.full = QRectF(QPointF(o[0]->min, o[1]->min), QPointF(o[2]->max, o[3]->max));
  // ScanAreaToPreview divides by this width and height, so neither may be zero.
  if (!(area.full.width() > 0) || !(area.full.height() > 0)) return std::nullopt;
  return area;
}

// Moves the origin to the area's corner, then scales each axis on its own. In an area 200 mm wide
// starting at 0, shown 400 pixels wide, x = 50 mm falls on pixel 100.
QRectF ScanAreaToPreview(const TScanArea& area, const QRectF& rect, int w, int h) {
  const double sx = w / area.full.width(), sy = h / area.full.height();
  return QRectF((rect.left() - area.full.left()) * sx, (rect.top() - area.full.top()) * sy, rect.width() * sx,
                rect.height() * sy);
}

QRectF ScanAreaFromPreview(const TScanArea& area, const QRectF& rect, int w, int h) {
  // A preview without pixels gives no scale, so the whole area is the answer.
  if (w <= 0 || h <= 0) return area.full;
  const double sx = area.full.width() / w, sy = area.full.height() / h;
  const QRectF r(area.full.left() + rect.left() * sx, area.full.top() + rect.top() * sy, rect.width() * sx,
                 rect.height() * sy);
  // normalized() allows a rectangle drawn from right to left or upwards; the intersection keeps
  // the result inside the options' ranges.
  return r.normalized().intersected(area.full);
}

// On an unknown format `frame` is left as it was.
bool ScanFrameFromSane(const SANE_Parameters& p, TScanFrameParams& frame) {
  switch (p.format) {
    case SANE_FRAME_GRAY: frame.format = TScanFormat::Gray; break;
    case SANE_FRAME_RGB: frame.format = TScanFormat::Rgb; break;
    case SANE_FRAME_RED: frame.format = TScanFormat::Red; break;
    case SANE_FRAME_GREEN: frame.format = TScanFormat::Green; break;
    case SANE_FRAME_BLUE: frame.format = TScanFormat::Blue; break;
    default: return false;
  }
  frame.lastFrame = p.last_frame != SANE_FALSE;
  frame.bytesPerLine = p.bytes_per_line;
  frame.pixelsPerLine = p.pixels_per_line;
  frame.lines = p.lines;
  frame.depth = p.depth;
  return true;
}

namespace {

bool Separate(TScanFormat f) { return f == TScanFormat::Red || f == TScanFormat::Green || f == TScanFormat::Blue; }
// Any format but red and green gives 2, so callers must first be sure the frame is a separate
// colour.
int Channel(TScanFormat f) { return f == TScanFormat::Red ? 0 : f == TScanFormat::Green ? 1 : 2; }

// Returns false so that a check can store its reason and leave in one statement; `error` may be
// null.
bool Fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

}  // namespace

// The description is checked in full before any member changes, so a refused frame leaves the
// lines gathered so far as they were.
bool TScanAssembler::BeginFrame(const TScanFrameParams& f, QString* error) {
  if (inFrame_) return Fail(error, QStringLiteral("The scanner started a frame before ending the last one."));
  if (lastSeen_) return Fail(error, QStringLiteral("The scanner sent a frame after the last one."));
  if (f.depth != 1 && f.depth != 8 && f.depth != 16)
    return Fail(error, QStringLiteral("The scanner sends %1-bit samples, which cannot be read.").arg(f.depth));
  // -1 lines, a length not yet known, is accepted; 0 and other negative numbers are not.
  if (f.pixelsPerLine <= 0 || f.lines == 0 || f.lines < -1)
    return Fail(error, QStringLiteral("The scanner announced an empty picture."));
  const int64_t samples = int64_t(f.pixelsPerLine) * (f.format == TScanFormat::Rgb ? 3 : 1);
  // Rounds up to whole bytes: 10 grey pixels at 1 bit need 2 bytes. ConvertLine counts on this, as
  // it reads that many bytes without checking. Longer lines are fine, their padding is skipped.
  const int64_t needed = (samples * f.depth + 7) / 8;
  if (f.bytesPerLine < needed) return Fail(error, QStringLiteral("The scanner announced lines too short for their pixels."));
  // The product is taken in 64 bits because two large sides overflow an int. When the number of
  // lines is unknown only the width can be checked here, and Append checks the rest as lines
  // arrive.
  if (f.pixelsPerLine > kIEMaxSide || f.lines > kIEMaxSide ||
      (f.lines > 0 && int64_t(f.pixelsPerLine) * f.lines > kIEMaxPixels))
    return Fail(error, QStringLiteral("The scanned picture would be too large (%1 x %2 pixels).")
                           .arg(f.pixelsPerLine)
                           .arg(f.lines));
  // frame_ still describes the previous frame here, so this test must come before it is replaced
  // below. Only separate colours of equal width can follow one another; a grey or RGB frame has to
  // be alone.
  if (framesDone_ > 0) {
    if (!Separate(f.format) || !Separate(frame_.format) || f.pixelsPerLine != width_)
      return Fail(error, QStringLiteral("The scanner's frames do not make one picture."));
    if (channelMask_ & (1 << Channel(f.format)))
      return Fail(error, QStringLiteral("The scanner sent the same colour twice."));
  }
  width_ = f.pixelsPerLine;
  frame_ = f;
  inFrame_ = true;
  frameLines_ = 0;
  partial_.clear();
  // Memory is set aside once, for the first frame; later colours write into the same rows. Without
  // an announced length the buffer grows line by line.
  if (f.lines > 0 && height_ == 0) {
    try {
      rgb_.reserve(size_t(width_) * 3 * size_t(f.lines));
    } catch (const std::bad_alloc&) {
      // Leaves the frame closed, so that Append refuses data for it.
      inFrame_ = false;
      return Fail(error, QStringLiteral("There is not enough memory for the scanned picture."));
    }
  }
  return true;
}

void TScanAssembler::ConvertLine(const uint8_t* line, int y) {
  const size_t rowBytes = size_t(width_) * 3;
  // New rows start as zeros, so a colour that has not come yet, or whose frame is shorter, counts
  // as 0 there. A later colour with more lines makes the picture taller.
  if (y >= height_) {
    rgb_.resize(rowBytes * size_t(y + 1), 0);
    height_ = y + 1;
  }
  uint8_t* out = rgb_.data() + rowBytes * size_t(y);
  auto sample = [&](int s) -> uint8_t {
    switch (frame_.depth) {
      // The leftmost sample is in the highest bit: sample 10 is in byte 1, shifted right by 5.
      case 1: return ((line[s >> 3] >> (7 - (s & 7))) & 1u) ? 255 : 0;
      case 16: {
        uint16_t v;
        // Copied rather than read through a pointer, since the line may start at an odd address in
        // the caller's data.
        std::memcpy(&v, line + size_t(s) * 2, 2);
        return From16(v);
      }
      default: return line[s];
    }
  };
  switch (frame_.format) {
    case TScanFormat::Gray:
      for (int x = 0; x < width_; ++x) {
        // Line art: a set bit is black.
        const uint8_t v = frame_.depth == 1 ? uint8_t(255 - sample(x)) : sample(x);
        out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = v;
      }
      break;
    case TScanFormat::Rgb:
      for (int s = 0; s < width_ * 3; ++s) out[s] = sample(s);
      break;
    default: {
      // Writes only this colour's byte of each pixel; what the other passes brought stays.
      const int c = Channel(frame_.format);
      for (int x = 0; x < width_; ++x) out[3 * x + c] = sample(x);
      break;
    }
  }
}

// Cuts the stream into lines of bytesPerLine, whatever the size of the pieces. With 100-byte
// lines, a piece of 250 bytes gives two lines and leaves 50 in partial_; the next 50 complete the
// third. BeginFrame made sure a line has at least one byte, so the loop moves on at each turn.
bool TScanAssembler::Append(const uint8_t* data, size_t size, QString* error) {
  if (!inFrame_) return Fail(error, QStringLiteral("The scanner sent data outside a frame."));
  const size_t bpl = size_t(frame_.bytesPerLine);
  try {
    while (size > 0) {
      if (frame_.lines > 0 && frameLines_ >= frame_.lines) return true;  // past the announced lines
      // Tested before each line, as this is the only limit on height when the frame's length was
      // not announced.
      if (frameLines_ >= kIEMaxSide || int64_t(width_) * (frameLines_ + 1) > kIEMaxPixels)
        return Fail(error, QStringLiteral("The scanned picture would be too large."));
      // Whole lines are converted straight from the caller's data, but only while partial_ is
      // empty; otherwise the bytes waiting there would come out of order.
      if (partial_.empty() && size >= bpl) {
        ConvertLine(data, frameLines_++);
        data += bpl;
        size -= bpl;
        continue;
      }
      const size_t take = std::min(size, bpl - partial_.size());
      partial_.insert(partial_.end(), data, data + take);
      data += take;
      size -= take;
      if (partial_.size() == bpl) {
        ConvertLine(partial_.data(), frameLines_++);
        partial_.clear();
      }
    }
  } catch (const std::bad_alloc&) {
    return Fail(error, QStringLiteral("There is not enough memory for the scanned picture."));
  }
  return true;
}

// The frame is closed even when this fails, and an unfinished line is dropped. A colour is marked
// as received only here, so a frame without a whole line does not count towards Complete.
bool TScanAssembler::EndFrame(QString* error) {
  if (!inFrame_) return Fail(error, QStringLiteral("The scanner ended a frame it had not started."));
  inFrame_ = false;
  partial_.clear();
  if (frameLines_ == 0) return Fail(error, QStringLiteral("The scanner sent no picture data."));
  ++framesDone_;
  if (Separate(frame_.format)) channelMask_ |= 1 << Channel(frame_.format);
  if (frame_.lastFrame) lastSeen_ = true;
  return true;
}

bool TScanAssembler::Complete() const {
  if (!lastSeen_ || inFrame_) return false;
  // frame_ is the last frame begun, and it tells whether this was a three-pass scan. 7 is all
  // three colour bits, 1 + 2 + 4.
  return !Separate(frame_.format) || channelMask_ == 7;
}

double TScanAssembler::Progress() const {
  if (framesDone_ == 0 && !inFrame_) return 0.0;
  // An unknown length stays -1 after the frame has ended, too.
  if (frame_.lines < 0) return -1.0;
  const bool separate = Separate(frame_.format);
  const double passes = separate ? 3.0 : 1.0;
  double within = 0.0;
  if (inFrame_) {
    // Cannot be zero: BeginFrame refuses 0 lines, and -1 has returned above.
    const double total = double(frame_.lines) * frame_.bytesPerLine;
    within = (double(frameLines_) * frame_.bytesPerLine + double(partial_.size())) / total;
  }
  // A three-pass scan counts each frame as a third: with one done and half of the second received,
  // the share is (1 + 0.5) / 3 = 0.5. Other scans have a single frame, so its end means 1.
  const double done = separate ? double(framesDone_) : (inFrame_ ? 0.0 : 1.0);
  return std::min(1.0, (done + within) / passes);
}

// Calling this before Complete() is true gives a bitmap without a picture and still discards what
// was received, because the reset below runs either way.
TIEBitmap TScanAssembler::TakePicture() {
  TIEBitmap picture;
  if (Complete() && width_ > 0 && height_ > 0) {
    picture.Allocate(width_, height_, ie24RGB);
    for (int y = 0; y < height_; ++y) {
      const uint8_t* in = rgb_.data() + size_t(y) * size_t(width_) * 3;
      TRGB* out = picture.RGBLine(y);
      // The buffer is in R, G, B order while TRGB is filled blue first, hence the reversed
      // indices.
      for (int x = 0; x < width_; ++x) out[x] = TRGB{in[3 * x + 2], in[3 * x + 1], in[3 * x]};
    }
  }
  *this = TScanAssembler();
  return picture;
}
