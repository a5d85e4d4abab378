// The codecs behind TImageEnIO. Each reader checks the claimed size before it allocates,
// decodes into `bitmap` (nullptr: parameters only, no pixels decoded) and fills the file
// fields of `params`; each throws EIEIOError with a text for the user.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/ieimage/ieio.h"

void IEReadBMP(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params);
std::vector<uint8_t> IEWriteBMP(const TIEBitmap& bitmap, const TIOParams& params);

void IEReadPNG(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params);
std::vector<uint8_t> IEWritePNG(const TIEBitmap& bitmap, const TIOParams& params);

void IEReadTIFF(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params);
std::vector<uint8_t> IEWriteTIFF(const TIEBitmap& bitmap, const TIOParams& params);

void IEReadGIF(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params);
std::vector<uint8_t> IEWriteGIF(const TIEBitmap& bitmap, const TIOParams& params);

void IEReadJP2(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params);
std::vector<uint8_t> IEWriteJP2(const TIEBitmap& bitmap, const TIOParams& params, bool codestream);

// EXIF thumbnails larger than this on either side are ignored.
constexpr int kIEMaxThumbnailSide = 1024;
// Decodes an EXIF thumbnail (a JPEG) into `thumbnail`; false, leaving it untouched, when the
// data is no readable JPEG or is larger than kIEMaxThumbnailSide. The thumbnail's own EXIF
// block is not read, so nested thumbnails are never decoded.
bool IEReadExifThumbnail(std::span<const uint8_t> data, TIEBitmap& thumbnail);

// EXIF: fills the EXIF fields of params from an APP1 payload ("Exif\0\0" + TIFF structure);
// a block that cannot be parsed leaves the fields clear. Texts that are not UTF-8 are read as
// Latin-1; numbers are read by their tag's type (RATIONAL unsigned, SRATIONAL signed).
void IEParseExif(std::span<const uint8_t> app1Payload, TIOParams& params);
// Builds the APP1 payload ("Exif\0\0" + TIFF structure) from params: the raw block of the
// last read with the fields of params written over it and the thumbnail (EXIF_Bitmap) as a
// JPEG. A field that reads as it was read from the raw block keeps its tag byte for byte.
// Pixel dimensions already recorded in the block are set to width x height when those are
// given. Empty when the block would hold no tag at all (no segment is written then).
// Throws EIEIOError when it cannot be built within one JPEG segment.
std::vector<uint8_t> IEBuildExifApp1(const TIOParams& params, int width = 0, int height = 0);
