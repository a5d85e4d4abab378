// Numbers typed into the edits that are paired with a slider or an up-down: the preview and
// the command's result use the number typed, key by key, in every window that has such a pair.
#include "platform/forms/updown.h"
#include "projects/photocompose.h"
#include "shell/decor/collagewindows.h"
#include "shell/panels/rasm.h"
#include "tests/shell/shell_fixture.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace {

// Keeps one main window open for the helpers: NewPhoto replaces its document, Photo gives the
// bitmap shown, and Type drives an edit through key events instead of setting its value.
class TypedValues : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    CreateWindows();
    MainForm->resize(900, 700);
    MainForm->show();
  }
  TBitmap32& Photo() { return MainForm->ImgView->Bitmap(); }
  void NewPhoto(int w, int h) {
    TBitmap32 b(w, h);
    // Red follows x and green follows y, both wrapping at 256 (x = 300 gives red 44), so pixels
    // differ by position and a wrong turn shows in a pixel comparison.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) b.SetPixel(x, y, Color32(uint8_t(x), uint8_t(y), 128));
    MainForm->TakeNewDocument(b, "test", false);
  }
  // Types as a person does: the old text selected, then the keys one by one.
  static void Type(QWidget* edit, const QString& text) {
    // The edit may be of three kinds; a cast that does not fit gives null and is skipped. Without
    // the selection the keys would join the old text. A combo box must be editable here, as only
    // then does it have a line edit.
    if (auto* line = qobject_cast<QLineEdit*>(edit)) line->selectAll();
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(edit)) spin->selectAll();
    if (auto* combo = qobject_cast<QComboBox*>(edit)) combo->lineEdit()->selectAll();
    QTest::keyClicks(edit, text);
  }
};

TEST_F(TypedValues, PreviewsAndCommandsUseTheNumberTyped) {
  struct Row {
    const char* what;
    std::function<QWidget*()> open;     // opens the window or panel, gives the edit
    const char* typed;
    std::function<void()> check;        // what the preview, then the command, shows
  };
  const Row rows[] = {
      {"edit panel angle",
       [] {
         MainForm->N96->Click();
         return MainForm->Angle;
       },
       "90",
       [&] {
         EXPECT_EQ(MainForm->ALV->Position(), 90);
         // The expected picture is built from PanelBackup, because Photo() already shows the
         // turned preview and would be turned twice. A quarter turn makes 400 by 300 into 300
         // wide; a width still at 300 after the command shows it was not turned again.
         TBitmap32 turned;
         turned.Assign(*MainForm->PanelBackup);
         MainForm->RotateFree(turned, 90);
         EXPECT_TRUE(SamePixels(Photo(), turned));
         EXPECT_EQ(Photo().Width(), 300);
         MainForm->Button11->Click();
         EXPECT_EQ(Photo().Width(), 300);
         EXPECT_EQ(MainForm->HList->Items().last(), QString::fromUtf8("Поворот"));
       }},
      {"crop width",
       [] {
         MainForm->N87->Click();
         MainForm->CropPrec->SetChecked(true);
         return MainForm->Edit6;
       },
       "120",
       [&] {
         const TFloatRect f = MainForm->CropFrame()->Location();
         EXPECT_DOUBLE_EQ(f.Right - f.Left, 120);
         EXPECT_DOUBLE_EQ(f.Bottom - f.Top, 200);
         MainForm->Button11->Click();
         EXPECT_EQ(Photo().Width(), 120);
       }},
      {"borders top",
       [] {
         MainForm->N113->Click();
         return MainForm->Bord_up->Associate();
       },
       "37",
       [&] {
         // Only Up differs from the default settings, so the match also needs the panel's other
         // edits to give the same canvas height.
         TBorderSettings s;
         s.Up = 37;
         EXPECT_EQ(Photo().Height(), BorderGeometry(400, 300, s).Canvas.cy);
         MainForm->Button14->Click();
         EXPECT_EQ(Photo().Height(), BorderGeometry(400, 300, s).Canvas.cy);
       }},
      {"caption size",
       [] {
         MainForm->N76->Click();
         return MainForm->FoSize;
       },
       "48",
       [] { EXPECT_EQ(MainForm->CaptionStyle().Size, 48); }},
      {"collage margins",
       [] { return SetupCollage->Edit1; },
       "35",
       [] { EXPECT_EQ(SetupCollage->Settings().CanvasPole, 35); }},
      {"collage spacing",
       [] { return SetupCollage->Edit2; },
       "140",
       [] { EXPECT_EQ(SetupCollage->Settings().PhotoPole, 140); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new photo for each row brings back 400 by 300 after commands such as the crop to 120, and
    // it comes before open so that the panel starts from it.
    NewPhoto(400, 300);
    Type(r.open(), QString::fromLatin1(r.typed));
    r.check();
  }
}

TEST_F(TypedValues, ResizeWindowUsesTheTypedWidthAndShowsTheHeightThatFollows) {
  NewPhoto(400, 300);
  // Queued before the click, because the typing has to happen while that call has the window open.
  // 100 is a quarter of 400, so the height follows as 300 / 4 = 75.
  script_->QueueModal("Rasm", mrOk, [this](TForm&) {
    Type(Rasm->PxWidth, "100");
    EXPECT_EQ(Rasm->PxHeight->Value(), 75);
  });
  MainForm->N89Click(nullptr);
  EXPECT_EQ(Photo().Width(), 100);
  EXPECT_EQ(Photo().Height(), 75);
}

}  // namespace
