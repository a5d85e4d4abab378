// The catalogue from the main window: the category items choose their page before the
// catalogue shows, "OK" records the history step "Применение эффекта", and nothing runs
// without a photo.
#include "effects/maineffect.h"
#include "platform/gr32/views/image32.h"
#include "platform/ieimage/ieio.h"
#include "tests/shell/shell_fixture.h"

#include <QApplication>
#include <QFile>
#include <QRegion>
#include <QTabBar>
#include <QToolButton>

#include <string>

class CatalogueCommands : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The galleries read the textures and masks the build draws.
    for (const char* folder : {"Data", "Area", "Textures"})
      QFile::link(QStringLiteral(LUMEREL_BIN_DIR "/") + folder, Path(folder));
    CreateWindows();
  }
  void OpenPhoto() {
    TIEBitmap bmp(40, 30);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) bmp.SetPixelRGB(x, y, TRGB{uint8_t(x * 5), uint8_t(y * 7), 90});
    TImageEnIO io(&bmp);
    io.SaveToFile(Path("photo.png").toStdString());
    ASSERT_TRUE(MainForm->LoadPhoto(Path("photo.png")));
  }
};

TEST_F(CatalogueCommands, CategoryItemsChooseTheirPageAndOkRecordsTheEffect) {
  // Without a photo nothing is shown.
  MainForm->N104->Click();
  OpenPhoto();
  const std::pair<TMenuItem*, int> items[] = {{MainForm->N105, 0}, {MainForm->N100, 1}, {MainForm->N101, 2},
                                              {MainForm->N104, 3}, {MainForm->N168, 4}, {MainForm->N102, 5},
                                              {MainForm->N103, 6}};
  for (const auto& [item, page] : items) {
    int shown = -1;
    script_->QueueModal("FormEffect", mrCancel, [&](TForm&) { shown = FormEffect->MegaTabs->ActivePageIndex(); });
    item->Click();
    EXPECT_EQ(shown, page) << item->Name().toStdString();
  }
  script_->QueueModal("FormEffect", mrNone, [](TForm&) {
    FormEffect->ColEfClick();
    FormEffect->OkFilter->Click();
    FormEffect->OkButa->Click();
  });
  MainForm->N107->Click();
  EXPECT_EQ(MainForm->HList->Items().last(), QString::fromUtf8("Применение эффекта"));
}

// The seven category names read in full in the catalogue's narrow column at its fixed size,
// in Russian and in each language file, with nothing to scroll.
TEST_F(CatalogueCommands, EveryCategoryNameFitsItsTabInEveryLanguage) {
  for (const char* f : {"English.ini", "French.ini", "Spanish.ini", "Italian.ini"}) CopyShipped(f);
  OpenPhoto();
  FormEffect->show();
  for (int language = 0; language <= 4; ++language) {
    MainForm->SelectLanguage(language);
    QApplication::processEvents();
    EXPECT_EQ(FormEffect->size(), QSize(941, 630));
    const QList<QToolButton*> tabs = FormEffect->MegaTabRows->Tabs();
    ASSERT_EQ(tabs.size(), 7) << language;
    EXPECT_FALSE(FormEffect->MegaTabs->tabBar()->isVisible());
    const QRect window = FormEffect->rect();
    QRegion covered;
    for (int page = 0; page < 7; ++page) {
      QToolButton* tab = tabs[page];
      const std::string what = std::to_string(language) + ": " + tab->text().toStdString();
      EXPECT_EQ(tab->text(), FormEffect->CategoryTabs[size_t(page)]->Caption()) << what;
      EXPECT_FALSE(tab->text().isEmpty()) << what;
      EXPECT_TRUE(tab->isVisible()) << what;
      const QRect r(tab->mapTo(FormEffect, QPoint(0, 0)), tab->size());
      EXPECT_TRUE(window.contains(r)) << what;
      EXPECT_TRUE(FormEffect->MegaTabRows->rect().contains(tab->geometry())) << what;
      EXPECT_GE(tab->width(), tab->sizeHint().width()) << what;
      EXPECT_GT(tab->width(), tab->fontMetrics().horizontalAdvance(tab->text())) << what;
      EXPECT_FALSE(covered.intersects(r)) << what;
      covered += r;
    }
    // The pages keep the room below the tabs.
    EXPECT_GE(FormEffect->MegaTabs->height(), 200) << language;
  }
  MainForm->SelectLanguage(0);
  FormEffect->hide();
}
