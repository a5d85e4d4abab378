// Pictures of the effects' data folders: texture kinds drawn from a number, resolution
// independent (a small copy shows the same content as the full-size one).
#pragma once

#include <QImage>
#include <QString>

// Draws picture n of a kind at w x h. Kinds: gradients, colorlights, lights, speclights,
// night, spot, stars, atmos, firelight, ancient, surface, wood, pencil, mix, tile.
// Throws std::runtime_error for an unknown kind.
QImage textureImage(const QString& kind, int n, int w, int h);

// Black inside the centred oval of relative radius `inner` (1 = the inscribed ellipse),
// rising evenly to white at `outer`, white beyond.
QImage vignetteImage(int w, int h, double inner, double outer);
