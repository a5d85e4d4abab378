/*
 * Converts doubles and texts to integers, with set answers for values that do not fit. The
 * rounding functions first round in floating point and then share one saturating cast. The parsing
 * functions share TryStrToInt, which accumulates in 64 bits, and differ only in what they do on
 * failure.
 */
#include "platform/rtl/sysutils.h"


#include <cmath>
#include <limits>

namespace {

template <typename I>
I SaturatingCast(double v) {
  if (std::isnan(v)) return 0;
  // The bounds are exact powers of two, so the comparisons are exact.
  const double lo = double(std::numeric_limits<I>::min());
  // Taken from the minimum because the 64-bit maximum, 2^63 - 1, has no exact double. A value
  // equal to hi is already one too large, hence the >= below.
  const double hi = -lo;  // 2^(bits-1)
  if (v <= lo) return std::numeric_limits<I>::min();
  if (v >= hi) return std::numeric_limits<I>::max();
  return I(v);
}

}  // namespace

// nearbyint follows the current rounding mode; halves go to even under the default one.
int Round(double x) { return SaturatingCast<int>(std::nearbyint(x)); }
int Trunc(double x) { return SaturatingCast<int>(std::trunc(x)); }
int Ceil(double x) { return SaturatingCast<int>(std::ceil(x)); }
int Floor(double x) { return SaturatingCast<int>(std::floor(x)); }
int64_t Round64(double x) { return SaturatingCast<int64_t>(std::nearbyint(x)); }
int64_t Trunc64(double x) { return SaturatingCast<int64_t>(std::trunc(x)); }

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t p = int64_t(a) * int64_t(b);
  // Work on magnitudes so the half rounds away from zero whatever the signs.
  const bool negative = (p < 0) != (c < 0);
  const uint64_t up = p < 0 ? uint64_t(0) - uint64_t(p) : uint64_t(p);
  const uint64_t uc = c < 0 ? uint64_t(0) - uint64_t(int64_t(c)) : uint64_t(c);
  // Adding half the divisor rounds the magnitude: 7 * 1 / 2 gives (7 + 1) / 2 = 4, and -7 gives
  // -4.
  const uint64_t q = (up + uc / 2) / uc;
  if (!negative) {
    if (q > uint64_t(std::numeric_limits<int>::max())) return -1;
    return int(q);
  }
  // The negative side reaches one further, since a magnitude of 2147483648 is int's minimum.
  if (q > uint64_t(std::numeric_limits<int>::max()) + 1) return -1;
  return int(-int64_t(q));
}

bool TryStrToInt(const QString& text, int& value) {
  int i = 0;
  const int n = int(text.size());
  while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) {
    negative = text[i] == u'-';
    ++i;
  }
  int base = 10;
  if (i < n && text[i] == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
    base = 16;
    i += 2;
  }
  if (i >= n) return false;
  int64_t acc = 0;
  for (; i < n; ++i) {
    const char16_t ch = text[i].unicode();
    int d;
    if (ch >= u'0' && ch <= u'9') d = ch - u'0';
    else if (base == 16 && ch >= u'a' && ch <= u'f') d = ch - u'a' + 10;
    else if (base == 16 && ch >= u'A' && ch <= u'F') d = ch - u'A' + 10;
    else return false;
    acc = acc * base + d;
    // Checked after each digit, so acc stays within 32 bits before the next multiplication and a
    // long text cannot overflow it.
    if (acc > int64_t(0xFFFFFFFF)) return false;
  }
  if (base == 16) {
    // Hexadecimal texts name the 32-bit pattern: "$FFFFFFFF" is -1.
    if (negative) acc = -acc;
    if (acc < std::numeric_limits<int>::min()) return false;
    // Values above int's maximum are taken as a bit pattern: "$80000000" gives -2147483648.
    value = acc > std::numeric_limits<int>::max() ? int(uint32_t(acc)) : int(acc);
    return true;
  }
  if (negative) acc = -acc;
  if (acc < std::numeric_limits<int>::min() || acc > std::numeric_limits<int>::max()) return false;
  value = int(acc);
  return true;
}

int StrToIntDef(const QString& text, int def) {
  int v;
  return TryStrToInt(text, v) ? v : def;
}

int StrToInt(const QString& text) {
  int v;
  if (!TryStrToInt(text, v))
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
  return v;
}
