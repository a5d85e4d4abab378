// Damaged-file corpus: small valid files of every format, written by our own writers, are
// emptied, cut short, bit-flipped and given absurd sizes, and every reader is run over every
// variant. A reader must refuse what it cannot read with EIEIOError and never crash; the
// sanitizer build turns any memory error into a failure.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <jpeglib.h>

#include <cstring>
#include <functional>

#include "platform/formats/formats.h"
#include "platform/ieimage/iecodecs.h"
#include "tests/platform/formats/fixtures.h"
#include "tests/platform/ieimage/test_util.h"

namespace {

using namespace fixtures;
using Reader = void (*)(std::span<const uint8_t>, TIEBitmap*, TIOParams&);

// A reader with the name that SCOPED_TRACE prints, so that a failure tells which reader met the
// variant.
struct NamedReader {
  const char* name;
  Reader read;
};

// Every variant goes through all of these, not just through the reader of its own format, so each
// reader also meets data that was not meant for it.
const NamedReader kReaders[] = {
    {"BMP", IEReadBMP}, {"JPEG", IEReadJPEG}, {"PNG", IEReadPNG}, {"TIFF", IEReadTIFF},
    {"GIF", IEReadGIF}, {"JP2", IEReadJP2},   {"TGA", ReadTGA},   {"PCX", ReadPCX},
    {"PNM", ReadPNM},   {"SGI", ReadSGI},     {"PSD", ReadPSD},
};

// Overwrites `bytes` bytes in place, lowest byte first: 40000 (0x9C40) in 4 bytes becomes 40 9C 00
// 00. Higher bytes of v are dropped, and at() throws rather than write past the end.
void PutLE(std::vector<uint8_t>& d, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) d.at(at + size_t(i)) = uint8_t(v >> (8 * i));
}
// The same with the highest byte first: 22000 (0x55F0) in 2 bytes becomes 55 F0.
void PutBE(std::vector<uint8_t>& d, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) d.at(at + size_t(i)) = uint8_t(v >> (8 * (bytes - 1 - i)));
}
// Index of the first match at or after `from`, or npos. The bound adds to i instead of subtracting
// from d.size(), which would wrap round when the data is shorter than the pattern.
size_t Find(const std::vector<uint8_t>& d, std::initializer_list<uint8_t> what, size_t from = 0) {
  for (size_t i = from; i + what.size() <= d.size(); ++i)
    if (std::equal(what.begin(), what.end(), d.begin() + std::ptrdiff_t(i))) return i;
  return std::string::npos;
}

// Sets the picture size recorded in a file's header to w x h.
using Resizer = std::function<void(std::vector<uint8_t>&, uint32_t w, uint32_t h)>;

// A GIF records a size for the screen and another for the frame; both are changed so that the
// frame still fills the screen. The frame has no fixed offset, so the colour table and the
// extensions before it are stepped over.
void ResizeGif(std::vector<uint8_t>& d, uint32_t w, uint32_t h) {
  size_t pos = 13;
  // The top bit says that a global colour table follows, with 2^(n + 1) entries of 3 bytes: n = 1
  // gives 3 << 2 = 12 bytes.
  if (d[10] & 0x80) pos += 3u << ((d[10] & 7) + 1);
  while (pos < d.size() && d[pos] == 0x21) {  // extensions: label, then sub-blocks
    pos += 2;
    while (pos < d.size() && d[pos]) pos += size_t(d[pos]) + 1;
    // Steps over the zero length that ends the sub-blocks.
    ++pos;
  }
  // A failed assertion leaves this function alone: the bytes stay as they were and the calling
  // test goes on.
  ASSERT_EQ(d.at(pos), 0x2C);
  PutLE(d, 6, w, 2);
  PutLE(d, 8, h, 2);
  // In the frame descriptor the left and top offsets come first, at +1 and +3.
  PutLE(d, pos + 5, w, 2);
  PutLE(d, pos + 7, h, 2);
}

// Works on little-endian files only, since it puts the directory's numbers together lowest byte
// first; the assertion stops it on others.
void ResizeTiff(std::vector<uint8_t>& d, uint32_t w, uint32_t h) {
  ASSERT_EQ(d[0], 'I');
  const size_t ifd = d[4] | (d[5] << 8) | (d[6] << 16) | (size_t(d[7]) << 24);
  const size_t n = d.at(ifd) | (d.at(ifd + 1) << 8);
  for (size_t i = 0; i < n; ++i) {
    // The directory is a 2-byte count followed by 12-byte entries: tag, type, number of values,
    // and at +8 the value itself when it fits in 4 bytes.
    const size_t e = ifd + 2 + i * 12;
    const unsigned tag = d.at(e) | (d.at(e + 1) << 8), type = d.at(e + 2) | (d.at(e + 3) << 8);
    // Tags 256 and 257 are width and height. Type 3 is a 16-bit value that fills the first half of
    // the field; otherwise all 4 bytes are written.
    if (tag == 256 || tag == 257) PutLE(d, e + 8, tag == 256 ? w : h, type == 3 ? 2 : 4);
  }
}

// Searching for the SIZ marker serves both a bare codestream and one wrapped in JP2 boxes. Width
// and height follow the marker, the segment length and a 2-byte capability field.
void ResizeJ2k(std::vector<uint8_t>& d, uint32_t w, uint32_t h) {
  const size_t siz = Find(d, {0xFF, 0x51});
  ASSERT_NE(siz, std::string::npos);
  PutBE(d, siz + 6, w, 4);
  PutBE(d, siz + 10, h, 4);
  PutBE(d, siz + 22, w, 4);  // one tile over the whole picture
  PutBE(d, siz + 26, h, 4);
}

// One valid file with the reader of its format and the way to change its recorded size.
struct Sample {
  std::string name;
  std::vector<uint8_t> file;
  Reader own;
  Resizer resize;  // null: the format is re-made with a big header instead (PNM)
};

// Builds the files afresh at each call from one 23 x 13 picture. The odd width makes row padding
// matter: 23 pixels of 24 bits are 69 bytes, which BMP pads to 72, and at 1 bit a row ends inside
// its third byte.
std::vector<Sample> Corpus() {
  const TIEBitmap pic = TestPicture(23, 13);
  TIEBitmap alpha = pic;
  // x * 10 ends at 220, so it fits a byte and gives each column its own alpha, from fully
  // transparent at the left.
  for (int y = 0; y < pic.Height(); ++y)
    for (int x = 0; x < pic.Width(); ++x) alpha.AlphaChannel().ScanLine(y)[x] = uint8_t(x * 10);
  alpha.AlphaChannel().SetFull(false);
  TIEBitmap pal = pic;
  pal.SetPixelFormat(ie8p);
  TIEBitmap bw = pic;
  bw.SetPixelFormat(ie1g);

  // Works on a copy because TImageEnIO takes a pointer to a non-const bitmap. With exif set the
  // file also carries a thumbnail, which the JPEG resizer below has to step over.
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
  // The file header takes 14 bytes and the info header's own size field 4, so the width is at 18.
  const Resizer bmp = [](auto& d, uint32_t w, uint32_t h) { PutLE(d, 18, w, 4), PutLE(d, 22, h, 4); };
  // Signature, chunk length and chunk type take the first 16 bytes. The IHDR checksum is not
  // updated, yet the size test expects a refusal that names the size.
  const Resizer png = [](auto& d, uint32_t w, uint32_t h) { PutBE(d, 16, w, 4), PutBE(d, 20, h, 4); };
  const Resizer jpeg = [](auto& d, uint32_t w, uint32_t h) {
    // Walk the segments: the EXIF thumbnail inside APP1 has a frame header of its own.
    size_t sof = 2;
    while (sof + 4 < d.size() && d[sof + 1] != 0xC0) sof += 2 + ((size_t(d[sof + 2]) << 8) | d[sof + 3]);
    // The walk also ends when it runs out of segments; nothing is written in that case.
    ASSERT_LT(sof + 9, d.size());
    // After marker, length and sample precision, the height comes before the width.
    PutBE(d, sof + 5, h, 2);
    PutBE(d, sof + 7, w, 2);
  };
  const Resizer tga = [](auto& d, uint32_t w, uint32_t h) { PutLE(d, 12, w, 2), PutLE(d, 14, h, 2); };
  // PCX stores the last column and row instead of the size: a width of 40000 counted from column 0
  // is 39999.
  const Resizer pcx = [](auto& d, uint32_t w, uint32_t h) { PutLE(d, 8, w - 1, 2), PutLE(d, 10, h - 1, 2); };
  const Resizer sgi = [](auto& d, uint32_t w, uint32_t h) { PutBE(d, 6, w, 2), PutBE(d, 8, h, 2); };
  const Resizer psd = [](auto& d, uint32_t w, uint32_t h) { PutBE(d, 14, h, 4), PutBE(d, 18, w, 4); };

  // The PNM samples have no resizer because their header is text, where a longer number does not
  // fit in the place of a shorter one.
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
  // A new bitmap and new parameters for each call, so that nothing read from one variant can pass
  // for the result of the next.
  TIEBitmap b;
  TIOParams p;
  try {
    read(data, &b, p);
  } catch (const EIEIOError& e) {
    // The text is passed on for EIEIOError only. After an allocation error it stays empty, so a
    // test that looks for words in it fails.
    if (error) *error = e.what();
    // A refusal has to carry a message of more than ten characters, not just a bare code.
    EXPECT_GT(std::strlen(e.what()), 10u);
    return false;
  } catch (const EBitmapAllocError&) {
    // Running into the bitmap allocation limit counts as a refusal too.
    return false;
  }
  // A reader that returns normally must have delivered a picture, and one within the side limit.
  EXPECT_FALSE(b.IsEmpty());
  EXPECT_LE(b.Width(), kIEMaxSide);
  EXPECT_LE(b.Height(), kIEMaxSide);
  return true;
}

TEST(DamagedFiles, EveryReaderRefusesOrReadsEveryVariantWithoutCrashing) {
  for (const Sample& s : Corpus()) {
    SCOPED_TRACE(s.name);
    // Without this check a writer that produced rubbish would make all the refusals below pass for
    // the wrong reason.
    ASSERT_TRUE(Reads(s.own, s.file)) << "the valid sample must read";

    std::vector<std::vector<uint8_t>> variants;
    variants.emplace_back();  // empty
    // The fixed cuts fall in headers, the fractions further into the file. Limiting each to size -
    // 1 guarantees that at least one byte is missing even from a file shorter than the cut.
    for (size_t cut : {size_t(1), size_t(8), size_t(20), s.file.size() / 4, s.file.size() / 2, s.file.size() * 3 / 4})
      variants.emplace_back(s.file.begin(), s.file.begin() + std::ptrdiff_t(std::min(cut, s.file.size() - 1)));
    // The empty file and the seven cuts are variants 0 to 7; from 8 on come the bit flips.
    const size_t truncatedEnd = variants.size();
    // Sixteen files with one flipped bit each, at places scattered by a fixed formula so that a
    // failure can be repeated. In a file of 1000 bytes, i = 1 flips bit 1 of byte 7922 % 1000 =
    // 922.
    for (int i = 0; i < 16; ++i) {
      std::vector<uint8_t> f = s.file;
      const size_t at = (size_t(i) * 7919 + 3) % f.size();
      f[at] ^= uint8_t(1u << (i % 8));
      variants.push_back(std::move(f));
    }
    for (size_t v = 0; v < variants.size(); ++v) {
      SCOPED_TRACE("variant " + std::to_string(v));
      const bool read = Reads(s.own, variants[v]);
      // A flipped bit may land in pixel data and leave a readable file, so only the shortened
      // variants must be refused.
      if (v < truncatedEnd) {
        EXPECT_FALSE(read) << "an empty or cut file was accepted";
      }
      for (const NamedReader& r : kReaders) {
        SCOPED_TRACE(r.name);
        // The result is ignored: a foreign reader may refuse or accept, and the checks inside
        // Reads apply either way.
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
      // Both sizes fit the 16-bit fields of GIF, TGA and the like. 40000 x 20 is just 800,000
      // pixels, so only its side can be at fault; 25000 x 25000 makes 625 million.
      std::vector<uint8_t> f = s.file;
      s.resize(f, w, h);
      std::string error;
      EXPECT_FALSE(Reads(s.own, f, &error)) << w << " x " << h;
      // From the JPEG 2000 reader just the refusal is asked, not this wording.
      if (s.own != IEReadJP2) {
        EXPECT_NE(error.find("too large"), std::string::npos) << error;
      }
    }
  }
  // Four bytes follow each header, far too few for the picture. The expected words therefore show
  // that the size is judged before the amount of data; 2 x 30001 is few pixels, but one side is
  // too long.
  for (const char* header : {"P6\n40000 2\n255\n", "P5\n25000 25000\n255\n", "P1\n2 30001\n"}) {
    std::string f = std::string(header) + "0101";
    std::string error;
    EXPECT_FALSE(Reads(ReadPNM, std::vector<uint8_t>(f.begin(), f.end()), &error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
  }
}

TEST(DamagedFiles, LoaderKeepsTheDocumentWhenAFileIsDamaged) {
  // The corpus holds files for the readers of formats.h, so these are registered before the first
  // load.
  RegisterFormatReaders();
  TIEBitmap doc = TestPicture(4, 4);
  // The loader works directly on doc, so a load that gave up half way would leave its traces
  // there.
  TImageEnIO io(&doc);
  io.Params.EXIF_Software = "kept";
  for (const Sample& s : Corpus()) {
    std::vector<uint8_t> f(s.file.begin(), s.file.begin() + std::ptrdiff_t(s.file.size() / 2));
    EXPECT_THROW(io.LoadFromBuffer(f), EIEIOError) << s.name;
  }
  // Checked after all the failed loads, which shared one document and one set of parameters.
  EXPECT_EQ(doc.Width(), 4);
  EXPECT_EQ(io.Params.EXIF_Software, "kept");
}

// ---- Hostile files: each class is a small generated file that must be refused without
// taking memory for the picture it claims.

// The end of the segment that starts at `pos` of a JPEG (marker, length, payload).
size_t SegmentEnd(const std::vector<uint8_t>& d, size_t pos) {
  // The stored length counts its own two bytes but not the marker, hence the + 2: a segment at 2
  // with length 16 ends at 20. The result is not checked against the size of the data.
  return pos + 2 + ((size_t(d.at(pos + 2)) << 8) | d.at(pos + 3));
}
// The end of the entropy-coded data that starts at `pos`: the next marker other than a
// stuffed zero or a restart.
size_t EntropyEnd(const std::vector<uint8_t>& d, size_t pos) {
  while (pos + 1 < d.size() && !(d[pos] == 0xFF && d[pos + 1] != 0 && (d[pos + 1] < 0xD0 || d[pos + 1] > 0xD7))) ++pos;
  // When no marker is left this is the index of the last byte, since a marker needs two.
  return pos;
}

// The program's own JPEG of a picture. Baseline output has a frame header marked 0xC0, which the
// callers that patch sizes look for.
std::vector<uint8_t> Jpeg(const TIEBitmap& b, bool progressive = false, bool exif = false) {
  TIEBitmap copy = b;
  TImageEnIO io(&copy);
  io.Params.JPEG_Progressive = progressive;
  if (exif) {
    io.Params.EXIF_HasEXIFData = true;
    io.Params.EXIF_Software = "Lumerel";
    io.Params.EXIF_Bitmap = TestPicture(16, 9);
  }
  return io.SaveToBuffer(ioJPEG);
}

// A noisy picture: its JPEG data is long enough to be cut inside.
TIEBitmap Noise(int w, int h) {
  TIEBitmap b(w, h, ie24RGB);
  // A fixed seed: the same picture, and so the same file, in each run.
  uint32_t s = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A linear congruential step that relies on unsigned wrap-around. The lowest byte is left
      // unused below, as the low bits of such a generator repeat after few steps.
      s = s * 1664525u + 1013904223u;
      b.RGBLine(y)[x] = MakeRGB(uint8_t(s >> 24), uint8_t(s >> 16), uint8_t(s >> 8));
    }
  return b;
}

// A JPEG with complete headers and no picture data at all. The claimed 22000 x 22000 is 484
// million pixels, under the 500 megapixel limit, so the size check alone does not refuse it.
std::vector<uint8_t> JpegHeaderThenEnd() {
  std::vector<uint8_t> j = Jpeg(TestPicture(16, 16));
  size_t pos = 2;
  while (j.at(pos + 1) != 0xDA) {
    if (j[pos + 1] == 0xC0) PutBE(j, pos + 5, 22000, 2), PutBE(j, pos + 7, 22000, 2);
    pos = SegmentEnd(j, pos);
  }
  // Keeps the scan header and drops everything behind it.
  j.resize(SegmentEnd(j, pos));
  Append(j, {0xFF, 0xD9});
  return j;
}

std::vector<uint8_t> JpegCutWithEndMarker() {
  std::vector<uint8_t> j = Jpeg(Noise(64, 64));
  j.resize(j.size() * 3 / 5);
  // With an end marker in place, a look at the last bytes does not reveal the cut; the decoder has
  // to notice that the data ran out.
  Append(j, {0xFF, 0xD9});
  return j;
}

// An arithmetic-coded JPEG of a noisy picture, written by libjpeg, cut at 3/10 of its
// picture data. Past the cut the decoder is fed zeros, which this data turns into a code
// that cannot be (libjpeg would paint the rest grey).
std::vector<uint8_t> ArithmeticJpegCut() {
  const TIEBitmap pic = Noise(100, 100);
  jpeg_compress_struct c;
  jpeg_error_mgr e;
  c.err = jpeg_std_error(&e);
  jpeg_create_compress(&c);
  // Given a null pointer and size 0, libjpeg allocates the output with malloc, which is why free()
  // releases it below.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = 100;
  c.image_height = 100;
  c.input_components = 3;
  // The bitmap's rows are passed as they lie in memory, blue first. The colour space must be set
  // before jpeg_set_defaults, which derives the file's colour space from it.
  c.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 75, TRUE);
  // Set after jpeg_set_defaults, which would reset it.
  c.arith_code = TRUE;
  jpeg_start_compress(&c, TRUE);
  for (int y = 0; y < 100; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(pic.ScanLine(y));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  // The pointer and size are final only after jpeg_finish_compress, and the bytes are copied
  // before the buffer is freed.
  std::vector<uint8_t> j(out, out + size);
  free(out);
  jpeg_destroy_compress(&c);
  size_t sos = 2;
  while (j.at(sos + 1) != 0xDA) sos = SegmentEnd(j, sos);
  // Headers stay whole: with the scan at 600 in a file of 10600 bytes, 600 + 3000 bytes are kept.
  j.resize(sos + (j.size() - sos) * 3 / 10);
  return j;
}

// A progressive JPEG whose first scan stands 3001 times in a row. The file stays well formed, so
// the number of scans is what the reader must limit.
std::vector<uint8_t> JpegOfThousandsOfScans() {
  const std::vector<uint8_t> j = Jpeg(TestPicture(16, 16), true);
  size_t sos = 2;
  while (j.at(sos + 1) != 0xDA) sos = SegmentEnd(j, sos);
  const size_t end = EntropyEnd(j, SegmentEnd(j, sos));
  std::vector<uint8_t> out(j.begin(), j.begin() + std::ptrdiff_t(end));
  // The first scan again and again: each decodes, none completes the picture sooner.
  for (int i = 0; i < 3000; ++i) out.insert(out.end(), j.begin() + std::ptrdiff_t(sos), j.begin() + std::ptrdiff_t(end));
  // The remaining scans and the end marker follow, as in the original.
  out.insert(out.end(), j.begin() + std::ptrdiff_t(end), j.end());
  return out;
}

// Eight-bit RGBA at this width needs 80001 bytes a row with the filter byte, 1.6 GB in all, while
// the data inflates to 200 bytes, not even one row.
std::vector<uint8_t> PngOfAlphaWithTinyData() {
  std::vector<uint8_t> f = PngHeader(20000, 20000, 8, 6);
  PngChunk(f, "IDAT", Deflate(std::vector<uint8_t>(200, 0)));
  PngChunk(f, "IEND", {});
  return f;
}

// A small valid PNG with an ancillary chunk before its data that declares about 1 GB but
// holds a few bytes.
std::vector<uint8_t> PngOfAHugeChunk(const char* type) {
  std::vector<uint8_t> f = PngHeader(2, 2, 8, 0);
  // 1,073,741,808 is still a legal PNG chunk length, so it has to be compared with what is left of
  // the file.
  AppendBE(f, 0x3FFFFFF0, 4);
  f.insert(f.end(), type, type + 4);
  // No checksum follows: by the declared length, the data and end chunks below already belong to
  // this chunk.
  Append(f, Bytes({'k', 'e', 'y', 0, 1, 2, 3, 4}));
  PngChunk(f, "IDAT", Deflate({0, 1, 2, 0, 3, 4}));
  PngChunk(f, "IEND", {});
  return f;
}

// A TIFF of 20000 x 20000 pixels with 64 bytes of data: bits per sample, compression,
// photometric interpretation, and planes (2: one strip per sample).
std::vector<uint8_t> TiffOfTinyData(std::vector<uint32_t> bps, uint32_t compression, uint32_t photometric,
                                    uint32_t planar = 1) {
  // Rows per strip equals the height, so all 64 bytes stand for one strip, or for one strip per
  // plane.
  std::vector<TiffTag> tags = {{256, 4, {20000}}, {257, 4, {20000}}, {258, 3, bps}, {259, 3, {compression}},
                               {262, 3, {photometric}}, {277, 3, {uint32_t(bps.size())}}, {278, 4, {20000}},
                               {284, 3, {planar}}};
  // With RGB a fourth sample needs an explanation: value 2 of tag 338 makes it unassociated alpha.
  // The CMYK case needs none.
  if (bps.size() == 4 && photometric == 2) tags.push_back({338, 3, {2}});
  return HandTiff(tags, std::vector<uint8_t>(64, 0x80), planar == 2 ? int(bps.size()) : 1);
}

// A run-length SGI file of 240 million pixels in 64513 bytes. Each row's table entry points to the
// same single byte, so every offset and length is within the file and yet no row has pixels.
std::vector<uint8_t> SgiRowsAtOneByte() {
  const uint32_t w = 30000, h = 8000;
  std::vector<uint8_t> f;
  AppendBE(f, 474, 2);
  Append(f, Bytes({1, 1}));
  AppendBE(f, 2, 2);
  AppendBE(f, w, 2);
  AppendBE(f, h, 2);
  AppendBE(f, 1, 2);
  f.resize(512, 0);
  // The data starts behind the 512-byte header and two tables of h 4-byte entries, row starts and
  // row lengths: 512 + 64000 = 64512.
  const uint32_t zeroAt = 512 + h * 8;
  for (uint32_t i = 0; i < h; ++i) AppendBE(f, zeroAt, 4);
  for (uint32_t i = 0; i < h; ++i) AppendBE(f, 1, 4);
  // A count of zero, which ends a run-length row at once.
  f.push_back(0);
  return f;
}

std::vector<uint8_t> BmpRleEndingAtOnce() {
  std::vector<uint8_t> f = Bytes({'B', 'M'});
  // File header, info header, 256 palette entries of 4 bytes, and 2 bytes of data: 1080.
  AppendLE(f, 14 + 40 + 1024 + 2, 4);
  AppendLE(f, 0, 4);
  AppendLE(f, 14 + 40 + 1024, 4);
  AppendLE(f, 40, 4);
  AppendLE(f, 22000, 4);
  AppendLE(f, 22000, 4);
  AppendLE(f, 1, 2);
  AppendLE(f, 8, 2);
  AppendLE(f, 1, 4);  // 8-bit run-length
  // Image size, two resolutions and two colour counts; a colour count of zero means the full 256.
  for (int i = 0; i < 5; ++i) AppendLE(f, 0, 4);
  f.resize(14 + 40 + 1024, 0x40);
  // The run-length escape for the end of the bitmap, before a single pixel was given.
  Append(f, {0, 1});
  return f;
}

std::vector<uint8_t> PcxOfLongRows() {
  std::vector<uint8_t> f(128, 0);
  f[0] = 0x0A, f[1] = 5, f[2] = 1, f[3] = 8;
  PutLE(f, 8, 9, 2);      // 10 pixels wide
  PutLE(f, 10, 999, 2);   // 1000 rows
  f[65] = 1;
  PutLE(f, 66, 1000, 2);  // but 1000 bytes a row
  // 0xFF is a run of 63 bytes. 15874 runs give 1,000,062 bytes, enough for 1000 rows of 1000, so
  // the data is not short and the row length itself must be the reason for refusal.
  for (int i = 0; i < 1000 * 1000 / 63 + 1; ++i) Append(f, {0xFF, 0x11});
  // 12 announces the 768-byte palette at the end of the file.
  f.push_back(12);
  f.resize(f.size() + 768, 0x22);
  return f;
}

std::vector<uint8_t> J2kMainHeader(uint32_t w, uint32_t h, uint32_t comps) {
  std::vector<uint8_t> f = Bytes({0xFF, 0x4F, 0xFF, 0x51});
  // The length of the SIZ segment grows by 3 for each component: 16000 of them give 48038, which
  // still fits in 2 bytes.
  AppendBE(f, 38 + 3 * comps, 2);
  AppendBE(f, 0, 2);
  // Picture size, picture offset, tile size, tile offset. The tile equals the picture, so there is
  // just one.
  for (uint32_t v : {w, h, 0u, 0u, w, h, 0u, 0u}) AppendBE(f, v, 4);
  AppendBE(f, comps, 2);
  // 7 means 8 bits unsigned, as the depth is stored less one; the ones mean no subsampling.
  for (uint32_t c = 0; c < comps; ++c) Append(f, {7, 1, 1});
  // Coding and quantisation defaults: one layer, no transform, 5 levels, 64 x 64 blocks.
  Append(f, Bytes({0xFF, 0x52, 0, 12, 0, 0, 0, 1, 0, 5, 4, 4, 0, 1}));
  Append(f, Bytes({0xFF, 0x5C, 0, 4, 0x40, 0x48}));
  return f;
}

// One tile part whose length of 14 covers its 12-byte header and the 2-byte start-of-data marker,
// leaving no coded data for 20000 x 20000 pixels.
std::vector<uint8_t> J2kOfAnEmptyTile() {
  std::vector<uint8_t> f = J2kMainHeader(20000, 20000, 3);
  Append(f, Bytes({0xFF, 0x90, 0, 10, 0, 0, 0, 0, 0, 14, 0, 1, 0xFF, 0x93, 0xFF, 0xD9}));
  return f;
}

// Only 64 x 64 pixels, so a limit on the picture size lets it through, but with 16000 components
// they make 65 million samples.
std::vector<uint8_t> J2kOfManyComponents() {
  std::vector<uint8_t> f = J2kMainHeader(64, 64, 16000);
  Append(f, Bytes({0xFF, 0xD9}));
  return f;
}

// The peak memory of the whole process, in kilobytes on Linux. A peak does not fall again, so a
// difference of two readings tells how far the work between them raised it.
long MaxRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

TEST(DamagedFiles, HostileFilesAreRefusedWithoutTakingMemoryForTheirClaims) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    Reader read;
    const char* why;  // part of the refusal's text
  };
  // All files are generated before the first memory reading, so that making them is not counted
  // against a reader.
  const Case cases[] = {
      {"jpeg header then end marker", JpegHeaderThenEnd(), IEReadJPEG, "too short"},
      {"jpeg cut inside its data, end marker added", JpegCutWithEndMarker(), IEReadJPEG, "ends too early"},
      {"jpeg of thousands of scans", JpegOfThousandsOfScans(), IEReadJPEG, "scans"},
      {"arithmetic jpeg cut inside its data", ArithmeticJpegCut(), IEReadJPEG, "ends too early"},
      {"png alpha with tiny data", PngOfAlphaWithTinyData(), IEReadPNG, "truncated"},
      {"png text chunk of 1 GB", PngOfAHugeChunk("tEXt"), IEReadPNG, "past the end"},
      {"png zTXt chunk of 1 GB", PngOfAHugeChunk("zTXt"), IEReadPNG, "past the end"},
      {"png iTXt chunk of 1 GB", PngOfAHugeChunk("iTXt"), IEReadPNG, "past the end"},
      {"png sPLT chunk of 1 GB", PngOfAHugeChunk("sPLT"), IEReadPNG, "past the end"},
      {"png sCAL chunk of 1 GB", PngOfAHugeChunk("sCAL"), IEReadPNG, "past the end"},
      {"png pCAL chunk of 1 GB", PngOfAHugeChunk("pCAL"), IEReadPNG, "past the end"},
      {"tiff 16-bit rgba lzw with tiny data", TiffOfTinyData({16, 16, 16, 16}, 5, 2), IEReadTIFF, "truncated"},
      {"tiff cmyk packbits with tiny data", TiffOfTinyData({8, 8, 8, 8}, 32773, 5), IEReadTIFF, "truncated"},
      {"tiff planar deflate with tiny data", TiffOfTinyData({8, 8, 8}, 8, 2, 2), IEReadTIFF, "truncated"},
      {"tiff ycbcr with tiny data", TiffOfTinyData({8, 8, 8}, 1, 6), IEReadTIFF, "truncated"},
      {"tiff palette lzw with tiny data", TiffOfTinyData({8}, 5, 3), IEReadTIFF, "truncated"},
      {"sgi rows at one byte", SgiRowsAtOneByte(), ReadSGI, "truncated"},
      {"bmp run-length ending at once", BmpRleEndingAtOnce(), IEReadBMP, "ends before"},
      {"pcx rows longer than the picture", PcxOfLongRows(), ReadPCX, "longer than"},
      {"j2k of an empty tile", J2kOfAnEmptyTile(), IEReadJP2, "no image data"},
      {"j2k of 16000 components", J2kOfManyComponents(), IEReadJP2, "components"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const long before = MaxRssKb();
    std::string error;
    EXPECT_FALSE(Reads(c.read, c.file, &error));
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
    // 64 MB leaves room for a decoder's working memory but not for a claimed picture: 22000 x
    // 22000 at one byte a pixel would take 484 MB.
    EXPECT_LT(MaxRssKb() - before, 64 * 1024) << "kilobytes taken";
  }
}

TEST(DamagedFiles, ASmallBaselineJpegCutAnywhereInItsDataIsRefused) {
  // 100 x 100, as the program writes it, in colour and in grey: every cut from the start of
  // the picture data to just before the end marker.
  TIEBitmap grey = TestPicture(100, 100);
  grey.SetPixelFormat(ie8g);
  for (const TIEBitmap& pic : {TestPicture(100, 100), grey}) {
    const std::vector<uint8_t> j = Jpeg(pic);
    size_t data = 2;
    while (j.at(data + 1) != 0xDA) data = SegmentEnd(j, data);
    data = SegmentEnd(j, data);
    // The first cut leaves no picture data at all, and the bound keeps every cut short of the
    // two-byte end marker.
    for (size_t keep = data; keep + 2 < j.size(); keep += 3) {
      std::vector<uint8_t> cut(j.begin(), j.begin() + std::ptrdiff_t(keep));
      std::string error;
      EXPECT_FALSE(Reads(IEReadJPEG, cut, &error)) << "cut at " << keep << " of " << j.size();
    }
    // The opposite case: all the data is there and just the end marker is missing, which must
    // still read.
    std::vector<uint8_t> noEnd(j.begin(), j.end() - 2);
    EXPECT_TRUE(Reads(IEReadJPEG, noEnd, nullptr));
  }
}

TEST(DamagedFiles, ExifThumbnailsAreBoundedAndTheirFailureKeepsTheBlock) {
  // The thumbnail's frame header inside the EXIF block claims 22000 x 22000 pixels.
  std::vector<uint8_t> j = Jpeg(TestPicture(16, 16), false, true);
  // The EXIF block stands before the main frame header, so the first match is the thumbnail's.
  const size_t thumbSof = Find(j, {0xFF, 0xC0}, 4);
  ASSERT_LT(thumbSof, Find(j, {0xFF, 0xDA}));  // inside APP1, before the main picture
  PutBE(j, thumbSof + 5, 22000, 2);
  PutBE(j, thumbSof + 7, 22000, 2);
  const long before = MaxRssKb();
  // Once for the header alone, with no bitmap, and once with pixels, since both ways parse the
  // EXIF block.
  for (bool pixels : {false, true}) {
    TIEBitmap b;
    TIOParams p;
    // Called directly and not through Reads: the file must be accepted, and an exception fails the
    // test.
    IEReadJPEG(j, pixels ? &b : nullptr, p);
    EXPECT_TRUE(p.EXIF_HasEXIFData);
    EXPECT_EQ(p.EXIF_Software, "Lumerel");
    // The oversized thumbnail is dropped while the other EXIF fields are kept.
    EXPECT_TRUE(p.EXIF_Bitmap.IsEmpty());
  }
  EXPECT_LT(MaxRssKb() - before, 64 * 1024) << "kilobytes taken";
}

TEST(DamagedFiles, PaletteIndicesPastThePaletteAreClampedSoThePictureSavesAgain) {
  // An 8-bit BMP of two colours whose pixels use index 200.
  std::vector<uint8_t> f = Bytes({'B', 'M'});
  // Headers, two palette entries of 4 bytes, and 4 rows of 4 bytes, which need no padding.
  AppendLE(f, 14 + 40 + 8 + 16, 4);
  AppendLE(f, 0, 4);
  AppendLE(f, 14 + 40 + 8, 4);
  AppendLE(f, 40, 4);
  AppendLE(f, 4, 4);
  AppendLE(f, 4, 4);
  AppendLE(f, 1, 2);
  AppendLE(f, 8, 2);
  AppendLE(f, 0, 4);
  AppendLE(f, 16, 4);
  AppendLE(f, 0, 4), AppendLE(f, 0, 4);
  AppendLE(f, 2, 4);
  AppendLE(f, 0, 4);
  Append(f, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0});
  // The width is even, so odd columns hold 200 in each row; the palette ends at index 1.
  for (int i = 0; i < 16; ++i) f.push_back(i % 2 ? 200 : 0);
  TImageEnIO io;
  io.LoadFromBuffer(f);
  ASSERT_EQ(io.IEBitmap().PixelFormat(), ie8p);
  // 200 is brought down to the last entry, white. Left alone it would point outside the palette
  // when the picture is saved as PNG.
  EXPECT_EQ(io.IEBitmap().ScanLine(0)[1], 1);
  EXPECT_EQ(io.IEBitmap().PixelRGB(1, 0), MakeRGB(255, 255, 255));
  EXPECT_FALSE(io.SaveToBuffer(ioPNG).empty());
}

TEST(DamagedFiles, AGifScreenFarLargerThanItsFrameGivesTheFrameAlone) {
  // A 30000 x 16000 screen around a frame of 2 x 1 pixels.
  std::vector<uint8_t> f = Bytes({'G', 'I', 'F', '8', '9', 'a', 0x30, 0x75, 0x80, 0x3E, 0x81, 3, 0});
  Append(f, Bytes({255, 0, 0, 0, 0, 255, 0, 255, 0, 255, 255, 255}));
  // A frame at (1, 1). The data bytes 0x44 0x0A, read as 3-bit codes from the low end, are 4
  // (clear), 0, 1 and 5 (end).
  Append(f, Bytes({0x2C, 1, 0, 1, 0, 2, 0, 1, 0, 0, 2, 2, 0x44, 0x0A, 0, 0x3B}));
  const long before = MaxRssKb();
  TIEBitmap b;
  TIOParams p;
  IEReadGIF(f, &b, p);
  // The picture has the frame's size: a canvas for the screen would be 480 million pixels.
  EXPECT_EQ(b.Width(), 2);
  EXPECT_EQ(b.Height(), 1);
  EXPECT_EQ(b.PixelRGB(0, 0), MakeRGB(255, 0, 0));
  EXPECT_LT(MaxRssKb() - before, 64 * 1024) << "kilobytes taken";
}

}  // namespace
