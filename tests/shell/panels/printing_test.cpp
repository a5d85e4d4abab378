// Printing, the print preview and the full-screen view.
#include "shell/panels/smallwins.h"
#include "tests/shell/shell_fixture.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QTest>

namespace {

class Printing : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    ShowMainWindow();
  }
  // Hides the base version with a colour argument: these tests depend on the photo's size only.
  void NewPhoto(int w, int h) { ShellTest::NewPhoto(w, h, 0xFF808000u); }
};

TEST_F(Printing, PreviewOpensWithTheDocumentsOrientationNoMarginsAndFitToPage) {
  struct Case {
    int w, h;
    int orientation;  // 0 portrait, 1 landscape
  };
  // Upright, wide and square photos; the square one counts as landscape.
  for (const Case& c : {Case{20, 30, 0}, Case{30, 20, 1}, Case{20, 20, 1}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    NewPhoto(c.w, c.h);
    const int steps = MainForm->HList->ItemCount();
    bool maximised = false;
    // The answer is queued before the command, because the command opens a modal window and
    // returns only after it closes. The checks run while the window is up, and the local variables
    // they capture outlive that call.
    script_->QueueModal("PrintPreview", mrCancel, [&](TForm& form) {
      EXPECT_EQ(form.Caption(), MainForm->Messages("pp_Print"));  // in the user's language
      maximised = form.windowState() & Qt::WindowMaximized;
      EXPECT_EQ(form.findChild<QComboBox*>("OrientationList")->currentIndex(), c.orientation);
      EXPECT_EQ(form.findChild<QComboBox*>("SizeList")->currentIndex(), 1);
      for (const char* m : {"MarginLeft", "MarginTop", "MarginRight", "MarginBottom"})
        EXPECT_EQ(form.findChild<QDoubleSpinBox*>(m)->value(), 0) << m;
      EXPECT_TRUE(form.findChild<QDoubleSpinBox*>("MarginLeft")->suffix().contains(MainForm->Messages("pp_Cm")));
    });
    MainForm->mnPrintClick(nullptr);
    EXPECT_FALSE(maximised);
    // N112Click opens the same window as mnPrintClick, but maximised.
    script_->QueueModal("PrintPreview", mrCancel, [&](TForm& form) { maximised = form.windowState() & Qt::WindowMaximized; });
    MainForm->N112Click(nullptr);
    EXPECT_TRUE(maximised);
    // The document and its history are as they were.
    EXPECT_EQ(MainForm->ImgView->Bitmap().Width(), c.w);
    // Both previews together must add no history step.
    EXPECT_EQ(MainForm->HList->ItemCount(), steps);
  }
}

TEST_F(Printing, FullScreenShowsTheCompositeAndClosesOnEscOrAClick) {
  NewPhoto(30, 20);
  script_->QueueModal("Full", mrNone, [](TForm&) {
    EXPECT_EQ(Full->Image321->Bitmap().Width(), 30);
    EXPECT_EQ(Full->Image321->Bitmap().Resampler().Kind(), TResamplerKind::Draft);
    EXPECT_EQ(Full->Image321->ScaleMode(), smResize);
    QTest::keyClick(Full, Qt::Key_A);
    QTest::keyClick(Full, Qt::Key_Return);
    // Still mrNone after A and Return, so the result seen below can only come from Esc.
    EXPECT_EQ(Full->ModalResult(), mrNone);  // other keys do nothing
    QTest::keyClick(Full, Qt::Key_Escape);
    EXPECT_NE(Full->ModalResult(), mrNone);
  });
  MainForm->N11Click(nullptr);
  // The second round opens the window from the toolbar button and closes it through the picture's
  // click handler, called directly.
  script_->QueueModal("Full", mrNone, [](TForm&) {
    Full->Image321Click();
    EXPECT_NE(Full->ModalResult(), mrNone);
  });
  MainForm->ToolButton55->Click();
}

TEST_F(Printing, NothingStartsWithoutAPhoto) {
  // No window is asked for: the script would report it.
  MainForm->mnPrintClick(nullptr);
  MainForm->N112Click(nullptr);
  MainForm->N11Click(nullptr);
  // The toolbar button must be as quiet as the menu handlers.
  MainForm->ToolButton73->Click();
}

}  // namespace
