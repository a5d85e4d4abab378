/*
 * Checks that the TGA, PCX, PNM, SGI and PSD readers return what the matching writers stored,
 * comparing size, pixel format, colours and alpha. Small hand-made files then cover other layouts
 * and values that must be refused. The last test goes through files on disk and the picture
 * loader, where content or file extension has to lead to the right reader.
 */
#include "platform/formats/formats.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/platform/ieimage/test_util.h"

namespace {

// Takes the bitmap by value, so the caller's picture stays opaque. The values wrap at 256: at (28,
// 16) the sum 388 is stored as 132.
TIEBitmap WithAlpha(TIEBitmap b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) b.AlphaChannel().ScanLine(y)[x] = uint8_t((x * 11 + y * 5) % 256);
  b.AlphaChannel().SetFull(false);
  return b;
}

// Compares colours through PixelRGB, so two bitmaps of different pixel formats can count as the
// same.
bool SamePixels(const TIEBitmap& a, const TIEBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (!(a.PixelRGB(x, y) == b.PixelRGB(x, y))) return false;
  return true;
}

// An alpha channel on one side only is a difference. Rows are compared over a's width and height,
// so both bitmaps must have the same size.
bool SameAlpha(const TIEBitmap& a, const TIEBitmap& b) {
  if (a.HasAlphaChannel() != b.HasAlphaChannel()) return false;
  if (!a.HasAlphaChannel()) return true;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.AlphaChannelIfAny()->ScanLine(y), b.AlphaChannelIfAny()->ScanLine(y), size_t(a.Width())))
      return false;
  return true;
}

TEST(FormatReaders, WrittenFilesReadBackUnchanged) {
  const TIEBitmap pic = TestPicture(29, 17);
  const TIEBitmap alpha = WithAlpha(pic);
  TIEBitmap grey = pic;
  grey.SetPixelFormat(ie8g);
  TIEBitmap bw = pic;
  bw.SetPixelFormat(ie1g);
  TIEBitmap pal = pic;
  pal.SetPixelFormat(ie8p);
  using Reader = void (*)(std::span<const uint8_t>, TIEBitmap*, TIOParams&);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    Reader read;
    // Points to the pictures above. Those in grey, palette or bilevel were converted first, so the
    // file is compared with the picture that was really written.
    const TIEBitmap* expect;
    TIEPixelFormat format;
  } cases[] = {
      {"tga raw", WriteTGA(pic, false), ReadTGA, &pic, ie24RGB},
      {"tga rle alpha", WriteTGA(alpha, true), ReadTGA, &alpha, ie24RGB},
      {"pcx 24", WritePCX(pic), ReadPCX, &pic, ie24RGB},
      {"pcx palette", WritePCX(pal), ReadPCX, &pal, ie8p},
      {"P1", WritePNM(bw, 1), ReadPNM, &bw, ie1g},
      {"P2", WritePNM(grey, 2), ReadPNM, &grey, ie8g},
      {"P3", WritePNM(pic, 3), ReadPNM, &pic, ie24RGB},
      {"P4", WritePNM(bw, 4), ReadPNM, &bw, ie1g},
      {"P5", WritePNM(grey, 5), ReadPNM, &grey, ie8g},
      {"P6", WritePNM(pic, 6), ReadPNM, &pic, ie24RGB},
      {"sgi raw", WriteSGI(pic, false), ReadSGI, &pic, ie24RGB},
      {"sgi rle alpha", WriteSGI(alpha, true), ReadSGI, &alpha, ie24RGB},
      {"psd raw alpha", WritePSD(alpha, false), ReadPSD, &alpha, ie24RGB},
      {"psd rle", WritePSD(pic, true), ReadPSD, &pic, ie24RGB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TIEBitmap got;
    TIOParams params;
    ASSERT_NO_THROW(c.read(c.file, &got, params));
    EXPECT_EQ(got.PixelFormat(), c.format);
    EXPECT_EQ(params.Width, pic.Width());
    EXPECT_EQ(params.Height, pic.Height());
    EXPECT_TRUE(SamePixels(got, *c.expect));
    EXPECT_TRUE(SameAlpha(got, *c.expect));
  }
}

TEST(FormatReaders, ReadsHandMadeFilesOfOtherLayouts) {
  // Text any-map with comments and a 16-bit range.
  const std::string p3 = "P3\n# made by hand\n2 1 # size\n1000\n1000 0 0  0 500 1000\n";
  TIEBitmap b;
  TIOParams p;
  // Samples are scaled from 0 .. 1000 to 0 .. 255 with rounding: 500 gives 127.5 and so 128.
  ReadPNM(std::vector<uint8_t>(p3.begin(), p3.end()), &b, p);
  EXPECT_EQ(b.RGBLine(0)[0], MakeRGB(255, 0, 0));
  EXPECT_EQ(b.RGBLine(0)[1], MakeRGB(0, 128, 255));

  // Bottom-up 8-bit grey TGA (no origin bit): the first stored row is the bottom one.
  std::vector<uint8_t> tga = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 2, 0, 8, 0, 10, 20};
  ReadTGA(tga, &b, p);
  EXPECT_EQ(b.PixelFormat(), ie8g);
  EXPECT_EQ(b.ScanLine(0)[0], 20);
  EXPECT_EQ(b.ScanLine(1)[0], 10);

  // A value above the declared range is refused.
  const std::string bad = "P2\n1 1\n10\n11\n";
  EXPECT_THROW(ReadPNM(std::vector<uint8_t>(bad.begin(), bad.end()), &b, p), EIEIOError);

  // PSD colour modes other than RGB and grey are refused with a reason.
  std::vector<uint8_t> psd = WritePSD(TestPicture(4, 4), false);
  // The low byte of the 16-bit colour mode, the last field of the 26-byte header.
  psd[25] = 4;  // CMYK
  try {
    ReadPSD(psd, &b, p);
    // Reached only when no exception was thrown.
    FAIL() << "CMYK PSD read";
  } catch (const EIEIOError& e) {
    EXPECT_NE(std::string(e.what()).find("RGB and greyscale"), std::string::npos);
  }
}

TEST(FormatReaders, PictureLoaderReachesThemByExtensionAndContent) {
  TempDir dir;
  const TIEBitmap pic = TestPicture(9, 5);
  WriteBytes(dir.File("a.tga"), WriteTGA(pic, true));
  WriteBytes(dir.File("a.pic"), WritePCX(pic));  // content decides: a PCX under another name
  WriteBytes(dir.File("a.PPM"), WritePNM(pic, 6));
  WriteBytes(dir.File("a.rgb"), WriteSGI(pic, true));
  WriteBytes(dir.File("a.psd"), WritePSD(pic, true));
  for (const char* name : {"a.tga", "a.pic", "a.PPM", "a.rgb", "a.psd"}) {
    SCOPED_TRACE(name);
    TIEBitmap b;
    ASSERT_NO_THROW(LoadPictureFile(dir.File(name), b));
    EXPECT_TRUE(SamePixels(b, pic));
  }
  TImageEnIO io;
  // Reads the header alone: type and size are filled in, but the bitmap stays empty.
  io.ParamsFromFile(dir.File("a.psd"));
  EXPECT_EQ(io.Params.FileType, ioPSD);
  EXPECT_EQ(io.Params.Width, 9);
  EXPECT_TRUE(io.IEBitmap().IsEmpty());

  // A TGA has no signature: under a name of another format it is not recognised.
  WriteBytes(dir.File("t.dat"), WriteTGA(pic, false));
  TIEBitmap b;
  // The same kind of data loaded above as a.tga, so the extension made the difference there.
  EXPECT_THROW(LoadPictureFile(dir.File("t.dat"), b), EIEIOError);
}

}  // namespace
