// The catalogue's side windows: the browser's buttons, the texture and montage choosers and
// the wait window.
#include "effects/catsidewindows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/forms/modal.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/paths.h"

namespace {

class SideWindows : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureApplication();
    ASSERT_TRUE(FDir.isValid());
    SetProgramFolder(FDir.path());
  }
  void TearDown() override { SetProgramFolder(QString()); }

  // n small pictures 0.png .. n-1.png in a folder of the program folder.
  void Pictures(const QString& folder, int n) {
    const QString dir = ProgramPath(folder);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (int i = 0; i < n; ++i) {
      TIEBitmap b(8, 6, ie24RGB);
      b.Fill(MakeRGB(uint8_t(i * 20), 100, 50));
      TImageEnIO io(&b);
      io.SaveToFile((dir + "/" + QString::number(i) + ".png").toStdString());
    }
  }

  QTemporaryDir FDir;
};

TEST_F(SideWindows, BrowserButtonsChooseTheirPagesAndClose) {
  TBrowseEffect browse;
  // Button 1 is the lights page, though it stands first; 8 is the montage, 9 closes only.
  const int expected[10] = {0, 1, 0, 3, 2, 4, 5, 6, TBrowseEffect::bcMontage, TBrowseEffect::bcNone};
  TScopedModalScript script;
  for (int button = 1; button <= 9; ++button) {
    script.QueueModal("BrowseEffect", mrNone, [&](TForm&) { browse.Button(button)->Click(); });
    EXPECT_EQ(browse.ShowModal(), mrOk) << button;
    EXPECT_EQ(browse.Choice, expected[button]) << button;
  }
  EXPECT_EQ(browse.sBitBtn1->Caption().at(0), QChar('C'));  // the Latin letter
}

TEST_F(SideWindows, MontageChooserStartsOnThumbnailSeven) {
  Pictures("Data/Mix", 10);
  TSelectMix mix;
  EXPECT_EQ(mix.MV1->ImageCount(), 10);
  EXPECT_EQ(mix.MV1->SelectedImage(), 7);
  EXPECT_EQ(QFileInfo(mix.SelectedPicture()).fileName(), "7.png");
}

TEST_F(SideWindows, TextureCatalogueSelectsTheFirstTextureOrNone) {
  {
    TTexturesCat empty;
    EXPECT_EQ(empty.MV1->ImageCount(), 0);
    EXPECT_TRUE(empty.SelectedTexture().isEmpty());
  }
  Pictures("Textures", 3);
  TTexturesCat cat;
  EXPECT_EQ(cat.MV1->ImageCount(), 3);
  EXPECT_EQ(QFileInfo(cat.SelectedTexture()).fileName(), "0.png");
  EXPECT_EQ(cat.MV1->SelectionWidth, 3);
  EXPECT_EQ(cat.MV1->SelectionColor, clRed);
  // The choice made in the grid stays whether the window closes with OK or Cancel.
  TScopedModalScript script;
  script.QueueModal("TexturesCat", mrNone, [&](TForm&) {
    cat.MV1->SetSelectedImage(2);
    cat.ButNo->Click();
  });
  EXPECT_EQ(cat.ShowModal(), mrCancel);
  EXPECT_EQ(QFileInfo(cat.SelectedTexture()).fileName(), "2.png");
}

TEST_F(SideWindows, WaitWindowShowsForTheWorkAndHidesOnEveryPath) {
  TWaitForm wait;
  WaitForm = &wait;
  try {
    TWaitShown shown;
    EXPECT_TRUE(wait.Visible());
    throw std::runtime_error("work failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(wait.Visible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  WaitForm = nullptr;
}

}  // namespace
