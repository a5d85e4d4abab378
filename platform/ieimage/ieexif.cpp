// EXIF blocks through exiv2: parsing an APP1 payload into TIOParams and building one back.
#include <cmath>
#include <cstring>
#include <utility>

#include <exiv2/exiv2.hpp>

#include <QByteArrayView>
#include <QString>

#include "platform/ieimage/iecodecs.h"

namespace {

constexpr uint8_t kExifPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};
// The largest payload of one JPEG segment (65535 minus the two length bytes).
constexpr size_t kMaxApp1 = 65533;

struct QuietExiv2 {
  QuietExiv2() { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); }
};
void Quiet() { static QuietExiv2 once; }

// The bytes of a text tag as stored, without the terminating zeros ASCII values may carry.
std::string Text(const Exiv2::ExifData& d, const char* key) {
  auto it = d.findKey(Exiv2::ExifKey(key));
  if (it == d.end() || it->count() == 0) return {};
  std::string s = it->toString();
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

// A text tag as the fields hold it (UTF-8). The standard asks for ASCII; cameras and older
// programs also store UTF-8, and others a one-byte code page: bytes that are not UTF-8 are
// read as Latin-1, one character per byte, so that nothing turns into replacement marks.
std::string ShownText(const std::string& bytes) {
  const QByteArrayView view(bytes.data(), qsizetype(bytes.size()));
  return view.isValidUtf8() ? bytes : QString::fromLatin1(view).toStdString();
}

// Value `index` of a numeric tag as a real, read by the tag's own type: BYTE, SHORT, LONG
// and RATIONAL are unsigned (a RATIONAL of 4294967295/1 is that number, not -1), SSHORT,
// SLONG and SRATIONAL signed. A zero denominator, a missing value or another type gives 0,
// the fields' "not present".
double Number(const Exiv2::ExifData& d, const char* key, long index = 0) {
  auto it = d.findKey(Exiv2::ExifKey(key));
  if (it == d.end() || long(it->count()) <= index) return 0;
  double v = 0;
  switch (it->typeId()) {
    case Exiv2::unsignedRational: {
      const auto* u = dynamic_cast<const Exiv2::URationalValue*>(&it->value());
      if (!u || size_t(index) >= u->value_.size()) return 0;
      const Exiv2::URational r = u->value_[size_t(index)];
      if (r.second == 0) return 0;
      v = double(r.first) / double(r.second);
      break;
    }
    case Exiv2::signedRational: {
      const Exiv2::Rational r = it->toRational(index);
      if (r.second == 0) return 0;
      v = double(r.first) / double(r.second);
      break;
    }
    case Exiv2::unsignedByte:
    case Exiv2::unsignedShort:
    case Exiv2::unsignedLong:
    case Exiv2::signedShort:
    case Exiv2::signedLong:
      // Read into a 64-bit long: every 32-bit value, unsigned or signed, keeps its sign.
      v = double(it->toLong(index));
      break;
    default:
      return 0;
  }
  return std::isfinite(v) ? v : 0;
}

// A positive camera value (focal length, exposure time, F-number); anything else is 0.
double Real(const Exiv2::ExifData& d, const char* key) {
  const double v = Number(d, key);
  return v > 0 ? v : 0;
}

// A whole number from 0 up that fits an int (ISO rating, exposure program); anything else,
// a negative number from a signed tag or a LONG beyond the range among them, is 0.
int Integer(const Exiv2::ExifData& d, const char* key, long index = 0) {
  const double v = Number(d, key, index);
  return v >= 0 && v <= 2147483647.0 ? int(v) : 0;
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
    if (!value.empty() && ShownText(Text(back, kTextKeys[i])) != value) return false;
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
    params.EXIF_Software = ShownText(Text(d, "Exif.Image.Software"));
    params.EXIF_ImageDescription = ShownText(Text(d, "Exif.Image.ImageDescription"));
    params.EXIF_DateTime = ShownText(Text(d, "Exif.Image.DateTime"));
    params.EXIF_Make = ShownText(Text(d, "Exif.Image.Make"));
    params.EXIF_Model = ShownText(Text(d, "Exif.Image.Model"));
    params.EXIF_FocalLength = Real(d, "Exif.Photo.FocalLength");
    params.EXIF_ExposureTime = Real(d, "Exif.Photo.ExposureTime");
    params.EXIF_FNumber = Real(d, "Exif.Photo.FNumber");
    params.EXIF_ISOSpeedRatings[0] = Integer(d, "Exif.Photo.ISOSpeedRatings", 0);
    params.EXIF_ISOSpeedRatings[1] = Integer(d, "Exif.Photo.ISOSpeedRatings", 1);
    params.EXIF_ExposureProgram = Integer(d, "Exif.Photo.ExposureProgram");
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
    // A field that still reads as it was read from the block keeps its tag as stored: its
    // bytes (a text in another encoding than UTF-8 among them), its type and its precision.
    for (int i = 0; i < 5; ++i)
      if (ShownText(Text(d, kTextKeys[i])) != TextField(params, i)) SetText(d, kTextKeys[i], TextField(params, i));
    const std::pair<const char*, double> reals[] = {{"Exif.Photo.FocalLength", params.EXIF_FocalLength},
                                                    {"Exif.Photo.ExposureTime", params.EXIF_ExposureTime},
                                                    {"Exif.Photo.FNumber", params.EXIF_FNumber}};
    for (const auto& [key, value] : reals)
      if (Real(d, key) != value) SetRational(d, key, value);
    const std::pair<const char*, int> shorts[] = {{"Exif.Photo.ISOSpeedRatings", params.EXIF_ISOSpeedRatings[0]},
                                                  {"Exif.Photo.ExposureProgram", params.EXIF_ExposureProgram}};
    for (const auto& [key, value] : shorts)
      if (Integer(d, key) != value) SetShort(d, key, value);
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
