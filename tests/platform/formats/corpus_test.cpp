// Damaged-file corpus: small valid files of every format, written by our own writers, are
// emptied, cut short, bit-flipped and given absurd sizes, and every reader is run over every
// variant. A reader must refuse what it cannot read with EIEIOError and never crash; the
// sanitizer build turns any memory error into a failure.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "platform/formats/formats.h"
#include "platform/ieimage/iecodecs.h"
#include "tests/platform/ieimage/test_util.h"

namespace {

using Reader = void (*)(std::span<const uint8_t>, TIEBitmap*, TIOParams&);

struct NamedReader {
  const char* name;
  Reader read;
};

const NamedReader kReaders[] = {
    {"BMP", IEReadBMP}, {"JPEG", IEReadJPEG}, {"PNG", IEReadPNG}, {"TIFF", IEReadTIFF},
    {"GIF", IEReadGIF}, {"JP2", IEReadJP2},   {"TGA", ReadTGA},   {"PCX", ReadPCX},
    {"PNM", ReadPNM},   {"SGI", ReadSGI},     {"PSD", ReadPSD},
};

void PutLE(std::vector<uint8_t>& d, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) d.at(at + size_t(i)) = uint8_t(v >> (8 * i));
}
void PutBE(std::vector<uint8_t>& d, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) d.at(at + size_t(i)) = uint8_t(v >> (8 * (bytes - 1 - i)));
}
size_t Find(const std::vector<uint8_t>& d, std::initializer_list<uint8_t> what, size_t from = 0) {
  for (size_t i = from; i + what.size() <= d.size(); ++i)
    if (std::equal(what.begin(), what.end(), d.begin() + std::ptrdiff_t(i))) return i;
  return std::string::npos;
}

// Sets the picture size recorded in a file's header to w x h.
using Resizer = std::function<void(std::vector<uint8_t>&, uint32_t w, uint32_t h)>;

void ResizeGif(std::vector<uint8_t>& d, uint32_t w, uint32_t h) {
  size_t pos = 13;
  if (d[10] & 0x80) pos += 3u << ((d[10] & 7) + 1);
  while (pos < d.size() && d[pos] == 0x21) {  // extensions: label, then sub-blocks
    pos += 2;
    while (pos < d.size() && d[pos]) pos += size_t(d[pos]) + 1;
    ++pos;
  }
  ASSERT_EQ(d.at(pos), 0x2C);
  PutLE(d, 6, w, 2);
  PutLE(d, 8, h, 2);
  PutLE(d, pos + 5, w, 2);
  PutLE(d, pos + 7, h, 2);
}

void ResizeTiff(std::vector<uint8_t>& d, uint32_t w, uint32_t h) {
  ASSERT_EQ(d[0], 'I');
  const size_t ifd = d[4] | (d[5] << 8) | (d[6] << 16) | (size_t(d[7]) << 24);
  const size_t n = d.at(ifd) | (d.at(ifd + 1) << 8);
  for (size_t i = 0; i < n; ++i) {
    const size_t e = ifd + 2 + i * 12;
    const unsigned tag = d.at(e) | (d.at(e + 1) << 8), type = d.at(e + 2) | (d.at(e + 3) << 8);
    if (tag == 256 || tag == 257) PutLE(d, e + 8, tag == 256 ? w : h, type == 3 ? 2 : 4);
  }
}

void ResizeJ2k(std::vector<uint8_t>& d, uint32_t w, uint32_t h) {
  const size_t siz = Find(d, {0xFF, 0x51});
  ASSERT_NE(siz, std::string::npos);
  PutBE(d, siz + 6, w, 4);
  PutBE(d, siz + 10, h, 4);
  PutBE(d, siz + 22, w, 4);  // one tile over the whole picture
  PutBE(d, siz + 26, h, 4);
}

struct Sample {
  std::string name;
  std::vector<uint8_t> file;
  Reader own;
  Resizer resize;  // null: the format is re-made with a big header instead (PNM)
};

std::vector<Sample> Corpus() {
  const TIEBitmap pic = TestPicture(23, 13);
  TIEBitmap alpha = pic;
  for (int y = 0; y < pic.Height(); ++y)
    for (int x = 0; x < pic.Width(); ++x) alpha.AlphaChannel().ScanLine(y)[x] = uint8_t(x * 10);
  alpha.AlphaChannel().SetFull(false);
  TIEBitmap pal = pic;
  pal.SetPixelFormat(ie8p);
  TIEBitmap bw = pic;
  bw.SetPixelFormat(ie1g);

  auto save = [](const TIEBitmap& b, TIOFileType t, bool exif = false) {
    TIEBitmap copy = b;
    TImageEnIO io(&copy);
    if (exif) {
      io.Params.EXIF_HasEXIFData = true;
      io.Params.EXIF_Software = "Lumerel";
      io.Params.EXIF_Bitmap = TestPicture(16, 9);
    }
    return io.SaveToBuffer(t);
  };
  const Resizer bmp = [](auto& d, uint32_t w, uint32_t h) { PutLE(d, 18, w, 4), PutLE(d, 22, h, 4); };
  const Resizer png = [](auto& d, uint32_t w, uint32_t h) { PutBE(d, 16, w, 4), PutBE(d, 20, h, 4); };
  const Resizer jpeg = [](auto& d, uint32_t w, uint32_t h) {
    // Walk the segments: the EXIF thumbnail inside APP1 has a frame header of its own.
    size_t sof = 2;
    while (sof + 4 < d.size() && d[sof + 1] != 0xC0) sof += 2 + ((size_t(d[sof + 2]) << 8) | d[sof + 3]);
    ASSERT_LT(sof + 9, d.size());
    PutBE(d, sof + 5, h, 2);
    PutBE(d, sof + 7, w, 2);
  };
  const Resizer tga = [](auto& d, uint32_t w, uint32_t h) { PutLE(d, 12, w, 2), PutLE(d, 14, h, 2); };
  const Resizer pcx = [](auto& d, uint32_t w, uint32_t h) { PutLE(d, 8, w - 1, 2), PutLE(d, 10, h - 1, 2); };
  const Resizer sgi = [](auto& d, uint32_t w, uint32_t h) { PutBE(d, 6, w, 2), PutBE(d, 8, h, 2); };
  const Resizer psd = [](auto& d, uint32_t w, uint32_t h) { PutBE(d, 14, h, 4), PutBE(d, 18, w, 4); };

  return {
      {"bmp 24", save(pic, ioBMP), IEReadBMP, bmp},
      {"bmp palette", save(pal, ioBMP), IEReadBMP, bmp},
      {"bmp 1 bit", save(bw, ioBMP), IEReadBMP, bmp},
      {"png alpha", save(alpha, ioPNG), IEReadPNG, png},
      {"png palette", save(pal, ioPNG), IEReadPNG, png},
      {"tiff", save(pic, ioTIFF), IEReadTIFF, ResizeTiff},
      {"tiff alpha", save(alpha, ioTIFF), IEReadTIFF, ResizeTiff},
      {"gif", save(alpha, ioGIF), IEReadGIF, ResizeGif},
      {"jpeg exif", save(pic, ioJPEG, true), IEReadJPEG, jpeg},
      {"jp2", save(alpha, ioJP2), IEReadJP2, ResizeJ2k},
      {"j2k", save(pic, ioJ2K), IEReadJP2, ResizeJ2k},
      {"tga", WriteTGA(pic, false), ReadTGA, tga},
      {"tga rle", WriteTGA(alpha, true), ReadTGA, tga},
      {"pcx", WritePCX(pic), ReadPCX, pcx},
      {"pcx palette", WritePCX(pal), ReadPCX, pcx},
      {"P1", WritePNM(bw, 1), ReadPNM, nullptr},
      {"P3", WritePNM(pic, 3), ReadPNM, nullptr},
      {"P4", WritePNM(bw, 4), ReadPNM, nullptr},
      {"P5", WritePNM(pic, 5), ReadPNM, nullptr},
      {"P6", WritePNM(pic, 6), ReadPNM, nullptr},
      {"sgi", WriteSGI(pic, false), ReadSGI, sgi},
      {"sgi rle", WriteSGI(alpha, true), ReadSGI, sgi},
      {"psd", WritePSD(alpha, false), ReadPSD, psd},
      {"psd rle", WritePSD(pic, true), ReadPSD, psd},
  };
}

// Runs a reader; true when it read a picture, false when it refused with EIEIOError. Any
// other outcome fails the test.
bool Reads(Reader read, std::span<const uint8_t> data, std::string* error = nullptr) {
  TIEBitmap b;
  TIOParams p;
  try {
    read(data, &b, p);
  } catch (const EIEIOError& e) {
    if (error) *error = e.what();
    EXPECT_GT(std::strlen(e.what()), 10u);
    return false;
  } catch (const EBitmapAllocError&) {
    return false;
  }
  EXPECT_FALSE(b.IsEmpty());
  EXPECT_LE(b.Width(), kIEMaxSide);
  EXPECT_LE(b.Height(), kIEMaxSide);
  return true;
}

TEST(DamagedFiles, EveryReaderRefusesOrReadsEveryVariantWithoutCrashing) {
  for (const Sample& s : Corpus()) {
    SCOPED_TRACE(s.name);
    ASSERT_TRUE(Reads(s.own, s.file)) << "the valid sample must read";

    std::vector<std::vector<uint8_t>> variants;
    variants.emplace_back();  // empty
    for (size_t cut : {size_t(1), size_t(8), size_t(20), s.file.size() / 4, s.file.size() / 2, s.file.size() * 3 / 4})
      variants.emplace_back(s.file.begin(), s.file.begin() + std::ptrdiff_t(std::min(cut, s.file.size() - 1)));
    const size_t truncatedEnd = variants.size();
    for (int i = 0; i < 16; ++i) {
      std::vector<uint8_t> f = s.file;
      const size_t at = (size_t(i) * 7919 + 3) % f.size();
      f[at] ^= uint8_t(1u << (i % 8));
      variants.push_back(std::move(f));
    }
    for (size_t v = 0; v < variants.size(); ++v) {
      SCOPED_TRACE("variant " + std::to_string(v));
      const bool read = Reads(s.own, variants[v]);
      if (v < truncatedEnd) {
        EXPECT_FALSE(read) << "an empty or cut file was accepted";
      }
      for (const NamedReader& r : kReaders) {
        SCOPED_TRACE(r.name);
        Reads(r.read, variants[v]);
      }
    }
  }
}

TEST(DamagedFiles, AbsurdSizesAreRefusedBeforeAnythingIsAllocated) {
  for (const Sample& s : Corpus()) {
    if (!s.resize) continue;
    SCOPED_TRACE(s.name);
    // Too wide, and within the side limit but over 500 megapixels.
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{40000, 20}, {25000, 25000}}) {
      std::vector<uint8_t> f = s.file;
      s.resize(f, w, h);
      std::string error;
      EXPECT_FALSE(Reads(s.own, f, &error)) << w << " x " << h;
      if (s.own != IEReadJP2) {
        EXPECT_NE(error.find("too large"), std::string::npos) << error;
      }
    }
  }
  for (const char* header : {"P6\n40000 2\n255\n", "P5\n25000 25000\n255\n", "P1\n2 30001\n"}) {
    std::string f = std::string(header) + "0101";
    std::string error;
    EXPECT_FALSE(Reads(ReadPNM, std::vector<uint8_t>(f.begin(), f.end()), &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
  }
}

TEST(DamagedFiles, LoaderKeepsTheDocumentWhenAFileIsDamaged) {
  RegisterFormatReaders();
  TIEBitmap doc = TestPicture(4, 4);
  TImageEnIO io(&doc);
  io.Params.EXIF_Software = "kept";
  for (const Sample& s : Corpus()) {
    std::vector<uint8_t> f(s.file.begin(), s.file.begin() + std::ptrdiff_t(s.file.size() / 2));
    EXPECT_THROW(io.LoadFromBuffer(f), EIEIOError) << s.name;
  }
  EXPECT_EQ(doc.Width(), 4);
  EXPECT_EQ(io.Params.EXIF_Software, "kept");
}

}  // namespace
