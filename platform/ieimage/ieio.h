// TImageEnIO: reading and writing picture files for a TIEBitmap, with the per-file
// parameters (TIOParams): size, resolution, JPEG settings and the EXIF fields the program
// uses.
//
// Readers take the format from the file's content and fall back on the extension; writers
// take it from the extension. Every failure raises EIEIOError with a text for the user; a
// failed load leaves the bitmap and the parameters as they were.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ieimage/iebitmap.h"
#include "platform/rtl/fileio.h"

class EIEIOError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
  // An error whose text the program shows in the user's language: `key` names it in the
  // message table (the English text stays the what() of the error).
  EIEIOError(const std::string& text, const char* key) : std::runtime_error(text), FKey(key) {}
  // The message key, or nullptr when the text has none.
  const char* Key() const { return FKey; }

private:
  const char* FKey = nullptr;
};

// The Software text (EXIF and TIFF) of every picture the program writes.
inline constexpr const char* kIESoftwareName = "Lumerel";

// Message keys of the image file errors that have a translation.
inline constexpr const char* kIEKeyNoMemory = "sm_NoMemoryPicture";
inline constexpr const char* kIEKeyWriteProtected = kFileKeyWriteProtected;
inline constexpr const char* kIEKeyExifTooLarge = "sm_ExifTooLarge";
// The error a reader raises when the memory for a picture cannot be had.
EIEIOError IENoMemoryError();

enum TIOFileType {
  ioUnknown = 0,
  ioBMP,
  ioJPEG,
  ioPNG,
  ioTIFF,
  ioGIF,
  ioJP2,  // JPEG 2000 in its JP2 box file
  ioJ2K,  // bare JPEG 2000 code stream
  ioTGA,
  ioPCX,
  ioPNM,
  ioSGI,
  ioPSD,
};

// Largest picture any reader accepts.
constexpr int kIEMaxSide = 30000;
constexpr int64_t kIEMaxPixels = 500'000'000;
// Throws EIEIOError unless 1 <= width, height <= kIEMaxSide and width * height <= kIEMaxPixels.
void IECheckDimensions(int64_t width, int64_t height);

// The file type of a lower-case or upper-case extension (with or without the dot); ioUnknown
// when no reader or writer knows it.
TIOFileType IEFileTypeFromExtension(const std::string& pathOrExtension);
// The file type recognised from the first bytes of a file; ioUnknown when none matches.
TIOFileType IEFileTypeFromContent(std::span<const uint8_t> data);

class TIOParams {
public:
  // Filled by every read (also the parameters-only read).
  TIOFileType FileType = ioUnknown;
  std::string FileName;
  int Width = 0;
  int Height = 0;
  int BitsPerSample = 8;
  int SamplesPerPixel = 3;
  int DpiX = 96;
  int DpiY = 96;

  // JPEG. A JPEG read sets JPEG_Quality to the quality estimated from the file's tables, so
  // that the next save keeps it.
  int JPEG_Quality = 80;         // 1..100
  int JPEG_Smooth = 0;           // 0..100
  bool JPEG_OptimalHuffman = false;
  bool JPEG_Progressive = false;
  // Reading only: decode at 1/JPEG_Scale of the size (1, 2, 4 or 8), for thumbnails.
  int JPEG_Scale = 1;

  // EXIF. Strings are UTF-8; numbers 0 mean "not present". EXIF_Bitmap is the thumbnail.
  bool EXIF_HasEXIFData = false;
  std::string EXIF_Software;
  std::string EXIF_ImageDescription;
  std::string EXIF_DateTime;
  std::string EXIF_Make;
  std::string EXIF_Model;
  double EXIF_FocalLength = 0;
  double EXIF_ExposureTime = 0;
  double EXIF_FNumber = 0;
  int EXIF_ISOSpeedRatings[2] = {0, 0};
  int EXIF_ExposureProgram = 0;
  TIEBitmap EXIF_Bitmap;
  // The EXIF block as last read (TIFF structure, without the "Exif" prefix), so that tags
  // the fields above do not name survive into the next save.
  std::vector<uint8_t> EXIF_Raw;

  // Clears every EXIF field and the raw block.
  void ClearEXIF();
};

class TImageEnIO {
public:
  // Works on `bitmap`, or on a bitmap of its own when none is given.
  explicit TImageEnIO(TIEBitmap* bitmap = nullptr);
  TImageEnIO(const TImageEnIO&) = delete;
  TImageEnIO& operator=(const TImageEnIO&) = delete;

  TIEBitmap& IEBitmap() { return *FBitmap; }
  const TIEBitmap& IEBitmap() const { return *FBitmap; }
  void AttachIEBitmap(TIEBitmap* bitmap);

  TIOParams Params;

  // Loads a picture: format from the content, else from the extension.
  void LoadFromFile(const std::string& path);
  // Loads a picture that must be of the given format.
  void LoadFromFileFormat(const std::string& path, TIOFileType type);
  void LoadFromBuffer(std::span<const uint8_t> data, TIOFileType hint = ioUnknown);
  void LoadFromStream(std::istream& in, TIOFileType hint = ioUnknown);

  // Reads size, resolution, JPEG settings and EXIF without decoding pixels. A failure
  // clears the EXIF fields and raises EIEIOError.
  void ParamsFromFile(const std::string& path);
  void ParamsFromBuffer(std::span<const uint8_t> data, TIOFileType hint = ioUnknown);

  // Writes the bitmap in the format of the path's extension (BMP, JPEG, PNG, TIFF, GIF, JP2,
  // J2K). The file is written beside the target under a temporary name and renamed over it
  // only when complete. JPEG files carry the EXIF fields when EXIF_HasEXIFData is set.
  void SaveToFile(const std::string& path);
  std::vector<uint8_t> SaveToBuffer(TIOFileType type);
  void SaveToStream(std::ostream& out, TIOFileType type);

  // Replaces the EXIF block of an existing JPEG file with the one built from Params (also
  // when EXIF_HasEXIFData is clear: the block then goes). The compressed image data is copied
  // byte for byte. The file is replaced through a temporary file only when the rewrite
  // succeeds; false (file untouched) when it is no JPEG with a readable marker structure, when
  // the block cannot hold the fields (a description of more than about 65,000 bytes), or when
  // the file cannot be written. The reason goes to *why when given.
  bool InjectJpegEXIF(const std::string& path, EIEIOError* why = nullptr);

private:
  TIEBitmap FOwn;
  TIEBitmap* FBitmap;
};

// Readers of further formats are registered here by the formats layer: reached by their
// file extension, or by content when `detect` is given and says yes.
struct TIEFormatReader {
  TIOFileType type = ioUnknown;
  std::vector<std::string> extensions;  // lower case, without the dot
  std::function<bool(std::span<const uint8_t>)> detect;
  // Sets Width, Height, BitsPerSample, SamplesPerPixel, DpiX, DpiY of params and, when
  // bitmap is not null, decodes into it (24-bit, 8g, 8p or 1g, alpha plane when the file
  // has one); throws EIEIOError.
  std::function<void(std::span<const uint8_t>, TIEBitmap*, TIOParams&)> read;
};
void IERegisterFormatReader(TIEFormatReader reader);
const TIEFormatReader* IEFindFormatReader(TIOFileType type);

// The largest file any reader takes in.
constexpr int64_t kIEMaxFileBytes = int64_t(2) << 30;
// Reads a whole regular file of at most kIEMaxFileBytes; throws EIEIOError with the reason
// (also for folders, devices and pipes, which are refused without being read).
std::vector<uint8_t> IEReadFile(const std::string& path);
// Replaces a whole file through WriteFileReplacing (platform/rtl/fileio.h: a temporary file
// beside it, links followed, only a regular file or a missing one replaced, write-protected
// files refused, permissions and owner kept); throws EIEIOError and leaves the target
// untouched on failure.
void IEWriteFileReplacing(const std::string& path, std::span<const uint8_t> data);

// A 24-bit copy of a bitmap (alpha plane kept).
TIEBitmap IEAs24(const TIEBitmap& bitmap);

// The JPEG codec, also used for EXIF thumbnails. Decoding honours params.JPEG_Scale.
void IEReadJPEG(std::span<const uint8_t> data, TIEBitmap* bitmap, TIOParams& params);
std::vector<uint8_t> IEWriteJPEG(const TIEBitmap& bitmap, const TIOParams& params,
                                 bool withExif);
