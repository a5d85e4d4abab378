// The calendar panel: starting a calendar from the wizard, the preview, the templates and
// style presets against the controls they set, backgrounds and the photo.
#include "platform/gr32/views/layers32.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/paths.h"
#include "projects/calendarpresets.h"
#include "projects/calendarwindows.h"
#include "tests/shell/shell_fixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>

#include <algorithm>
#include <climits>

namespace {

void WriteBitmap(const QString& path, int w, int h, const std::function<TColor32(int, int)>& colour) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, colour(x, y));
  QDir().mkpath(QFileInfo(path).absolutePath());
  b.SaveToFile(path);
}

}  // namespace

class Calendar : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    CreateWindows();  // the calendar's windows too, as start-up makes them
    MainForm->ConnectCalendarWindows();
    MainForm->resize(1000, 760);
    MainForm->show();
    // Ten thumbnails in each template group, so every row can be chosen.
    for (int g = 0; g < 4; ++g)
      for (int n = 0; n < 10; ++n)
        WriteBitmap(Path(CalendarTemplateFolder(g) + QString("/%1.bmp").arg(n)), 4, 4,
                    [](int, int) { return 0xFF808080u; });
  }
  TMainForm& F() { return *MainForm; }
  void OpenPhoto(int w = 300, int h = 200) {
    WriteBitmap(Path("photo.bmp"), w, h, [](int x, int) { return x < 150 ? 0xFF2060A0u : 0xFFA06020u; });
    ASSERT_TRUE(F().LoadPhoto(Path("photo.bmp")));
  }
  // An upright 600 x 800 page with the calendar panel open on the photo file.
  void OpenPage(const QString& photo) {
    F().ResetCanvas(600, 800, 0xFFFFFFFFu);
    F().MKWidth->SetText("600");
    F().MKHeight->SetText("800");
    F().CalendarPan->SetVisible(true);
    F().AddFilename->SetText(photo);
  }
  void ChooseTemplate(int group, int number) {
    Templas->KindYear->SetChecked(group < 2);
    Templas->KindMonth->SetChecked(group >= 2);
    Templas->Albuma->SetChecked(group % 2 == 0);
    Templas->Booka->SetChecked(group % 2 == 1);
    Templas->FillThumbnails();
    Templas->TempView->SetSelectedImage(number);
  }
};

// Every template row sets exactly the controls its row names.
TEST_F(Calendar, TemplateRowsSetTheirControls) {
  for (int g = 0; g < 4; ++g)
    for (int n = 0; n < 10; ++n) {
      SCOPED_TRACE(testing::Message() << "group " << g << " number " << n);
      const TCalendarLook& row = *CalendarTemplate(g, n);
      const int previousOpacity = F().PodOpa->Position();
      // Marks that a row without a photograph must leave in place.
      F().DSimple->SetChecked(true);
      Frama->Dal->SetPosition(33);
      Frama->PhotoFrame->SetText("/kept.bmp");
      F().HeadK->SetPosition(77);
      ChooseTemplate(g, n);
      F().ApplyCalendarTemplate();
      EXPECT_EQ((g < 2 ? F().ComboBox1 : F().ComboBox3)->ItemIndex(), row.LayoutItem);
      EXPECT_EQ(F().OrientWeek->ItemIndex(), row.VerticalWeek ? 0 : 1);
      EXPECT_EQ(F().PodCnd->Checked(), row.Underlay);
      EXPECT_EQ(F().PodOpa->Position(), row.Opacity >= 0 ? row.Opacity : previousOpacity);
      switch (row.Background) {
        case TCalBackground::Colour:
          EXPECT_TRUE(F().SK->Checked());
          EXPECT_EQ(F().SColor->Selected(), row.Colour);
          break;
        case TCalBackground::Gradient:
          EXPECT_TRUE(F().GK->Checked());
          EXPECT_EQ(F().GradType->ItemIndex(), row.GradientStyle);
          EXPECT_EQ(F().SColor1->Selected(), row.Gradient1);
          EXPECT_EQ(F().SColor2->Selected(), row.Gradient2);
          break;
        case TCalBackground::Picture:
          EXPECT_TRUE(F().MFL->Checked());
          EXPECT_EQ(F().BackFile->Text(), ProgramFolder() + row.Picture);
          EXPECT_TRUE(F().BackFile->isEnabled());
          break;
      }
      EXPECT_EQ(F().BetweenMonthHor->Text(), row.Gap);
      EXPECT_EQ(F().OtstupCalendar->Text(), row.Margin);
      EXPECT_EQ(F().HeadYear->Checked(), row.Title == TCalTitle::Year);
      EXPECT_EQ(F().VisibleHead->Checked(), row.Title == TCalTitle::None);
      EXPECT_EQ(F().HeadK->Position(), row.Title == TCalTitle::Year ? row.HeadK : 77);
      switch (row.Photo) {
        case TCalPhoto::Unchanged:
          EXPECT_TRUE(F().DSimple->Checked());
          EXPECT_EQ(Frama->Dal->Position(), 33);
          EXPECT_EQ(Frama->PhotoFrame->Text(), "/kept.bmp");
          break;
        case TCalPhoto::Frame:
          EXPECT_TRUE(F().AutoPhoto->Checked());
          EXPECT_TRUE(F().DFrame->Checked());
          EXPECT_TRUE(F().AddDFrame->isEnabled());
          EXPECT_EQ(Frama->Dal->Position(), row.FrameWidth);
          EXPECT_EQ(Frama->PhotoFrame->Text(), ProgramFolder() + row.PhotoFile);
          break;
        case TCalPhoto::Mask:
          EXPECT_TRUE(F().AutoPhoto->Checked());
          EXPECT_TRUE(F().DMask->Checked());
          EXPECT_EQ(Maska->MaskFile->Text(), ProgramFolder() + row.PhotoFile);
          break;
      }
      EXPECT_EQ(F().CalendarTitleFont.Color, row.TitleColour);
      EXPECT_EQ(F().CalendarTitleFont.Style, row.TitleStyle);
      EXPECT_EQ(F().HolidayFont.Color, 0xFFFF0000u);
    }
}

TEST_F(Calendar, TemplateEmphasisAndNoSelection) {
  // Template 4 of group 0 with "HeadCur": white and bold, not bold and italic.
  Templas->HeadCur->SetChecked(true);
  Templas->MonthsCur->SetChecked(true);
  ChooseTemplate(0, 4);
  F().ApplyCalendarTemplate();
  EXPECT_EQ(F().CalendarTitleFont.Color, 0xFFFFFFFFu);
  EXPECT_EQ(F().CalendarTitleFont.Style, fsBold);
  EXPECT_EQ(F().MonthNameFont.Style, fsBold | fsItalic);

  // Vertical labels from group 2 number 6; no selection then puts horizontal back and sets
  // nothing else.
  ChooseTemplate(2, 6);
  F().ApplyCalendarTemplate();
  EXPECT_EQ(F().OrientWeek->ItemIndex(), 0);
  F().SK->SetChecked(true);
  F().BetweenMonthHor->SetText("9");
  Templas->MonthsCur->SetChecked(false);
  Templas->TempView->SetSelectedImage(-1);
  F().ApplyCalendarTemplate();
  EXPECT_EQ(F().OrientWeek->ItemIndex(), 1);
  EXPECT_TRUE(F().SK->Checked());
  EXPECT_EQ(F().BetweenMonthHor->Text(), "9");
  EXPECT_EQ(F().MonthNameFont.Style, 0);
}

TEST_F(Calendar, StylesSetTheirControlsAndLeaveTheLayout) {
  F().ComboBox1->SetItemIndex(6);
  F().OrientWeek->SetItemIndex(0);
  F().HeadK->SetPosition(120);
  for (int s = 0; s < 8; ++s) {
    SCOPED_TRACE(s);
    const TCalendarLook& l = *CalendarStyle(s);
    F().ApplyCalendarStyle(s);
    EXPECT_EQ(F().PodCnd->Checked(), l.Underlay);
    EXPECT_EQ(F().PodOpa->Position(), 50);
    EXPECT_EQ(F().SK->Checked(), l.Background == TCalBackground::Colour);
    EXPECT_EQ(F().GK->Checked(), l.Background == TCalBackground::Gradient);
    EXPECT_EQ(F().HeadText->Checked(), l.Title == TCalTitle::Custom);
    EXPECT_TRUE(F().AutoPhoto->Checked());
    EXPECT_EQ(F().DMask->Checked(), l.Photo == TCalPhoto::Mask);
    EXPECT_EQ(Frama->Dal->Position(), l.Photo == TCalPhoto::Frame ? l.FrameWidth : Frama->Dal->Position());
    EXPECT_EQ(F().CalendarTitleFont.Color, l.TitleColour);
    EXPECT_EQ(F().ComboBox1->ItemIndex(), 6);
    EXPECT_EQ(F().OrientWeek->ItemIndex(), 0);
    EXPECT_EQ(F().HeadK->Position(), 120);
  }
  // Style 6: plain background, and the gradient controls ready for a switch to "Градиент".
  F().ApplyCalendarStyle(6);
  EXPECT_EQ(F().SColor->Selected(), 0xFFA6CAF0u);
  EXPECT_EQ(F().GradType->ItemIndex(), 16);
  EXPECT_EQ(F().SColor2->Selected(), 0xFFFF00FFu);
  F().ApplyCalendarStyle(8);  // not a style: nothing changes
  EXPECT_EQ(F().GradType->ItemIndex(), 16);
}

// The whole road: wizard, first preview with the template, OK with its history step.
TEST_F(Calendar, PhotoControlsStartAsDesignedAndOnlyTheHandlerRenamesTheCropButton) {
  // Set-up gives the photo controls their enabling without running the radio's handler.
  EXPECT_TRUE(F().AutoPhoto->Checked());
  EXPECT_EQ(F().Cadros->Caption().toStdString(), "Кадрировать фото");
  EXPECT_FALSE(F().Cadros->Enabled());  // with "Точная обрезка >>", which is off
  EXPECT_TRUE(F().Button4->Enabled());
  EXPECT_TRUE(F().ManualCrop->Enabled());

  F().NoPhoto->SetChecked(true);
  EXPECT_FALSE(F().Button4->Enabled());
  EXPECT_FALSE(F().ManualCrop->Enabled());
  EXPECT_FALSE(F().Cadros->Enabled());
  EXPECT_EQ(F().Cadros->Caption().toStdString(), "Кадрировать фото");
  F().AutoPhoto->SetChecked(true);
  EXPECT_EQ(F().Cadros->Caption().toStdString(), "Кадрирование фото");
  EXPECT_FALSE(F().Cadros->font().bold());
  EXPECT_TRUE(F().ManualCrop->Enabled());
  F().ManualCrop->SetChecked(true);
  EXPECT_TRUE(F().Cadros->Enabled());
}

TEST_F(Calendar, StartPreviewAndCommit) {
  EXPECT_FALSE(F().N188->isEnabled());  // no photo yet
  F().N17Click(nullptr);                // nothing is asked without a photo
  EXPECT_TRUE(script_->Asked().empty());

  OpenPhoto();
  script_->QueueModal("Templas", mrOk, [&](TForm&) {
    Templas->CndForm->SetItemIndex(6);  // 1200 x 1600
    Templas->KindYear->SetChecked(true);
    Templas->YearBase->SetText("2010");
    ChooseTemplate(0, 0);  // year, lying, variant 5, frame 23
  });
  WriteBitmap(Path("SFrames/23.bmp"), 12, 12, [](int, int y) { return y < 6 ? 0xFF400000u : 0xFFC08040u; });
  F().N17Click(nullptr);
  EXPECT_TRUE(QFileInfo(Path("CalenPhoto.bmp")).isFile());
  EXPECT_EQ(F().AddFilename->Text(), Path("CalenPhoto.bmp"));
  EXPECT_TRUE(F().CalendarPan->Visible());
  EXPECT_TRUE(F().Cndmake->Enabled());
  F().CndmakeTimer(nullptr);
  // Variant 5 lies: the upright page was turned.
  EXPECT_EQ(F().ImgView->Bitmap().Width(), 1600);
  EXPECT_EQ(F().ImgView->Bitmap().Height(), 1200);
  EXPECT_EQ(F().MKWidth->Text(), "1600");
  EXPECT_EQ(F().ImgView->Layers().Count(), 0);  // flattened
  EXPECT_EQ(F().CalendarGenerator->YearPage()->Year, 2010);
  // The photo sits in the photo area, framed: the frame's outer colour at its edge.
  const TRect photo = F().CalendarGenerator->PhotoRect(0);
  ASSERT_FALSE(photo.IsEmpty());
  EXPECT_DOUBLE_EQ(F().CalendarPhotoAspect, double(photo.Width()) / photo.Height());
  const TColor32 edge = F().ImgView->Bitmap().Pixel(photo.Left + 1, (photo.Top + photo.Bottom) / 2);
  EXPECT_EQ(edge & 0xFFFFFFu, 0x400000u);
  const TColor32 inside = F().ImgView->Bitmap().Pixel(photo.Left + photo.Width() / 4, (photo.Top + photo.Bottom) / 2);
  EXPECT_EQ(inside, 0xFF2060A0u) << std::hex << inside;

  F().Button40Click(nullptr);
  EXPECT_FALSE(F().CalendarPan->Visible());
  EXPECT_EQ(F().HList->Items().last(), QString("Создание календаря"));
}

// The panel stands in the side panel at top 450, 410 high, with the history folded to its
// header when the side panel is too low for both (and, lower still, it rises so that its
// buttons stay in reach); closing it puts the history back.
TEST_F(Calendar, PanelStandsInTheSidePanelAndFoldsTheHistoryForRoom) {
  OpenPhoto();
  struct Case {
    int windowHeight;
    bool folds;
  };
  for (const Case c : {Case{760, true}, Case{1200, false}}) {
    SCOPED_TRACE(c.windowHeight);
    F().resize(1000, c.windowHeight);
    QApplication::processEvents();
    ASSERT_EQ(F().SidePanel->height() < 450 + 439, c.folds);
    script_->QueueModal("Templas", mrOk);
    F().N17Click(nullptr);
    ASSERT_TRUE(F().CalendarPan->Visible());
    EXPECT_EQ(F().CalendarPan->parentWidget(), F().SidePanel);
    const int top = std::min(450, F().SidePanel->height() - 410);
    EXPECT_EQ(F().CalendarPan->geometry().top(), top);
    EXPECT_EQ(F().CalendarPan->height(), 410);
    EXPECT_LE(F().CalendarPan->geometry().bottom(), F().SidePanel->height());
    EXPECT_GT(top, F().Imagos->geometry().bottom());
    EXPECT_GE(F().CalendarPan->width(), F().CalendarPan->minimumSizeHint().width());
    EXPECT_LE(F().CalendarPan->geometry().right(), F().SidePanel->width());
    EXPECT_EQ(F().Imagos->height(), c.folds ? 29 : 150);
    // The header folds the panel to itself and opens it again.
    F().HeaderControl2SectionClick(1);
    EXPECT_EQ(F().CalendarPan->height(), 29);
    EXPECT_FALSE(F().Button40->isVisibleTo(F().CalendarPan));
    F().HeaderControl2SectionClick(0);
    EXPECT_EQ(F().CalendarPan->height(), 410);
    EXPECT_EQ(F().CalendarPan->geometry().top(), top);
    F().Button41Click(nullptr);
    EXPECT_FALSE(F().CalendarPan->Visible());
    EXPECT_EQ(F().Imagos->height(), 150);
    EXPECT_EQ(F().SidePanel->width(), 230);
  }
}

// Each preview of a page over 3200 pixels with a custom title takes a fifth off the title
// size slider, and the title is drawn at the slider's new value.
TEST_F(Calendar, BigPageTitleShrinksTheSliderAtEachPreview) {
  OpenPhoto();
  F().ResetCanvas(3300, 500, 0xFFFFFFFFu);
  F().CalendarPan->SetVisible(true);
  F().MKWidth->SetText("3300");
  F().MKHeight->SetText("500");
  F().ComboBox1->SetItemIndex(3);  // no photo area
  F().HeadText->SetChecked(true);
  F().NameCalendar->SetText("Семья");
  int lastSize = INT_MAX;
  for (int expected : {80, 64, 51}) {
    F().Button1Click(nullptr);
    EXPECT_EQ(F().HeadK->Position(), expected);
    EXPECT_EQ(F().CalendarGenerator->YearPage()->Title.Scale, expected / 100.0L);
    const int size = F().CalendarGenerator->YearPage()->Title.FontSize;
    EXPECT_LT(size, lastSize);
    lastSize = size;
  }
  // The year as title keeps the slider.
  F().HeadYear->SetChecked(true);
  F().Button1Click(nullptr);
  EXPECT_EQ(F().HeadK->Position(), 51);
}

// A page that cannot be drawn for want of memory: with a title shown, the message asks for a
// smaller title; without one, it is the neutral memory message.
TEST_F(Calendar, AllocationFailureNamesTheTitleOnlyWhenOneIsShown) {
  OpenPhoto();
  F().ResetCanvas(3300, 500, 0xFFFFFFFFu);
  F().CalendarPan->SetVisible(true);
  F().ComboBox1->SetItemIndex(3);  // no photo area
  struct Case {
    TRadioButton* title;
    const char* key;
  };
  for (const Case& c : {Case{F().HeadText, "sm_CalTitleTooLarge"}, Case{F().VisibleHead, "sm_NoMemoryPicture"}}) {
    SCOPED_TRACE(c.key);
    c.title->SetChecked(true);
    F().MKWidth->SetText("2000000000");
    F().MKHeight->SetText("500");
    const int before = int(Messages().size());
    script_->QueueMessage(mrOk);
    F().Button1->Click();
    ASSERT_EQ(int(Messages().size()), before + 1);
    EXPECT_EQ(Messages().last(), F().Messages(c.key));
  }
  EXPECT_NE(F().Messages("sm_CalTitleTooLarge"), F().Messages("sm_NoMemoryPicture"));
}

TEST_F(Calendar, FileBackgroundStretchesOrCovers) {
  // Left third red, the rest blue, 300 x 100: far wider than the 200 x 300 page.
  WriteBitmap(Path("back.bmp"), 300, 100, [](int x, int) { return x < 100 ? 0xFFFF0000u : 0xFF0000FFu; });
  F().ResetCanvas(200, 300, 0xFFFFFFFFu);
  F().MFL->SetChecked(true);
  F().BackFile->SetText(Path("back.bmp"));
  F().ApplyFileBackground();
  EXPECT_EQ(F().ImgView->Bitmap().Pixel(10, 150), 0xFF0000FFu);  // covered: the centre window
  F().FileCrop->SetChecked(true);
  F().ApplyFileBackground();
  EXPECT_EQ(F().ImgView->Bitmap().Pixel(10, 150), 0xFFFF0000u);  // stretched
  EXPECT_EQ(F().StatusBar1->PanelText(1), "200x300");
  // No picture chosen: the preview says so and leaves the page alone.
  F().BackFile->SetText("");
  script_->QueueMessage(mrOk);
  F().Button1Click(nullptr);
  EXPECT_EQ(Messages().last(), QString("Пожалуйста, выберите фоновое изображение."));
  EXPECT_EQ(F().ImgView->Bitmap().Pixel(10, 150), 0xFFFF0000u);
}

TEST_F(Calendar, UnwritableCalendarPhotoStartsNothing) {
  OpenPhoto();
  QDir().mkpath(Path("CalenPhoto.bmp/blocked"));  // a folder where the file should go
  script_->QueueModal("Templas", mrOk);
  script_->QueueMessage(mrOk);
  F().N17Click(nullptr);
  EXPECT_EQ(Messages().size(), 1);
  EXPECT_FALSE(F().CalendarPan->Visible());
  EXPECT_FALSE(F().Cndmake->Enabled());
  EXPECT_EQ(F().ImgView->Bitmap().Width(), 300);  // the photo is still the document
}

TEST_F(Calendar, MissingMaskLeavesThePhotoUntagged) {
  OpenPhoto();
  OpenPage(Path("photo.bmp"));
  F().DMask->SetChecked(true);
  Maska->MaskFile->SetText(Path("Masks/none.jpg"));
  script_->QueueMessage(mrOk);
  F().Button1Click(nullptr);
  EXPECT_EQ(Messages().last(), QString("Пожалуйста, выберите маску."));
  EXPECT_EQ(F().SelectedLayer, nullptr);
}

TEST_F(Calendar, OptionsMonthAndYearComeAndGo) {
  F().MonthBaseIndex = 4;
  F().YearBaseText = "2012";
  F().CalendarOptionsLoaded();
  EXPECT_EQ(F().MonthBase->ItemIndex(), 4);
  EXPECT_EQ(F().YearBase->Text(), "2012");
  EXPECT_EQ(Templas->YearBase->Text(), "2012");
  F().MonthBase->SetItemIndex(9);
  F().YearBase->SetText("abc");
  F().CalendarOptionsToSave();
  EXPECT_EQ(F().MonthBaseIndex, 9);
  EXPECT_EQ(F().YearBaseText, "abc");  // written as typed; read back as 2009
}

// A crop, another photo or a frame rebuilds the page through the preview: one photo on a
// fresh page, never a second photo drawn over the flattened one.
TEST_F(Calendar, CropRebuildsThePageWithTheCroppedPhoto) {
  OpenPhoto();
  OpenPage(Path("photo.bmp"));
  F().Button1Click(nullptr);
  const TRect photo = F().CalendarGenerator->PhotoRect(0);
  ASSERT_FALSE(photo.IsEmpty());
  const TPoint mid{(photo.Left + photo.Right) / 2, (photo.Top + photo.Bottom) / 2};
  F().ManualCrop->SetChecked(true);
  CropLa->Cropped.SetSize(40, 30);
  CropLa->Cropped.Clear(0xFFFF00FFu);
  CropLa->OnCropped();
  EXPECT_EQ(F().ImgView->Bitmap().Width(), 600);
  EXPECT_EQ(F().ImgView->Layers().Count(), 0);
  EXPECT_EQ(F().ImgView->Bitmap().Pixel(mid.X, mid.Y), 0xFFFF00FFu);
  EXPECT_EQ(F().ImgView->Bitmap().Pixel(photo.Left + 2, photo.Top + 2), 0xFFFF00FFu);
  // Back to the automatic fit: the photo file again, the crop left aside.
  F().CaAuto->SetChecked(true);
  Frama->OnPreview();
  EXPECT_NE(F().ImgView->Bitmap().Pixel(mid.X, mid.Y), 0xFFFF00FFu);
}

// A photo far thinner than the photo area is fitted without making the picture of the cover
// size (3 x 9000 would need 3 billion pixels): the preview works in a few megabytes and shows
// the photo's three columns across the area.
TEST_F(Calendar, ThinPhotoIsFittedWithoutAHugePicture) {
  WriteBitmap(Path("thin.bmp"), 3, 9000,
              [](int x, int) { return x == 0 ? 0xFFFF0000u : x == 1 ? 0xFF00FF00u : 0xFF0000FFu; });
  OpenPage(Path("thin.bmp"));
  {
    TPixelBudget budget(size_t(48) << 20);
    F().Button1Click(nullptr);
  }
  const TRect photo = F().CalendarGenerator->PhotoRect(0);
  ASSERT_GT(photo.Width(), 30);
  const int y = (photo.Top + photo.Bottom) / 2;
  EXPECT_EQ(F().ImgView->Bitmap().Pixel(photo.Left + 2, y), 0xFFFF0000u);
  const TColor32 middle = F().ImgView->Bitmap().Pixel((photo.Left + photo.Right) / 2, y);
  EXPECT_LE(RedComponent(middle) + BlueComponent(middle), 2) << std::hex << middle;
  EXPECT_GE(GreenComponent(middle), 253) << std::hex << middle;
  EXPECT_EQ(F().ImgView->Bitmap().Pixel(photo.Right - 3, y), 0xFF0000FFu);
}

// A preview that fails part way (here the photo file cannot be read, after the page, its
// layers and the background are made) puts the document back as it stood: its picture, its
// size, its layers and the selection; the failure is still reported.
TEST_F(Calendar, FailedPreviewLeavesTheDocumentAsItWas) {
  OpenPhoto();
  OpenPage(Path("photo.bmp"));
  F().Button1Click(nullptr);
  auto* mine = F().ImgView->Layers().Add<TBitmapLayer>();
  mine->Bitmap().SetSize(10, 10);
  mine->SetLocation({5, 5, 15, 15});
  F().SetSelection(mine);
  TRubberbandLayer* band = F().RubberBand;
  ASSERT_NE(band, nullptr);
  const TBitmap32 before = F().ImgView->Bitmap();
  const QString status = F().StatusBar1->PanelText(1);

  WriteBytes(Path("broken.bmp"), "BM this is no picture");
  F().AddFilename->SetText(Path("broken.bmp"));
  F().ComboBox1->SetItemIndex(5);  // a lying page: the page would turn
  EXPECT_THROW(F().Button1Click(nullptr), std::exception);

  const TBitmap32& doc = F().ImgView->Bitmap();
  ASSERT_EQ(doc.Width(), 600);
  ASSERT_EQ(doc.Height(), 800);
  EXPECT_TRUE(std::equal(doc.Bits(), doc.Bits() + 600 * 800, before.Bits()));
  EXPECT_EQ(F().MKWidth->Text(), "600");
  EXPECT_EQ(F().MKHeight->Text(), "800");
  EXPECT_EQ(F().StatusBar1->PanelText(1), status);
  ASSERT_EQ(F().ImgView->Layers().Count(), 2);
  EXPECT_EQ(F().ImgView->Layers().Items(0), mine);
  EXPECT_EQ(F().ImgView->Layers().Items(1), band);
  EXPECT_EQ(F().SelectedLayer, mine);
  EXPECT_EQ(F().RubberBand, band);
  EXPECT_EQ(band->ChildLayer(), mine);
  EXPECT_EQ(F().WaitBar()->value(), 0);
}

// The calendar's start writes the photo (the document with its layers, as shown) to its file
// and hands the same photo to the first preview in memory. The file holds exactly what the
// picture codec writes for the shown document, and every page, the first preview and the
// document after OK, is the page built from that file read back. A second calendar started on
// another photo gets that photo, not the one kept from the first.
TEST_F(Calendar, FirstPageIsThePageOfThePhotoFile) {
  WriteBitmap(Path("SFrames/23.bmp"), 12, 12, [](int, int y) { return y < 6 ? 0xFF400000u : 0xFFC08040u; });
  WriteBitmap(Path("Masks/Waves.jpg"), 40, 30,
              [](int x, int y) { return 0xFF000000u | uint32_t(x * 6 + y) * 0x010101u; });
  struct TCase {
    int templ;       // of group 0: 0 framed photo, 1 masked photo; none (-1): the photo as it is
    int w, h;        // of the photo: odd widths pad the file's rows
    TColor32 left;   // the photo's colours
  };
  const TCase cases[] = {{-1, 97, 130, 0xFFC02080u}, {0, 301, 203, 0xFF2060A0u}, {1, 250, 177, 0xFF10E040u}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "template " << c.templ);
    WriteBitmap(Path("photo.bmp"), c.w, c.h,
                [&](int x, int y) { return x < c.w / 2 ? c.left + uint32_t(y % 7) : 0xFFA06020u + uint32_t(x % 5); });
    F().IsModified = false;  // the last case's page is not kept
    ASSERT_TRUE(F().LoadPhoto(Path("photo.bmp")));
    // Translucent pixels (drawn as they are) and a layer over the photo: both are part of
    // what is written, and the file has no alpha.
    F().ImgView->Bitmap().SetDrawMode(dmOpaque);
    for (int x = 0; x < c.w; ++x) F().ImgView->Bitmap().SetPixel(x, c.h / 2, 0x40FF8000u);
    auto* layer = F().ImgView->Layers().Add<TBitmapLayer>();
    layer->Bitmap().SetSize(20, 10);
    layer->Bitmap().Clear(0x8000FF00u);
    layer->Bitmap().SetDrawMode(dmBlend);
    layer->SetLocation({10, 10, 30, 20});
    F().IEN->IO().Params.DpiX = 300;
    F().IEN->IO().Params.DpiY = 72;
    // The codec's file of the document as shown.
    F().RenderComposite();
    TIEBitmap shown;
    shown.Assign(*F().RenderTarget, false);
    TImageEnIO io;
    io.AttachIEBitmap(&shown);
    io.Params.DpiX = 300;
    io.Params.DpiY = 72;
    io.SaveToFile(Path("expected.bmp").toStdString());

    F().AutoPhoto->SetChecked(true);
    F().DSimple->SetChecked(true);
    F().ComboBox1->SetItemIndex(0);  // with no template: an upright year page with a photo area
    script_->QueueModal("Templas", mrOk, [&](TForm&) {
      Templas->CndForm->SetItemIndex(6);
      ChooseTemplate(0, c.templ);
    });
    F().N17Click(nullptr);
    ASSERT_TRUE(F().CalendarPan->Visible());
    EXPECT_EQ(ReadBytes(Path("CalenPhoto.bmp")), ReadBytes(Path("expected.bmp")));
    F().CndmakeTimer(nullptr);
    const TBitmap32 first = F().ImgView->Bitmap();

    // The same preview with the photo read from its file; OK builds it once more, from the
    // photo kept as read.
    const size_t n = size_t(first.Width()) * size_t(first.Height());
    F().CalendarPhoto.bitmap = TBitmap32();
    F().Button1Click(nullptr);
    const TBitmap32& fromFile = F().ImgView->Bitmap();
    ASSERT_EQ(fromFile.Width(), first.Width());
    ASSERT_EQ(fromFile.Height(), first.Height());
    EXPECT_TRUE(std::equal(first.Bits(), first.Bits() + n, fromFile.Bits()));
    F().Button40Click(nullptr);
    const TBitmap32& committed = F().ImgView->Bitmap();
    ASSERT_EQ(committed.Width(), first.Width());
    ASSERT_EQ(committed.Height(), first.Height());
    EXPECT_TRUE(std::equal(first.Bits(), first.Bits() + n, committed.Bits()));
    EXPECT_FALSE(F().CalendarPan->Visible());
  }
}
