/*
 * Checks reading and writing of picture files: round trips in the written formats, JPEG coding in
 * parallel strips, EXIF data, and how files are replaced on disk. Most tests make a synthetic
 * picture, save it to a buffer or a temporary folder, load it with a second TImageEnIO and compare
 * pixels and Params. The JPEG tests also edit the bytes between the two steps, to cut a file or to
 * insert markers. Failures are expected as EIEIOError, with either its text or its key checked.
 * The file tests also make sure that the old content survives a refused write and that no
 * temporary file stays behind.
 */
#include "platform/ieimage/ieio.h"

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>
#include <zlib.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/rtl/parallel.h"
#include "tests/platform/ieimage/test_util.h"

namespace {

// Reads through PixelRGB, so the two bitmaps may have different formats. It walks the size of a,
// so b must be at least as large, and it does not look at alpha.
int MaxDiff(const TIEBitmap& a, const TIEBitmap& b) {
  int worst = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const TRGB p = a.PixelRGB(x, y), q = b.PixelRGB(x, y);
      worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)});
    }
  return worst;
}

// The average over pixels and channels. Unlike the maximum it tolerates a few strong deviations,
// which suits lossy formats. The bitmap a must have pixels, or the division gives no number.
double MeanDiff(const TIEBitmap& a, const TIEBitmap& b) {
  double sum = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) {
      const TRGB p = a.PixelRGB(x, y), q = b.PixelRGB(x, y);
      sum += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b);
    }
  return sum / (3.0 * a.Width() * a.Height());
}

// What decoding a JPEG byte string at a thread count gives: the error text, or the size of
// the picture and a digest of its pixels.
std::string DecodeOutcome(const std::vector<uint8_t>& bytes, int threads) {
  TScopedParallelThreads scope(threads);
  TImageEnIO io;
  try {
    io.LoadFromBuffer(bytes);
  } catch (const EIEIOError& e) {
    // A failure is an outcome like any other, so callers can compare a picture with a picture or
    // an error text with an error text.
    return std::string(e.what());
  }
  const TIEBitmap& bmp = io.IEBitmap();
  uLong crc = crc32(0, nullptr, 0);
  // Covers the two formats a JPEG gives in these tests: one byte a pixel for grey and three for
  // colour.
  const uInt rowBytes = uInt(bmp.Width() * (bmp.PixelFormat() == ie8g ? 1 : 3));
  for (int y = 0; y < bmp.Height(); ++y) crc = crc32(crc, bmp.ScanLine(y), rowBytes);
  return "picture " + std::to_string(bmp.Width()) + " x " + std::to_string(bmp.Height()) + ", pixels " +
         std::to_string(crc);
}

// Offset of the first start-of-scan marker of a JPEG byte string.
size_t ScanStart(const std::vector<uint8_t>& j) {
  // Starts behind the two-byte start marker. A segment's length is big-endian and counts its own
  // two bytes but not the marker, hence the extra 2: a length of 0x0010 moves on by 18. If no scan
  // is found, the result is where the walk stopped, possibly past the end, so callers that cannot
  // be sure compare it with the size.
  size_t pos = 2;
  while (pos + 4 <= j.size() && j[pos] == 0xFF && j[pos + 1] != 0xDA)
    pos += 2 + ((size_t(j[pos + 2]) << 8) | j[pos + 3]);
  return pos;
}

TEST(TImageEnIO, PicturesRoundTripThroughEveryWrittenFormat) {
  TempDir dir;
  const TIEBitmap pic = TestPicture();
  TIEBitmap withAlpha = pic;
  // The pattern differs along both axes, so alpha rows that are shifted or swapped fail the byte
  // comparison below.
  for (int y = 0; y < pic.Height(); ++y)
    for (int x = 0; x < pic.Width(); ++x) withAlpha.AlphaChannel().ScanLine(y)[x] = uint8_t((x * 7 + y * 3) % 256);
  withAlpha.AlphaChannel().SetFull(false);
  // These sources are reduced before saving, and the loaded file is compared with the reduced
  // version. The reduction's own loss therefore does not count against the tolerance of 0.
  TIEBitmap palette = pic;
  palette.SetPixelFormat(ie8p);
  TIEBitmap grey = pic;
  grey.SetPixelFormat(ie8g);
  TIEBitmap bw = pic;
  bw.SetPixelFormat(ie1g);

  struct Case {
    const char* name;
    const TIEBitmap* source;
    TIEPixelFormat expectFormat;
    int tolerance;  // lossless: largest channel difference; lossy: mean difference
    bool alpha;
  } cases[] = {
      {"a.bmp", &pic, ie24RGB, 0, false},     {"p.bmp", &palette, ie8p, 0, false},
      {"g.bmp", &grey, ie8g, 0, false},       {"w.bmp", &bw, ie1g, 0, false},
      {"a.png", &withAlpha, ie24RGB, 0, true}, {"p.png", &palette, ie8p, 0, false},
      {"g.png", &grey, ie8g, 0, false},       {"o.png", &pic, ie24RGB, 0, false},
      {"a.tif", &pic, ie24RGB, 0, false},
      {"t.tiff", &withAlpha, ie24RGB, 0, true}, {"g.tif", &grey, ie8g, 0, false},
      {"w.tif", &bw, ie1g, 0, false},         {"p.gif", &palette, ie8p, 0, false},
      // The small picture's steep gradients cost JPEG a few levels on average even at
      // quality 95; a swapped channel or row would cost tens.
      {"a.jpg", &pic, ie24RGB, 8, false},     {"g.jpeg", &grey, ie8g, 4, false},
      {"a.jp2", &withAlpha, ie24RGB, 0, true}, {"a.j2k", &pic, ie24RGB, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // TImageEnIO works on a bitmap it can change, so each case gets its own copy of the shared
    // source.
    TIEBitmap src = *c.source;
    TImageEnIO out(&src);
    out.Params.JPEG_Quality = 95;
    ASSERT_NO_THROW(out.SaveToFile(dir.File(c.name)));
    TImageEnIO in;
    ASSERT_NO_THROW(in.LoadFromFile(dir.File(c.name)));
    const TIEBitmap& got = in.IEBitmap();
    ASSERT_EQ(got.Width(), pic.Width());
    ASSERT_EQ(got.Height(), pic.Height());
    EXPECT_EQ(got.PixelFormat(), c.expectFormat);
    // Chosen by the type found while reading, not by the file name.
    if (in.Params.FileType == ioJPEG) EXPECT_LE(MeanDiff(got, src), c.tolerance);
    else EXPECT_LE(MaxDiff(got, src), c.tolerance);
    EXPECT_EQ(in.Params.Width, pic.Width());
    ASSERT_EQ(got.HasAlphaChannel(), c.alpha);
    if (c.alpha) {
      for (int y = 0; y < pic.Height(); ++y)
        ASSERT_EQ(0, std::memcmp(got.AlphaChannelIfAny()->ScanLine(y), src.AlphaChannel().ScanLine(y), size_t(pic.Width())));
      EXPECT_FALSE(got.IsAlphaFullyOpaque());
    }
  }
}

// A PNG built by hand: signature, header, one compressed data chunk, end.
std::vector<uint8_t> HandMadePng(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType,
                                 const std::vector<uint8_t>& rawRows) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // PNG stores its numbers with the highest byte first.
  auto be32 = [](std::vector<uint8_t>& v, uint32_t x) {
    for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
  };
  // The length counts the body alone, while the checksum covers the type and the body. A mistake
  // in either would make a reader reject the chunk.
  auto chunk = [&](const char* type, const std::vector<uint8_t>& body) {
    be32(out, uint32_t(body.size()));
    std::vector<uint8_t> t(type, type + 4);
    t.insert(t.end(), body.begin(), body.end());
    out.insert(out.end(), t.begin(), t.end());
    be32(out, uint32_t(crc32(0, t.data(), uInt(t.size()))));
  };
  std::vector<uint8_t> ihdr;
  be32(ihdr, w);
  be32(ihdr, h);
  // The three zeros are the compression method, the filter method and no interlacing.
  ihdr.insert(ihdr.end(), {depth, colorType, 0, 0, 0});
  chunk("IHDR", ihdr);
  // compressBound gives the worst case. compress then writes the real length into size, and the
  // buffer is cut to it.
  uLongf size = compressBound(uLong(rawRows.size()));
  std::vector<uint8_t> z(size);
  compress(z.data(), &size, rawRows.data(), uLong(rawRows.size()));
  z.resize(size);
  chunk("IDAT", z);
  chunk("IEND", {});
  return out;
}

TEST(TImageEnIO, SixteenBitPngWithoutColourSpaceKeepsItsLevels) {
  TImageEnIO in;
  // Grey: filter byte 0, then 0x8000 and 0x4000.
  in.LoadFromBuffer(HandMadePng(2, 1, 16, 0, {0, 0x80, 0x00, 0x40, 0x00}));
  ASSERT_EQ(in.IEBitmap().PixelFormat(), ie8g);
  EXPECT_NEAR(in.IEBitmap().ScanLine(0)[0], 128, 1);
  EXPECT_NEAR(in.IEBitmap().ScanLine(0)[1], 64, 1);
  // Colour with a half-transparent alpha: the colour is not darkened by the alpha.
  in.LoadFromBuffer(HandMadePng(1, 1, 16, 6, {0, 0xC0, 0, 0x40, 0, 0x20, 0, 0x80, 0}));
  ASSERT_TRUE(in.IEBitmap().HasAlphaChannel());
  const TRGB c = in.IEBitmap().RGBLine(0)[0];
  EXPECT_NEAR(c.r, 192, 1);
  EXPECT_NEAR(c.g, 64, 1);
  EXPECT_NEAR(c.b, 32, 1);
  EXPECT_NEAR(in.IEBitmap().AlphaChannelIfAny()->ScanLine(0)[0], 128, 1);
}

TEST(TImageEnIO, GifOfManyColoursIsQuantizedAndKeepsTransparency) {
  TIEBitmap pic = TestPicture(64, 64);
  // A single transparent pixel, so its opaque neighbour shows that the transparency did not
  // spread.
  pic.AlphaChannel().ScanLine(3)[5] = 0;
  pic.AlphaChannel().SetFull(false);
  TImageEnIO io(&pic);
  const std::vector<uint8_t> gif = io.SaveToBuffer(ioGIF);
  TImageEnIO in;
  in.LoadFromBuffer(gif);
  EXPECT_EQ(in.IEBitmap().PixelFormat(), ie8p);
  EXPECT_LE(in.IEBitmap().PaletteLength(), 256);
  // MaxDiff ignores alpha, so the transparent pixel's colour is held to the same limit as the
  // others.
  EXPECT_LE(MaxDiff(in.IEBitmap(), pic), 40);
  ASSERT_TRUE(in.IEBitmap().HasAlphaChannel());
  EXPECT_EQ(in.IEBitmap().AlphaChannelIfAny()->ScanLine(3)[5], 0);
  EXPECT_EQ(in.IEBitmap().AlphaChannelIfAny()->ScanLine(3)[6], 255);
}

TEST(TImageEnIO, ResolutionIsWrittenAndRead) {
  TIEBitmap pic = TestPicture(8, 8);
  for (TIOFileType t : {ioBMP, ioPNG, ioTIFF, ioJPEG}) {
    TImageEnIO io(&pic);
    // Two different values, so swapped axes would be noticed. BMP and PNG store pixels per metre,
    // so 300 becomes 11811, which is 299.9994 dpi and has to be rounded back.
    io.Params.DpiX = 300;
    io.Params.DpiY = 150;
    const std::vector<uint8_t> data = io.SaveToBuffer(t);
    TImageEnIO in;
    in.ParamsFromBuffer(data);
    EXPECT_EQ(in.Params.DpiX, 300) << t;
    EXPECT_EQ(in.Params.DpiY, 150) << t;
  }
}

TEST(TImageEnIO, JpegQualityAndOptimalHuffmanShapeTheFile) {
  TIEBitmap pic = TestPicture(96, 64);
  TImageEnIO io(&pic);
  io.Params.JPEG_Quality = 30;
  const auto low = io.SaveToBuffer(ioJPEG);
  io.Params.JPEG_Quality = 95;
  const auto high = io.SaveToBuffer(ioJPEG);
  io.Params.JPEG_OptimalHuffman = true;
  const auto optimal = io.SaveToBuffer(ioJPEG);
  EXPECT_LT(low.size(), high.size());
  EXPECT_LT(optimal.size(), high.size());

  // The quality read back is the one written; optimal coding changes no pixel.
  TImageEnIO a, b;
  a.LoadFromBuffer(low);
  // A JPEG has no field for its quality, so the reader has to work this number out from what the
  // file does hold.
  EXPECT_EQ(a.Params.JPEG_Quality, 30);
  a.LoadFromBuffer(high);
  b.LoadFromBuffer(optimal);
  EXPECT_EQ(a.Params.JPEG_Quality, 95);
  EXPECT_EQ(MaxDiff(a.IEBitmap(), b.IEBitmap()), 0);

  // Optimal coding is switched off again so that smoothing is the only setting that differs from
  // the file in high.
  io.Params.JPEG_OptimalHuffman = false;
  io.Params.JPEG_Smooth = 60;
  EXPECT_NE(io.SaveToBuffer(ioJPEG), high);
}

// Big baseline pictures are encoded in strips joined by restart markers, and such files are
// decoded segment by segment. The file must be the same bytes at any thread count, decode at
// any thread count to exactly the pixels of a one-piece encoding (optimised Huffman tables
// keep the same coefficients), keep its EXIF block and still be refused when cut.
TEST(TImageEnIO, JpegEncodedInStripsIsOneFileWhateverTheThreads) {
  struct Case {
    int w, h;
    TIEPixelFormat format;
  };
  // None of the sizes is a multiple of 8 or 16, so the last blocks at the right and bottom edges
  // are partly filled. There is a tall colour picture, a tall grey one and a wide one.
  for (const Case c : {Case{1234, 2345, ie24RGB}, Case{1001, 3001, ie8g}, Case{4100, 700, ie24RGB}}) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    TIEBitmap pic = TestPicture(c.w, c.h);
    if (c.format != ie24RGB) pic.SetPixelFormat(c.format);
    TImageEnIO io(&pic);
    io.Params.JPEG_Quality = 90;
    io.Params.EXIF_HasEXIFData = true;
    io.Params.EXIF_Make = "Strip Camera";
    std::vector<uint8_t> striped;
    for (int threads : {1, 2, 8}) {
      TScopedParallelThreads scope(threads);
      const auto bytes = io.SaveToBuffer(ioJPEG);
      // The result for one thread becomes the reference for the other counts.
      if (striped.empty()) striped = bytes;
      EXPECT_EQ(bytes, striped) << threads << " threads";
    }
    int restarts = 0;
    // Within the compressed data a literal 0xFF is followed by a zero byte, so 0xFF with 0xD0 to
    // 0xD7 is a real restart marker. At least one proves that the picture was written in strips,
    // without which the rest of the test would show little.
    for (size_t i = ScanStart(striped); i + 1 < striped.size(); ++i)
      if (striped[i] == 0xFF && striped[i + 1] >= 0xD0 && striped[i + 1] <= 0xD7) ++restarts;
    EXPECT_GT(restarts, 0);

    // Decoded segment by segment on several threads, or in one piece, the file gives the
    // pixels of the one-piece file.
    io.Params.JPEG_OptimalHuffman = true;
    const auto whole = io.SaveToBuffer(ioJPEG);
    TImageEnIO b;
    b.LoadFromBuffer(whole);
    // A file whose restart markers are out of turn is decoded in one piece, as libjpeg
    // decodes it.
    std::vector<uint8_t> shuffled = striped;
    // Restart markers count from 0xD0 to 0xD7 and start over. Turning each 0xD1 into 0xD2 breaks
    // that order and keeps the file's length.
    for (size_t i = ScanStart(shuffled); i + 1 < shuffled.size(); ++i)
      if (shuffled[i] == 0xFF && shuffled[i + 1] == 0xD1) shuffled[i + 1] = 0xD2;
    for (int threads : {1, 2, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      TScopedParallelThreads scope(threads);
      TImageEnIO a;
      a.LoadFromBuffer(striped);
      ASSERT_EQ(a.IEBitmap().Width(), c.w);
      ASSERT_EQ(a.IEBitmap().Height(), c.h);
      EXPECT_EQ(a.IEBitmap().PixelFormat(), c.format);
      EXPECT_EQ(MaxDiff(a.IEBitmap(), b.IEBitmap()), 0);
      EXPECT_EQ(a.Params.EXIF_Make, "Strip Camera");

      // Two thirds of the file ends well inside the scan, so the start of the picture could still
      // be decoded, yet the load must fail.
      std::vector<uint8_t> cut(striped.begin(), striped.begin() + std::ptrdiff_t(striped.size() * 2 / 3));
      EXPECT_THROW(a.LoadFromBuffer(cut), EIEIOError);

      // No fixed result is expected here, only the one that a single thread gives.
      EXPECT_EQ(DecodeOutcome(shuffled, threads), DecodeOutcome(shuffled, 1));
    }
  }
}

// Whatever follows a scan that is decoded segment by segment, the outcome is the one the
// one-piece decoder gives: it reads on to the end marker and may fail on what it meets there.
TEST(TImageEnIO, JpegWithMarkersAfterItsScanDecodesAlikeAtEveryThreadCount) {
  TIEBitmap pic = TestPicture(1234, 2345);
  TImageEnIO io(&pic);
  io.Params.JPEG_Quality = 85;
  const std::vector<uint8_t> file = io.SaveToBuffer(ioJPEG);
  const size_t sos = ScanStart(file);
  // Copies the marker with its whole segment: two marker bytes plus the length stored behind them.
  const std::vector<uint8_t> sosHeader(file.begin() + std::ptrdiff_t(sos),
                                       file.begin() + std::ptrdiff_t(sos + 2 + (size_t(file[sos + 2]) << 8 | file[sos + 3])));
  // Walks the segments up to the baseline frame header, 0xC0. There is no check for the end,
  // because the file was just written as a baseline JPEG.
  size_t sof = 2;
  while (file[sof + 1] != 0xC0) sof += 2 + (size_t(file[sof + 2]) << 8 | file[sof + 3]);
  const std::vector<uint8_t> frameHeader(file.begin() + std::ptrdiff_t(sof),
                                         file.begin() + std::ptrdiff_t(sof + 2 + (size_t(file[sof + 2]) << 8 | file[sof + 3])));
  // The cases below cut off the last two bytes to insert something there, so these must be exactly
  // the end marker.
  ASSERT_EQ(file[file.size() - 2], 0xFF);
  ASSERT_EQ(file[file.size() - 1], 0xD9);

  struct Case {
    const char* name;
    std::vector<uint8_t> inserted;  // just before the final end marker
  };
  // The lengths count themselves: 00 04 leaves two bytes of data. The Huffman table of length 3
  // has room for its table number but not for the 16 code counts that must follow, so it cannot be
  // read.
  const Case cases[] = {
      {"nothing", {}},
      {"unknown marker", {0xFF, 0x02, 0x00, 0x04, 0x61, 0x62}},
      {"second scan header", sosHeader},
      {"start of a second file", {0xFF, 0xD8}},
      {"second frame header", frameHeader},
      {"bad Huffman table", {0xFF, 0xC4, 0x00, 0x03, 0x00}},
      {"comment", {0xFF, 0xFE, 0x00, 0x04, 0x61, 0x62}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes(file.begin(), file.end() - 2);
    bytes.insert(bytes.end(), c.inserted.begin(), c.inserted.end());
    bytes.insert(bytes.end(), {0xFF, 0xD9});
    const std::string one = DecodeOutcome(bytes, 1);
    for (int threads : {2, 8}) EXPECT_EQ(DecodeOutcome(bytes, threads), one) << threads << " threads";
  }
  // A marker that libjpeg cannot read on from fails, as it does in one piece.
  EXPECT_EQ(DecodeOutcome(file, 1).rfind("picture 1234 x 2345", 0), 0u);
  std::vector<uint8_t> unknown(file.begin(), file.end() - 2);
  unknown.insert(unknown.end(), {0xFF, 0x02, 0x00, 0x04, 0x61, 0x62, 0xFF, 0xD9});
  // Pins the failure itself: the pixels are complete by then, but the marker behind them still has
  // to be reported at 8 threads.
  EXPECT_NE(DecodeOutcome(unknown, 8).find("Unsupported marker"), std::string::npos);
}

// A file whose JFIF header draws a harmless warning is decoded in one piece from the start, to
// the same pixels at every thread count.
TEST(TImageEnIO, JpegWithAHeaderWarningDecodesAlikeAtEveryThreadCount) {
  TIEBitmap pic = TestPicture(1234, 2345);
  TImageEnIO io(&pic);
  std::vector<uint8_t> file = io.SaveToBuffer(ioJPEG);
  // The start marker, the segment marker and the length take 6 bytes, so the identifier with its
  // closing zero fills bytes 6 to 10 and the major revision is byte 11.
  ASSERT_EQ(std::memcmp(&file[6], "JFIF", 5), 0);
  file[11] = 3;  // JFIF revision 3.01
  const std::string one = DecodeOutcome(file, 1);
  // The warning must not turn into an error, or the comparison below would only match two error
  // texts.
  ASSERT_EQ(one.rfind("picture 1234 x 2345", 0), 0u) << one;
  EXPECT_EQ(DecodeOutcome(file, 8), one);
}

TEST(TImageEnIO, JpegMissingOnlyItsEndMarkerReadsButACutOneDoesNot) {
  TIEBitmap pic = TestPicture(40, 30);
  TImageEnIO io(&pic);
  auto jpg = io.SaveToBuffer(ioJPEG);
  TImageEnIO in;
  in.LoadFromBuffer(jpg);
  const TIEBitmap whole = in.IEBitmap();
  jpg.resize(jpg.size() - 2);  // every row is there, the end marker is not
  in.LoadFromBuffer(jpg);
  EXPECT_EQ(MaxDiff(in.IEBitmap(), whole), 0);
  // This removes compressed data as well, so the last rows can no longer be decoded.
  jpg.resize(jpg.size() - 40);
  try {
    in.LoadFromBuffer(jpg);
    FAIL() << "a cut JPEG loaded";
  } catch (const EIEIOError& e) {
    EXPECT_NE(std::string(e.what()).find("truncated"), std::string::npos) << e.what();
  }
}

TEST(TImageEnIO, JpegDecodesAtAReducedScale) {
  TIEBitmap pic = TestPicture(64, 48);
  TImageEnIO io(&pic);
  const auto jpg = io.SaveToBuffer(ioJPEG);
  // Both sides of the picture are multiples of 8, so each division is exact: scale 8 gives 8 x 6.
  for (int scale : {1, 2, 4, 8}) {
    TImageEnIO in;
    in.Params.JPEG_Scale = scale;
    in.LoadFromBuffer(jpg);
    EXPECT_EQ(in.IEBitmap().Width(), 64 / scale);
    EXPECT_EQ(in.IEBitmap().Height(), 48 / scale);
  }
}

TEST(TImageEnIO, ExifWithThumbnailIsWrittenIntoTheJpeg) {
  TempDir dir;
  TIEBitmap pic = TestPicture(320, 200);
  TImageEnIO io(&pic);
  io.Params.EXIF_HasEXIFData = true;
  io.Params.EXIF_Software = "Lumerel";
  io.Params.EXIF_Make = "Maker";
  io.Params.EXIF_Model = "Camera 1";
  io.Params.EXIF_DateTime = "2024:05:06 07:08:09";
  // Text beyond ASCII has to come back byte for byte.
  io.Params.EXIF_ImageDescription = "Лес";
  io.Params.EXIF_FNumber = 5.6;
  // EXIF stores these values as fractions, so 1/250 and 5.6 must be written as fractions that
  // divide back to the same number.
  io.Params.EXIF_ExposureTime = 1.0 / 250;
  io.Params.EXIF_FocalLength = 35;
  io.Params.EXIF_ISOSpeedRatings[0] = 200;
  io.Params.EXIF_ExposureProgram = 2;
  // The thumbnail has its own size, so it cannot be mistaken for the main picture when the sizes
  // are checked below.
  io.Params.EXIF_Bitmap = TestPicture(160, 100);
  const std::string path = dir.File("exif.jpg");
  io.SaveToFile(path);

  // An independent reader sees the fields and the thumbnail.
  auto image = Exiv2::ImageFactory::open(path);
  image->readMetadata();
  const Exiv2::ExifData& exif = image->exifData();
  EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.Software"))->toString(), "Lumerel");
  const Exiv2::DataBuf thumb = Exiv2::ExifThumbC(exif).copy();
  ASSERT_GT(thumb.size_, 0);

  TImageEnIO in;
  in.ParamsFromFile(path);
  const TIOParams& p = in.Params;
  EXPECT_TRUE(p.EXIF_HasEXIFData);
  EXPECT_EQ(p.EXIF_Software, "Lumerel");
  EXPECT_EQ(p.EXIF_Make, "Maker");
  EXPECT_EQ(p.EXIF_Model, "Camera 1");
  EXPECT_EQ(p.EXIF_DateTime, "2024:05:06 07:08:09");
  EXPECT_EQ(p.EXIF_ImageDescription, "Лес");
  EXPECT_DOUBLE_EQ(p.EXIF_FNumber, 5.6);
  EXPECT_DOUBLE_EQ(p.EXIF_ExposureTime, 1.0 / 250);
  EXPECT_DOUBLE_EQ(p.EXIF_FocalLength, 35);
  EXPECT_EQ(p.EXIF_ISOSpeedRatings[0], 200);
  EXPECT_EQ(p.EXIF_ExposureProgram, 2);
  EXPECT_EQ(p.EXIF_Bitmap.Width(), 160);
  EXPECT_EQ(p.EXIF_Bitmap.Height(), 100);
  // The width of the main picture, not the 160 of the thumbnail.
  EXPECT_EQ(p.Width, 320);

  // A file saved without EXIF carries none.
  TImageEnIO plain(&pic);
  plain.SaveToFile(dir.File("plain.jpg"));
  // The same object has just read a file with EXIF, so this also shows that the flag does not
  // linger from one read to the next.
  in.ParamsFromFile(dir.File("plain.jpg"));
  EXPECT_FALSE(in.Params.EXIF_HasEXIFData);
}

TEST(TImageEnIO, LoadedExifCarriesIntoTheNextSave) {
  TempDir dir;
  TIEBitmap pic = TestPicture(64, 48);
  TImageEnIO io(&pic);
  io.Params.EXIF_HasEXIFData = true;
  io.Params.EXIF_Model = "Camera";
  const std::string src = dir.File("src.jpg");
  io.SaveToFile(src);
  {
    // Tags our fields do not name, as a camera would write them.
    auto image = Exiv2::ImageFactory::open(src);
    image->readMetadata();
    Exiv2::ExifData exif = image->exifData();
    exif["Exif.Image.Artist"] = "Someone";
    exif["Exif.Photo.PixelXDimension"] = uint32_t(64);
    exif["Exif.Photo.PixelYDimension"] = uint32_t(48);
    image->setExifData(exif);
    image->writeMetadata();
  }
  TIEBitmap doc;
  TImageEnIO in(&doc);
  in.LoadFromFile(src);
  EXPECT_EQ(in.Params.EXIF_Model, "Camera");
  // The reader holds a pointer to doc, so the next save takes this new picture together with the
  // Params of the loaded file.
  doc = TestPicture(30, 20);  // the document changed size
  in.Params.EXIF_Software = "Lumerel";
  const std::string out = dir.File("out.jpg");
  in.SaveToFile(out);

  auto image = Exiv2::ImageFactory::open(out);
  image->readMetadata();
  const Exiv2::ExifData& exif = image->exifData();
  // The artist is not among our fields, so it can only come from the loaded EXIF block. The model
  // is carried over too, the software is added to it, and the stored dimensions must follow the
  // new 30 x 20 picture instead of the old 64 x 48.
  EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.Artist"))->toString(), "Someone");
  EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.Model"))->toString(), "Camera");
  EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Image.Software"))->toString(), "Lumerel");
  EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension"))->toLong(), 30);
  EXPECT_EQ(exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelYDimension"))->toLong(), 20);
}

TEST(TImageEnIO, RewritingTheExifBlockKeepsTheImageDataByteForByte) {
  TempDir dir;
  TIEBitmap pic = TestPicture(120, 80);
  const std::string path = dir.File("photo.jpg");
  TImageEnIO io(&pic);
  io.SaveToFile(path);
  const auto before = ReadBytes(path);

  TImageEnIO meta;
  meta.ParamsFromFile(path);
  ASSERT_FALSE(meta.Params.EXIF_HasEXIFData);
  meta.Params.EXIF_HasEXIFData = true;
  meta.Params.EXIF_Software = "Lumerel";
  meta.Params.EXIF_ImageDescription = "first";
  // The first call inserts a block into a file that has none. The second has to replace that block
  // with a longer one, which moves everything behind it.
  ASSERT_TRUE(meta.InjectJpegEXIF(path));
  meta.ParamsFromFile(path);
  EXPECT_EQ(meta.Params.EXIF_ImageDescription, "first");
  meta.Params.EXIF_ImageDescription = "second, longer description";
  ASSERT_TRUE(meta.InjectJpegEXIF(path));

  const auto after = ReadBytes(path);
  // The scan starts at a different offset in each file, because the EXIF segment lies before it.
  // Comparing from there to both ends also compares the lengths.
  const size_t s0 = ScanStart(before), s1 = ScanStart(after);
  ASSERT_LT(s0, before.size());
  ASSERT_LT(s1, after.size());
  EXPECT_TRUE(std::equal(before.begin() + std::ptrdiff_t(s0), before.end(), after.begin() + std::ptrdiff_t(s1), after.end()));
  TImageEnIO check;
  check.ParamsFromFile(path);
  EXPECT_EQ(check.Params.EXIF_ImageDescription, "second, longer description");
  EXPECT_EQ(check.Params.EXIF_Software, "Lumerel");
  // Exactly one EXIF segment remains.
  const std::string s(after.begin(), after.begin() + std::ptrdiff_t(s1));
  // The first and the last occurrence are the same, so the old block was replaced and not joined
  // by a second one.
  EXPECT_EQ(s.find("Exif"), s.rfind("Exif"));
  // The rewrite must not leave a temporary file beside the photo.
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename(), "photo.jpg");
}

// A description the EXIF block cannot hold (the EXIF library would leave the tag out and
// erase the old one) is refused with its own message; the file keeps the old description.
TEST(TImageEnIO, ADescriptionTooLongForTheExifBlockIsRefused) {
  TempDir dir;
  TIEBitmap pic = TestPicture(40, 30);
  const std::string path = dir.File("photo.jpg");
  TImageEnIO io(&pic);
  io.Params.EXIF_HasEXIFData = true;
  io.Params.EXIF_ImageDescription = "old";
  io.SaveToFile(path);
  const auto before = ReadBytes(path);
  struct Case {
    size_t length;
    bool fits;
  };
  // A JPEG segment has a 16-bit length, so it cannot pass 65535 bytes. 30000 fits, 65500 is below
  // the limit by itself but leaves too little for the rest of the block, and 200000 is over it
  // alone.
  for (const Case c : {Case{30000, true}, Case{65500, false}, Case{200000, false}}) {
    SCOPED_TRACE(c.length);
    TImageEnIO meta;
    meta.ParamsFromFile(path);
    meta.Params.EXIF_ImageDescription = std::string(c.length, 'd');
    // Starts without a key, so the key found after a refusal was set by the call.
    EIEIOError why("");
    EXPECT_EQ(meta.InjectJpegEXIF(path, &why), c.fits);
    TImageEnIO check;
    check.ParamsFromFile(path);
    if (c.fits) {
      EXPECT_EQ(check.Params.EXIF_ImageDescription, std::string(c.length, 'd'));
      // Puts the original file back, so that the next case starts from the description "old"
      // again.
      WriteBytes(path, before);
    } else {
      ASSERT_NE(why.Key(), nullptr) << why.what();
      EXPECT_STREQ(why.Key(), kIEKeyExifTooLarge);
      EXPECT_EQ(ReadBytes(path), before);
      EXPECT_EQ(check.Params.EXIF_ImageDescription, "old");
    }
  }
}

TEST(TImageEnIO, RewritingExifLeavesOtherFilesUntouched) {
  TempDir dir;
  TIEBitmap pic = TestPicture(16, 16);
  TImageEnIO io(&pic);
  io.Params.EXIF_HasEXIFData = true;
  io.Params.EXIF_ImageDescription = "x";
  io.SaveToFile(dir.File("a.png"));
  const auto png = ReadBytes(dir.File("a.png"));
  // The content decides: a PNG gives false rather than an exception, and the file is not written.
  EXPECT_FALSE(io.InjectJpegEXIF(dir.File("a.png")));
  EXPECT_EQ(ReadBytes(dir.File("a.png")), png);

  // A JPEG whose marker structure is cut off before the scan.
  io.SaveToFile(dir.File("b.jpg"));
  auto jpg = ReadBytes(dir.File("b.jpg"));
  // Ends the file inside the last segment before the scan, so walking the markers runs out of
  // data.
  jpg.resize(ScanStart(jpg) - 3);
  WriteBytes(dir.File("b.jpg"), jpg);
  EXPECT_FALSE(io.InjectJpegEXIF(dir.File("b.jpg")));
  EXPECT_EQ(ReadBytes(dir.File("b.jpg")), jpg);
  EXPECT_FALSE(io.InjectJpegEXIF(dir.File("missing.jpg")));
}

TEST(TImageEnIO, ParametersOnlyReadDecodesNoPixels) {
  TIEBitmap pic = TestPicture(200, 150);
  TImageEnIO io(&pic);
  io.Params.EXIF_HasEXIFData = true;
  io.Params.EXIF_Model = "M";
  auto jpg = io.SaveToBuffer(ioJPEG);
  // Cut the file inside its compressed data: a decoder would fail, the header read must not.
  jpg.resize(ScanStart(jpg) + 40);

  TIEBitmap kept = TestPicture(3, 3);
  TImageEnIO in(&kept);
  in.ParamsFromBuffer(jpg);
  EXPECT_EQ(in.Params.Width, 200);
  EXPECT_EQ(in.Params.Height, 150);
  EXPECT_EQ(in.Params.FileType, ioJPEG);
  EXPECT_EQ(in.Params.EXIF_Model, "M");
  EXPECT_EQ(kept.Width(), 3);  // the bitmap is not touched

  EXPECT_THROW(in.LoadFromBuffer(jpg), EIEIOError);
  EXPECT_EQ(kept.Width(), 3);  // a failed load leaves it as it was
  EXPECT_EQ(in.Params.EXIF_Model, "M");
}

TEST(TImageEnIO, FormatComesFromContentThenExtension) {
  TempDir dir;
  TIEBitmap pic = TestPicture(10, 10);
  TImageEnIO io(&pic);
  // The bytes are PNG under a JPEG name, and the content wins over the extension.
  WriteBytes(dir.File("really-a-png.jpg"), io.SaveToBuffer(ioPNG));
  TImageEnIO in;
  in.LoadFromFile(dir.File("really-a-png.jpg"));
  EXPECT_EQ(in.Params.FileType, ioPNG);
  // Backslashes and capital letters are accepted. In the next case the dot belongs to a folder, so
  // the file has no extension.
  EXPECT_EQ(IEFileTypeFromExtension("C:\\x\\Photo.JPEG"), ioJPEG);
  EXPECT_EQ(IEFileTypeFromExtension("/a.b/noext"), ioUnknown);

  // When saving there is no content to go by, so an unknown extension is an error. A folder that
  // does not exist is not created either.
  EXPECT_THROW(io.SaveToFile(dir.File("name.xyz")), EIEIOError);
  EXPECT_THROW(io.SaveToFile(dir.File("no/such/folder/a.png")), EIEIOError);
  WriteBytes(dir.File("empty.png"), {});
  try {
    in.LoadFromFile(dir.File("empty.png"));
    FAIL() << "an empty file loaded";
  } catch (const EIEIOError& e) {
    EXPECT_STREQ(e.what(), "The file is empty.");
  }
  // No picture signature matches, and the extension alone is not enough to make the bytes
  // readable.
  WriteBytes(dir.File("text.png"), {'h', 'e', 'l', 'l', 'o'});
  EXPECT_THROW(in.LoadFromFile(dir.File("text.png")), EIEIOError);
}

TEST(TImageEnIO, SavingReplacesAnExistingFileWholeOrNotAtAll) {
  TempDir dir;
  const std::string path = dir.File("out.bmp");
  WriteBytes(path, {'o', 'l', 'd'});
  // Narrower than the usual rights of a new file, so a replacement that did not take over the old
  // rights would show here.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  TIEBitmap pic = TestPicture(5, 5);
  TImageEnIO io(&pic);
  io.SaveToFile(path);
  EXPECT_EQ(std::filesystem::status(path).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  TImageEnIO in;
  in.LoadFromFile(path);
  EXPECT_EQ(in.IEBitmap().Width(), 5);

  TIEBitmap empty;
  TImageEnIO none(&empty);
  const auto before = ReadBytes(path);
  // An empty picture cannot be encoded. The error must come before the existing file is touched.
  EXPECT_THROW(none.SaveToFile(path), EIEIOError);
  EXPECT_EQ(ReadBytes(path), before);
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, 1);
}

// Counts entries of every kind, folders and links included, and does not look into subfolders.
int FilesIn(const std::filesystem::path& dir) {
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
  return files;
}

TEST(TImageEnIO, SavingOverAFileRespectsProtectionLinksAndLongNames) {
  TempDir dir;
  TIEBitmap pic = TestPicture(5, 5);
  TImageEnIO io(&pic);
  namespace fs = std::filesystem;

  // A write-protected file is refused with a translatable message and stays as it was.
  const std::string locked = dir.File("locked.bmp");
  WriteBytes(locked, {'o', 'l', 'd'});
  // Renaming over a file needs write permission for the folder only, so the protection of the file
  // itself has to be checked separately.
  fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read);
  try {
    io.SaveToFile(locked);
    ADD_FAILURE() << "a write-protected file was replaced";
  } catch (const EIEIOError& e) {
    ASSERT_NE(e.Key(), nullptr);
    EXPECT_STREQ(e.Key(), kIEKeyWriteProtected);
  }
  EXPECT_EQ(ReadBytes(locked), (std::vector<uint8_t>{'o', 'l', 'd'}));
  // Only the protected file itself: the refused save left no temporary one.
  EXPECT_EQ(FilesIn(dir.Path()), 1);

  // A link keeps being a link; the file it points at (relative to the link) gets the picture.
  fs::create_directory(dir.Path() / "real");
  WriteBytes(dir.File("real/target.bmp"), {'o', 'l', 'd'});
  // The target is given relative to the link's folder, not to the working directory of the test,
  // so the link has to be resolved from there.
  fs::create_symlink("real/target.bmp", dir.Path() / "link.bmp");
  io.SaveToFile(dir.File("link.bmp"));
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.bmp"));
  TImageEnIO in;
  in.LoadFromFile(dir.File("real/target.bmp"));
  EXPECT_EQ(in.IEBitmap().Width(), 5);

  // A name of the longest length the folder allows (255 bytes) can be saved.
  const std::string longName = std::string(251, 'n') + ".bmp";
  io.SaveToFile(dir.File(longName));
  EXPECT_EQ(fs::file_size(dir.File(longName)), ReadBytes(dir.File(longName)).size());
  EXPECT_GT(fs::file_size(dir.File(longName)), 50u);

  // Something that is no regular file is not replaced.
  fs::create_directory(dir.Path() / "folder.bmp");
  EXPECT_THROW(io.SaveToFile(dir.File("folder.bmp")), EIEIOError);
  EXPECT_TRUE(fs::is_directory(dir.Path() / "folder.bmp"));
}

TEST(TImageEnIO, AWriteOverTheFileSizeLimitIsReportedAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.File("big.bmp");
  // In a child process: without the signal ignored, the limit would end it.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rlimit lim{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    std::vector<uint8_t> data(100000, 7);
    // Exit codes: 0 for the expected error, 2 if the write went through, 3 for an error with
    // another text.
    int code = 0;
    try {
      IEWriteFileReplacing(path, data);
      code = 2;
    } catch (const EIEIOError& e) {
      code = std::string(e.what()).find("too large") != std::string::npos ? 0 : 3;
    }
    // Leaves without exit handlers or flushing of buffers copied from the parent, so the child
    // does not run the test program's own shutdown.
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child ended by the limit's signal would fail here, with the signal's number in the message.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(FilesIn(dir.Path()), 0);
}

TEST(TImageEnIO, OnlyRegularFilesOfASaneSizeAreRead) {
  TempDir dir;
  // A sparse file of 3 GB takes no disk space and is refused before anything is read.
  const std::string huge = dir.File("huge.bmp");
  WriteBytes(huge, {'B', 'M'});
  // The 64-bit type is needed, since 3 << 30 does not fit into an int.
  std::filesystem::resize_file(huge, uint64_t(3) << 30);
  try {
    TImageEnIO().LoadFromFile(huge);
    ADD_FAILURE() << "read";
  } catch (const EIEIOError& e) {
    EXPECT_NE(std::string(e.what()).find("too large"), std::string::npos) << e.what();
  }

  // Opening a pipe for reading normally waits for a writer, and /dev/zero never ends. Both must be
  // refused by their kind and not by trying to read them. The folder is the third case.
  const std::string fifo = dir.File("pipe.png");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  TImageEnIO io;
  for (const std::string& path : {fifo, std::string("/dev/zero"), dir.Path().string()}) {
    SCOPED_TRACE(path);
    try {
      io.LoadFromFile(path);
      ADD_FAILURE() << "read";
    } catch (const EIEIOError& e) {
      EXPECT_NE(std::string(e.what()).find("not a file that holds a picture"), std::string::npos) << e.what();
    }
  }
}

TEST(TImageEnIO, AnExifBlockWithoutTagsIsNotWritten) {
  TIEBitmap pic = TestPicture(8, 8);
  TImageEnIO io(&pic);
  io.Params.EXIF_HasEXIFData = true;  // but not one field, no thumbnail, no raw block
  const std::vector<uint8_t> j = io.SaveToBuffer(ioJPEG);
  // The identifier at the start of an EXIF segment: its absence shows that no empty block was
  // written.
  const std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0};
  EXPECT_EQ(std::search(j.begin(), j.end(), exif.begin(), exif.end()), j.end());
}

TEST(TImageEnIO, RunningOutOfMemoryWhileReadingIsAnImageFileErrorWithItsOwnText) {
  // Takes the place of the PSD reader and fails at once, as if an allocation had failed, so the
  // test needs no huge picture.
  TIEFormatReader greedy;
  greedy.type = ioPSD;
  greedy.extensions = {"greedy"};
  greedy.read = [](std::span<const uint8_t>, TIEBitmap*, TIOParams&) { throw EBitmapAllocError(); };
  const TIEFormatReader* old = IEFindFormatReader(ioPSD);
  // A copy, because registering another reader for the same type may change what old points at.
  const TIEFormatReader saved = old ? *old : TIEFormatReader{};
  IERegisterFormatReader(greedy);
  TImageEnIO io;
  try {
    // The type is passed explicitly, since three arbitrary bytes would not be recognised as any
    // format.
    io.LoadFromBuffer(std::vector<uint8_t>{1, 2, 3}, ioPSD);
    // ADD_FAILURE records the failure and goes on, unlike FAIL, so the earlier reader is still put
    // back below.
    ADD_FAILURE() << "read";
  } catch (const EIEIOError& e) {
    ASSERT_NE(e.Key(), nullptr);
    EXPECT_STREQ(e.Key(), kIEKeyNoMemory);
    EXPECT_STREQ(e.what(), "Not enough memory for this picture.");
  }
  // The registry is shared by the whole program, so later tests should find the earlier reader
  // again.
  if (old) IERegisterFormatReader(saved);
}

}  // namespace
