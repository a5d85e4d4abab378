// What the screenshot demos share: the output folder, letting the window settle, a shot of
// the whole screen, and the demo photo (sky, sun and hills, 1200 x 800).
#pragma once

#include <QString>

// The folder the shots go to.
extern QString outDir;
// The start of a window demo run as `demo <output folder> [language]`: outDir is the output
// folder (else the current one), made when missing; the program folder is `programFolder`.
// Returns the language given, else `language`.
int DemoArguments(int argc, char** argv, const QString& programFolder, int language);
// The main window in `language`, at the top left of the screen in the given size, shown and
// settled; the photo is opened when one is named.
void ShowDemoWindow(int language, int width, int height, const QString& photo = QString());
// Runs the event loop for `rounds` turns of 20 ms so the windows have painted.
void Settle(int rounds = 25);
// Lets the windows settle for `rounds` turns, then saves the whole screen as
// <outDir>/<name>.png.
void Shot(const QString& name, int rounds = 25);
// Writes the demo photo to `path` (its extension picks the format); with a camera make, a
// JPEG also carries an EXIF block naming it.
void WriteDemoPhoto(const QString& path, const char* exifMake = nullptr);
