// adjust_sh: golden results, the identity record, the non-number rules, sizes that are not
// positive, and the four-pixel loop against the one-pixel loop.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "pixlode/pixlode.h"

namespace {

constexpr uint32_t Px(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

TShadowHighlightParams Rec(int h, int s, int d, int hc, int sc, int limit) {
  return TShadowHighlightParams{h, s, d, hc, sc, limit, 100};
}

struct Golden {
  TShadowHighlightParams params;
  uint32_t in;         // photo pixel; the blurred copy equals it unless `neighbour` is set
  uint32_t neighbour;  // 0 when the blurred copy is the photo
  uint32_t out;
};

extern "C" int pixlode_c_call(uint32_t* pixels, uint32_t width, uint32_t height);

// The header compiled as C (header_c_check.c, which also fixes the record's layout) reaches
// both entry points: the identity record on a picture blurred with sigma 0.5 (one tap, the
// identity) gives that picture back.
TEST(AdjustSh, CalledThroughTheCHeader) {
  std::vector<uint32_t> px = {Px(0xFF, 10, 20, 30), Px(0x80, 1, 2, 3), Px(0, 0, 0, 0), Px(9, 255, 255, 255),
                              Px(0xFF, 10, 20, 30), Px(0x80, 1, 2, 3)};
  const std::vector<uint32_t> before = px;
  pixlode_c_call(px.data(), 3, 2);
  EXPECT_EQ(px, before);
}

// Every run has seven equal pixels, so the four-at-a-time loop and the one-at-a-time tail
// both produce them.
TEST(AdjustSh, GoldenPixels) {
  const Golden cases[] = {
      {Rec(0, 150, 50, 50, 50, 50), Px(0x80, 60, 40, 20), 0, Px(0x80, 117, 85, 54)},
      {Rec(0, 150, 50, 50, 50, 50), Px(0xFF, 128, 128, 128), 0, Px(0xFF, 152, 152, 152)},
      {Rec(0, 150, 50, 50, 50, 50), Px(0x00, 200, 100, 50), 0, Px(0x00, 241, 125, 68)},
      {Rec(150, 0, 50, 50, 50, 50), Px(0x12, 250, 240, 230), 0, Px(0x12, 220, 201, 183)},
      {Rec(150, 0, 50, 50, 50, 50), Px(0xFF, 128, 128, 128), 0, Px(0xFF, 115, 115, 115)},
      // Green's highlight value h is exactly 0: (u2 - h) / h is +inf, the result -inf, the
      // byte 0. Red and blue go their ordinary way (9.5 truncates to 9).
      {Rec(0, 0, 100, 360, 0, 0), Px(0xFF, 1, 3, 50), Px(0, 255, 255, 255), Px(0xFF, 9, 0, 84)},
  };
  for (const Golden& c : cases) {
    std::vector<uint32_t> src(7, c.in);
    // The blurred copy's alpha must not reach the result.
    const uint32_t neighbour = c.neighbour ? c.neighbour : (c.in & 0x00FFFFFFu) | 0x33000000u;
    std::vector<uint32_t> dst(7, neighbour);
    adjust_sh(src.data(), dst.data(), 7, 1, &c.params);
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(dst[i], c.out) << std::hex << "in " << c.in << " pixel " << std::dec << i;
  }
}

TEST(AdjustSh, BlackAndWhiteStayForProgramRecords) {
  const TShadowHighlightParams records[] = {Rec(0, 150, 50, 50, 50, 50), Rec(150, 0, 50, 50, 50, 50),
                                            Rec(50, 50, 50, 50, 50, 50), Rec(100, 100, 0, 100, 100, 0)};
  for (const auto& rec : records) {
    std::vector<uint32_t> src = {Px(0xFF, 0, 0, 0), Px(0xFF, 255, 255, 255), Px(7, 0, 0, 0),
                                 Px(9, 255, 255, 255), Px(0xFF, 0, 0, 0)};
    std::vector<uint32_t> dst = src;
    adjust_sh(src.data(), dst.data(), 5, 1, &rec);
    EXPECT_EQ(dst, src);
  }
}

TEST(AdjustSh, AllZeroRecordIsTheIdentity) {
  std::mt19937 rng(7);
  std::vector<uint32_t> src(1003), dst(1003);
  for (size_t i = 0; i < src.size(); ++i) {
    src[i] = rng();
    dst[i] = rng();  // any neighbourhood
  }
  const TShadowHighlightParams zero{};
  adjust_sh(src.data(), dst.data(), 17, 59, &zero);
  EXPECT_EQ(dst, src);
}

TEST(AdjustSh, SizesThatAreNotPositiveTouchNothing) {
  const TShadowHighlightParams rec = Rec(0, 150, 50, 50, 50, 50);
  const int sizes[][2] = {{0, 0}, {0, 5}, {5, 0}, {-2, -3}, {-1, 6}, {6, -1}};
  for (const auto& s : sizes) {
    std::vector<uint32_t> src(8, Px(0xFF, 60, 40, 20)), dst(8, Px(0xFF, 1, 2, 3));
    adjust_sh(src.data(), dst.data(), s[0], s[1], &rec);
    EXPECT_EQ(dst, std::vector<uint32_t>(8, Px(0xFF, 1, 2, 3))) << s[0] << " x " << s[1];
  }
}

// The four-pixel lanes must give the bytes of the one-pixel loop for every record, including
// records far outside what the dialogs offer (negative, huge) that drive intermediates to
// infinities and non-numbers.
TEST(AdjustSh, BulkRunMatchesPixelByPixel) {
  std::mt19937 rng(11);
  const int pick[] = {0, 1, 50, 100, 150, 360, -100, -1, 100000, -100000, 2147483647};
  for (int round = 0; round < 60; ++round) {
    TShadowHighlightParams rec;
    int32_t* f = &rec.Highlights;
    for (int i = 0; i < 7; ++i) f[i] = round < 20 ? int32_t(rng() % 201) : pick[rng() % 11];
    std::vector<uint32_t> src(64), dst(64);
    for (size_t i = 0; i < src.size(); ++i) {
      src[i] = rng();
      dst[i] = rng();
      if (i % 5 == 0) src[i] &= 0xFF0000FFu;  // zero channels
    }
    std::vector<uint32_t> bulk = dst, single = dst;
    adjust_sh(src.data(), bulk.data(), 8, 8, &rec);
    for (size_t i = 0; i < src.size(); ++i) adjust_sh(&src[i], &single[i], 1, 1, &rec);
    ASSERT_EQ(bulk, single) << "round " << round;
  }
}

}  // namespace
