#include "projects/calendarwindows.h"
#include "projects/calendarcontrols.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/forms/modal.h"
#include "platform/gr32/views/image32.h"
#include "platform/ieimage/views/imageenmview.h"

namespace {

class CalendarWindows : public testing::Test {
protected:
  void SetUp() override { EnsureApplication(); }
};

TEST_F(CalendarWindows, CropRectangleRules) {
  EXPECT_EQ(CropStartRect(2000, 1000), (TFloatRect{200, 200, 1800, 800}));
  // Mode 1 with a 2000 x 1000 photo: a width of 600 gives a height of 300.
  EXPECT_EQ(CropKeepRatio({100, 50, 700, 900}, 2.0), (TFloatRect{100, 50, 700, 350}));
  EXPECT_EQ(CropKeepRatio({100, 50, 700, 900}, 0.0), (TFloatRect{100, 50, 700, 900}));
  EXPECT_EQ(CropClamp({-20, -5, 2100, 700}, 2000, 1000), (TFloatRect{0, 0, 2000, 700}));
}

// The crop reads the photo file, not the darkened working picture; "Отмена" keeps the
// previous crop.
TEST_F(CalendarWindows, CropKeepsItsResultApartFromTheWorkingPicture) {
  QTemporaryDir dir;
  const QString file = dir.filePath("photo.bmp");
  TBitmap32 photo(200, 100);
  photo.Clear(0xFF808080u);
  photo.FillRect(0, 0, 100, 100, 0xFFC0C0C0u);
  photo.SaveToFile(file);

  TCropLa crop;
  double aspect = 0;
  int rebuilt = 0;
  crop.PhotoFile = [&] { return file; };
  crop.PhotoAspect = [&]() -> double& { return aspect; };
  crop.OnCropped = [&] { ++rebuilt; };
  {
    TScopedModalScript script;
    script.QueueModal("CropLa", mrOk, [&](TForm&) {
      ASSERT_NE(crop.CropLayer(), nullptr);
      EXPECT_EQ(crop.CropLayer()->Location(), (TFloatRect{20, 20, 180, 80}));
      EXPECT_EQ(crop.CropLayer()->Tag, 3);
      EXPECT_LT(RedComponent(crop.Cropos->Bitmap().Pixel(10, 10)), 0xC0);  // darkened
      // Mode 0 without a page yet takes the photo's own proportion and stores it.
      TFloatRect r{10, 10, 110, 90};
      crop.RBResizing(crop.RubberBand(), r, r, dsSizeR, {});
      EXPECT_EQ(aspect, 2.0);
      EXPECT_EQ(r.Bottom, 60);
      crop.CropLayer()->SetLocation({-30, 50, 150, 140});  // partly outside
      crop.Button2->click();
    });
    EXPECT_EQ(crop.ShowModal(), mrOk);
  }
  ASSERT_EQ(crop.Cropped.Width(), 150);
  ASSERT_EQ(crop.Cropped.Height(), 50);
  EXPECT_EQ(crop.Cropped.Pixel(0, 0), 0xFFC0C0C0u);  // from the file, not darkened
  EXPECT_EQ(crop.Cropped.Pixel(149, 49), 0xFF808080u);
  EXPECT_EQ(rebuilt, 1);
  EXPECT_EQ(crop.CropLayer(), nullptr);  // freed on close

  {
    TScopedModalScript script;
    script.QueueModal("CropLa", mrCancel, [&](TForm&) { crop.CropLayer()->SetLocation({0, 0, 10, 10}); });
    EXPECT_EQ(crop.ShowModal(), mrCancel);
  }
  EXPECT_EQ(crop.Cropped.Width(), 150);
  EXPECT_EQ(rebuilt, 1);
}

TEST_F(CalendarWindows, FramePickerCancelPutsTileAndSizeBack) {
  TFrama frama;
  int previews = 0;
  frama.OnPreview = [&] { ++previews; };
  frama.PhotoFrame->SetText("/old.bmp");
  frama.Dal->SetPosition(7);
  TScopedModalScript script;
  script.QueueModal("Frama", mrCancel, [&](TForm&) {
    frama.PhotoFrame->SetText("/new.bmp");
    frama.Dal->SetPosition(20);
    frama.Button3->click();
    frama.Button2->click();
  });
  frama.ShowModal();
  EXPECT_EQ(frama.PhotoFrame->Text(), "/old.bmp");
  EXPECT_EQ(frama.Dal->Position(), 7);
  EXPECT_EQ(previews, 2);  // the preview, and the page rebuilt with the old frame
  EXPECT_EQ(frama.Dal->Min(), 2);
  EXPECT_EQ(frama.Dal->Max(), 35);
}

TEST_F(CalendarWindows, WizardPagesAndThumbnails) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath("Templates/Month/Vert");
  TBitmap32 thumb(12, 12);
  thumb.Clear(0xFF336699u);
  for (const char* n : {"0.bmp", "1.bmp", "10.bmp", "2.bmp"})
    thumb.SaveToFile(QDir(dir.path()).filePath(QString("Templates/Month/Vert/") + n));
  TTemplas w;
  w.ProgramFolder = dir.path();
  EXPECT_EQ(w.CndForm->ItemIndex(), 6);
  EXPECT_FALSE(w.MonthBase->isEnabled());
  w.KindMonth->SetChecked(true);
  EXPECT_TRUE(w.MonthBase->isEnabled());
  w.Booka->SetChecked(true);
  w.CreateCnd->click();
  w.CreateCnd->click();
  EXPECT_EQ(w.TeTabs->ActivePageIndex(), 2);
  EXPECT_EQ(w.CreateCnd->Caption(), QString("Создать календарь"));
  ASSERT_EQ(w.TempView->ImageCount(), 4);
  EXPECT_TRUE(w.TempView->ImageFileName(3).endsWith("10.bmp"));  // natural order
  w.Albuma->SetChecked(true);                                    // no such folder
  EXPECT_EQ(w.TempView->ImageCount(), 0);
}

TEST_F(CalendarWindows, FontBrowserShowsTheSampleStyle) {
  TFontBrowser fb;
  EXPECT_TRUE(fb.RealFont->Items().contains("Arial"));
  EXPECT_EQ(fb.RealFont->Item(fb.RealFont->ItemIndex()), "Arial");
  fb.SetSample("Arial", fsBold | fsUnderline);
  TScopedModalScript script;
  script.QueueModal("FontBrowser", mrOk, [&](TForm&) {
    EXPECT_TRUE(fb.BoldIt->Checked());
    EXPECT_FALSE(fb.ItaIt->Checked());
    EXPECT_TRUE(fb.UnderIt->Checked());
    fb.ItaIt->SetChecked(true);
    fb.UnderIt->SetChecked(false);
  });
  fb.ShowModal();
  EXPECT_EQ(fb.SampleStyle(), fsBold | fsItalic);
}

// The font window's colour list names its colours and starts with the default entry; the
// panel's lists name theirs. A colour of no name is added by its code.
TEST_F(CalendarWindows, ColourListsShowNamesAndTheFontListTheDefaultEntry) {
  TFontBrowser fb;
  const TColorBox& font = *fb.ColorIt;
  ASSERT_TRUE(font.IncludesDefault());
  EXPECT_EQ(font.Item(0), QString::fromUtf8(kColourDefaultRussian));
  EXPECT_EQ(font.Item(1), "Чёрный");
  EXPECT_EQ(font.Item(16), "Белый");
  for (int i = 0; i < font.ItemCount(); ++i) EXPECT_FALSE(font.Item(i).startsWith('#')) << i;

  TForm owner("Panel");
  TColorBox box(&owner, "SColor", &owner);
  EXPECT_EQ(box.ItemCount(), 20);
  EXPECT_EQ(box.Selected(), 0xFFFFFFFFu);
  EXPECT_EQ(box.Item(box.ItemIndex()), "Белый");
  box.SetSelected(0xFF000000u);
  EXPECT_EQ(box.ItemIndex(), 0);
  box.SetSelected(0xFF123456u);
  EXPECT_EQ(box.Item(box.ItemIndex()), "#123456");
  EXPECT_EQ(box.Selected(), 0xFF123456u);

  // Black picks the named entry, not the default one that stands for it too.
  TColorBox& mutableFont = *fb.ColorIt;
  mutableFont.SetSelected(0xFF000000u);
  EXPECT_EQ(mutableFont.ItemIndex(), 1);
  mutableFont.SetItemIndex(0);
  EXPECT_EQ(mutableFont.Selected(), TColorBox::DefaultColour);

  // Names by key; a key without a text keeps the built-in name.
  mutableFont.SetColourNames([](const QString& key) {
    if (key == kColourDefaultKey) return QStringLiteral("Default");
    return key == "mt_ColourName[0]" ? QStringLiteral("Black") : QString();
  });
  EXPECT_EQ(mutableFont.Item(0), "Default");
  EXPECT_EQ(mutableFont.Item(1), "Black");
  EXPECT_EQ(mutableFont.Item(2), "Бордовый");
}

}  // namespace
