// The row pass of the double-precision blurs over bands of rows, one row per lane.
//
// A band holds as many rows as the lane type has lanes (two, four or eight). Chunk by chunk, the
// pixels of the band's rows at one position go into one vector (lane j: row j), by
// transposing blocks of pixel words; the taps then run along the row with whole-vector loads
// (no load straddles two vectors, as the loads of a row shifted by each tap would), and the
// results go back into the rows the same way. Each lane does exactly the scalar sequence of
// its own row, so the bytes are those of a plain row pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pixlode/lanes.h"

namespace pixlode_detail {

// Positions of one chunk: a multiple of eight lanes and of the chains.
constexpr size_t kBandChunk = 64;
// The farthest tap of a row pass.
constexpr int kMaxBandReach = 100;

// Words of L rows (v[j]: row j, L consecutive pixels) become the words of L positions
// (v[p]: lane j holds row j's pixel p): a transposition of an L x L block.
PIXLODE_INLINE void TransposeWords(Words2 (&v)[2]) {
  const Words2 t0 = __builtin_shuffle(v[0], v[1], Words2{0, 2});
  v[1] = __builtin_shuffle(v[0], v[1], Words2{1, 3});
  v[0] = t0;
}
PIXLODE_INLINE void TransposeWords(Words4 (&v)[4]) {
  const Words4 t0 = __builtin_shuffle(v[0], v[1], Words4{0, 4, 1, 5});
  const Words4 t1 = __builtin_shuffle(v[0], v[1], Words4{2, 6, 3, 7});
  const Words4 t2 = __builtin_shuffle(v[2], v[3], Words4{0, 4, 1, 5});
  const Words4 t3 = __builtin_shuffle(v[2], v[3], Words4{2, 6, 3, 7});
  v[0] = __builtin_shuffle(t0, t2, Words4{0, 1, 4, 5});
  v[1] = __builtin_shuffle(t0, t2, Words4{2, 3, 6, 7});
  v[2] = __builtin_shuffle(t1, t3, Words4{0, 1, 4, 5});
  v[3] = __builtin_shuffle(t1, t3, Words4{2, 3, 6, 7});
}
PIXLODE_INLINE void TransposeWords(Words8 (&v)[8]) {
  const Words8 lo32{0, 8, 1, 9, 4, 12, 5, 13}, hi32{2, 10, 3, 11, 6, 14, 7, 15};
  const Words8 lo64{0, 1, 8, 9, 4, 5, 12, 13}, hi64{2, 3, 10, 11, 6, 7, 14, 15};
  const Words8 lo128{0, 1, 2, 3, 8, 9, 10, 11}, hi128{4, 5, 6, 7, 12, 13, 14, 15};
  Words8 t[8], u[8];
  for (int i = 0; i < 4; ++i) {
    t[2 * i] = __builtin_shuffle(v[2 * i], v[2 * i + 1], lo32);
    t[2 * i + 1] = __builtin_shuffle(v[2 * i], v[2 * i + 1], hi32);
  }
  for (int i = 0; i < 2; ++i) {
    u[4 * i] = __builtin_shuffle(t[4 * i], t[4 * i + 2], lo64);
    u[4 * i + 1] = __builtin_shuffle(t[4 * i], t[4 * i + 2], hi64);
    u[4 * i + 2] = __builtin_shuffle(t[4 * i + 1], t[4 * i + 3], lo64);
    u[4 * i + 3] = __builtin_shuffle(t[4 * i + 1], t[4 * i + 3], hi64);
  }
  for (int i = 0; i < 4; ++i) {
    v[i] = __builtin_shuffle(u[i], u[i + 4], lo128);
    v[i + 4] = __builtin_shuffle(u[i], u[i + 4], hi128);
  }
}

// The row pass of one band. rows[j] (j < L) are the band's rows, written in place; the rows
// past `count` repeat the last one and are computed but not written. `copies` receives the
// rows' original pixels (L x w words), `planes` the chunk's positions as vectors (3 x
// (kBandChunk + 2 reach) vectors of T), `results` the byte values of a chunk (3 x
// kBandChunk vectors); both best aligned to 64 bytes. reach <= kMaxBandReach.
// block(centre, offset, out) gives the byte values of kChainsOf<T> consecutive positions and
// one(centre, offset) those of one position, where centre[t] + offset is the vector t
// positions away. keepAlpha: each pixel keeps its alpha, else every alpha becomes 255.
template <class T, class Block, class One>
PIXLODE_INLINE void RowBandPass(uint32_t* const* rows, int count, size_t w, int reach, uint32_t* copies,
                                double* planes, double* results, bool keepAlpha, Block block, One one) {
  typedef typename LaneInts<T>::Words W;
  constexpr int L = kLaneCount<T>;
  const size_t r = size_t(reach);
  const size_t len = kBandChunk + 2 * r;
  const uint32_t* src[L];
  for (int j = 0; j < L; ++j) {
    uint32_t* c = copies + size_t(j) * w;
    std::memcpy(c, rows[j], w * sizeof(uint32_t));
    src[j] = c;
  }
  // The taps' view of a plane: centre[t] is the position t away from the centre.
  const double* shifted[3][2 * kMaxBandReach + 1];
  for (int ch = 0; ch < 3; ++ch)
    for (int t = -reach; t <= reach; ++t) shifted[ch][t + reach] = planes + (size_t(ch) * len + r + size_t(t)) * L;
  auto put = [&](size_t i, W v) PIXLODE_LAMBDA_INLINE {
    StoreLanes(planes + i * L, ChannelLanes<T>(v, 0));
    StoreLanes(planes + (len + i) * L, ChannelLanes<T>(v, 8));
    StoreLanes(planes + (2 * len + i) * L, ChannelLanes<T>(v, 16));
  };
  for (size_t x0 = 0; x0 < w; x0 += kBandChunk) {
    const size_t n = w - x0 < kBandChunk ? w - x0 : kBandChunk;
    // Positions i = 0 .. n + 2r - 1 of the chunk's planes hold pixel x0 - r + i, clamped to
    // the row. Whole blocks of L pixels inside the row are transposed; the rest is gathered.
    const size_t last = n + 2 * r;
    size_t i = 0;
    while (i < last) {
      const size_t x = x0 + i;  // pixel x - r
      if (x >= r && x - r + L <= w && i + L <= last) {
        W v[L];
        for (int j = 0; j < L; ++j) v[j] = LoadWords<W>(src[j] + (x - r));
        TransposeWords(v);
        for (int p = 0; p < L; ++p) put(i + size_t(p), v[p]);
        i += L;
      } else {
        const size_t px = x < r ? 0 : (x - r >= w ? w - 1 : x - r);
        W v;
        for (int j = 0; j < L; ++j) v[j] = src[j][px];
        put(i, v);
        ++i;
      }
    }
    // The taps, kChainsOf<T> positions at a time, then one by one.
    for (int ch = 0; ch < 3; ++ch) {
      const double* const* centre = shifted[ch] + reach;
      double* out = results + size_t(ch) * kBandChunk * L;
      size_t x = 0;
      for (; x + kChainsOf<T> <= n; x += kChainsOf<T>) {
        T v[kChainsOf<T>];
        block(centre, x * L, v);
#pragma GCC unroll 8
        for (int c = 0; c < kChainsOf<T>; ++c) StoreLanes(out + (x + size_t(c)) * L, v[c]);
      }
      for (; x < n; ++x) StoreLanes(out + x * L, one(centre, x * L));
    }
    // Back into the rows: the words of L positions at a time, transposed into row order.
    const W opaque = W{} + 0xFF000000u;
    for (size_t x = 0; x < n; x += L) {
      W v[L];
      for (int p = 0; p < L; ++p) {
        const size_t q = x + size_t(p) < n ? x + size_t(p) : n - 1;
        const double* b = results + q * L;
        StorePixels<T>(reinterpret_cast<uint32_t*>(&v[p]), LoadLanes<T>(b), LoadLanes<T>(b + kBandChunk * L),
                       LoadLanes<T>(b + 2 * kBandChunk * L), W{});
      }
      TransposeWords(v);
      const size_t m = n - x < size_t(L) ? n - x : size_t(L);
      for (int j = 0; j < count; ++j) {
        uint32_t* d = rows[j] + x0 + x;
        const uint32_t* s = src[j] + x0 + x;
        if (m == size_t(L)) {
          const W px = v[j] | (keepAlpha ? LoadWords<W>(s) & 0xFF000000u : opaque);
          std::memcpy(d, &px, sizeof px);
        } else {
          for (size_t p = 0; p < m; ++p) d[p] = v[j][p] | (keepAlpha ? s[p] & 0xFF000000u : 0xFF000000u);
        }
      }
    }
  }
}

// The column passes' view of their ring: rows[t] becomes the slot of source row y + t - r
// (t = 0 .. 2r, clamped to rows 0 .. h - 1), where the ring keeps row q in slot q % ringSlots
// of `stride` doubles each. The slot steps on with the source row, so an output row costs
// one division rather than one per tap.
PIXLODE_INLINE void RingRows(const double** rows, double* ring, size_t stride, size_t ringSlots, size_t y, size_t r,
                             size_t h) {
  size_t src = y < r ? 0 : y - r;
  size_t at = src % ringSlots;
  for (size_t t = 0; t <= 2 * r; ++t) {
    const size_t want = t < r && y < r - t ? 0 : (y + t - r >= h ? h - 1 : y + t - r);
    if (want != src) {
      src = want;  // one row further on: clamping only ever holds a row back
      if (++at == ringSlots) at = 0;
    }
    rows[t] = ring + at * stride;
  }
}

}  // namespace pixlode_detail
