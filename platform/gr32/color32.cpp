/*
 * Converts colours between RGB and HSL, with hue as a fraction of a full turn. Both directions
 * work in floats from 0 to 1; alpha is not part of HSL, so the way back takes it as a parameter.
 */
#include "platform/gr32/color32.h"

#include <algorithm>
#include <cmath>

void RGBtoHSL(TColor32 c, float& h, float& s, float& l) {
  const float r = RedComponent(c) / 255.0f;
  const float g = GreenComponent(c) / 255.0f;
  const float b = BlueComponent(c) / 255.0f;
  const float mx = std::max(r, std::max(g, b));
  const float mn = std::min(r, std::min(g, b));
  l = (mx + mn) / 2.0f;
  // Grey leaves early because d would be 0 and the hue division undefined.
  if (mx == mn) {
    h = 0.0f;
    s = 0.0f;
    return;
  }
  const float d = mx - mn;
  s = l <= 0.5f ? d / (mx + mn) : d / (2.0f - mx - mn);
  if (r == mx) h = (g - b) / d;
  else if (g == mx) h = 2.0f + (b - r) / d;
  else h = 4.0f + (r - g) / d;
  h /= 6.0f;
  // Reds leaning to blue come out negative: (255, 0, 128) gives about -0.084, wrapped to 0.916.
  if (h < 0.0f) h += 1.0f;
}

namespace {

float HueToChannel(float m1, float m2, float h) {
  if (h < 0.0f) h += 1.0f;
  if (h >= 1.0f) h -= 1.0f;
  if (6.0f * h < 1.0f) return m1 + (m2 - m1) * h * 6.0f;
  if (2.0f * h < 1.0f) return m2;
  if (3.0f * h < 2.0f) return m1 + (m2 - m1) * (2.0f / 3.0f - h) * 6.0f;
  return m1;
}

uint8_t ToByte(float v) {
  const float x = v * 255.0f;
  if (!(x > 0.0f)) return 0;  // also NaN
  if (x >= 255.0f) return 255;
  return uint8_t(std::nearbyint(x));
}

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

}  // namespace

TColor32 HSLtoRGB(float h, float s, float l, uint8_t alpha) {
  h = Finite(h);
  s = Finite(s);
  l = Finite(l);
  h -= std::floor(h);
  if (s == 0.0f) {
    const uint8_t v = ToByte(l);
    return Color32(v, v, v, alpha);
  }
  // m2 is the largest channel and m1 the smallest. With h = 0, s = 1, l = 0.5 they are 1 and 0,
  // giving pure red.
  const float m2 = l <= 0.5f ? l * (1.0f + s) : l + s - l * s;
  const float m1 = 2.0f * l - m2;
  return Color32(ToByte(HueToChannel(m1, m2, h + 1.0f / 3.0f)), ToByte(HueToChannel(m1, m2, h)),
                 ToByte(HueToChannel(m1, m2, h - 1.0f / 3.0f)), alpha);
}
