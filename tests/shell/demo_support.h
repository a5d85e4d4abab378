// What the screenshot demos share: the output folder, letting the window settle, a shot of
// the whole screen, and the demo photo (sky, sun and hills, 1200 x 800).
#pragma once

#include <QString>

// The folder the shots go to.
extern QString outDir;
// Runs the event loop for half a second so the windows have painted.
void Settle();
// Saves the whole screen as <outDir>/<name>.png.
void Shot(const char* name);
// Writes the demo photo to `path` (its extension picks the format).
void WriteDemoPhoto(const QString& path);
