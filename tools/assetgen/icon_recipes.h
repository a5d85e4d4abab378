#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Draws the program's own icon recipe into `out`; false for a recipe that is not it.
//   appicon <size>   the program's icon (desktop menu and windows), square, transparent corners
// Throws std::runtime_error on bad arguments.
bool DrawIconRecipe(const QString& recipe, const QStringList& args, QImage& out);
