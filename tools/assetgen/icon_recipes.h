#pragma once

#include <QImage>
#include <QPainter>
#include <QString>
#include <QStringList>

// The program's mark: a lens aperture of six coloured blades (outlined with bladeLine) inside
// a white ring of width ringLine, ringGap outside the blades. The splash pictures and the
// icon show it.
void DrawApertureMark(QPainter& p, QPointF centre, double radius, double bladeLine, double ringLine, double ringGap);

// Draws the program's own icon recipe into `out`; false for a recipe that is not it.
//   appicon <size>   the program's icon (desktop menu and windows): the mark on a rounded
//                    tile in the splash colours, square, transparent corners
// Throws std::runtime_error on bad arguments.
bool DrawIconRecipe(const QString& recipe, const QStringList& args, QImage& out);
