/*
 * Walks a pixel line in integer steps and stamps the brush whenever the straight distance from the
 * previous stamp reaches the spacing.
 */
#include "imageops/brush_strokes.h"

#include <cmath>
#include <cstdlib>

void StampLine(TGTBrush& Brush, TPoint& Last, TBitmap32& Dest, double Spacing, TPoint New) {
  const long long dx = static_cast<long long>(New.X) - Last.X;
  const long long dy = static_cast<long long>(New.Y) - Last.Y;
  const long long ax = std::llabs(dx), ay = std::llabs(dy);
  const bool xMajor = ax >= ay;
  const long long major = xMajor ? ax : ay, minor = xMajor ? ay : ax;
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  // A straight step moves along the major axis only; a diagonal one moves along both.
  const int straightX = xMajor ? sx : 0, straightY = xMajor ? 0 : sy;
  // For (0,0) to (5,2) the error starts at -1 and the walk visits (1,0), (2,1), (3,1), (4,2),
  // (5,2).
  long long error = 2 * minor - major;
  TPoint pos = Last, stamped = Last;
  for (long long k = 0; k < major; ++k) {
    if (error < 0) {
      pos.X += straightX;
      pos.Y += straightY;
      error += 2 * minor;
    } else {
      pos.X += sx;
      pos.Y += sy;
      error += 2 * minor - 2 * major;
    }
    const double dist = std::hypot(double(pos.X) - stamped.X, double(pos.Y) - stamped.Y);
    if (dist >= Spacing) {
      Brush.Stamp(Dest, pos.X, pos.Y, pos.X, pos.Y);
      stamped = pos;
    }
  }
  // Distance left over counts towards the next move: with spacing 2 that walk stamps (2,1) and
  // (4,2), so the next one starts at (4,2).
  Last = stamped;
}
