// The effects catalogue window, scripted through the modal service: opening sizes, galleries,
// previews and their steps, undo and redo, closing, the selectors, the montage page, and a
// seeded walk whose hand-back must equal what the window showed.
#include "effects/maineffect.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "effects/catsidewindows.h"
#include "effects/editorhost.h"
#include "platform/forms/modal.h"
#include "platform/gr32/bitmap32.h"
#include "platform/ieimage/ieio.h"
#include "platform/ieimage/views/imageenmview.h"
#include "platform/ieimage/views/imageenview.h"
#include "platform/rtl/inifiles.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/random.h"

namespace {

QString U(const char* s) { return QString::fromUtf8(s); }

// The document and history of a main window, as the catalogue sees them.
class TFakeHost final : public TEditorHost {
public:
  TBitmap32 Doc;
  QStringList Commits;
  TBitmap32& DocumentBitmap() override { return Doc; }
  bool DocumentEmpty() const override { return Doc.Empty(); }
  void CommitHistoryStep(const QString& caption) override { Commits << caption; }
  void RestoreHistoryState() override {}
  QString MessageText(const QString& key) const override { return key; }
  int LanguageIndex() const override { return Language; }
  QString LanguageFileName() const override { return LanguageFile; }
  int Language = 0;
  QString LanguageFile;
};

TIEBitmap Varied(int w, int h) {
  TIEBitmap b(w, h, ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      b.RGBLine(y)[x] = MakeRGB(uint8_t(40 + x * 13 + y * 7), uint8_t(200 - x * 11), uint8_t(90 + y * 17));
  return b;
}

bool SameBytes(const TIEBitmap& a, const TIEBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), size_t(a.Width()) * 3) != 0) return false;
  return true;
}

TIEBitmap DocAs24(const TBitmap32& doc) {
  TIEBitmap b;
  b.Assign(doc);
  return b;
}

class CatalogueWindow : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureApplication();
    ASSERT_TRUE(FDir.isValid());
    SetProgramFolder(FDir.path());
    SetEditorHost(&FHost);
    FScript.OnUnexpected = [](const QString& d) { ADD_FAILURE() << d.toStdString(); };
    Picture("Area/Center.jpg", Varied(16, 12));
    for (int i = 0; i < 9; ++i) Picture(QStringLiteral("Data/Mix/%1.jpg").arg(i), Varied(10 + i, 8));
    SelectMix = new TSelectMix;
    TexturesCat = new TTexturesCat;
    BrowseEffect = new TBrowseEffect;
    FForm = std::make_unique<TFormEffect>();
    FForm->Random.SetSeed(0x5EEDu);  // repeatable previews
  }
  void TearDown() override {
    FForm.reset();
    delete BrowseEffect;
    delete TexturesCat;
    delete SelectMix;
    BrowseEffect = nullptr;
    TexturesCat = nullptr;
    SelectMix = nullptr;
    SetEditorHost(nullptr);
    SetProgramFolder(QString());
    EXPECT_EQ(FScript.Pending(), 0);
  }

  void Picture(const QString& name, const TIEBitmap& pic) {
    const QString path = ProgramPath(name);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    TIEBitmap copy = pic;
    TImageEnIO io(&copy);
    io.SaveToFile((path + ".png").toStdString());
    QFile::remove(path);
    ASSERT_TRUE(QFile::rename(path + ".png", path));
  }

  // Every numbered texture picture, small and full size (one tiny picture copied).
  void WriteTextures() {
    const QString seed = ProgramPath("seed.jpg");
    Picture("seed.jpg", Varied(12, 9));
    for (const TTextureKindInfo& k : TextureKinds())
      for (int size = 0; size < 2; ++size)
        for (int preset = 0; preset < k.Presets; ++preset) {
          const QString path = TexturePath(k.Kind, size, preset);
          QDir().mkpath(QFileInfo(path).path());
          QFile::copy(seed, path);
        }
  }

  void SetDocument(int w, int h) { DocAs(Varied(w, h)); }
  void DocAs(const TIEBitmap& b) { b.AssignTo(FHost.Doc); }

  // Opens the window, runs the script on it, and closes it with what the script chose
  // (the close box when it chose nothing).
  // `answers` answer the message boxes asked, in order.
  TModalResult Open(const std::function<void(TFormEffect&)>& script, std::initializer_list<TModalResult> answers = {}) {
    FScript.QueueModal("FormEffect", mrCancel, [&](TForm&) { script(*FForm); });
    for (TModalResult a : answers) FScript.QueueMessage(a);
    return FForm->ShowModal();
  }

  QTemporaryDir FDir;
  TFakeHost FHost;
  TScopedModalScript FScript;
  std::unique_ptr<TFormEffect> FForm;
};

TEST(CatalogueWorkSize, ReducesOnlyLargePhotosAndNeverEnlarges) {
  const TCatalogueWindowOptions options;
  struct Case {
    int w, h, ew, eh;
    bool full;
  } cases[] = {
      {1200, 800, 1200, 800, true},  // the sum 2000 stays full size
      {1201, 800, 650, 432, false},  // 800 x 650 / 1201 = 432.97, truncated
      {6000, 4000, 650, 433, false},
      {600, 1500, 600, 1500, false},  // too large, but already narrow: kept as it is
  };
  for (const Case& c : cases) {
    const TWorkSize s = CatalogueWorkSize(c.w, c.h, options);
    EXPECT_EQ(s.Width, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(s.Height, c.eh) << c.w << "x" << c.h;
    EXPECT_EQ(s.FullSize, c.full) << c.w << "x" << c.h;
  }
}

TEST_F(CatalogueWindow, OpeningReducesALargePhotoAndFillsTheActiveGallery) {
  SetDocument(1201, 800);
  Open([](TFormEffect& f) {
    EXPECT_EQ(f.EffectFullSize, 0);
    EXPECT_EQ(f.ScreenPicture().Width(), 650);
    EXPECT_EQ(f.ScreenPicture().Height(), 432);
    EXPECT_EQ(f.Stata->PanelText(1), "650 x 432");
    EXPECT_EQ(f.ColorPR->ImageCount(), 14);
    EXPECT_EQ(f.ColorPR->SelectedImage(), 13);  // the last thumbnail stays selected
    EXPECT_FALSE(f.OkButa->Enabled());
    EXPECT_FALSE(f.Undo1->Enabled());
  });
  EXPECT_TRUE(FHost.Commits.isEmpty());  // closing right after opening changes nothing
}

// OK on a reduced copy replays the steps on the full-size photo in the window's view: the
// view keeps showing the whole picture (fitted), not a crop of the large one at the zoom that
// fitted the small one.
TEST_F(CatalogueWindow, TheHandBackReplayKeepsTheViewFitted) {
  SetDocument(1201, 800);
  int fullSizeShown = 0;
  Open([&](TFormEffect& f) {
    ASSERT_EQ(f.EffectFullSize, 0);
    f.Imaga->resize(500, 400);
    f.FitImage();
    f.SelectCategory(0);
    f.ModeLists[0]->SetItemIndex(0);
    f.ColorPR->SetSelectedImage(1);
    f.OkFilter->Click();
    ASSERT_TRUE(f.OkButa->Enabled());
    auto shows = [&f](const TIEBitmap& b) {
      return std::ceil(b.Width() * f.Imaga->Zoom() / 100) <= f.Imaga->width() &&
             std::ceil(b.Height() * f.Imaga->Zoom() / 100) <= f.Imaga->height();
    };
    ASSERT_TRUE(shows(f.ScreenPicture()));
    const auto statusOnly = f.Imaga->OnImageChange;
    f.Imaga->OnImageChange = [&, statusOnly](TImageEnView* v) {
      statusOnly(v);
      if (f.ScreenPicture().Width() != 1201) return;
      ++fullSizeShown;
      EXPECT_TRUE(shows(f.ScreenPicture())) << "zoom " << f.Imaga->Zoom();
      EXPECT_LT(f.Imaga->width(), 1201) << "a view smaller than the photo";
      EXPECT_DOUBLE_EQ(f.Imaga->Zoom(), f.FitZoom()) << "fitted, not merely small";
    };
    f.sSpeedButton4Click();
    EXPECT_EQ(f.Stata->PanelText(2), QString::number(int(std::nearbyint(f.Imaga->Zoom()))) + "%");
    f.Imaga->OnImageChange = statusOnly;
  });
  EXPECT_GT(fullSizeShown, 0) << "the replay showed the full-size photo";
  EXPECT_EQ(FHost.Commits.size(), 1);
}

TEST_F(CatalogueWindow, OptionPanelsStartAtTheirOwnValuesAndPresetsMoveOnlyWhenChosen) {
  // Creation selects the comic page's first preset without applying it: every panel reads
  // its start value, the two "Краски" gauges 2 (the preset would give 0).
  EXPECT_EQ(FForm->ComixPreset->ItemIndex(), 0);
  EXPECT_EQ(FForm->ComxHue->Position(), 2);
  EXPECT_EQ(FForm->ComxCont->Position(), 2);
  EXPECT_TRUE(FForm->PanelSettings() == TCatalogueSettings());
  // A language change runs the creation handler again and leaves the gauges alone.
  FForm->FormCreate();
  EXPECT_EQ(FForm->ComxHue->Position(), 2);

  // The user's choice of a preset sets the gauges to its row, the first one included.
  struct Row { int preset, brid, hue, cont; bool mono, obvod; };
  for (const Row& r : {Row{2, 80, -80, 80, false, false}, Row{3, 80, 0, -100, true, false}, Row{0, 0, 0, 0, false, false}}) {
    FForm->ComixPreset->SetItemIndex(r.preset);
    const TCatalogueSettings s = FForm->PanelSettings();
    EXPECT_EQ(s.ComxBrid, r.brid) << r.preset;
    EXPECT_EQ(s.ComxHue, r.hue) << r.preset;
    EXPECT_EQ(s.ComxCont, r.cont) << r.preset;
    EXPECT_EQ(s.ComxMono, r.mono) << r.preset;
    EXPECT_EQ(s.ComxObvod, r.obvod) << r.preset;
  }
}

TEST_F(CatalogueWindow, PreviewsReplaceEachOtherUnlessSavedForCombination) {
  SetDocument(60, 40);
  const TIEBitmap original = Varied(60, 40);
  Open([&](TFormEffect& f) {
    EXPECT_EQ(f.EffectFullSize, 1);
    f.OkFilter->Click();  // the last thumbnail's preset without touching the gallery
    ASSERT_EQ(f.Steps.Count(), 1);
    EXPECT_EQ(f.Steps.Step(1).Preset, 13);
    EXPECT_TRUE(f.OkButa->Enabled());
    const TIEBitmap first = f.ScreenPicture();
    EXPECT_FALSE(SameBytes(first, original));
    f.ColorPR->SetSelectedImage(2);
    f.OkFilter->Click();
    EXPECT_EQ(f.Steps.Count(), 1);  // replaced
    EXPECT_EQ(f.Steps.Step(1).Preset, 2);
    f.sButton30->Click();
    f.ColorPR->SetSelectedImage(5);
    f.OkFilter->Click();
    EXPECT_EQ(f.Steps.Count(), 2);  // appended on the saved picture
    EXPECT_EQ(f.Steps.Step(2).Preset, 5);
    f.sSpeedButton3Click();
  });
}

TEST_F(CatalogueWindow, UndoAndRedoCaptionsAndTheStepsThatGoWithThem) {
  SetDocument(40, 30);
  Open([&](TFormEffect& f) {
    f.OkFilter->Click();
    const TIEBitmap previewed = f.ScreenPicture();
    f.Undo1->Click();
    EXPECT_EQ(f.Redo1->Caption(), U("Повторить применение эффекта"));
    EXPECT_FALSE(f.Undo1->Enabled());
    EXPECT_EQ(f.Steps.Count(), 0);  // nothing left to hand back
    f.Redo1->Click();
    EXPECT_EQ(f.Undo1->Caption(), U("Отменить применение эффекта"));
    EXPECT_EQ(f.Steps.Count(), 1);
    EXPECT_TRUE(SameBytes(f.ScreenPicture(), previewed));
    EXPECT_TRUE(SameBytes(f.EffectBase, previewed));  // the next preview builds on it
    f.sButton6Click();  // a montage
    f.Undo1->Click();
    EXPECT_EQ(f.Redo1->Caption(), U("Повторить монтаж фотографии"));  // "Отменить" is 8 characters
    f.sSpeedButton3Click();
  });
}

TEST_F(CatalogueWindow, ClosingAsksOnlyWhenAStepWouldBeHandedBack) {
  SetDocument(40, 30);
  const TIEBitmap original = Varied(40, 30);
  // Undo after the preview: nothing asked, nothing changed.
  Open([](TFormEffect& f) {
    f.OkFilter->Click();
    f.Undo1->Click();
  });
  EXPECT_TRUE(FHost.Commits.isEmpty());
  // No: closes, unchanged.
  Open([](TFormEffect& f) { f.OkFilter->Click(); }, {mrNo});
  EXPECT_TRUE(FHost.Commits.isEmpty());
  EXPECT_TRUE(SameBytes(DocAs24(FHost.Doc), original));
  // "Отмена": no question, unchanged.
  Open([](TFormEffect& f) {
    f.OkFilter->Click();
    f.NosButa->Click();
  });
  EXPECT_TRUE(FHost.Commits.isEmpty());
  // Cancel keeps the window and its preview; Yes then hands it back.
  TIEBitmap shown;
  Open(
      [&](TFormEffect& f) {
        f.OkFilter->Click();
        shown = f.ScreenPicture();
        EXPECT_FALSE(f.CloseQuery());  // Cancel
        EXPECT_EQ(f.Steps.Count(), 1);
      },
      {mrCancel, mrYes});
  EXPECT_EQ(FHost.Commits, QStringList{"sm_Effect"});
  EXPECT_TRUE(SameBytes(DocAs24(FHost.Doc), shown));
  // "Сохранить эффект и выйти" hands back once and closes.
  EXPECT_EQ(Open([](TFormEffect& f) {
              f.OkFilter->Click();
              f.N2->Click();
            }),
            mrOk);
  EXPECT_EQ(FHost.Commits.size(), 2);
}

TEST_F(CatalogueWindow, SelectorsAndBrowserChooseTheirPages) {
  SetDocument(30, 20);
  WriteTextures();
  // Selectors used while the window is closed only choose the page.
  const std::pair<void (TFormEffect::*)(), int> selectors[] = {
      {&TFormEffect::ColEfClick, 0}, {&TFormEffect::N50Click, 1}, {&TFormEffect::N51Click, 2},
      {&TFormEffect::N52Click, 3},   {&TFormEffect::N54Click, 4}, {&TFormEffect::N53Click, 5},
      {&TFormEffect::N55Click, 6}};
  for (const auto& [selector, page] : selectors) {
    (FForm.get()->*selector)();
    EXPECT_EQ(FForm->MegaTabs->ActivePageIndex(), page);
  }
  EXPECT_EQ(FForm->NaturPR->ImageCount(), 0);
  Open([&](TFormEffect& f) {
    EXPECT_EQ(f.MegaTabs->ActivePageIndex(), 6);  // the page chosen before opening
    EXPECT_EQ(f.NaturPR->ImageCount(), 12);
    // "Базовые" in the browser: page 3, rebased and filled.
    FScript.QueueModal("BrowseEffect", mrNone, [](TForm&) { BrowseEffect->sBitBtn3->Click(); });
    f.N58Click();
    EXPECT_EQ(f.MegaTabs->ActivePageIndex(), 3);
    EXPECT_EQ(f.BasaPR->ImageCount(), 12);
    EXPECT_EQ(f.GalleryGeneration(3), f.BaseGeneration());
    FScript.QueueModal("BrowseEffect", mrNone, [](TForm&) { BrowseEffect->sBitBtn8->Click(); });
    f.N58Click();
    EXPECT_EQ(f.MegaTab->ActivePage(), f.sTabSheet17);
  });
}

TEST_F(CatalogueWindow, MontagesStartFromTheBaseAndCancelTakesThemBack) {
  SetDocument(48, 32);
  const TIEBitmap original = Varied(48, 32);
  Open([&](TFormEffect& f) {
    EXPECT_EQ(f.MixChoose->Enabled(), true);
    f.MixFile->SetChecked(true);
    EXPECT_FALSE(f.MixChoose->Enabled());
    EXPECT_TRUE(f.MixEdit->Enabled());
    f.MixReady->SetChecked(true);
    f.sButton6Click();
    const TIEBitmap first = f.ScreenPicture();
    EXPECT_FALSE(SameBytes(first, original));
    f.MixMethod->SetItemIndex(4);
    f.sButton6Click();
    EXPECT_EQ(f.Steps.Count(), 1);  // the second replaces the first
    EXPECT_FALSE(SameBytes(f.ScreenPicture(), first));
    f.sButton7->Click();  // "Отмена"
    EXPECT_TRUE(SameBytes(f.ScreenPicture(), original));
    EXPECT_EQ(f.Steps.Count(), 0);
    EXPECT_TRUE(f.Undo1->Enabled());
    // The chooser runs the montage when it closes with "ОК".
    FScript.QueueModal("SelectMix", mrOk);
    f.MixChoose->Click();
    EXPECT_EQ(f.Steps.Count(), 1);
    f.OkButa->Click();
  });
  EXPECT_EQ(FHost.Commits.size(), 1);
}

// The previews' random patterns start from the clock when the window is made, so each run of
// the program draws other ones.
TEST_F(CatalogueWindow, PreviewPatternsStartFromTheClock) {
  const uint32_t first = TFormEffect().Random.Seed();
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_NE(TFormEffect().Random.Seed(), first);
}

TEST_F(CatalogueWindow, PencilWithTextureAndAnEmptyTextureFolderAsksForATexture) {
  SetDocument(30, 20);
  Open([&](TFormEffect& f) {
    f.StyleModa->SetItemIndex(3);  // "Рисунок карандашом"
    EXPECT_TRUE(f.PenPan->Visible());
    EXPECT_TRUE(f.StylePR->isHidden());
    // The line colour comes from the colour dialog; a cancel keeps it.
    FScript.QueueColor(TColor(0x2040C0));
    f.PenCola->Click();
    FScript.QueueColorCancel();
    f.PenCola->Click();
    EXPECT_EQ(f.PanelSettings().PenCola, TColor(0x2040C0));
    f.PenDText->SetChecked(true);
    EXPECT_TRUE(f.LoadPText->Enabled());
    EXPECT_FALSE(f.ZalCola->Enabled());
    f.MegaTabs->SetActivePageIndex(5);
    FScript.QueueMessage(mrOk);
    f.OkFilter->Click();
    EXPECT_EQ(f.Steps.Count(), 1);
    f.sSpeedButton3Click();
  });
  EXPECT_TRUE(FScript.MessageTexts().contains("mt_ChooseTexture"));
}

TEST_F(CatalogueWindow, LanguageFilesGiveEveryTextTheWindowBuildsAndKeepSelections) {
  FForm->AreaBox->SetItemIndex(4);
  FForm->StyleModa->SetItemIndex(2);
  for (const char* name : {"English.ini", "French.ini", "Spanish.ini", "Italian.ini"}) {
    FHost.Language = 1;
    FHost.LanguageFile = QStringLiteral(LUMEREL_DATA_DIR) + "/" + name;
    TMemIniFile file(FHost.LanguageFile);
    QStringList keys{"mt_Status", "mt_SaveIt", "mt_ChooseTemplate", "mt_ChooseMix", "sHeaderControl3.Sections[0].Text"};
    for (int i = 0; i < 3; ++i) keys << QStringLiteral("Pencils.Items[%1]").arg(i);
    for (int i = 0; i < 7; ++i) keys << QStringLiteral("AreaBox.Items[%1]").arg(i);
    for (const QString& k : keys) EXPECT_FALSE(file.ReadString("Messages", k, "").isEmpty()) << name << " " << k.toStdString();
    FForm->FormCreate();  // what a language change runs
    EXPECT_EQ(FForm->AreaBox->Item(4), file.ReadString("Messages", "AreaBox.Items[4]", "")) << name;
    EXPECT_EQ(FForm->sHeaderControl3->Caption(), file.ReadString("Messages", "sHeaderControl3.Sections[0].Text", ""));
  }
  EXPECT_EQ(FForm->AreaBox->ItemIndex(), 4);
  EXPECT_EQ(FForm->StyleModa->ItemIndex(), 2);
  FHost.Language = 0;
  FForm->FormCreate();
  EXPECT_EQ(FForm->AreaBox->Item(4), U("Овал по центру"));
}

// Random walks of previews, areas, opacities, combinations, undos, redos, montages and
// rebases: the hand-back by replay (forced, on an unreduced copy) equals the screen.
TEST_F(CatalogueWindow, SeededWalksHandBackExactlyWhatWasShown) {
  FForm->Options.FullSizeLimit = 0;  // always replay; a 36-pixel-wide photo is not reduced
  WriteTextures();
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SetDocument(36, 24);
    FHost.Commits.clear();
    TRandomGen random(seed);
    TIEBitmap shown;
    Open([&](TFormEffect& f) {
      ASSERT_EQ(f.EffectFullSize, 0);
      for (int op = 0; op < 10; ++op) {
        switch (random.Random(8)) {
          case 0:
          case 1: {  // a preview
            const int page = int(random.Random(kCataloguePages));
            const int mode = int(random.Random(uint32_t(CatalogueModeCount(page))));
            f.SelectCategory(page);
            f.ModeLists[size_t(page)]->SetItemIndex(mode);
            TImageEnMView* g = f.Galleries[size_t(page)];
            if (g->ImageCount() > 0) g->SetSelectedImage(int(random.Random(uint32_t(g->ImageCount()))));
            f.OkFilter->Click();
            break;
          }
          case 2:
            f.AreaBox->SetItemIndex(random.Random(2) ? 0 : 5 + int(random.Random(2)));
            f.OpasCheck->SetChecked(random.Random(2) != 0);
            f.OpasBar->SetPosition(int(random.Random(256)));
            break;
          case 3: f.sButton30->Click(); break;
          case 4: f.Undo1->Click(); break;
          case 5: f.Redo1->Click(); break;
          case 6:
            f.MixMethod->SetItemIndex(int(random.Random(6)));
            f.sButton6Click();
            break;
          case 7: f.BrowseTo(int(random.Random(kCataloguePages))); break;
        }
      }
      shown = f.ScreenPicture();
      f.sSpeedButton4Click();
    });
    EXPECT_EQ(FHost.Commits.size(), 1) << seed;
    EXPECT_TRUE(SameBytes(DocAs24(FHost.Doc), shown)) << "seed " << seed;
  }
}

}  // namespace
