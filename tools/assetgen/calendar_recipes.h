#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// Draws the calendar recipes ("calendar", "tile", "mask", "scene") into `out`; false for a
// recipe that is not one of them. Throws std::runtime_error on bad arguments.
bool DrawCalendarRecipe(const QString& recipe, const QStringList& args, QImage& out);
