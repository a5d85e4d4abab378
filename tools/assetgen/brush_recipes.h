#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Draws the painting tools' recipes into `out`; false for a recipe that is not one of them.
//   footprint <size> <star|leaf|splat|grass|square|diamond|heart|stripes|dots|crescent>
//       a black brush footprint on opaque white
//   toolicon <size> <arrow|hand|zoom|brush|blur|sharpen|darken|lighten|contrast|saturation|
//                    colorize|undo|crop|pipette>
//       a small tool-bar icon on a transparent ground
// Throws std::runtime_error on bad arguments.
bool DrawBrushRecipe(const QString& recipe, const QStringList& args, QImage& out);
