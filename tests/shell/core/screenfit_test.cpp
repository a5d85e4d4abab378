// Every window and every side panel on the screens of common laptops: with the main window
// maximised, each item of the menus (and each brush tool) opens what it opens, and every
// window that shows, every side panel and every button of them lies on the screen's
// available area with room for the title bar; the main window stays maximised.
#include "platform/forms/controls.h"
#include "shell/core/formtable.h"
#include "shell/panels/smallwins.h"
#include "tests/shell/shell_fixture.h"

#include <QAbstractButton>
#include <QFile>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>

#include <map>

namespace {

std::string Describe(const QRect& r) {
  return QStringLiteral("(%1, %2) %3 x %4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Each test runs in a process of its own: the offscreen platform takes its screen from a
// file named before the application exists.
void UseOffscreenScreen(QSize size) {
  if (QCoreApplication::instance()) return;
  static QTemporaryDir dir;
  const QString path = dir.path() + "/screens.json";
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return;
  f.write(QStringLiteral(R"({"screens": [{"name": "laptop", "x": 0, "y": 0, "width": %1, "height": %2,
                            "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
              .arg(size.width())
              .arg(size.height())
              .toUtf8());
  f.close();
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toUtf8());
}

QRect Room() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The window with the frame a desktop draws around it: the offscreen platform's frame is
// two pixels wide, a real title bar is not.
QRect Framed(const QWidget& w) {
  const QRect frame = w.frameGeometry(), client = w.geometry();
  if (w.windowFlags() & Qt::FramelessWindowHint) return frame;
  const QMargins real(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                      frame.bottom() - client.bottom());
  const QMargins used(std::max(real.left(), kAssumedFrameMargins.left()), std::max(real.top(), kAssumedFrameMargins.top()),
                      std::max(real.right(), kAssumedFrameMargins.right()),
                      std::max(real.bottom(), kAssumedFrameMargins.bottom()));
  return client.marginsAdded(used);
}

// Every visible button of the window lies inside it, where its layout put it.
void ExpectButtonsInside(const QWidget& window, const QString& what) {
  for (const QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
    if (!b->isVisibleTo(&window) || b->width() <= 0) continue;
    const QRect r(b->mapTo(&window, QPoint(0, 0)), b->size());
    EXPECT_TRUE(window.rect().contains(r))
        << what.toStdString() << ": button " << b->objectName().toStdString() << " \"" << b->text().toStdString()
        << "\" at " << Describe(r) << " outside " << Describe(window.rect());
  }
}

// Checks a window where it stands now.
void ExpectWindowOnScreen(const QWidget& w, const QString& what) {
  const QRect framed = Framed(w);
  EXPECT_TRUE(Room().contains(framed)) << what.toStdString() << " at " << Describe(framed) << " on "
                                       << Describe(Room());
  // Never below what its controls need (a dialog border keeps its designed client area).
  if (w.layout() && w.minimumSize() != w.maximumSize()) {
    const QSize needed = w.layout()->totalMinimumSize();
    EXPECT_GE(w.width(), needed.width()) << what.toStdString();
    EXPECT_GE(w.height(), needed.height()) << what.toStdString();
  }
  ExpectButtonsInside(w, what);
}

// Shows each modal window, checks where it stands (and, for a maximised one, where it
// stands restored) and answers it; every other question is answered as cancelled.
class TCheckingService : public TModalService {
public:
  std::map<QString, TModalResult> results;  // windows answered otherwise than mrCancel
  QStringList shown;

  TModalResult ShowModal(TForm& form) override {
    shown << form.Name();
    const auto it = results.find(form.Name());
    const TModalResult result = it == results.end() ? mrCancel : it->second;
    return form.RunScriptedShowing(
        [&](TForm& f) {
          if (f.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
            // The window manager gives it the screen; restored by the user, it is still on
            // the screen.
            // A window without a frame has nothing to restore it by.
            if ((f.windowState() & Qt::WindowFullScreen) || (f.windowFlags() & Qt::FramelessWindowHint)) return;
            f.showNormal();
            QCoreApplication::processEvents();
            ExpectWindowOnScreen(f, f.Name() + " restored");
            return;
          }
          ExpectWindowOnScreen(f, f.Name());
        },
        result);
  }
  TModalResult Message(const TMessageRequest& request) override {
    return request.buttons.empty() ? mrOk : request.buttons.back();
  }
  bool FileDialog(TFileDialogRequest&) override { return false; }
  bool ColorDialog(TColor&, const QString&) override { return false; }
  bool FontDialog(QFont&, const QString&) override { return false; }
};

void Walk(TMenuItem* m, QList<TMenuItem*>& out) {
  if (m->Caption() == QLatin1String("-")) return;
  if (m->Count() == 0) out << m;
  for (int i = 0; i < m->Count(); ++i) Walk(m->Items(i), out);
}

void OpenMenus(TMenuItem* m) {
  if (m->Count() == 0) return;
  if (QMenu* menu = m->SubMenu()) emit menu->aboutToShow();
  for (int i = 0; i < m->Count(); ++i) OpenMenus(m->Items(i));
}

}  // namespace

class ScreenFit : public ShellTest, public ::testing::WithParamInterface<QSize> {
protected:
  void SetUp() override {
    UseOffscreenScreen(GetParam());
    ShellTest::SetUp();
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), GetParam()) << "the screen was not configured";
    previous_ = SetModalService(&checking_);
    CreateWindows();
    MainForm->ConnectCalendarWindows();
    MainForm->showMaximized();
    QCoreApplication::processEvents();
    WritePixels(Path("p.png"), 96, 64, [](int x, int y) { return TRGB{uint8_t(x * 2), uint8_t(y * 3), 90}; });
  }
  void TearDown() override {
    SetModalService(previous_);
    for (TForm* f : Screen().Forms()) f->hide();
    ShellTest::TearDown();
  }

  void OpenPhoto() {
    if (MainForm->DocumentEmpty()) {
      ASSERT_TRUE(MainForm->LoadPhoto(Path("p.png")));
    }
    MainForm->AddFilename->SetText(Path("p.png"));
  }

  // The main window keeps the screen, its status bar shows, and every panel of the side
  // panel, with its buttons, is on the column or within its scrolling.
  void ExpectMainWindowFits(const QString& what) {
    SCOPED_TRACE(what.toStdString());
    // A scroll bar that appears widens the column, which lays the window out again.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(MainForm->isMaximized());
    EXPECT_TRUE(Room().contains(MainForm->frameGeometry())) << Describe(MainForm->frameGeometry());
    // However tall the open panels, the window may be as low as the screen with a title bar.
    const int titled = MainForm->minimumSizeHint().height() + kAssumedFrameMargins.top() + kAssumedFrameMargins.bottom();
    EXPECT_LE(titled, Room().height());
    for (QStatusBar* bar : MainForm->findChildren<QStatusBar*>()) {
      if (!bar->isVisibleTo(MainForm)) continue;
      const QRect r(bar->mapTo(MainForm, QPoint(0, 0)), bar->size());
      EXPECT_TRUE(MainForm->rect().contains(r)) << "status bar at " << Describe(r);
    }
    QWidget* side = MainForm->SidePanel;
    auto* column = qobject_cast<QScrollArea*>(side->parentWidget() ? side->parentWidget()->parentWidget() : nullptr);
    ASSERT_NE(column, nullptr) << "the side panel scrolls in a column";
    const QRect columnRect(column->mapTo(MainForm, QPoint(0, 0)), column->size());
    EXPECT_TRUE(MainForm->rect().contains(columnRect)) << "column at " << Describe(columnRect);
    // What the column does not show, it scrolls to.
    const int hidden = std::max(0, side->height() - column->viewport()->height());
    EXPECT_EQ(column->verticalScrollBar()->maximum(), hidden);
    EXPECT_LE(side->width(), column->viewport()->width());
    for (QWidget* panel : side->findChildren<TPanel*>(Qt::FindDirectChildrenOnly)) {
      if (!panel->isVisibleTo(side)) continue;
      EXPECT_TRUE(side->rect().contains(panel->geometry()))
          << panel->objectName().toStdString() << " at " << Describe(panel->geometry()) << " in "
          << Describe(side->rect());
      ExpectButtonsInside(*panel, panel->objectName());
    }
    // A window that opened without blocking (the colour pick).
    for (TForm* f : Screen().Forms())
      if (f != MainForm && f->isVisible()) ExpectWindowOnScreen(*f, f->Name());
  }

  // The side panels closed and the tools back to the arrow, as between two commands.
  void CloseAll() {
    for (TForm* f : Screen().Forms())
      if (f != MainForm && f->isVisible() && !f->InModal()) f->hide();
    MainForm->HideSidePanels();
    MainForm->mtArrowClick(MainForm->mtArrow);
    QCoreApplication::processEvents();
  }

  TCheckingService checking_;
  TModalService* previous_ = nullptr;
};

TEST_P(ScreenFit, EveryWindowAndSidePanelFromTheMenusLiesOnTheScreen) {
  // The built-in texts: the calendar is offered only with them.
  MainForm->SelectLanguage(0);
  OpenPhoto();
  ExpectMainWindowFits("photo open");
  // The calendar opens on its templates' OK.
  checking_.results["Templas"] = mrOk;
  // Items left out: the ones that end the program or load another language's file.
  const QStringList skipped = {"N16", "Russian1", "English1", "French1", "Spanish1", "Italian1"};
  QList<TMenuItem*> items;
  for (int i = 0; i < MainForm->MainMenu->Count(); ++i) Walk(MainForm->MainMenu->Items(i), items);
  ASSERT_GT(items.size(), 100);
  for (TMenuItem* item : items) {
    if (skipped.contains(item->Name())) continue;
    OpenPhoto();
    for (int i = 0; i < MainForm->MainMenu->Count(); ++i) OpenMenus(MainForm->MainMenu->Items(i));
    if (!item->isEnabled()) continue;
    item->Click();
    ExpectMainWindowFits(item->Name() + " " + item->Caption());
    // The windows the panels open themselves: the colour pick of the borders panel and the
    // calendar's frame picker.
    if (item->Name() == "N113") {
      MainForm->ColClick(MainForm);
      ExpectMainWindowFits("the borders panel's colour pick");
    }
    if (item->Name() == "N188") {
      ASSERT_TRUE(MainForm->CalendarPan->Visible());
      MainForm->DFrame->SetChecked(true);
      MainForm->AddDFrameClick(MainForm);
      ExpectMainWindowFits("the calendar's frame picker");
    }
    CloseAll();
    ExpectMainWindowFits("after " + item->Name());
  }
  EXPECT_TRUE(checking_.shown.contains("Form1"));
  EXPECT_TRUE(checking_.shown.contains("Frama"));
  EXPECT_TRUE(checking_.shown.contains("PrintPreview"));
}

TEST_P(ScreenFit, EveryBrushToolsPanelLiesOnTheScreen) {
  OpenPhoto();
  for (TSpeedButton* tool : {MainForm->BtBrush, MainForm->btBluren, MainForm->btSharpen, MainForm->BtDark,
                             MainForm->BtLight, MainForm->btContrast, MainForm->btSat, MainForm->btLastik,
                             MainForm->btColorize}) {
    tool->click();
    ExpectMainWindowFits(tool->objectName());
    CloseAll();
  }
}

INSTANTIATE_TEST_SUITE_P(Laptops, ScreenFit, ::testing::Values(QSize(1366, 768), QSize(1280, 720)),
                         [](const ::testing::TestParamInfo<QSize>& info) {
                           return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

// A panel opened under the navigation panel folds the history to its header when the column
// is lower than the panel's place (below the navigation panel) and 439 pixels: that place
// is the one the panel has once laid out, not where it stood before it was shown.
TEST_P(ScreenFit, TheHistoryFoldsWhenTheColumnIsLowerThanThePanelsPlaceAndItsRoom) {
  OpenPhoto();
  MainForm->showNormal();
  QWidget* viewport = MainForm->SidePanel->parentWidget();
  const auto columnOf = [&](int wanted) {
    for (int i = 0; i < 3; ++i) {
      MainForm->resize(1000, MainForm->height() + wanted - viewport->height());
      QCoreApplication::processEvents();
    }
    return viewport->height();
  };
  struct Case {
    const char* name;
    std::function<void()> open;
    TPanel* panel;
  };
  const Case cases[] = {
      {"caption", [] { MainForm->N76->Click(); }, MainForm->TextPanel},
      {"frames", [] { MainForm->N35->Click(); }, MainForm->FramePanel},
      {"masks", [] { MainForm->N72->Click(); }, MainForm->MaskPanel},
      {"brush", [] { MainForm->BtBrush->click(); }, MainForm->BrushPanel},
  };
  for (const Case& c : cases) {
    for (const int column : {500, 620}) {
      SCOPED_TRACE(std::string(c.name) + " in a column of " + std::to_string(column));
      ASSERT_EQ(columnOf(column), column);
      c.open();
      QCoreApplication::processEvents();
      ASSERT_TRUE(c.panel->isVisible());
      const int top = c.panel->y();
      EXPECT_GT(top, MainForm->pnlImage->geometry().bottom());
      // Both columns are taller than the panel's room alone, only the second one is tall
      // enough below the panel's place.
      ASSERT_EQ(column < top + 439, column == 500) << "the panel stands at " << top;
      EXPECT_EQ(MainForm->Imagos->height(), column == 500 ? 29 : 150);
      CloseAll();
      EXPECT_EQ(MainForm->Imagos->height(), 150);
    }
  }
}
