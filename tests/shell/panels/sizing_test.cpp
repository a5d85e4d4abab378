// The image-size window's rules and the resize command; the print orientation.
#include "shell/panels/rasm.h"
#include "shell/panels/sizing.h"
#include "tests/shell/shell_fixture.h"

namespace {

// Builds the fields as for a photo just opened. The aspect must be set before PxWidthChanged,
// which derives the other fields from it, and the cast avoids an integer division that would turn
// 3000 / 2000 into 1.
TRasmFields Doc(int w, int h, TSizeUnit unit = TSizeUnit::Centimetres) {
  TRasmFields f;
  f.unit = unit;
  f.aspect = double(w) / h;
  f.pxW = w;
  f.pxH = h;
  f.PxWidthChanged();
  return f;
}

TEST(RasmRules, Conversions) {
  EXPECT_EQ(PxToSm(3000, 2000, 300, TSizeUnit::Centimetres), QSize(25, 17));  // 25.4, 16.93
  EXPECT_EQ(PxToSm(3000, 2000, 300, TSizeUnit::Inches), QSize(10, 7));         // 10, 6.67
  // 15 cm / 2.54 x 300 is 1771.65 and 10 cm gives 1181.1; both are rounded to whole pixels.
  EXPECT_EQ(SmToPx(15, 10, 300, TSizeUnit::Centimetres), QSize(1772, 1181));
  EXPECT_EQ(SmToPx(6, 4, 300, TSizeUnit::Inches), QSize(1800, 1200));
  // Halves go to the even neighbour: 750 px at 300 dpi is 2.5 inches.
  EXPECT_EQ(PxToSm(750, 1050, 300, TSizeUnit::Inches), QSize(2, 4));
  // A resolution of 0 gives an empty size instead of a division by zero.
  EXPECT_TRUE(PxToSm(10, 10, 0, TSizeUnit::Inches).isEmpty());
}

TEST(RasmRules, PresetsAndFieldChanges) {
  // One edit applied to a starting state, followed by all five numbers expected afterwards, so
  // that fields which should stay put are checked too.
  struct Case {
    const char* what;
    TRasmFields fields;
    std::function<void(TRasmFields&)> change;
    int pxW, pxH, smW, smH, dpi;
  };
  const Case cases[] = {
      {"10x15 on landscape", Doc(3000, 2000), [](TRasmFields& f) { f.ApplyPreset(2); }, 1772, 1181, 15, 10, 300},
      {"10x15 on portrait", Doc(2000, 3000), [](TRasmFields& f) { f.ApplyPreset(2); }, 1181, 1772, 10, 15, 300},
      // The long side drives and the other follows the photo's aspect (not 1535 x 1063).
      {"9x13 keeps the aspect", Doc(3000, 2000), [](TRasmFields& f) { f.ApplyPreset(1); }, 1535, 1023, 13, 9, 300},
      {"9x13 without proportions", Doc(3000, 2000),
       [](TRasmFields& f) {
         // Has to be switched off before the preset is applied. The short side is then 9 cm on its
         // own, 1063 pixels, instead of 1535 / 1.5 = 1023.
         f.saveProp = false;
         f.ApplyPreset(1);
       },
       1535, 1063, 13, 9, 300},
      {"inches", Doc(3000, 2000, TSizeUnit::Inches), [](TRasmFields&) {}, 3000, 2000, 10, 7, 300},
      {"inch preset", Doc(3000, 2000, TSizeUnit::Inches), [](TRasmFields& f) { f.ApplyPreset(2); }, 1800, 1200, 6, 4, 300},
      {"screen preset", Doc(3000, 2000), [](TRasmFields& f) { f.ApplyPreset(7); }, 800, 533, 27, 18, 75},
      {"screen preset portrait", Doc(2000, 3000), [](TRasmFields& f) { f.ApplyPreset(11); }, 1280, 1920, 43, 65, 75},
      {"free leaves all", Doc(3000, 2000), [](TRasmFields& f) { f.ApplyPreset(0); }, 3000, 2000, 25, 17, 300},
      {"height drives width", Doc(3000, 2000),
       [](TRasmFields& f) {
         // 1000 x 1.5 gives 1500 pixels, which print at 12.7 x 8.47 cm, shown as 13 x 8.
         f.pxH = 1000;
         f.PxHeightChanged();
       },
       1500, 1000, 13, 8, 300},
      {"proportions off", Doc(3000, 2000),
       [](TRasmFields& f) {
         // The preset leaves 1772 x 1181. With proportions off, the new width changes only its own
         // print size, and the height stays at 1181.
         f.ApplyPreset(2);
         f.saveProp = false;
         f.pxW = 2000;
         f.PxWidthChanged();
       },
       2000, 1181, 17, 10, 300},
      {"print height", Doc(3000, 2000),
       [](TRasmFields& f) {
         // 20 cm at 300 dpi is 2362 pixels, and the aspect of 1.5 makes the width 3543 pixels or
         // 30 cm.
         f.smH = 20;
         f.SmHeightChanged();
       },
       3543, 2362, 30, 20, 300},
      {"resolution", Doc(3000, 2000),
       [](TRasmFields& f) {
         // A new resolution leaves the pixels alone and recomputes the print size: 3000 / 150 x
         // 2.54 is 50.8 cm, shown as 51.
         f.dpi = 150;
         f.DpiChanged();
       },
       3000, 2000, 51, 34, 150},
      {"clamped to the range", Doc(1000, 10),
       [](TRasmFields& f) {
         // The aspect is 100, so a width of 15000 gives a height of 150.
         f.pxW = 15000;
         f.PxWidthChanged();
       },
       15000, 150, 127, 1, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRasmFields f = c.fields;
    c.change(f);
    EXPECT_EQ(f.pxW, c.pxW);
    EXPECT_EQ(f.pxH, c.pxH);
    EXPECT_EQ(f.smW, c.smW);
    EXPECT_EQ(f.smH, c.smH);
    EXPECT_EQ(f.dpi, c.dpi);
  }
}

TEST(RasmRules, PrintOrientationFollowsTheShape) {
  EXPECT_FALSE(PrintLandscape(2000, 3000));
  EXPECT_TRUE(PrintLandscape(3000, 2000));
  EXPECT_TRUE(PrintLandscape(2000, 2000));
}

class Sizing : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    ShowMainWindow();
  }
  // Green holds 4x and blue 4y, so a pixel tells where it came from: 0x0C0C is column 3, row 3.
  // Keep both sides within 64, or the values spill into the next channel.
  void NewPhoto(int w, int h) {
    TBitmap32 b(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.SetPixel(x, y, 0xFF000000u | uint32_t(x * 4) << 8 | uint32_t(y * 4));
    MainForm->TakeNewDocument(b, "test", false);
  }
};

TEST_F(Sizing, WindowDefaultsFollowTheLanguage) {
  EXPECT_EQ(Rasm->SizePresets->ItemCount(), 12);
  EXPECT_EQ(Rasm->SizePresets->Item(9), QString::fromUtf8("1280 х 1024"));  // Cyrillic х
  EXPECT_EQ(Rasm->Resample->ItemIndex(), 1);
  EXPECT_EQ(Rasm->EdKind->ItemIndex(), 1);  // English: inches
  // Moved away from the defaults, so that the reset by the language change can be seen.
  Rasm->SizePresets->SetItemIndex(3);
  Rasm->Resample->SetItemIndex(3);
  MainForm->SelectLanguage(0);  // the creation defaults come back in the new language
  EXPECT_EQ(Rasm->EdKind->ItemIndex(), 0);
  EXPECT_EQ(Rasm->SizePresets->ItemIndex(), 0);
  EXPECT_EQ(Rasm->Resample->ItemIndex(), 1);
}

TEST_F(Sizing, FieldsFollowEachOtherInTheWindow) {
  NewPhoto(40, 30);
  // Set to centimetres, because the window starts in inches under English.
  Rasm->EdKind->SetItemIndex(0);
  script_->QueueModal("Rasm", mrCancel, [](TForm&) {
    EXPECT_EQ(Rasm->PxWidth->Value(), 40);
    EXPECT_EQ(Rasm->PxHeight->Value(), 30);
    Rasm->PxWidth->SetValue(20);  // as the user types
    EXPECT_EQ(Rasm->PxHeight->Value(), 15);
    Rasm->SmDPI->SetValue(75);
    EXPECT_EQ(Rasm->SmWidth->Value(), 1);  // 20 px at 75 dpi: 0.68 cm
    Rasm->SaveProp->SetChecked(false);
    // With proportions off, the height no longer pulls the width along.
    Rasm->PxHeight->SetValue(25);
    EXPECT_EQ(Rasm->PxWidth->Value(), 20);
    // Uses the 75 dpi entered above: 2 cm is 59.06 pixels and 1 cm is 29.53.
    EXPECT_EQ(Rasm->SmToPx(2, 1), QSize(59, 30));
    Rasm->SaveProp->SetChecked(true);
  });
  MainForm->N89Click(nullptr);
  EXPECT_EQ(Photo().Width(), 40);  // cancelled: nothing changed, nothing recorded
  EXPECT_EQ(MainForm->HList->ItemCount(), 1);
}

TEST_F(Sizing, ResizeScalesThePhotoAndItsLayersAndRecordsAStep) {
  NewPhoto(40, 30);
  TPositionedLayer* layer = MainForm->CreatePositionedLayer();
  layer->SetLocation({4, 6, 20, 18});
  script_->QueueModal("Rasm", mrOk, [](TForm&) {
    Rasm->Resample->SetItemIndex(0);
    Rasm->PxWidth->SetValue(20);
  });
  MainForm->N89Click(nullptr);
  EXPECT_EQ(Photo().Width(), 20);
  EXPECT_EQ(Photo().Height(), 15);
  // Nearest: the pixel at (1, 1) comes from (2 or 3, 2 or 3) of the old photo.
  EXPECT_EQ(Photo().Pixel(1, 1) & 0xFFFF, 0x0C0Cu);
  // The photo shrank to half, so each edge of the layer is halved as well.
  EXPECT_EQ(layer->Location(), (TFloatRect{2, 3, 10, 9}));
  EXPECT_EQ(MainForm->HList->Items().last(), "Изменение размера");
  EXPECT_EQ(MainForm->StatusBar1->PanelText(1), "20x15");
  EXPECT_EQ(Photo().Resampler().Kind(), TResamplerKind::Nearest);  // the document keeps it

  // OK with the size unchanged still records the step.
  script_->QueueModal("Rasm", mrOk);
  MainForm->N89Click(nullptr);
  EXPECT_EQ(Photo().Width(), 20);
  // The new document, the resize and the OK without a change make three steps.
  EXPECT_EQ(MainForm->HList->ItemCount(), 3);

  // Each resampler gives the asked size.
  for (int item : {1, 2, 3}) {
    script_->QueueModal("Rasm", mrOk, [item](TForm&) {
      Rasm->Resample->SetItemIndex(item);
      Rasm->PxWidth->SetValue(30);
    });
    MainForm->N89Click(nullptr);
    EXPECT_EQ(Photo().Width(), 30) << item;
    // Back to 20, so that the next resampler really has to enlarge the photo.
    script_->QueueModal("Rasm", mrOk, [](TForm&) { Rasm->PxWidth->SetValue(20); });
    MainForm->N89Click(nullptr);
  }
}

TEST_F(Sizing, NothingHappensWithoutAPhoto) {
  MainForm->N89Click(nullptr);  // no window is shown
  EXPECT_TRUE(MainForm->DocumentEmpty());
}

}  // namespace
