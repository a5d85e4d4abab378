// The side panel and its headers, closing the panels, the links, help and About, the
// colour pick, the mirror commands and adding a photo as a layer.
#include "platform/forms/cursors.h"
#include "platform/forms/header.h"
#include "platform/ieimage/ieio.h"
#include "shell/panels/sidepanel.h"
#include "shell/panels/sizing.h"
#include "shell/panels/smallwins.h"
#include "tests/shell/shell_fixture.h"

#include <QDir>

namespace {

// The first two channels carry x and y, cut to a byte: in a 400 pixel wide photo, column 300 holds
// 44. That is enough here, since the tests that use these files look at sizes and not at colours.
void WritePhoto(const QString& path, int w, int h) {
  WritePixels(path, w, h, [](int x, int y) { return TRGB{uint8_t(x), uint8_t(y), 90}; });
}

class SidePanels : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    ShowMainWindow();
  }
  // A 40 x 30 photo of one colour as a new document.
  void NewPhoto(TColor32 color = 0xFF336699u) { ShellTest::NewPhoto(40, 30, color); }
  // A panel of a later feature, shown; the one the window has when that feature is built.
  TPanel* LaterPanel(const char* name) {
    // The cast gives null both for a missing component and for one that is not a panel, and in
    // either case a new panel is made under the side panel.
    auto* p = dynamic_cast<TPanel*>(MainForm->FindComponent(QString::fromLatin1(name)));
    if (!p) p = new TPanel(MainForm, QString::fromLatin1(name), MainForm->SidePanel);
    p->SetVisible(true);
    return p;
  }
};

TEST_F(SidePanels, HeadersCollapseRestoreAndClose) {
  struct Case {
    THeaderControl* header;
    TPanel* panel;
    // Height in pixels of the unfolded panel.
    int open;
  };
  // Without an open photo pnlImage starts hidden, so the test shows the panels itself before using
  // their headers.
  MainForm->pnlImage->SetVisible(true);
  MainForm->Imagos->SetVisible(true);
  for (const Case& c : {Case{MainForm->HeaderControl4, MainForm->Imagos, 150},
                        Case{MainForm->HeaderControl1, MainForm->pnlImage, 101},
                        Case{MainForm->HeaderControl15, MainForm->StartPanel, 273}}) {
    SCOPED_TRACE(c.panel->Name().toStdString());
    EXPECT_EQ(c.panel->height(), c.open);
    // Section 0 toggles between the open height and 29 pixels, so Imagos goes from 150 to 29 and
    // back to 150; section 1 hides the panel.
    c.header->ClickSection(0);
    EXPECT_EQ(c.panel->height(), 29);
    c.header->ClickSection(0);
    EXPECT_EQ(c.panel->height(), c.open);
    EXPECT_TRUE(c.panel->Visible());
    c.header->ClickSection(1);
    EXPECT_FALSE(c.panel->Visible());
  }
}

TEST_F(SidePanels, EditHeaderCloseRunsThePanelsCancel) {
  NewPhoto(0xFF606060u);
  MainForm->N73->Click();
  MainForm->EBrid->SetPosition(80);
  // The handler is called directly in place of a real mouse release. The assertion after it proves
  // that the preview changed the photo; without it the final comparison could pass with nothing to
  // undo.
  MainForm->EBrid->OnMouseUp(MainForm->EBrid);
  ASSERT_NE(Photo().Pixel(0, 0), 0xFF606060u);
  // A click on section 0 leaves this panel open. Section 1 closes it, puts the photo back to
  // 0xFF606060 and returns the slider to 0.
  MainForm->HeaderControl5SectionClick(nullptr, 0);
  EXPECT_TRUE(MainForm->EditPanel->Visible());
  MainForm->HeaderControl5SectionClick(nullptr, 1);
  EXPECT_FALSE(MainForm->EditPanel->Visible());
  EXPECT_EQ(Photo().Pixel(0, 0), 0xFF606060u);
  EXPECT_EQ(MainForm->EBrid->Position(), 0);
}

TEST_F(SidePanels, HidingThePanelsTakesBackAPreview) {
  NewPhoto(0xFF102030u);
  MainForm->CommitHistoryStep("step");  // PanelBackup holds the photo as recorded
  const int steps = MainForm->HList->ItemCount();

  // A crop frame (tag 4) is selected: the frame goes and the photo is the backup.
  TPositionedLayer* frame = MainForm->CreatePositionedLayer();
  frame->Tag = 4;
  MainForm->SetSelection(frame);
  // White paint plays the part of a preview, so finding 0xFF102030 again shows that the backup was
  // copied into the photo.
  Photo().Clear(0xFFFFFFFFu);
  MainForm->HideSidePanels();
  EXPECT_EQ(Photo().Pixel(0, 0), 0xFF102030u);
  EXPECT_EQ(MainForm->SelectedLayer, nullptr);
  // Going through all layers proves that the frame was removed and not just deselected.
  for (int i = 0; i < MainForm->ImgView->Layers().Count(); ++i) EXPECT_NE(MainForm->ImgView->Layers().Items(i)->Tag, 4);

  // Every panel a command opens in the side panel (all but navigation and history), and the
  // calendar's, closes. Those that preview on the photo put the backup back; a card or a
  // calendar being composed is cancelled, which puts the photo back too. Only the start,
  // text and brush panels leave the photo as it is.
  QList<TPanel*> panels{MainForm->CalendarPan};
  // The panels are taken from the window itself, so one added to the side panel later is tested
  // without a change here, and must restore the photo unless it is listed in keepsPhoto. Panels
  // nested inside others are left out.
  for (TPanel* p : MainForm->SidePanel->findChildren<TPanel*>(Qt::FindDirectChildrenOnly))
    if (p != MainForm->pnlImage && p != MainForm->Imagos) panels << p;
  QStringList names;
  for (TPanel* p : panels) names << p->Name();
  // Guards the loop below, which would pass without a word if one of these panels were missing,
  // renamed or moved out of the side panel.
  for (const char* name : {"EditPanel", "SharpPanel", "FramePanel", "MaskPanel", "Borders", "ButPanel", "DmReflex",
                           "PersPanel", "SvitPanel", "SetCard", "TextPanel", "BrushPanel"})
    EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
  for (TPanel* panel : panels) {
    const QString name = panel->Name();
    SCOPED_TRACE(name.toStdString());
    panel->SetVisible(true);
    // Painted again for each panel, because the pass before may have put the backup back. Green
    // differs from the backup, so the pixel tells which of the two is there.
    Photo().Clear(0xFF00FF00u);
    MainForm->HideSidePanels();
    EXPECT_FALSE(panel->Visible());
    const bool keepsPhoto = QStringList{"StartPanel", "TextPanel", "BrushPanel"}.contains(name);
    EXPECT_EQ(Photo().Pixel(5, 5), keepsPhoto ? 0xFF00FF00u : 0xFF102030u);
  }
  // The 3D composition folded the history to make room: closing it unfolds it.
  MainForm->PersPanel->SetVisible(true);
  // 29 is the folded height of the history panel and 150 its open one.
  SetPanelHeight(MainForm->Imagos, 29);
  MainForm->HideSidePanels();
  EXPECT_EQ(MainForm->Imagos->height(), 150);
  // Other panels close without touching the photo; nothing is recorded.
  TPanel* start = LaterPanel("StartPanel");
  Photo().Clear(0xFF00FF00u);
  MainForm->HideSidePanels();
  EXPECT_FALSE(start->Visible());
  EXPECT_EQ(Photo().Pixel(0, 0), 0xFF00FF00u);
  // The count was taken right after the only recorded step, so this covers every panel closed
  // since then.
  EXPECT_EQ(MainForm->HList->ItemCount(), steps);
  // Hiding the panels leaves the arrow tool pressed.
  EXPECT_TRUE(MainForm->mtArrow->Down());
}

TEST_F(SidePanels, OpeningAPhotoClosesTheStartPanelAndShowsNavigationAndHistory) {
  // isVisibleTo asks whether the panel would show along with the main window, so the answer does
  // not depend on the window itself being on screen.
  EXPECT_TRUE(MainForm->StartPanel->isVisibleTo(MainForm));
  EXPECT_FALSE(MainForm->pnlImage->isVisibleTo(MainForm));
  const QString path = Path("p.jpg");
  WritePhoto(path, 32, 24);
  ASSERT_TRUE(MainForm->LoadPhoto(path));
  EXPECT_FALSE(MainForm->StartPanel->isVisibleTo(MainForm));
  EXPECT_TRUE(MainForm->pnlImage->isVisibleTo(MainForm));
  EXPECT_TRUE(MainForm->Imagos->isVisibleTo(MainForm));
}

TEST_F(SidePanels, MirrorsRecordAFlipStep) {
  MainForm->N98Click(nullptr);  // no photo: nothing
  EXPECT_EQ(MainForm->HList->ItemCount(), 0);
  // Each pixel holds its own index: 0 1 2 in the upper row and 3 4 5 in the lower. The left-right
  // flip brings 2 to the corner, and the top-bottom flip after it brings 5.
  TBitmap32 b(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) b.SetPixel(x, y, 0xFF000000u | uint32_t(y * 3 + x));
  MainForm->TakeNewDocument(b, "test", false);
  MainForm->N98Click(nullptr);
  EXPECT_EQ(Photo().Pixel(0, 0), 0xFF000002u);
  EXPECT_EQ(MainForm->HList->Items().last(), "Отражение");
  MainForm->N99Click(nullptr);
  EXPECT_EQ(Photo().Pixel(0, 0), 0xFF000005u);
  // One step for the new document and one for each flip; the call made without a photo added none.
  EXPECT_EQ(MainForm->HList->ItemCount(), 3);
  EXPECT_TRUE(MainForm->IsModified);
}

TEST_F(SidePanels, AddedPhotoLayerFitsNineTenthsOfTheHeight) {
  // Nine tenths of 800 is 720, and a 4:3 photo of that height is 960 wide. A photo exactly as high
  // as the document keeps its size, although nine tenths of 3000 would be 2700.
  EXPECT_EQ(NewLayerSize(800, 4000, 3000), QSize(960, 720));
  EXPECT_EQ(NewLayerSize(3000, 4000, 3000), QSize(4000, 3000));
  // A photo without a width has no proportions to keep, so the size is empty.
  EXPECT_TRUE(NewLayerSize(800, 0, 10).isEmpty());

  TBitmap32 doc(100, 80);
  doc.Clear(0xFFFFFFFFu);
  MainForm->TakeNewDocument(doc, "test", false);
  const int steps = MainForm->HList->ItemCount();
  const QString path = Path("layer.png");
  WritePhoto(path, 400, 300);
  script_->QueueFileName(path);
  MainForm->Button5->Click();
  auto* layer = dynamic_cast<TBitmapLayer*>(MainForm->SelectedLayer);
  ASSERT_NE(layer, nullptr);
  const TFloatRect l = layer->Location();
  // The document is 80 high, so the layer is 72 high, and 72 x 400 / 300 gives a width of 96.
  EXPECT_DOUBLE_EQ(l.Right - l.Left, 96);
  EXPECT_DOUBLE_EQ(l.Bottom - l.Top, 72);
  // The layer is centred on the visible part of the view, not on the document. The middle of the
  // viewport is therefore converted to photo coordinates, and dividing by 2.0 keeps half pixels.
  const TRect vp = MainForm->ImgView->GetViewportRect();
  const TFloatPoint c = MainForm->ImgView->ControlToBitmap(
      TFloatPoint{(vp.Left + vp.Right) / 2.0, (vp.Top + vp.Bottom) / 2.0});
  EXPECT_DOUBLE_EQ((l.Left + l.Right) / 2, c.X);
  EXPECT_DOUBLE_EQ((l.Top + l.Bottom) / 2, c.Y);
  EXPECT_EQ(layer->Bitmap().DrawMode(), dmBlend);
  EXPECT_EQ(MainForm->HList->ItemCount(), steps);  // no history step

  // An unreadable file leaves no layer; a cancelled dialog does nothing.
  const int layers = MainForm->ImgView->Layers().Count();
  WriteBytes(Path("bad.jpg"), "not a picture");
  script_->QueueFileName(Path("bad.jpg"));
  // Only the unreadable file may bring up a message, so one answer is queued for the two commands.
  script_->QueueMessage(mrOk);
  MainForm->mnNewBitmapLayerClick(nullptr);
  script_->QueueFileCancel();
  MainForm->mnNewBitmapLayerClick(nullptr);
  EXPECT_EQ(MainForm->ImgView->Layers().Count(), layers);
}

TEST_F(SidePanels, NoLayerIsAddedToAnEmptyDocument) {
  MainForm->mnNewBitmapLayerClick(nullptr);  // no dialog is asked
  EXPECT_EQ(MainForm->ImgView->Layers().Count(), 0);
}

TEST_F(SidePanels, HelpOpensTheLocalPageOrSaysWhyNot) {
  // There is no help page in the program folder yet. The answer has to be queued first, since the
  // message appears during the click.
  script_->QueueMessage(mrOk);
  MainForm->N40Click(nullptr);
  // Messages gathers the texts of the whole test, so the later checks look at index 1 and 2.
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].startsWith("Файл справки не найден")) << Messages()[0].toStdString();
  EXPECT_TRUE(opened_.isEmpty());

  ASSERT_TRUE(QDir().mkpath(Path("Help")));
  WriteBytes(Path("Help/index.html"), "<html></html>");
  MainForm->N40Click(nullptr);
  ASSERT_EQ(opened_.size(), 1);
  EXPECT_EQ(opened_[0], QUrl::fromLocalFile(Path("Help/index.html")));

  // The desktop could not open it, nor a web page: both are told.
  WebPageOpener() = [](const QUrl&) { return false; };
  script_->QueueMessage(mrOk);
  MainForm->N40Click(nullptr);
  script_->QueueMessage(mrOk);
  // N41 leads to the home page, and the message has to name the address that could not be opened.
  MainForm->N41->Click();
  ASSERT_EQ(Messages().size(), 3);
  EXPECT_TRUE(Messages()[1].startsWith("Не удалось открыть адрес"));
  EXPECT_TRUE(Messages()[2].contains(MainForm->Web.home));
}

TEST_F(SidePanels, StartLinksFollowTheWindowsThatExist) {
  // As without a browser window.
  MainForm->ShowBrowser = nullptr;
  MainForm->ShowCollage = nullptr;
  MainForm->N75->OnClick = nullptr;
  MainForm->N189->OnClick = nullptr;
  // Needed after each change of ShowBrowser or ShowCollage: it brings the enabled state of the
  // links into line with them, and also gives N75 and N189 their handlers, which were cleared
  // above.
  MainForm->UpdateStartLinks();
  EXPECT_FALSE(MainForm->StartBrowse->Enabled());
  EXPECT_FALSE(MainForm->StartCollage->Enabled());
  EXPECT_FALSE(TMainForm::HasCommand(MainForm->N75));
  QList<int> tabs;
  MainForm->ShowBrowser = [&tabs](int tab) { tabs << tab; };
  MainForm->UpdateStartLinks();
  EXPECT_TRUE(MainForm->StartBrowse->Enabled());
  EXPECT_TRUE(MainForm->ToolButton17->Enabled());
  MainForm->N75->Click();
  MainForm->N189->Click();
  MainForm->ToolButton17->Click();
  // N75 and ToolButton17 open the browser on tab 0, N189 on tab 3.
  EXPECT_EQ(tabs, (QList<int>{0, 3, 0}));
  EXPECT_TRUE(MainForm->StartBatch->Enabled());

  // The batch link leads to the same tab as N189.
  MainForm->StartBatch->OnClick(MainForm->StartBatch);
  EXPECT_EQ(tabs.last(), 3);
  int collages = 0;
  MainForm->ShowCollage = [&collages] { ++collages; };
  MainForm->UpdateStartLinks();
  ASSERT_TRUE(MainForm->StartCollage->Enabled());
  MainForm->StartCollage->OnClick(MainForm->StartCollage);
  EXPECT_EQ(collages, 1);
  MainForm->StartSite->OnClick(MainForm->StartSite);
  MainForm->StartTutorial->OnClick(MainForm->StartTutorial);
  // Both links go through the page opener in click order, with the addresses of the current
  // language.
  EXPECT_EQ(opened_, (QList<QUrl>{QUrl(MainForm->Web.home), QUrl(MainForm->Web.tutorial)}));
}

TEST_F(SidePanels, AboutFollowsTheLanguage) {
  EXPECT_EQ(TAboutLumerel::PictureFile(1), "Splash02.jpg");
  for (int i : {2, 3, 4}) EXPECT_EQ(TAboutLumerel::PictureFile(i), "InterSplash2.jpg");
  // The 48 pixel width is how the test later recognises that this file was loaded as the picture.
  WritePhoto(Path("Splash02.jpg"), 48, 30);
  AboutLumerel->ApplyLanguage(1);
  EXPECT_FALSE(AboutLumerel->Label2->Visible());
  EXPECT_EQ(AboutLumerel->Label1->pos(), QPoint(160, 276));
  EXPECT_EQ(AboutLumerel->Image1->Bitmap().Width(), 48);
  AboutLumerel->ApplyLanguage(0);
  EXPECT_TRUE(AboutLumerel->Label2->Visible());

  // The first click happens while the window is up under language 0, the second after the change
  // to language 2, so the two addresses arrive in that order.
  script_->QueueModal("AboutLumerel", mrOk, [](TForm&) { AboutLumerel->Label1Click(nullptr); });
  MainForm->N45Click(nullptr);
  AboutLumerel->ApplyLanguage(2);
  AboutLumerel->Label1Click(nullptr);
  ASSERT_EQ(opened_.size(), 2);
  EXPECT_EQ(opened_[0].scheme(), "mailto");
  EXPECT_EQ(opened_[0].path(), QString::fromLatin1(kSupportEmail));
  EXPECT_EQ(opened_[1].path(), QString::fromLatin1(kSupportEmailFrench));
}

TEST_F(SidePanels, ColourPickShowsThePixelAndAppliesToTheTextPanel) {
  TBitmap32 b(40, 30);
  b.Clear(0xFF112233u);
  // A single pixel of another colour: a pick that is off by one would return 0x112233.
  b.SetPixel(20, 15, 0xFFAA5500u);
  MainForm->TakeNewDocument(b, "test", false);
  LaterPanel("TextPanel");
  QList<TColor> applied;
  MainForm->TextColorPicked = [&applied](TColor c) { applied << c; };
  MainForm->ShowColorPick();
  ASSERT_TRUE(STC->Visible());
  EXPECT_EQ(MainForm->ImgView->CursorId(), crCross);
  const QRect g = MainForm->frameGeometry();
  // The window opens 340 pixels in from the right edge of the main window and 60 below its top,
  // frame included.
  EXPECT_EQ(STC->pos(), QPoint(g.x() + g.width() - 340, g.top() + 60));

  // The mouse handler takes view coordinates. Converting the pixel keeps the test independent of
  // zoom and scroll position.
  const TPoint at = MainForm->ImgView->BitmapToControl(TPoint{20, 15});
  // The move must come before the click, which carries no position: the click applies the colour
  // that the move has shown.
  MainForm->ImgViewMouseMove(TShiftState(), at.X, at.Y);
  EXPECT_EQ(STC->Color(), TColor(0x0055AA));  // stored as 0x00BBGGRR
  MainForm->ImgViewClick();
  EXPECT_EQ(applied, QList<TColor>{0x0055AA});
  EXPECT_FALSE(STC->Visible());
  EXPECT_EQ(MainForm->ImgView->CursorId(), crDefault);

  // "Отмена" applies nothing.
  MainForm->ShowColorPick();
  STC->Button1->Click();
  EXPECT_EQ(applied.size(), 1);
  EXPECT_FALSE(STC->Visible());
  EXPECT_EQ(MainForm->ImgView->CursorId(), crDefault);
}

TEST_F(SidePanels, MenuCommandsNeedAPhoto) {
  EXPECT_TRUE(MainForm->mnImage->Enabled());
  EXPECT_TRUE(MainForm->mnMirror->Enabled());
  EXPECT_TRUE(MainForm->N45->Enabled());
  EXPECT_TRUE(MainForm->N40->Enabled());
  // The enabled states are read after these handlers have run for a menu, so they are called again
  // below once there is a photo.
  MainForm->N4Click(MainForm->mnImage);
  MainForm->mnFileClick(MainForm->mnFile);
  for (TMenuItem* m : {MainForm->N98, MainForm->N99, MainForm->N89, MainForm->mnPrint, MainForm->N112, MainForm->N87})
    EXPECT_FALSE(m->Enabled()) << m->Name().toStdString();
  NewPhoto();
  MainForm->N4Click(MainForm->mnImage);
  MainForm->N4Click(MainForm->mnView);
  MainForm->mnFileClick(MainForm->mnFile);
  for (TMenuItem* m : {MainForm->N98, MainForm->N99, MainForm->N89, MainForm->mnPrint, MainForm->N112, MainForm->N11})
    EXPECT_TRUE(m->Enabled()) << m->Name().toStdString();
  EXPECT_TRUE(MainForm->N87->Enabled());
}

TEST_F(SidePanels, HeaderTitlesFollowTheLanguage) {
  // The folder of the test needs the language file before language 1 is selected.
  CopyShipped("English.ini");
  MainForm->SelectLanguage(1);
  EXPECT_EQ(MainForm->HeaderControl4->SectionText(0), "History");
  EXPECT_EQ(MainForm->HeaderControl15->SectionText(0), "Getting started");
  EXPECT_EQ(MainForm->StartOpen->Caption(), "Open a file");
  // No file was copied for language 0: these texts are the designed ones, restored.
  MainForm->SelectLanguage(0);
  EXPECT_EQ(MainForm->HeaderControl4->SectionText(0), "История действий");
  EXPECT_EQ(MainForm->StartOpen->Caption(), "Открыть файл");
}

}  // namespace
