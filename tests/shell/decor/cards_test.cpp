// Greeting cards on the main window: the picker's tabs, a card made, moved and committed or
// cancelled, the failures that leave the photo as it was, and the template import window.
#include "browser/browsercontrols.h"
#include "platform/gr32/views/layers32.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/rtl/paths.h"
#include "shell/decor/cardwindows.h"
#include "shell/core/formtable.h"
#include "tests/shell/shell_fixture.h"

#include <QDir>
#include <QFileInfo>

namespace {

void WriteJpeg(const QString& path, int w, int h, const std::function<TColor32(int, int)>& colour) {
  TBitmap32 b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, colour(x, y));
  QDir().mkpath(QFileInfo(path).absolutePath());
  TIEBitmap ie;
  ie.Assign(b);
  TImageEnIO io(&ie);
  io.Params.JPEG_Quality = 100;
  io.SaveToFile(path.toStdString());
}

bool InWindow(int x, int y) { return x >= 20 && x < 60 && y >= 15 && y < 45; }

int Red(TColor32 c) { return RedComponent(c); }
int Blue(TColor32 c) { return BlueComponent(c); }

}  // namespace

class Cards : public ShellTest {
protected:
  void SetUp() override {
    ShellTest::SetUp();
    // "Frames": an 80 x 60 white card with a 40 x 30 window in the middle. "Spare": a
    // template without its mask. "ab" is too short a name for a group.
    WriteJpeg(Path("Cards/Frames/one.jpg"), 80, 60, [](int, int) { return 0xFFFFFFFFu; });
    WriteJpeg(Path("Cards/Frames/one.jpg.jpeg"), 80, 60,
              [](int x, int y) { return InWindow(x, y) ? 0xFF000000u : 0xFFFFFFFFu; });
    WriteJpeg(Path("Cards/Spare/two.jpg"), 50, 50, [](int, int) { return 0xFF00FF00u; });
    WriteJpeg(Path("Cards/ab/three.jpg"), 50, 50, [](int, int) { return 0xFF00FF00u; });
    CreateWindows();
    MainForm->resize(1000, 760);
    MainForm->show();
    MainForm->LoadCardsAtStart();
  }
  TMainForm& F() { return *MainForm; }
  void OpenPhoto(int w = 120, int h = 90) {
    TBitmap32 b(w, h);
    b.Clear(0xFF2040C0u);  // blue
    b.SaveToFile(Path("photo.bmp"));
    ASSERT_TRUE(F().LoadPhoto(Path("photo.bmp")));
  }
  // The picker is answered with "OK", after `choose` picks a template.
  void MakeCard(std::function<void()> choose = {}) {
    script_->QueueModal("SelectCard", mrCancel, [choose](TForm&) {
      if (choose) choose();
      SelectCard->btbtnOK->Click();
    });
    F().N25Click(nullptr);
  }
  TBitmapLayer* Layer(int index) { return dynamic_cast<TBitmapLayer*>(F().ImgView->Layers().Items(index)); }
};

TEST_F(Cards, TabsAreTheGroupsAndTheFirstTemplateIsChosen) {
  ASSERT_EQ(SelectCard->TabCards->PageCount(), 2);
  EXPECT_EQ(SelectCard->TabCards->Pages(0)->Caption(), "Frames");
  EXPECT_EQ(SelectCard->TabCards->Pages(1)->Caption(), "Spare");
  ASSERT_NE(SelectCard->View(1), nullptr);
  EXPECT_EQ(SelectCard->View(1)->objectName(), "Im1");
  EXPECT_EQ(SelectCard->View(0)->ImageCount(), 1);  // the mask is no template
  EXPECT_EQ(SelectCard->CardName->Text(), Path("Cards/Frames/one.jpg"));
  SelectCard->View(1)->SetSelectedImage(0);
  EXPECT_EQ(SelectCard->CardName->Text(), Path("Cards/Spare/two.jpg"));
}

// The photo goes behind the card, fitted into 90% of the page height and centred; moved
// and committed, it shows through the window only.
TEST_F(Cards, CardMadeMovedAndCommitted) {
  OpenPhoto();
  // A template removed since it was chosen falls back to the first one.
  MakeCard([this] { SelectCard->CardName->SetText(Path("Cards/Frames/removed.jpg")); });
  ASSERT_TRUE(F().SetCard->Visible());
  EXPECT_EQ(F().SetCard->height(), 152);
  EXPECT_TRUE(F().mtHand->Down());
  EXPECT_EQ(F().ImgView->CursorId(), 252);
  ASSERT_EQ(F().ImgView->Bitmap().Width(), 80);
  ASSERT_EQ(F().ImgView->Bitmap().Height(), 60);
  EXPECT_EQ(F().ImgView->Bitmap().Pixel(10, 10), 0x00FFFFFFu);  // the page is transparent white

  TBitmapLayer* photo = Layer(0);
  TBitmapLayer* card = Layer(1);
  ASSERT_TRUE(photo && card);
  EXPECT_EQ(F().SelectedLayer, photo);
  EXPECT_FALSE(card->MouseEvents());
  // 120 x 90 is higher than the page: 54 high (0.9 x 60), 72 wide, on the page's centre.
  const TFloatRect at = photo->Location();
  EXPECT_DOUBLE_EQ(at.Left, 4);
  EXPECT_DOUBLE_EQ(at.Top, 3);
  EXPECT_DOUBLE_EQ(at.Right, 76);
  EXPECT_DOUBLE_EQ(at.Bottom, 57);
  const TFloatRect cardAt = card->Location();
  EXPECT_DOUBLE_EQ(cardAt.Left, 0);
  EXPECT_DOUBLE_EQ(cardAt.Right, 80);
  EXPECT_GT(AlphaComponent(card->Bitmap().Pixel(5, 5)), 240);
  EXPECT_LT(AlphaComponent(card->Bitmap().Pixel(40, 30)), 15);

  // Moved right and made smaller: the window's left part is now empty page.
  photo->SetLocation({35, 10, 75, 40});
  F().Button32Click(nullptr);
  EXPECT_FALSE(F().SetCard->Visible());
  EXPECT_TRUE(F().mtArrow->Down());
  EXPECT_EQ(F().ImgView->Layers().Count(), 0);
  const TBitmap32& page = F().ImgView->Bitmap();
  ASSERT_EQ(page.Width(), 80);
  EXPECT_GT(Blue(page.Pixel(50, 30)), 150);  // the photo through the window
  EXPECT_LT(Red(page.Pixel(50, 30)), 80);
  EXPECT_GT(Red(page.Pixel(5, 5)), 240);  // the white card over the photo's corner
  EXPECT_GT(Red(page.Pixel(25, 30)), 240);  // the window where the photo no longer is
  EXPECT_EQ(F().HList->Item(F().HList->ItemCount() - 1), F().Messages("sm_Card"));
}

TEST_F(Cards, CancelPutsThePhotoBack) {
  OpenPhoto();
  MakeCard();
  ASSERT_TRUE(F().SetCard->Visible());
  F().HeaderControl12->OnSectionClick(F().HeaderControl12, 1);  // the header's close box
  EXPECT_FALSE(F().SetCard->Visible());
  EXPECT_EQ(F().ImgView->Layers().Count(), 0);
  EXPECT_EQ(F().ImgView->Bitmap().Width(), 120);
  EXPECT_EQ(F().ImgView->Bitmap().Pixel(60, 45), 0xFF2040C0u);
  EXPECT_EQ(F().ImgView->CursorId(), 0);

  // Another panel opened while a card is being composed cancels the card first.
  MakeCard();
  ASSERT_EQ(F().ImgView->Layers().Count(), 3);  // photo, card, rubber band
  F().HideSidePanels();
  EXPECT_FALSE(F().SetCard->Visible());
  EXPECT_EQ(F().ImgView->Layers().Count(), 0);
  EXPECT_EQ(F().ImgView->Bitmap().Pixel(60, 45), 0xFF2040C0u);
}

// A template without its mask is reported and the photo stays, with no layer behind.
TEST_F(Cards, MissingMaskIsReportedAndThePhotoStays) {
  OpenPhoto();
  script_->QueueModal("SelectCard", mrCancel, [](TForm&) {
    SelectCard->View(1)->SetSelectedImage(0);
    SelectCard->btbtnOK->Click();
  });
  script_->QueueMessage(mrOk);
  F().N25Click(nullptr);
  ASSERT_EQ(Messages().size(), 1);
  EXPECT_TRUE(Messages()[0].startsWith(F().Messages("sm_MissingFile")));
  EXPECT_TRUE(Messages()[0].endsWith(Path("Cards/Spare/two.jpg.jpeg")));
  EXPECT_FALSE(F().SetCard->Visible());
  EXPECT_EQ(F().ImgView->Layers().Count(), 0);
  EXPECT_EQ(F().ImgView->Bitmap().Width(), 120);
  EXPECT_EQ(F().ImgView->Bitmap().Pixel(0, 0), 0xFF2040C0u);
}

TEST_F(Cards, NoTemplatesAtAllIsSaidBeforeThePicker) {
  DestroyForms();
  ASSERT_TRUE(QDir(Path("Cards")).removeRecursively());
  CreateWindows();
  MainForm->LoadCardsAtStart();
  EXPECT_EQ(SelectCard->TabCards->PageCount(), 0);
  OpenPhoto();
  script_->QueueMessage(mrOk);
  F().N25Click(nullptr);  // no picker is shown
  EXPECT_EQ(Messages(), QStringList{F().Messages("sm_NoCardTemplate")});
  EXPECT_EQ(F().ImgView->Layers().Count(), 0);
}

// A folder of PNGs imported as a numbered group: a name leading out of Cards is refused,
// and templates that exist are replaced only after the one question.
TEST_F(Cards, ImportRefusesBadNamesAndAsksOnceBeforeReplacing) {
  const QString src = Path("incoming");
  QDir().mkpath(src);
  for (const char* name : {"a.png", "b.png", "c.png"}) {
    TIEBitmap b(12, 10);
    b.Fill(TRGB{0, 0, 255});
    TImageEnIO io(&b);
    io.SaveToFile((src + "/" + name).toStdString());
  }
  ImportNew->DLB->SetPath(src);
  ImportNew->DLBChange(nullptr);
  EXPECT_EQ(ImportNew->FLB->Items(), (QStringList{"a.png", "b.png", "c.png"}));
  EXPECT_EQ(ImportNew->TempName->Text(), "incoming");

  // Names that lead out of Cards or that the picker would never show are refused before
  // anything is written ("." would put the templates straight into Cards).
  const QStringList cards = QDir(Path("Cards")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
  const QStringList bad = {"../outside", ".", " . ", "ab", "x", "~", "Wedding.2024", "My cards.", "My\tcards", "My\ncards"};
  for (const QString& name : bad) {
    ImportNew->TempName->SetText(name);
    script_->QueueMessage(mrOk);
    ImportNew->Button1Click(nullptr);
  }
  EXPECT_EQ(Messages(), QStringList(QList<QString>(bad.size(), F().Messages("sm_BadGroupName"))));
  EXPECT_FALSE(QDir(Path("outside")).exists());
  EXPECT_EQ(QDir(Path("Cards")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), cards);

  ImportNew->TempName->SetText("Imported");
  ImportNew->NList->SetChecked(true);
  script_->QueueMessage(mrOk);
  ImportNew->Button1Click(nullptr);
  EXPECT_EQ(Messages().last(), F().Messages("sm_TemplatesImported"));
  EXPECT_EQ(ListFiles(Path("Cards/Imported")),
            (QStringList{"Template0.jpg", "Template0.jpg.jpeg", "Template1.jpg", "Template1.jpg.jpeg",
                         "Template2.jpg", "Template2.jpg.jpeg"}));

  // Again: answered "No", nothing is written.
  WriteBytes(Path("Cards/Imported/Template1.jpg"), "mine");
  script_->QueueMessage(mrNo);
  ImportNew->Button1Click(nullptr);
  EXPECT_EQ(script_->Asked().back().kind, TQuestion::Kind::Message);
  EXPECT_EQ(Messages().last(), F().Messages("sm_ReplaceTemplates"));
  EXPECT_EQ(ReadBytes(Path("Cards/Imported/Template1.jpg")), "mine");
  // "Yes" replaces them, with no further question; the message names the replaced ones.
  script_->QueueMessage(mrYes);
  script_->QueueMessage(mrOk);
  ImportNew->Button1Click(nullptr);
  EXPECT_NE(ReadBytes(Path("Cards/Imported/Template1.jpg")), "mine");
  EXPECT_EQ(Messages().last(), F().Messages("sm_TemplatesImported") + "\n\n" + F().Messages("sm_TemplatesReplaced") +
                                   "\nTemplate0\nTemplate1\nTemplate2");

  // A source that cannot be read is listed with its reason, and its old template stays.
  WriteBytes(src + "/c.png", "\x89PNG broken");
  const QByteArray kept = ReadBytes(Path("Cards/Imported/Template2.jpg"));
  script_->QueueMessage(mrYes);
  script_->QueueMessage(mrOk);
  ImportNew->Button1Click(nullptr);
  const QString said = Messages().last();
  const QString skipped = F().Messages("sm_TemplatesSkipped") + "\nc.png" + QString::fromUtf8(" — ");
  EXPECT_TRUE(said.startsWith(F().Messages("sm_TemplatesPartlyImported") + "\n\n" + F().Messages("sm_TemplatesReplaced") +
                              "\nTemplate0\nTemplate1\n\n" + skipped))
      << said.toStdString();
  EXPECT_TRUE(said.endsWith(" " + F().Messages("sm_OldTemplateKept"))) << said.toStdString();
  EXPECT_GT(said.size(), said.indexOf(skipped) + skipped.size() + F().Messages("sm_OldTemplateKept").size() + 1)
      << "the reason is given";
  EXPECT_EQ(ReadBytes(Path("Cards/Imported/Template2.jpg")), kept);
}

// Two templates imported, each good or unreadable: the heading says whether all, some or none
// were imported, and a skipped file's line says whether an old template of its name was kept.
TEST_F(Cards, ImportMessageSaysWhatBecameOfEachTemplate) {
  struct Case {
    bool aGood, bGood;
    bool bOld;  // a template "b" is there before the import
    const char* heading;
  };
  const Case cases[] = {
      {true, true, false, "sm_TemplatesImported"},
      {true, false, false, "sm_TemplatesPartlyImported"},
      {true, false, true, "sm_TemplatesPartlyImported"},
      {false, false, true, "sm_TemplatesNotImported"},
  };
  const QString src = Path("two");
  QDir().mkpath(src);
  int group = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading + std::string(c.bOld ? ", old b" : ""));
    for (const auto& [name, good] : {std::pair{"a.png", c.aGood}, std::pair{"b.png", c.bGood}}) {
      if (good) {
        TIEBitmap b(12, 10);
        b.Fill(TRGB{0, 0, 255});
        TImageEnIO(&b).SaveToFile((src + "/" + name).toStdString());
      } else {
        WriteBytes(src + "/" + name, "\x89PNG broken");
      }
    }
    const QString name = "Group" + QString::number(group++);
    if (c.bOld) {
      ASSERT_TRUE(QDir().mkpath(Path("Cards/" + name)));
      WriteBytes(Path("Cards/" + name + "/b.jpg"), "old");
    }
    ImportNew->DLB->SetPath(src);
    ImportNew->DLBChange(nullptr);
    ImportNew->TempName->SetText(name);
    ImportNew->NList->SetChecked(false);
    if (c.bOld) script_->QueueMessage(mrYes);
    script_->QueueMessage(mrOk);
    ImportNew->Button1Click(nullptr);
    const QString said = Messages().last();
    EXPECT_TRUE(said.startsWith(F().Messages(c.heading) + (c.aGood && c.bGood ? "" : "\n\n"))) << said.toStdString();
    EXPECT_EQ(said.contains(F().Messages("sm_TemplatesSkipped") + "\n"), !(c.aGood && c.bGood)) << said.toStdString();
    EXPECT_EQ(said.contains(F().Messages("sm_OldTemplateKept")), c.bOld) << said.toStdString();
    if (c.bOld) {
      EXPECT_EQ(ReadBytes(Path("Cards/" + name + "/b.jpg")), "old");
    }
  }
}
