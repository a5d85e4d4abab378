// Where every window of the program appears, and at what size: centred on the main window,
// on the screen or on the window that opened it, always inside the screen; the dialogs with
// a fixed client area keep it.
#include "browser/batdialogs.h"
#include "browser/form1.h"
#include "browser/slideshow.h"
#include "effects/catsidewindows.h"
#include "effects/curvesdlg.h"
#include "effects/levelsdlg.h"
#include "effects/maineffect.h"
#include "effects/svemod.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/inifiles.h"
#include "projects/calendarwindows.h"
#include "shell/core/formtable.h"
#include "shell/panels/smallwins.h"
#include "tests/shell/shell_fixture.h"

#include <QFile>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

#include <map>

namespace {

// A screen larger than the offscreen platform's default, so that the biggest dialog fits
// centred on the main window and the main window's centre is far from the screen's.
constexpr QRect kScreen(0, 0, 1600, 1000);
constexpr QRect kMainWindow(380, 200, 1100, 720);

void UseLargeOffscreenScreen() {
  if (QCoreApplication::instance()) return;
  static QTemporaryDir dir;
  const QString path = dir.path() + "/screens.json";
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(QStringLiteral(R"({"screens": [{"name": "big", "x": %1, "y": %2, "width": %3, "height": %4,
                            "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
              .arg(kScreen.x())
              .arg(kScreen.y())
              .arg(kScreen.width())
              .arg(kScreen.height())
              .toUtf8());
  f.close();
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toUtf8());
}

void WritePhoto(const QString& path) {
  TIEBitmap bmp(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) bmp.SetPixelRGB(x, y, TRGB{uint8_t(x * 3), uint8_t(y * 5), 90});
  TImageEnIO io(&bmp);
  io.SaveToFile(path.toStdString());
}

// Where a window's Part puts it.
enum class Place {
  MainCentre,    // centred on the main window
  ScreenCentre,  // centred on the screen
  OwnerCentre,   // centred on the window that opened it (tested on its own below)
  Opener,        // placed by the command that opens it (tested on its own below)
  WholeScreen,   // maximised or full screen
  Never,         // a hidden helper window, never shown
};

const std::map<QString, Place>& WindowPlaces() {
  static const std::map<QString, Place> places = {
      {"MainForm", Place::Opener},         {"Templates", Place::MainCentre},   {"FontBrowser", Place::MainCentre},
      {"KindBrowser", Place::MainCentre},  {"Frama", Place::Opener},           {"Album", Place::MainCentre},
      {"Maska", Place::Never},             {"Templas", Place::MainCentre},     {"AboutLumerel", Place::MainCentre},
      {"Full", Place::WholeScreen},        {"VisualJPEG", Place::MainCentre},  {"CropLa", Place::MainCentre},
      {"AddSome", Place::MainCentre},      {"GenWait", Place::MainCentre},     {"SetupCollage", Place::MainCentre},
      {"Favor", Place::MainCentre},        {"Form1", Place::WholeScreen},      {"OpenDir", Place::MainCentre},
      {"BatList", Place::MainCentre},      {"Rasm", Place::MainCentre},        {"Recents", Place::MainCentre},
      {"JpegSimple", Place::MainCentre},   {"Setta", Place::MainCentre},       {"STC", Place::Opener},
      {"TXSamples", Place::MainCentre},    {"LevelsMod", Place::ScreenCentre}, {"CurvesMod", Place::ScreenCentre},
      {"ColorForm", Place::MainCentre},    {"BrushShape", Place::MainCentre},  {"FilterGalery", Place::MainCentre},
      {"FormEffect", Place::MainCentre},   {"FilterSetup", Place::MainCentre}, {"SelectMix", Place::MainCentre},
      {"BrowseEffect", Place::MainCentre}, {"WaitForm", Place::OwnerCentre},   {"MainWarpos", Place::WholeScreen},
      {"SelectCard", Place::MainCentre},   {"FormGD", Place::Never},           {"ImportNew", Place::MainCentre},
      {"ENH", Place::MainCentre},          {"SlideForm", Place::WholeScreen},  {"SlideOpt", Place::OwnerCentre},
      {"TexturesCat", Place::MainCentre},  {"SveMod", Place::MainCentre},      {"FinaBatch", Place::OwnerCentre},
  };
  return places;
}

// The centres of two rectangles agree to the pixel (an odd difference of sizes leaves half a
// pixel either way).
bool SameCentre(const QRect& a, const QRect& b) {
  const int dx = (a.left() + a.right() + 1) - (b.left() + b.right() + 1);
  const int dy = (a.top() + a.bottom() + 1) - (b.top() + b.bottom() + 1);
  return std::abs(dx) <= 1 && std::abs(dy) <= 1;
}

std::string Describe(const QRect& r) {
  return QStringLiteral("(%1, %2) %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

}  // namespace

class WindowPlacesTest : public ShellTest {
protected:
  void SetUp() override {
    UseLargeOffscreenScreen();
    ShellTest::SetUp();
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), kScreen) << "the offscreen screen was not configured";
    CreateWindows();
    MainForm->setGeometry(kMainWindow);
    MainForm->show();
    WritePhoto(Path("p.png"));
    ASSERT_TRUE(MainForm->LoadPhoto(Path("p.png")));
    // The calendar's crop window opens on the calendar's photo.
    MainForm->ConnectCalendarWindows();
    MainForm->AddFilename->SetText(Path("p.png"));
  }

  QRect Room() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

  // Shows the window modally through the script and returns where its frame stood (and
  // the window's state in `state`).
  QRect Shown(TForm& form, Qt::WindowStates* state = nullptr) {
    QRect seen;
    script_->QueueModal(form.Name(), mrCancel, [&](TForm& f) {
      seen = f.frameGeometry();
      if (state) *state = f.windowState();
    });
    form.ShowModal();
    return seen;
  }
};

TEST_F(WindowPlacesTest, EveryWindowOpensWhereItsRuleSaysInsideTheScreen) {
  for (const char* language : {"rus", "eng"}) {
    SCOPED_TRACE(language);
    if (QString::fromLatin1(language) == "eng") {
      CopyShipped("English.ini");
      MainForm->SelectLanguage(1);
    }
    ASSERT_EQ(MainForm->geometry(), kMainWindow);
    const QRect main = MainForm->frameGeometry();
    for (TForm* form : Screen().Forms()) {
      const QString name = form->Name();
      SCOPED_TRACE(name.toStdString());
      const auto row = WindowPlaces().find(name);
      // A window new to the program must be given its place here.
      ASSERT_NE(row, WindowPlaces().end()) << "no place decided for this window";
      if (row->second != Place::MainCentre && row->second != Place::ScreenCentre && row->second != Place::WholeScreen)
        continue;
      Qt::WindowStates state;
      const QRect seen = Shown(*form, &state);
      ASSERT_FALSE(seen.isEmpty());
      // The window manager gives a maximised or full-screen window the screen.
      if (row->second == Place::WholeScreen) {
        EXPECT_TRUE(state & (Qt::WindowMaximized | Qt::WindowFullScreen));
        continue;
      }
      EXPECT_TRUE(Room().contains(seen)) << Describe(seen);
      if (row->second == Place::MainCentre)
        EXPECT_TRUE(SameCentre(seen, main)) << Describe(seen);
      else
        EXPECT_TRUE(SameCentre(seen, Room())) << Describe(seen);
    }
  }
}

TEST_F(WindowPlacesTest, WindowsOverTheirOwnerFollowTheOwner) {
  // The slideshow options and the batch's closing window open from the browser, wherever
  // the browser stands.
  QRect browser, options, batchDone;
  script_->QueueModal("Form1", mrCancel, [&](TForm& f) {
    f.showNormal();
    f.setGeometry(60, 90, 1100, 700);
    browser = f.frameGeometry();
    options = Shown(*SlideOpt);
    batchDone = Shown(*FinaBatch);
  });
  Form1->ShowModal();
  ASSERT_FALSE(SameCentre(browser, MainForm->frameGeometry()));
  EXPECT_TRUE(SameCentre(options, browser)) << Describe(options);
  EXPECT_TRUE(SameCentre(batchDone, browser)) << Describe(batchDone);

  // The wait window over the effects catalogue, and over the main window when shown alone.
  QRect wait, catalogue;
  script_->QueueModal("FormEffect", mrCancel, [&](TForm& f) {
    f.move(40, 30);
    catalogue = f.frameGeometry();
    TWaitShown shown;
    wait = WaitForm->frameGeometry();
  });
  FormEffect->ShowModal();
  EXPECT_EQ(catalogue.topLeft(), QPoint(40, 30));
  EXPECT_TRUE(SameCentre(wait, catalogue)) << Describe(wait);
  {
    TWaitShown shown;
    EXPECT_TRUE(SameCentre(WaitForm->frameGeometry(), MainForm->frameGeometry())) << Describe(WaitForm->frameGeometry());
  }
}

TEST_F(WindowPlacesTest, WindowsPlacedByTheirOpener) {
  // The colour pick: 60 pixels below the main window's top, 340 left of its right edge; the
  // calendar's frame picker: 150 below the top, 332 left of the right edge, 460 high. Both
  // are wider than that: next to a main window at the screen's right edge they are moved
  // in as far as they must.
  MainForm->setGeometry(200, 100, 1000, 720);
  for (const bool atTheEdge : {false, true}) {
    SCOPED_TRACE(atTheEdge ? "at the screen's edge" : "room to the right");
    if (atTheEdge) MainForm->setGeometry(Room().right() - 2 - 1000 + 1, 100, 1000, 720);
    const QRect main = MainForm->frameGeometry();
    ASSERT_NE(main, MainForm->geometry()) << "the offscreen windows have no frame to tell edges apart";
    ASSERT_EQ(main.right() == Room().right(), atTheEdge);
    MainForm->ShowColorPick();
    const QRect pick = STC->frameGeometry();
    const QMargins frame = STC->PlacementFrame();
    EXPECT_EQ(pick.top(), main.y() + 60);
    if (atTheEdge)
      EXPECT_EQ(STC->geometry().right() + frame.right(), Room().right()) << Describe(pick);
    else
      EXPECT_EQ(pick.left(), main.x() + main.width() - 340);
    STC->Hide();

    QRect picker, pickerClient;
    script_->QueueModal("Frama", mrCancel, [&](TForm& f) {
      picker = f.frameGeometry();
      pickerClient = f.geometry();
    });
    MainForm->AddDFrameClick(MainForm);
    EXPECT_EQ(picker.top(), main.y() + 150);
    EXPECT_EQ(picker.height(), 460);
    if (atTheEdge)
      EXPECT_EQ(pickerClient.right() + Frama->PlacementFrame().right(), Room().right()) << Describe(picker);
    else
      EXPECT_EQ(picker.left(), main.x() + main.width() - 332);
  }
}

TEST_F(WindowPlacesTest, ACentredWindowStaysOnTheScreen) {
  // The main window against the screen's bottom-right corner: a dialog centred on it would
  // run off the screen, so it is pushed back inside; the same with the top-left corner.
  for (const QRect& main : {QRect(1300, 800, 300, 200), QRect(0, 0, 200, 150)}) {
    MainForm->setGeometry(main);
    const QRect seen = Shown(*FormEffect);
    EXPECT_TRUE(Room().contains(seen)) << Describe(seen);
    EXPECT_EQ(FormEffect->size(), QSize(941, 630));
  }
}

TEST_F(WindowPlacesTest, DialogsKeepTheirClientArea) {
  struct Case {
    TForm* form;
    QSize client;
  };
  for (const Case& c : {Case{LevelsMod, {525, 313}}, Case{CurvesMod, {483, 376}}, Case{SveMod, {871, 572}},
                        Case{FormEffect, {941, 630}}, Case{FilterGalery, {794, 613}}}) {
    SCOPED_TRACE(c.form->Name().toStdString());
    Shown(*c.form);
    EXPECT_EQ(c.form->size(), c.client);
    // A dialog border: the user cannot resize it.
    EXPECT_EQ(c.form->minimumSize(), c.client);
    EXPECT_EQ(c.form->maximumSize(), c.client);
    // Its controls fit in it without being squeezed.
    ASSERT_NE(c.form->layout(), nullptr);
    const QSize needed = c.form->layout()->minimumSize();
    EXPECT_LE(needed.width(), c.client.width());
    EXPECT_LE(needed.height(), c.client.height());
  }
}

// The main window's stored size and place are used only on the screen: a size that does not
// fit (or is no size) gives the designed 800 x 600, a place that leaves the window (or the
// title bar it gets) off the screen centres it at the stored size, and closing writes that
// back. A rectangle on the screen is kept.
TEST_F(WindowPlacesTest, TheMainWindowsStoredPlaceIsKeptOnTheScreen) {
  struct Case {
    const char* name;
    const char* form;
    QSize size;
    QPoint kept;  // the place kept, or (-1, -1): centred
  };
  const QPoint centred(-1, -1);
  const Case cases[] = {
      {"on the screen", "Left=100\r\nTop=80\r\nWidth=1024\r\nHeight=700", QSize(1024, 700), QPoint(100, 80)},
      {"absurd", "Height=2147483647\r\nTop=NaN\r\nLeft=-2147483648\r\nWidth=-500", QSize(800, 600), centred},
      {"beyond the screen", "Top=3000\r\nLeft=4000\r\nWidth=700\r\nHeight=500", QSize(700, 500), centred},
      // The window is not framed yet when its place is decided: the title bar it will get
      // would stand above the screen.
      {"title bar above the screen", "Left=100\r\nTop=5\r\nWidth=900\r\nHeight=700", QSize(900, 700), centred},
      {"larger than the screen", "Left=0\r\nTop=0\r\nWidth=1700\r\nHeight=1100", QSize(800, 600), centred},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DestroyForms();
    WriteBytes(Path("Fotos.lst"), "\r\n\r\nFixed\r\n");
    WriteBytes(Path("Confyg.ini"), QByteArray("[Form]\r\nWindow=1\r\n") + c.form + "\r\n");
    CreateWindows();
    MainForm->TimaTimer(nullptr);
    ASSERT_FALSE(MainForm->isMaximized());
    // The window with the title bar it gets on a desktop (the offscreen frame is thinner).
    const QRect frame = MainForm->geometry().marginsAdded(MainForm->PlacementFrame());
    EXPECT_TRUE(Room().contains(frame)) << Describe(frame);
    EXPECT_EQ(MainForm->size(), c.size);
    if (c.kept != centred) {
      EXPECT_EQ(MainForm->geometry().topLeft(), c.kept);
    } else {
      EXPECT_LE(std::abs(frame.center().x() - Room().center().x()), 1) << Describe(frame);
      EXPECT_LE(std::abs(frame.center().y() - Room().center().y()), 1) << Describe(frame);
    }
    const QRect shown = MainForm->geometry();
    MainForm->close();
    const TMemIniFile ini(Path("Confyg.ini"));
    EXPECT_EQ(QRect(ini.ReadInteger("Form", "Left", -1), ini.ReadInteger("Form", "Top", -1),
                    ini.ReadInteger("Form", "Width", -1), ini.ReadInteger("Form", "Height", -1)),
              shown);
  }
}
