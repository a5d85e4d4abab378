// The one-step commands of the main window's menus on a small photo: each changes the photo
// and records its caption; the failing and empty paths change nothing.
#include "platform/ieimage/ieio.h"
#include "platform/gr32/views/image32.h"
#include "shell/core/bmpmanager.h"
#include "tests/shell/shell_fixture.h"

#include <QDir>
#include <QFile>

namespace {

void WritePhoto(const QString& path, int w, int h) {
  WritePixels(path, w, h,
              [](int x, int y) { return TRGB{uint8_t(40 + x * 3), uint8_t(30 + y * 5), uint8_t((x * y) % 200)}; });
}

}  // namespace

class DirectCommands : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    ShowMainWindow();
  }
  void OpenPhoto(int w = 48, int h = 36) {
    WritePhoto(Path("photo.png"), w, h);
    MainForm->IsModified = false;  // the last command's photo is dropped without a question
    ASSERT_TRUE(MainForm->LoadPhoto(Path("photo.png")));
  }
  QString LastCaption() { return MainForm->HList->Items().last(); }
  void ShipMaps() {
    QDir().mkpath(Path("Data/Plasma"));
    for (const char* name : {"903.bmp", "901.bmp", "502.jpg"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(LUMEREL_BIN_DIR "/Data/Plasma/") + name, Path("Data/Plasma/") + name)) << name;
  }
};

TEST_F(DirectCommands, EachCommandChangesThePhotoAndRecordsItsCaption) {
  ShipMaps();
  struct Row { TMenuItem* TMainForm::*item; const char* caption; };
  const Row rows[] = {
      {&TMainForm::N93, "Авто контраст"},          {&TMainForm::N79, "Автоматическое улучшение"},
      {&TMainForm::N150, "Монохромный"},          {&TMainForm::N152, "Негатив"},
      {&TMainForm::N155, "Резкость"},             {&TMainForm::N154, "Резкость"},
      {&TMainForm::N156, "Размытие"},             {&TMainForm::N153, "Размытие"},
      {&TMainForm::N903, "Поворот"},              {&TMainForm::N904, "Поворот"},
      {&TMainForm::N1802, "Поворот"},             {&TMainForm::N82, "Подавление шума"},
      {&TMainForm::N159, "Коррекция освещения"},  {&TMainForm::N160, "Коррекция освещения"},
      {&TMainForm::N161, "Оттенки и насыщенность"}, {&TMainForm::N164, "Нерезкая маска"},
      {&TMainForm::N165, "Автоматическое улучшение"}, {&TMainForm::N166, "Добавление тени"},
      {&TMainForm::N173, "Применение эффекта"},   {&TMainForm::N178, "Применение эффекта"},
      {&TMainForm::N174, "Применение эффекта"},   {&TMainForm::N176, "Применение эффекта"},
      {&TMainForm::N180, "Применение эффекта"},   {&TMainForm::N177, "Применение эффекта"},
      {&TMainForm::N184, "Применение эффекта"},   {&TMainForm::N187, "Применение эффекта"},
      {&TMainForm::N185, "Применение эффекта"},   {&TMainForm::HDR2, "Применение эффекта"},
      {&TMainForm::HDR3, "Применение эффекта"},   {&TMainForm::N216, "Применение эффекта"},
  };
  MainForm->SelectLanguage(0);
  for (const Row& row : rows) {
    OpenPhoto(210, 36);  // wide enough for a scatter radius of 1
    TBitmap32 before;
    before.Assign(Photo());
    TMenuItem* item = MainForm->*row.item;
    item->Click();
    SCOPED_TRACE(item->Name().toStdString());
    ASSERT_EQ(MainForm->HList->ItemCount(), 2);
    EXPECT_EQ(LastCaption(), QString::fromUtf8(row.caption));
    EXPECT_TRUE(MainForm->IsModified);
    bool changed = before.Width() != Photo().Width() || before.Height() != Photo().Height();
    for (int y = 0; !changed && y < before.Height(); ++y)
      for (int x = 0; !changed && x < before.Width(); ++x) changed = before.Pixel(x, y) != Photo().Pixel(x, y);
    EXPECT_TRUE(changed);
  }
  EXPECT_TRUE(Messages().isEmpty()) << Messages().join("\n").toStdString();
}

TEST_F(DirectCommands, ShadowEnlargesOntoWhiteAndRotationsTurnTheSize) {
  OpenPhoto(70, 35);
  MainForm->N166->Click();
  EXPECT_GT(Photo().Width(), 70);
  EXPECT_GT(Photo().Height(), 35);
  // The far corner lies beyond the shadow: white and opaque.
  EXPECT_EQ(Photo().Pixel(Photo().Width() - 1, 0), 0xFFFFFFFFu);
  OpenPhoto(70, 35);
  MainForm->N903->Click();
  EXPECT_EQ(Photo().Width(), 35);
  EXPECT_EQ(Photo().Height(), 70);
}

TEST_F(DirectCommands, FadeBlendsWithThePreviousStateAndNeedsOne) {
  OpenPhoto();
  MainForm->Fade1->Click();  // the first state: nothing to fade with
  EXPECT_EQ(MainForm->HList->ItemCount(), 1);
  const TColor32 original = Photo().Pixel(5, 5);
  MainForm->N152->Click();
  const TColor32 inverted = Photo().Pixel(5, 5);
  MainForm->Fade1->Click();
  ASSERT_EQ(MainForm->HList->ItemCount(), 3);
  EXPECT_EQ(LastCaption(), "Приглушение эффекта");
  const int mid = (RedComponent(original) + RedComponent(inverted)) / 2;
  EXPECT_NEAR(RedComponent(Photo().Pixel(5, 5)), mid, 2);
}

TEST_F(DirectCommands, FailuresAndAnEmptyDocumentChangeNothing) {
  // No photo: a command from its key or menu does nothing.
  MainForm->N152->Click();
  EXPECT_TRUE(Photo().Empty());
  // A missing wet-glass map (none shipped in this program folder): reported, nothing changes.
  OpenPhoto();
  TBitmap32 before;
  before.Assign(Photo());
  script_->QueueMessage(mrOk);
  MainForm->N174->Click();
  EXPECT_EQ(MainForm->HList->ItemCount(), 1);
  EXPECT_EQ(Messages().size(), 1);
  EXPECT_EQ(Photo().Pixel(7, 7), before.Pixel(7, 7));
}

// Photos too small for the 3 x 3 sharpening (every pixel is on the border) are sharpened by
// every command of the menus and panels without an error: the two "Резкость" commands leave
// them as they are and record nothing.
TEST_F(DirectCommands, TinyPhotosAreSharpenedWithoutAnError) {
  for (const QSize size : {QSize(1, 1), QSize(2, 1), QSize(1, 2), QSize(10, 2)}) {
    SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
    OpenPhoto(size.width(), size.height());
    const TBitmap32 before = Photo();
    MainForm->N155->Click();
    MainForm->N154->Click();
    EXPECT_EQ(MainForm->HList->ItemCount(), 1);
    EXPECT_TRUE(std::equal(before.Bits(), before.Bits() + size.width() * size.height(), Photo().Bits()));
    MainForm->N164->Click();  // "Не хватает чёткости"
    MainForm->N158->Click();
    MainForm->Button17->Click();
    MainForm->Button21->Click();
    EXPECT_EQ(MainForm->HList->ItemCount(), 3);
    EXPECT_EQ(Photo().Width(), size.width());
  }
  EXPECT_TRUE(Messages().isEmpty());
}

TEST_F(DirectCommands, UnsharpMaskPanelPreviewsRecordsOnOkAndCancelsBack) {
  OpenPhoto();
  TBitmap32 before;
  before.Assign(Photo());
  auto same = [&] {
    for (int y = 0; y < before.Height(); ++y)
      for (int x = 0; x < before.Width(); ++x)
        if (before.Pixel(x, y) != Photo().Pixel(x, y)) return false;
    return true;
  };
  MainForm->N158->Click();
  ASSERT_TRUE(MainForm->SharpPanel->isVisibleTo(MainForm));
  EXPECT_EQ(MainForm->UnMaskPos->Position(), 3);
  MainForm->Button17->Click();
  EXPECT_FALSE(same());
  // Cancel (and the header's close box, and any other panel opening) puts the photo back.
  MainForm->Button22->Click();
  EXPECT_TRUE(same());
  EXPECT_FALSE(MainForm->SharpPanel->isVisibleTo(MainForm));
  MainForm->N158->Click();
  MainForm->Button17->Click();
  MainForm->HideSidePanels();
  EXPECT_TRUE(same());
  EXPECT_EQ(MainForm->HList->ItemCount(), 1);
  MainForm->N158->Click();
  MainForm->UnMaskPos->SetPosition(8);
  MainForm->Button21->Click();
  EXPECT_FALSE(same());
  EXPECT_EQ(LastCaption(), "Нерезкая маска");
  EXPECT_FALSE(MainForm->SharpPanel->isVisibleTo(MainForm));
}
