// EXIF blocks through exiv2: parsing an APP1 payload into TIOParams and building one back.
#include <cmath>
#include <cstring>

#include <exiv2/exiv2.hpp>

#include "platform/ieimage/iecodecs.h"

namespace {

constexpr uint8_t kExifPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};
// The largest payload of one JPEG segment (65535 minus the two length bytes).
constexpr size_t kMaxApp1 = 65533;

struct QuietExiv2 {
  QuietExiv2() { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); }
};
void Quiet() { static QuietExiv2 once; }

std::string Text(const Exiv2::ExifData& d, const char* key) {
  auto it = d.findKey(Exiv2::ExifKey(key));
  if (it == d.end() || it->count() == 0) return {};
  std::string s = it->toString();
  // ASCII values may carry their terminating zeros.
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

double Real(const Exiv2::ExifData& d, const char* key) {
  auto it = d.findKey(Exiv2::ExifKey(key));
  if (it == d.end() || it->count() == 0) return 0;
  const Exiv2::Rational r = it->toRational(0);
  if (r.second == 0) return 0;
  const double v = double(r.first) / double(r.second);
  return std::isfinite(v) ? v : 0;
}

long Integer(const Exiv2::ExifData& d, const char* key, long index = 0) {
  auto it = d.findKey(Exiv2::ExifKey(key));
  if (it == d.end() || long(it->count()) <= index) return 0;
  return it->toLong(index);
}

void SetText(Exiv2::ExifData& d, const char* key, const std::string& value) {
  auto it = d.findKey(Exiv2::ExifKey(key));
  if (value.empty()) {
    if (it != d.end()) d.erase(it);
    return;
  }
  d[key] = value;
}

// A positive real as an unsigned rational with enough precision for camera values.
Exiv2::URational ToRational(double v) {
  if (!(v > 0) || !std::isfinite(v)) return {0, 1};
  if (v < 1) {
    // Exposure times such as 1/250 are kept exact.
    const double inv = 1.0 / v;
    const double r = std::nearbyint(inv);
    if (std::fabs(inv - r) < 1e-6 && r < 4e9) return {1, uint32_t(r)};
  }
  uint32_t den = 1000;
  while (v * den > 4e9 && den > 1) den /= 10;
  return {uint32_t(std::nearbyint(v * den)), den};
}

void SetRational(Exiv2::ExifData& d, const char* key, double value) {
  auto it = d.findKey(Exiv2::ExifKey(key));
  if (!(value > 0)) {
    if (it != d.end()) d.erase(it);
    return;
  }
  d[key] = ToRational(value);
}

void SetShort(Exiv2::ExifData& d, const char* key, long value) {
  auto it = d.findKey(Exiv2::ExifKey(key));
  if (value <= 0 || value > 65535) {
    if (it != d.end()) d.erase(it);
    return;
  }
  d[key] = uint16_t(value);
}

// The text fields a block is built with.
constexpr const char* kTextKeys[] = {"Exif.Image.Software", "Exif.Image.ImageDescription", "Exif.Image.DateTime",
                                     "Exif.Image.Make", "Exif.Image.Model"};

std::string TextField(const TIOParams& p, int i) {
  switch (i) {
    case 0: return p.EXIF_Software;
    case 1: return p.EXIF_ImageDescription;
    case 2: return p.EXIF_DateTime;
    case 3: return p.EXIF_Make;
    default: return p.EXIF_Model;
  }
}

// True when an encoded block still holds every text field of params: the library leaves
// out, without a word, large tags that would not fit in one JPEG segment.
bool HoldsTextFields(const Exiv2::Blob& blob, const TIOParams& params) {
  Exiv2::ExifData back;
  Exiv2::ExifParser::decode(back, blob.data(), uint32_t(blob.size()));
  for (int i = 0; i < 5; ++i) {
    const std::string value = TextField(params, i);
    if (!value.empty() && Text(back, kTextKeys[i]) != value) return false;
  }
  return true;
}

}  // namespace

void IEParseExif(std::span<const uint8_t> payload, TIOParams& params) {
  params.ClearEXIF();
  if (payload.size() < 14 || std::memcmp(payload.data(), kExifPrefix, 6) != 0) return;
  Quiet();
  const uint8_t* tiff = payload.data() + 6;
  const size_t size = payload.size() - 6;
  try {
    Exiv2::ExifData d;
    Exiv2::ExifParser::decode(d, tiff, uint32_t(size));
    params.EXIF_Raw.assign(tiff, tiff + size);
    params.EXIF_HasEXIFData = true;
    params.EXIF_Software = Text(d, "Exif.Image.Software");
    params.EXIF_ImageDescription = Text(d, "Exif.Image.ImageDescription");
    params.EXIF_DateTime = Text(d, "Exif.Image.DateTime");
    params.EXIF_Make = Text(d, "Exif.Image.Make");
    params.EXIF_Model = Text(d, "Exif.Image.Model");
    params.EXIF_FocalLength = Real(d, "Exif.Photo.FocalLength");
    params.EXIF_ExposureTime = Real(d, "Exif.Photo.ExposureTime");
    params.EXIF_FNumber = Real(d, "Exif.Photo.FNumber");
    params.EXIF_ISOSpeedRatings[0] = int(Integer(d, "Exif.Photo.ISOSpeedRatings", 0));
    params.EXIF_ISOSpeedRatings[1] = int(Integer(d, "Exif.Photo.ISOSpeedRatings", 1));
    params.EXIF_ExposureProgram = int(Integer(d, "Exif.Photo.ExposureProgram"));
    // A broken or oversized thumbnail is dropped alone; the rest of the block stays.
    try {
      const Exiv2::DataBuf thumb = Exiv2::ExifThumbC(d).copy();
      if (thumb.size_ > 0 && thumb.pData_) {
        TIEBitmap bmp;
        if (IEReadExifThumbnail(std::span<const uint8_t>(thumb.pData_, size_t(thumb.size_)), bmp))
          params.EXIF_Bitmap = std::move(bmp);
      }
    } catch (const std::exception&) {
    }
  } catch (const Exiv2::AnyError&) {
    params.ClearEXIF();
  } catch (const std::exception&) {
    params.ClearEXIF();
  }
}

std::vector<uint8_t> IEBuildExifApp1(const TIOParams& params, int width, int height) {
  Quiet();
  std::vector<uint8_t> thumbJpeg;
  if (!params.EXIF_Bitmap.IsEmpty()) {
    TIOParams tp;
    tp.JPEG_Quality = 75;
    thumbJpeg = IEWriteJPEG(params.EXIF_Bitmap, tp, false);
  }
  try {
    Exiv2::ExifData d;
    Exiv2::ByteOrder order = Exiv2::littleEndian;
    if (!params.EXIF_Raw.empty()) {
      try {
        order = Exiv2::ExifParser::decode(d, params.EXIF_Raw.data(), uint32_t(params.EXIF_Raw.size()));
      } catch (const Exiv2::AnyError&) {
        d.clear();
        order = Exiv2::littleEndian;
      }
      if (order == Exiv2::invalidByteOrder) order = Exiv2::littleEndian;
    }
    for (int i = 0; i < 5; ++i) SetText(d, kTextKeys[i], TextField(params, i));
    SetRational(d, "Exif.Photo.FocalLength", params.EXIF_FocalLength);
    SetRational(d, "Exif.Photo.ExposureTime", params.EXIF_ExposureTime);
    SetRational(d, "Exif.Photo.FNumber", params.EXIF_FNumber);
    SetShort(d, "Exif.Photo.ISOSpeedRatings", params.EXIF_ISOSpeedRatings[0]);
    SetShort(d, "Exif.Photo.ExposureProgram", params.EXIF_ExposureProgram);
    // A block carried over from another file keeps describing the picture actually saved.
    if (width > 0 && height > 0) {
      auto x = d.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension"));
      if (x != d.end()) x->setValue(std::to_string(width));
      auto y = d.findKey(Exiv2::ExifKey("Exif.Photo.PixelYDimension"));
      if (y != d.end()) y->setValue(std::to_string(height));
    }

    // A block without a single tag is not worth a segment.
    if (d.empty() && thumbJpeg.empty()) return {};
    for (int attempt = 0; attempt < 2; ++attempt) {
      Exiv2::ExifThumb thumb(d);
      thumb.erase();
      if (attempt == 0 && !thumbJpeg.empty())
        thumb.setJpegThumbnail(thumbJpeg.data(), long(thumbJpeg.size()));
      Exiv2::Blob blob;
      Exiv2::ExifParser::encode(blob, order, d);
      if (blob.size() + 6 <= kMaxApp1 && HoldsTextFields(blob, params)) {
        std::vector<uint8_t> out(kExifPrefix, kExifPrefix + 6);
        out.insert(out.end(), blob.begin(), blob.end());
        return out;
      }
      // Too large for one segment: try once more without the thumbnail.
      if (thumbJpeg.empty()) break;
    }
  } catch (const Exiv2::AnyError& e) {
    throw EIEIOError(std::string("The EXIF data cannot be written: ") + e.what());
  }
  throw EIEIOError("The EXIF data (with the description) is too large for a JPEG file.", kIEKeyExifTooLarge);
}
