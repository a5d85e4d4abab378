#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Draws the decoration recipes ("glowmask", "cornermask", "vfade", "composition") into
// `out`; false for a recipe that is not one of them. Throws std::runtime_error on bad
// arguments.
bool DrawDecorRecipe(const QString& recipe, const QStringList& args, QImage& out);
