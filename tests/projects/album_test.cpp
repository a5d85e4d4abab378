#include "projects/album.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "effects/editorhost.h"
#include "platform/forms/modal.h"
#include "platform/gr32/color32.h"
#include "platform/rtl/paths.h"

namespace {

constexpr TColor32 kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

// Three upright stripes of equal width: red, green, blue.
TBitmap32 Stripes(int w, int h) {
  TBitmap32 b(w, h);
  b.Clear(kRed);
  b.FillRect(w / 3, 0, 2 * w / 3, h, kGreen);
  b.FillRect(2 * w / 3, 0, w, h, kBlue);
  return b;
}

TBitmap32 Page(int w, int h) {
  TBitmap32 p(w, h);
  p.Clear(0xFF000000u);
  return p;
}

struct StripeCase {
  const char* name;
  int pageW, pageH;
  bool crop;
  std::vector<std::pair<int, TColor32>> columns;  // column of the page, colour there
};

// Stretching maps the whole background over the page; cropping covers the page with the
// background's proportions and keeps its middle, unless the proportions differ by 0.2 or less.
TEST(Album, StretchAgainstCover) {
  const TBitmap32 back = Stripes(1500, 1000);  // aspect 1.5
  const StripeCase cases[] = {
      {"stretched", 900, 1200, false, {{290, kRed}, {310, kGreen}, {590, kGreen}, {610, kBlue}}},
      // Cover 1800 x 1200: stripes of 600, the middle 900 columns start at 450.
      {"cropped", 900, 1200, true, {{140, kRed}, {160, kGreen}, {740, kGreen}, {760, kBlue}}},
      // Page aspect 1.33 is within 0.2 of 1.5: stretched, not cropped.
      {"close aspect", 1200, 900, true, {{390, kRed}, {410, kGreen}, {790, kGreen}, {810, kBlue}}},
  };
  for (const StripeCase& c : cases) {
    TBitmap32 page = Page(c.pageW, c.pageH);
    ASSERT_TRUE(DrawAlbumBackground(page, back, nullptr, {c.crop, false, false})) << c.name;
    EXPECT_EQ(page.Width(), c.pageW);
    EXPECT_EQ(page.Height(), c.pageH);
    for (const auto& [x, colour] : c.columns)
      for (int y : {0, c.pageH / 2, c.pageH - 1})
        EXPECT_EQ(page.Pixel(x, y), colour) << c.name << " at " << x << "," << y;
  }
}

// The pale background is alpha 88 over white; the texture look is alpha 85 over the tiled
// texture, and wins over the pale one.
TEST(Album, PaleAndTextureAlphas) {
  TBitmap32 red(40, 30);
  red.Clear(kRed);
  TBitmap32 texture(7, 5);
  texture.Clear(0xFF646464u);  // grey 100
  struct Case {
    const char* name;
    TAlbumLook look;
    int r, g;
  } cases[] = {
      {"pale", {false, true, false}, 255, 255 - 88},
      {"texture", {false, false, true}, 100 + (155 * 85 + 127) / 255, 100 - (100 * 85 + 127) / 255},
      {"both", {false, true, true}, 100 + (155 * 85 + 127) / 255, 100 - (100 * 85 + 127) / 255},
      {"opaque", {false, false, false}, 255, 0},
  };
  for (const Case& c : cases) {
    TBitmap32 page = Page(80, 60);
    ASSERT_TRUE(DrawAlbumBackground(page, red, &texture, c.look)) << c.name;
    const TColor32 p = page.Pixel(33, 21);
    EXPECT_NEAR(int(RedComponent(p)), c.r, 1) << c.name;
    EXPECT_NEAR(int(GreenComponent(p)), c.g, 1) << c.name;
    EXPECT_NEAR(int(BlueComponent(p)), c.g, 1) << c.name;
  }
  TBitmap32 page = Page(8, 6);
  EXPECT_FALSE(DrawAlbumBackground(page, red, nullptr, {false, false, true}));  // no texture
  EXPECT_FALSE(DrawAlbumBackground(page, TBitmap32(), nullptr, {}));
  EXPECT_EQ(page.Pixel(3, 3), 0xFF000000u);
}

class Host : public TEditorHost {
public:
  TBitmap32 document;
  QString status;
  int fits = 0;
  TBitmap32& DocumentBitmap() override { return document; }
  bool DocumentEmpty() const override { return document.Empty(); }
  void CommitHistoryStep(const QString&) override {}
  void RestoreHistoryState() override {}
  QString MessageText(const QString& key) const override { return key; }
  int LanguageIndex() const override { return 0; }
  void SetStatusText(int panel, const QString& text) override {
    if (panel == 1) status = text;
  }
  void FitDocument() override { ++fits; }
};

// "Выбрать" waits for a background; one that cannot be read is named and the page stays.
TEST(Album, ChoosingWaitsAndAnUnreadableBackgroundLeavesThePage) {
  EnsureApplication();
  QTemporaryDir dir;
  SetProgramFolder(dir.path());
  Host host;
  SetEditorHost(&host);
  host.document = Page(60, 40);
  {
    TAlbum album;
    EXPECT_FALSE(album.Button1->isEnabled());

    const QString broken = dir.filePath("broken.jpg");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\xFF\xD8\xFF\xE0 not a picture");
    f.close();
    album.BackName->SetText(broken);
    TScopedModalScript script;
    script.QueueMessage(mrOk);
    EXPECT_FALSE(album.Button1Click(nullptr));
    ASSERT_EQ(script.MessageTexts().size(), 1);
    EXPECT_TRUE(script.MessageTexts()[0].contains("broken.jpg"));
    EXPECT_EQ(host.document.Pixel(5, 5), 0xFF000000u);
    EXPECT_EQ(host.fits, 0);

    const QString good = dir.filePath("good.bmp");
    Stripes(30, 20).SaveToFile(good);
    album.BackName->SetText(good);
    EXPECT_TRUE(album.Button1Click(nullptr));
    EXPECT_EQ(host.document.Pixel(2, 20), kRed);
    EXPECT_EQ(host.status, "60x40");
    EXPECT_EQ(host.fits, 1);
  }
  SetEditorHost(nullptr);
}

}  // namespace
