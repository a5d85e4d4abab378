// The catalogue from the main window: the category items choose their page before the
// catalogue shows, "OK" records the history step "Применение эффекта", and nothing runs
// without a photo.
#include "effects/maineffect.h"
#include "platform/gr32/views/image32.h"
#include "platform/ieimage/ieio.h"
#include "tests/shell/shell_fixture.h"

#include <QDirIterator>
#include <QFile>

class CatalogueCommands : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    // The galleries' thumbnail textures, from the build's program folder.
    const QString from = QStringLiteral(LUMEREL_BIN_DIR "/Data/Small");
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      const QString to = Path("Data/Small/" + QDir(from).relativeFilePath(file));
      QDir().mkpath(QFileInfo(to).path());
      QFile::copy(file, to);
    }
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
