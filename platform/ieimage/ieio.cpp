/*
 * Loads pictures from files, buffers and streams, saves them again, and rewrites the EXIF block of
 * a JPEG file without touching its compressed pixels. A load settles the type from the content
 * first and the caller's hint second, decodes into local copies through the matching codec or a
 * registered reader, normalises the pixel format, and only then replaces Params and the attached
 * bitmap. Saving picks the encoder by type and finishes encoding before the target file is opened
 * for writing. Registered readers live in one process-wide list that detection, extension lookup
 * and decoding all share.
 */
#include "platform/ieimage/ieio.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>

#include "platform/ieimage/iecodecs.h"
#include "platform/rtl/fileio.h"

// Codecs can pass claimed sizes straight from a header, which is why the arguments are 64-bit. The
// side limits are tested before the product, so the multiplication only runs on small factors and
// cannot overflow. With the limits named in the message, 30000 x 30000 passes the side test but
// fails as 900 megapixels.
void IECheckDimensions(int64_t width, int64_t height) {
  if (width <= 0 || height <= 0)
    throw EIEIOError("The picture has no pixels (its width or height is 0).");
  if (width > kIEMaxSide || height > kIEMaxSide || width * height > kIEMaxPixels)
    throw EIEIOError("The picture is too large (" + std::to_string(width) + " x " +
                     std::to_string(height) + " pixels); at most 30000 x 30000 and 500 megapixels are read.");
}

namespace {

// Accepts a path or a bare extension: "C:\a\X.JPG" and "JPG" both give "jpg". A dot counts only
// after the last slash, so "v1.2/scan" gives an empty string instead of "2/scan".
std::string LowerExtension(const std::string& pathOrExt) {
  std::string ext = pathOrExt;
  const size_t slash = ext.find_last_of("/\\");
  const size_t dot = ext.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    ext = ext.substr(dot + 1);
  else if (slash != std::string::npos || pathOrExt.find('.') != std::string::npos)
    return {};
  // Folds A to Z only, independent of the locale; bytes of UTF-8 characters pass through
  // unchanged.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
  return ext;
}

// The list is built on first use, so a reader can be registered during static initialisation of
// another source file.
std::vector<TIEFormatReader>& Readers() {
  static std::vector<TIEFormatReader> readers;
  return readers;
}

}  // namespace

TIOFileType IEFileTypeFromExtension(const std::string& pathOrExtension) {
  const std::string ext = LowerExtension(pathOrExtension);
  if (ext.empty()) return ioUnknown;
  if (ext == "bmp" || ext == "dib") return ioBMP;
  if (ext == "jpg" || ext == "jpeg" || ext == "jpe" || ext == "jfif") return ioJPEG;
  if (ext == "png") return ioPNG;
  if (ext == "tif" || ext == "tiff") return ioTIFF;
  if (ext == "gif") return ioGIF;
  if (ext == "jp2") return ioJP2;
  if (ext == "j2k" || ext == "j2c" || ext == "jpc") return ioJ2K;
  // Registered readers come after the built-in names and cannot take over an extension listed
  // above. Their extensions must be lower case without the dot, because the comparison is exact.
  for (const TIEFormatReader& r : Readers())
    if (std::find(r.extensions.begin(), r.extensions.end(), ext) != r.extensions.end())
      return r.type;
  return ioUnknown;
}

// Signatures are compared only when enough bytes are there, so empty or short data falls through
// to ioUnknown. Built-in signatures are tried before the registered detectors, which run in order
// of registration.
TIOFileType IEFileTypeFromContent(std::span<const uint8_t> d) {
  auto starts = [&](std::initializer_list<uint8_t> magic) {
    return d.size() >= magic.size() && std::equal(magic.begin(), magic.end(), d.begin());
  };
  if (starts({0xFF, 0xD8, 0xFF})) return ioJPEG;
  if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return ioPNG;
  // Two letters are a weak signature, so the data must also be long enough for the 14-byte file
  // header and the smallest 12-byte info header.
  if (starts({'B', 'M'}) && d.size() >= 26) return ioBMP;
  if (starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42})) return ioTIFF;
  if (starts({'G', 'I', 'F', '8', '7', 'a'}) || starts({'G', 'I', 'F', '8', '9', 'a'})) return ioGIF;
  if (starts({0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A})) return ioJP2;
  if (starts({0xFF, 0x4F, 0xFF, 0x51})) return ioJ2K;
  for (const TIEFormatReader& r : Readers())
    if (r.detect && r.detect(d)) return r.type;
  return ioUnknown;
}

// Keeps one entry per type: registering a type again replaces its reader in place and so keeps its
// turn in detection.
void IERegisterFormatReader(TIEFormatReader reader) {
  for (TIEFormatReader& r : Readers())
    if (r.type == reader.type) {
      r = std::move(reader);
      return;
    }
  Readers().push_back(std::move(reader));
}

// The pointer refers into the shared list; a later registration may move or overwrite the entry,
// so don't hold on to it.
const TIEFormatReader* IEFindFormatReader(TIOFileType type) {
  for (const TIEFormatReader& r : Readers())
    if (r.type == type) return &r;
  return nullptr;
}

EIEIOError IENoMemoryError() {
  return EIEIOError("Not enough memory for this picture.", kIEKeyNoMemory);
}

// Turns each kind of read failure into an error text for the user; kinds without a case of their
// own keep the text and key reported by the file layer.
std::vector<uint8_t> IEReadFile(const std::string& path) {
  std::vector<uint8_t> data;
  TFileFailure why;
  if (ReadRegularFile(path, kIEMaxFileBytes, data, &why)) return data;
  switch (why.kind) {
    case TFileFailure::Kind::NotAFile:
      throw EIEIOError("\"" + path + "\" is not a file that holds a picture (it is a folder, a device or a pipe).",
                       kFileKeyNotAFile);
    case TFileFailure::Kind::TooLarge:
      throw EIEIOError("The file \"" + path + "\" is too large; files of at most 2 GB are read.");
    case TFileFailure::Kind::NoMemory:
      throw IENoMemoryError();
    default:
      throw EIEIOError(why.text, why.key);
  }
}

void IEWriteFileReplacing(const std::string& path, std::span<const uint8_t> data) {
  TFileFailure why;
  if (!WriteFileReplacing(path, data, &why)) throw EIEIOError(why.text, why.key);
}

// Works on a copy, so the source keeps its format; an alpha plane is carried over, since the
// conversion keeps it.
TIEBitmap IEAs24(const TIEBitmap& bitmap) {
  TIEBitmap out = bitmap;
  out.SetPixelFormat(ie24RGB);
  return out;
}

// The raw block has to go with the fields: IEBuildExifApp1 starts from it, so leftover bytes would
// bring old tags back into the next saved file.
void TIOParams::ClearEXIF() {
  EXIF_HasEXIFData = false;
  EXIF_Software.clear();
  EXIF_ImageDescription.clear();
  EXIF_DateTime.clear();
  EXIF_Make.clear();
  EXIF_Model.clear();
  EXIF_FocalLength = EXIF_ExposureTime = EXIF_FNumber = 0;
  EXIF_ISOSpeedRatings[0] = EXIF_ISOSpeedRatings[1] = 0;
  EXIF_ExposureProgram = 0;
  EXIF_Bitmap.FreeImage();
  EXIF_Raw.clear();
}

namespace {

// Formats other than the ones the program works in become 24 bits on loading. Palette
// indices past the end of the palette (damaged files) are clamped to its last entry, so that
// every loaded picture can be saved again.
void Normalise(TIEBitmap& b) {
  if (b.PixelFormat() == ie8p && !b.IsEmpty()) {
    // Without a palette the indices are taken as grey levels, so index 7 shows as grey 7. This
    // must come before the clamp, which needs the final palette length.
    if (b.PaletteLength() == 0) {
      std::vector<TRGB> grey(256);
      for (int i = 0; i < 256; ++i) grey[size_t(i)] = MakeRGB(uint8_t(i), uint8_t(i), uint8_t(i));
      b.SetPalette(std::move(grey));
    }
    // With 16 entries last is 15, and a stored index of 200 becomes 15. A full palette of 256
    // gives 255, which no byte can exceed, so the pass is skipped.
    const uint8_t last = uint8_t(b.PaletteLength() - 1);
    if (last < 255)
      for (int y = 0; y < b.Height(); ++y) {
        uint8_t* row = b.ScanLine(y);
        for (int x = 0; x < b.Width(); ++x) row[x] = std::min(row[x], last);
      }
  }
  switch (b.PixelFormat()) {
    case ie1g:
    case ie8p:
    case ie8g:
    case ie24RGB: break;
    default: b.SetPixelFormat(ie24RGB);
  }
}

const char* TypeName(TIOFileType t) {
  switch (t) {
    case ioBMP: return "BMP";
    case ioJPEG: return "JPEG";
    case ioPNG: return "PNG";
    case ioTIFF: return "TIFF";
    case ioGIF: return "GIF";
    case ioJP2:
    case ioJ2K: return "JPEG 2000";
    case ioTGA: return "TGA";
    case ioPCX: return "PCX";
    case ioPNM: return "PNM";
    case ioSGI: return "SGI";
    case ioPSD: return "PSD";
    default: return "unknown";
  }
}

void DecodeUnguarded(std::span<const uint8_t> data, TIOFileType type, TIEBitmap* bitmap, TIOParams& params);

// Decodes data of a known type; bitmap null reads the parameters only.
void Decode(std::span<const uint8_t> data, TIOFileType type, TIEBitmap* bitmap, TIOParams& params) {
  try {
    DecodeUnguarded(data, type, bitmap, params);
  } catch (const std::bad_alloc&) {
    throw IENoMemoryError();
  } catch (const std::length_error&) {
    throw IENoMemoryError();
  } catch (const EBitmapAllocError&) {
    throw IENoMemoryError();
  }
}

void DecodeUnguarded(std::span<const uint8_t> data, TIOFileType type, TIEBitmap* bitmap, TIOParams& params) {
  switch (type) {
    case ioBMP: IEReadBMP(data, bitmap, params); break;
    case ioJPEG: IEReadJPEG(data, bitmap, params); break;
    case ioPNG: IEReadPNG(data, bitmap, params); break;
    case ioTIFF: IEReadTIFF(data, bitmap, params); break;
    case ioGIF: IEReadGIF(data, bitmap, params); break;
    case ioJP2:
    case ioJ2K: IEReadJP2(data, bitmap, params); break;
    default: {
      // Types without a built-in codec depend on a registered reader. FileType is set here for
      // them, so such a reader need not do it.
      const TIEFormatReader* r = IEFindFormatReader(type);
      if (!r || !r->read) throw EIEIOError("The picture format is not supported.");
      r->read(data, bitmap, params);
      params.FileType = type;
    }
  }
  // params starts as a copy of the previous state, so without this a PNG loaded after a JPEG would
  // still carry the JPEG's EXIF fields.
  if (type != ioJPEG) params.ClearEXIF();
  if (bitmap) Normalise(*bitmap);
}

// Content wins over the hint: a PNG named "x.jpg" is read as PNG. The hint decides only when no
// signature matches.
TIOFileType ResolveType(std::span<const uint8_t> data, TIOFileType hint) {
  if (data.empty()) throw EIEIOError("The file is empty.");
  TIOFileType t = IEFileTypeFromContent(data);
  if (t == ioUnknown) t = hint;
  if (t == ioUnknown)
    throw EIEIOError("The file is not a picture in a format the program reads.");
  return t;
}

}  // namespace

// A null bitmap selects the object's own one, so FBitmap can be dereferenced without a check. A
// bitmap passed in is not owned and must outlive its use here.
TImageEnIO::TImageEnIO(TIEBitmap* bitmap) : FBitmap(bitmap ? bitmap : &FOwn) {}

void TImageEnIO::AttachIEBitmap(TIEBitmap* bitmap) { FBitmap = bitmap ? bitmap : &FOwn; }

void TImageEnIO::LoadFromBuffer(std::span<const uint8_t> data, TIOFileType hint) {
  const TIOFileType type = ResolveType(data, hint);
  // Starting from a copy of Params keeps settings the codec does not fill in. If decoding throws,
  // both Params and the attached bitmap stay as they were.
  TIOParams p = Params;
  TIEBitmap b;
  Decode(data, type, &b, p);
  p.FileName.clear();
  Params = std::move(p);
  *FBitmap = std::move(b);
}

void TImageEnIO::LoadFromFile(const std::string& path) {
  const std::vector<uint8_t> data = IEReadFile(path);
  const TIOFileType type = ResolveType(data, IEFileTypeFromExtension(path));
  TIOParams p = Params;
  TIEBitmap b;
  Decode(data, type, &b, p);
  // The name is recorded only once decoding has succeeded, so a failed load leaves the previous
  // FileName.
  p.FileName = path;
  Params = std::move(p);
  *FBitmap = std::move(b);
}

void TImageEnIO::LoadFromFileFormat(const std::string& path, TIOFileType type) {
  const std::vector<uint8_t> data = IEReadFile(path);
  if (data.empty()) throw EIEIOError("The file is empty.");
  const TIOFileType found = IEFileTypeFromContent(data);
  // Content recognised as another format is refused, while unrecognised content goes on to the
  // requested decoder. The two JPEG 2000 types may stand in for each other because one reader
  // handles both.
  if (found != ioUnknown && found != type && !(type == ioJ2K && found == ioJP2) &&
      !(type == ioJP2 && found == ioJ2K))
    throw EIEIOError(std::string("The file is not a ") + TypeName(type) + " file.");
  TIOParams p = Params;
  TIEBitmap b;
  Decode(data, type, &b, p);
  p.FileName = path;
  Params = std::move(p);
  *FBitmap = std::move(b);
}

void TImageEnIO::LoadFromStream(std::istream& in, TIOFileType hint) {
  std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  LoadFromBuffer(data, hint);
}

// Reads parameters only and leaves the attached bitmap alone. Unlike a failed load, a failure here
// clears the EXIF fields, so those of an earlier file are not taken for this one's; the other
// parameters stay.
void TImageEnIO::ParamsFromBuffer(std::span<const uint8_t> data, TIOFileType hint) {
  try {
    const TIOFileType type = ResolveType(data, hint);
    TIOParams p = Params;
    Decode(data, type, nullptr, p);
    Params = std::move(p);
  } catch (...) {
    Params.ClearEXIF();
    throw;
  }
}

void TImageEnIO::ParamsFromFile(const std::string& path) {
  std::vector<uint8_t> data;
  try {
    // Reading has its own guard because ParamsFromBuffer, which clears the EXIF fields on its own
    // errors, is not reached when the file cannot be read.
    data = IEReadFile(path);
  } catch (...) {
    Params.ClearEXIF();
    throw;
  }
  ParamsFromBuffer(data, IEFileTypeFromExtension(path));
  Params.FileName = path;
}

// Registered readers only read, so their types end in the default branch and throw.
std::vector<uint8_t> TImageEnIO::SaveToBuffer(TIOFileType type) {
  const TIEBitmap& b = *FBitmap;
  if (b.IsEmpty()) throw EIEIOError("There is no picture to save.");
  switch (type) {
    case ioBMP: return IEWriteBMP(b, Params);
    case ioJPEG: return IEWriteJPEG(b, Params, Params.EXIF_HasEXIFData);
    case ioPNG: return IEWritePNG(b, Params);
    case ioTIFF: return IEWriteTIFF(b, Params);
    case ioGIF: return IEWriteGIF(b, Params);
    case ioJP2: return IEWriteJP2(b, Params, false);
    case ioJ2K: return IEWriteJP2(b, Params, true);
    default: throw EIEIOError("Pictures cannot be saved in this format.");
  }
}

void TImageEnIO::SaveToFile(const std::string& path) {
  const TIOFileType type = IEFileTypeFromExtension(path);
  if (type == ioUnknown)
    throw EIEIOError("The file name \"" + path + "\" has no picture format extension the program writes.");
  // Encoding comes first, so a picture that cannot be encoded leaves an existing file untouched.
  // Params takes the new type and name only after the write succeeds.
  const std::vector<uint8_t> data = SaveToBuffer(type);
  IEWriteFileReplacing(path, data);
  Params.FileType = type;
  Params.FileName = path;
}

void TImageEnIO::SaveToStream(std::ostream& out, TIOFileType type) {
  const std::vector<uint8_t> data = SaveToBuffer(type);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  if (!out) throw EIEIOError("The picture cannot be written to the stream.");
}

// Replaces the EXIF block with one built from Params, or just removes it when EXIF_HasEXIFData is
// false. EIEIOError failures come back as false, with the error copied to why if given.
bool TImageEnIO::InjectJpegEXIF(const std::string& path, EIEIOError* why) {
  auto fail = [&](const EIEIOError& e) {
    if (why) *why = e;
    return false;
  };
  const EIEIOError notJpeg("The file \"" + path + "\" is not a JPEG file whose EXIF block can be rewritten.");
  std::vector<uint8_t> in;
  try {
    in = IEReadFile(path);
  } catch (const EIEIOError& e) {
    return fail(e);
  }
  // Walk the marker segments up to the first scan; everything from the scan on is copied
  // unchanged.
  if (in.size() < 4 || in[0] != 0xFF || in[1] != 0xD8) return fail(notJpeg);
  std::vector<std::pair<size_t, size_t>> keep;  // segments to keep: offset, length
  size_t pos = 2;
  size_t scan = 0;
  bool afterJfif = false;
  size_t jfifEnd = 0;
  while (true) {
    // Each step needs four bytes: the 0xFF, the marker code and the two length bytes.
    if (pos + 4 > in.size() || in[pos] != 0xFF) return fail(notJpeg);
    uint8_t marker = in[pos + 1];
    if (marker == 0xFF) {  // fill byte
      ++pos;
      continue;
    }
    if (marker == 0xDA) {
      scan = pos;
      break;
    }
    if (marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
      return fail(notJpeg);  // no such stand-alone marker belongs before the first scan
    // The big-endian length counts its own two bytes but not the marker. Bytes 00 10 mean 16, so
    // the segment takes 18 bytes and the next one starts at pos + 18.
    const size_t len = (size_t(in[pos + 2]) << 8) | in[pos + 3];
    if (len < 2 || pos + 2 + len > in.size()) return fail(notJpeg);
    // A length of 8 covers the length bytes and the six-byte prefix. Other APP1 segments, such as
    // XMP, lack that prefix and are kept.
    const bool exif = marker == 0xE1 && len >= 8 && std::memcmp(&in[pos + 4], "Exif\0\0", 6) == 0;
    if (!exif) {
      keep.emplace_back(pos, 2 + len);
      // A JFIF segment has to stay directly behind the start marker, so an APP0 that is the first
      // kept segment makes the new EXIF block go after it. EXIF segments dropped earlier don't
      // count, as they never enter keep.
      if (marker == 0xE0 && keep.size() == 1) {
        afterJfif = true;
        jfifEnd = keep.size();
      }
    }
    pos += 2 + len;
  }
  std::vector<uint8_t> app1;
  if (Params.EXIF_HasEXIFData) {
    try {
      // No size is passed, so pixel dimensions recorded in the block stay as they are; the picture
      // itself does not change.
      app1 = IEBuildExifApp1(Params);
    } catch (const EIEIOError& e) {
      return fail(e);
    }
  }
  std::vector<uint8_t> out;
  out.reserve(in.size() + app1.size() + 4);
  out.push_back(0xFF);
  out.push_back(0xD8);
  auto putApp1 = [&] {
    if (app1.empty()) return;
    out.push_back(0xFF);
    out.push_back(0xE1);
    // The stored length includes its own two bytes: a payload of 300 gives 302, written as 01 2E.
    // The builder's limit of 65533 keeps the sum within 16 bits.
    out.push_back(uint8_t((app1.size() + 2) >> 8));
    out.push_back(uint8_t((app1.size() + 2) & 0xFF));
    out.insert(out.end(), app1.begin(), app1.end());
  };
  if (!afterJfif) putApp1();
  for (size_t i = 0; i < keep.size(); ++i) {
    out.insert(out.end(), in.begin() + std::ptrdiff_t(keep[i].first),
               in.begin() + std::ptrdiff_t(keep[i].first + keep[i].second));
    if (afterJfif && i + 1 == jfifEnd) putApp1();
  }
  out.insert(out.end(), in.begin() + std::ptrdiff_t(scan), in.end());
  try {
    IEWriteFileReplacing(path, out);
  } catch (const EIEIOError& e) {
    return fail(e);
  }
  return true;
}
