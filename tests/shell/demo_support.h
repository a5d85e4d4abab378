// What the screenshot demos share: the output folder, letting the window settle, a shot of
// the whole screen, and the demo photo (sky, sun and hills, 1200 x 800).
#pragma once

#include <QString>

// The folder the shots go to.
extern QString outDir;
// Runs the event loop for `rounds` turns of 20 ms so the windows have painted.
void Settle(int rounds = 25);
// Lets the windows settle for `rounds` turns, then saves the whole screen as
// <outDir>/<name>.png.
void Shot(const QString& name, int rounds = 25);
// Writes the demo photo to `path` (its extension picks the format).
void WriteDemoPhoto(const QString& path);
