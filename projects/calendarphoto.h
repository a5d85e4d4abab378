// The calendar's photo file: the document as it stood when the calendar was started, kept as
// a 24-bit BMP file, and the same photo as the page build reads it back.
#pragma once

#include <string>

#include "platform/gr32/bitmap32.h"

// Writes `picture` as a 24-bit BMP at `path`, byte for byte the file the picture codec writes
// for the same colours at dpiX x dpiY: bottom-up rows of blue, green, red padded to 4 bytes,
// a 40-byte info header with the resolution in pixels per metre; alpha is dropped. The rows
// are converted a band at a time into one reused buffer and appended to the replacement file,
// so the file is never built whole in memory. The file is replaced only once completely
// written. Throws EIEIOError with the codec's texts when the picture is too large for the
// format or the file cannot be written.
void SaveCalendarPhotoFile(const std::string& path, const TBitmap32& picture, int dpiX, int dpiY);

// The picture as reading that file back gives it: every pixel opaque, colours unchanged.
void MakeCalendarPhotoOpaque(TBitmap32& picture);
