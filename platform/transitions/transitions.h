// The slideshow's transitions: each draws one frame between two pictures of the same size at
// a progress from 0 (the old picture) to 1 (the new one). Frames are pure functions of their
// inputs, so a player only has to map elapsed time to progress.
#pragma once

#include <QImage>

#include <cstdint>

class TRandomGen;

enum TTransitionKind : int {
  ttBlend = 0,       // the new picture fades in
  ttInterlaced = 1,  // even rows, then odd rows, switch over from the top
  ttWaterfall = 2,   // the new picture flows down in staggered strips
  ttPush = 3,        // the new picture pushes the old one out to the left
  ttPage = 4,        // a page turns from the right edge to the left
  ttRoll = 5,        // the old picture rolls up towards one side
  ttFuse = 6,        // grains of sand change over in random order
  ttBlock = 7,       // blocks change over in random order
  ttRadial = 8,      // a clock hand sweeps from twelve o'clock
  ttWipe = 9,        // a soft-edged band wipes across
  ttDiagonal = 10,   // a soft diagonal edge moves from the top-left corner
};
constexpr int kTransitionKinds = 11;
// Every transition of the slideshow lasts this long.
constexpr int kTransitionMs = 1000;

// The side the moving edge travels towards.
enum TTransitionDirection : int { tdLeft = 0, tdRight = 1, tdUp = 2, tdDown = 3 };

struct TTransitionSettings {
  int kind = ttBlend;
  TTransitionDirection direction = tdLeft;  // roll and wipe
  uint32_t seed = 0;                        // order of grains and blocks
  int pageSize = 80;                        // width of the turning page's fold
  int smoothing = 7;                        // soft edge of the diagonal (0..10)
};

// The settings the slideshow uses for a transition: random direction for roll and wipe,
// a random order for sand and blocks, page size 80, diagonal smoothing 7.
TTransitionSettings SlideTransitionSettings(int kind, TRandomGen& random);

// Draws the frame at progress t into out (made the size of from, Format_RGB32). from and to
// must have the same size; t <= 0 gives from, t >= 1 gives to exactly.
void DrawTransitionFrame(const TTransitionSettings& settings, const QImage& from, const QImage& to,
                         double t, QImage& out);
