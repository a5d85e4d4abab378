#include "fixture.h"
#include "platform/forms/controls.h"
#include "platform/forms/menus.h"
#include "platform/forms/updown.h"

#include <QEventLoop>
#include <QRegion>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

class ControlsTest : public FormsTest {
protected:
  TForm form{QStringLiteral("TestForm")};
  QStringList fired;
  TNotifyEvent Log() {
    return [this](QObject* sender) { fired.append(sender->objectName()); };
  }
};

}  // namespace

TEST_F(ControlsTest, CheckedFromCodeFiresOnceAndNotWhenUnchanged) {
  TCheckBox box(&form, QStringLiteral("AlphaCheck"), &form);
  box.OnClick = Log();
  box.SetChecked(true);
  box.SetChecked(true);
  box.click();  // the user's click fires the same handler
  box.SetChecked(false);
  EXPECT_EQ(fired, QStringList({"AlphaCheck", "AlphaCheck"}));
  EXPECT_FALSE(box.Checked());

  // Radio buttons on one parent: only the button that becomes checked fires.
  TRadioButton a(&form, QStringLiteral("chAs"), &form), b(&form, QStringLiteral("chNow"), &form);
  a.OnClick = Log();
  b.OnClick = Log();
  fired.clear();
  a.SetChecked(true);
  b.SetChecked(true);
  b.SetChecked(true);
  EXPECT_EQ(fired, QStringList({"chAs", "chNow"}));
  EXPECT_FALSE(a.Checked());
}

TEST_F(ControlsTest, ItemIndexFromCodeFiresOnceItemChangesNever) {
  TComboBox combo(&form, QStringLiteral("MonthBase"), &form);
  combo.OnChange = Log();
  combo.AddItem(QStringLiteral("Январь"));  // the first item does not select itself
  combo.AddItem(QStringLiteral("Февраль"));
  EXPECT_EQ(combo.ItemIndex(), -1);
  combo.SetItemIndex(1);
  combo.SetItemIndex(1);
  EXPECT_EQ(combo.Text(), QStringLiteral("Февраль"));
  combo.SetItem(1, QStringLiteral("February"));  // translating an item keeps the index
  combo.AddItem(QStringLiteral("Март"));
  EXPECT_EQ(combo.ItemIndex(), 1);
  combo.SetItemIndex(7);  // out of range selects nothing
  combo.SetItems({QStringLiteral("x")});
  EXPECT_EQ(combo.ItemIndex(), -1);
  EXPECT_EQ(fired, QStringList({"MonthBase", "MonthBase"}));

  TListBox list(&form, QStringLiteral("NSN"), &form);
  list.OnClick = Log();
  fired.clear();
  list.SetItems({QStringLiteral("a"), QStringLiteral("b")});
  list.AddItem(QStringLiteral("c"));
  EXPECT_EQ(list.ItemIndex(), -1);
  list.SetItemIndex(2);
  list.SetItemIndex(2);
  list.DeleteItem(2);
  list.ClearItems();
  EXPECT_EQ(fired, QStringList({"NSN"}));
}

// A click fires once, on a new line and on the line already selected alike.
TEST_F(ControlsTest, ListBoxClickOnTheSelectedLineFires) {
  TListBox list(&form, QStringLiteral("HList"), &form);
  list.SetItems({QStringLiteral("a"), QStringLiteral("b")});
  form.resize(200, 200);
  list.setGeometry(0, 0, 150, 150);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  list.OnClick = Log();
  fired.clear();
  auto click = [&list](int row) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(list.item(row)).center());
  };
  click(1);
  EXPECT_EQ(list.ItemIndex(), 1);
  EXPECT_EQ(fired.size(), 1);
  click(1);
  EXPECT_EQ(fired.size(), 2);
  click(0);
  EXPECT_EQ(fired.size(), 3);
  list.SetItemIndex(1);  // from code, then a click on it
  click(1);
  EXPECT_EQ(fired.size(), 5);
}

TEST_F(ControlsTest, PositionAndTextFromCodeFire) {
  TTrackBar bar(&form, QStringLiteral("TrackBar1"), &form);
  bar.SetMax(100);
  bar.OnChange = Log();
  bar.SetPosition(40);
  bar.SetPosition(40);
  bar.SetPosition(500);  // kept inside the range
  bar.SetPosition(100);
  EXPECT_EQ(bar.Position(), 100);
  EXPECT_EQ(fired, QStringList({"TrackBar1", "TrackBar1"}));

  TComboBox year(&form, QStringLiteral("YearBase"), &form, /*editable=*/true);
  year.SetItems({QStringLiteral("2009"), QStringLiteral("2010")});
  year.OnChange = Log();
  fired.clear();
  year.SetText(QStringLiteral("2031"));
  year.SetText(QStringLiteral("2031"));
  EXPECT_EQ(year.Text(), QStringLiteral("2031"));
  EXPECT_EQ(fired, QStringList({"YearBase"}));

  TMemo memo(&form, QStringLiteral("Memo1"), &form);
  memo.OnChange = Log();
  fired.clear();
  memo.SetLines({QStringLiteral("one"), QString(), QStringLiteral("three")});
  memo.SetLines({QStringLiteral("one"), QString(), QStringLiteral("three")});
  EXPECT_EQ(memo.LineCount(), 3);
  memo.SetLine(1, QStringLiteral("two"));
  EXPECT_EQ(memo.Lines(), QStringList({"one", "two", "three"}));
  memo.SetText(QStringLiteral("a\n"));  // a final break makes no empty line
  EXPECT_EQ(memo.Lines(), QStringList({"a"}));
  EXPECT_EQ(fired.size(), 3);
  EXPECT_THROW(memo.SetLine(5, QStringLiteral("x")), std::exception);
}

TEST_F(ControlsTest, GroupedSpeedButtonsStayDownOneAtATime) {
  TSpeedButton arrow(&form, QStringLiteral("ArrowTool"), &form);
  TSpeedButton hand(&form, QStringLiteral("HandTool"), &form);
  TSpeedButton plain(&form, QStringLiteral("OpenButton"), &form);
  QToolButton foreign(&form);  // a tool button of Qt's own beside them is left alone
  foreign.setCheckable(true);
  foreign.setChecked(true);
  arrow.SetGroupIndex(1);
  hand.SetGroupIndex(1);
  for (TSpeedButton* b : {&arrow, &hand, &plain}) b->OnClick = Log();

  arrow.SetDown(true);  // from code: no click
  EXPECT_TRUE(fired.isEmpty());
  hand.Click();
  EXPECT_TRUE(hand.Down());
  EXPECT_FALSE(arrow.Down());
  hand.Click();  // a down button of a group that may not be all up stays down
  EXPECT_TRUE(hand.Down());
  hand.AllowAllUp = true;
  hand.Click();
  EXPECT_FALSE(hand.Down());
  plain.Click();
  EXPECT_FALSE(plain.Down());
  EXPECT_EQ(fired, QStringList({"HandTool", "HandTool", "HandTool", "OpenButton"}));
  EXPECT_TRUE(foreign.isChecked());
}

TEST_F(ControlsTest, UpDownStepsFromWhatTheEditHoldsWithinItsRange) {
  TEdit edit(&form, QStringLiteral("Gap"), &form);
  TUpDown arrows(&form, QStringLiteral("GapArrows"), &form);
  arrows.SetRange(0, 20);
  arrows.SetPosition(3);
  arrows.SetAssociate(&edit);
  EXPECT_EQ(edit.Text(), "3");
  edit.OnChange = Log();

  edit.SetText("19");  // typed by the user: the arrows step from it
  fired.clear();
  arrows.Press(TUpDown::btNext);
  arrows.Press(TUpDown::btNext);
  EXPECT_EQ(edit.Text(), "20");
  EXPECT_EQ(arrows.Position(), 20);
  EXPECT_EQ(fired, QStringList({"Gap"}));  // the second press stays at the limit

  edit.SetText("many");  // not a number: stepping goes on from the last position
  arrows.Press(TUpDown::btPrev);
  EXPECT_EQ(edit.Text(), "19");
  edit.SetText("-7");  // out of range: brought inside first
  arrows.Press(TUpDown::btNext);
  EXPECT_EQ(edit.Text(), "1");

  arrows.SetHorizontal(true);
  const auto buttons = arrows.findChildren<QToolButton*>();
  ASSERT_EQ(buttons.size(), 2);
  arrows.Press(TUpDown::btPrev);
  EXPECT_EQ(edit.Text(), "0");
  for (QToolButton* b : buttons) EXPECT_TRUE(b->arrowType() == Qt::LeftArrow || b->arrowType() == Qt::RightArrow);
}

TEST_F(ControlsTest, TypedTextReachesThePairedControlBeforeTheEditedHandler) {
  // An angle box paired with a slider, as the windows pair them: OnChange moves the slider,
  // OnEdited previews with the slider's value.
  TEdit edit(&form, QStringLiteral("Angle"), &form);
  TTrackBar slider(&form, QStringLiteral("ALV"), &form);
  slider.SetMin(-180);
  slider.SetMax(180);
  edit.OnChange = [&](QObject*) { slider.SetPosition(edit.Text().toInt()); };
  QList<int> previews;
  edit.OnEdited = [&](QObject*) { previews.append(slider.Position()); };

  QTest::keyClicks(&edit, "90");
  EXPECT_EQ(previews, QList<int>({9, 90}));
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClicks(&edit, "-45");
  EXPECT_EQ(previews, QList<int>({9, 90, 9, 0, 0, -4, -45}));

  // Changes from code move the slider but preview nothing, before or after typing.
  previews.clear();
  edit.SetText("30");
  edit.clear();
  EXPECT_EQ(slider.Position(), 0);
  QTest::keyClicks(&edit, "7");
  edit.SetText("12");
  EXPECT_EQ(previews, QList<int>({7}));
  EXPECT_EQ(slider.Position(), 12);
}

TEST_F(ControlsTest, UpDownTakesATypedNumberWithinItsRangeAtOnce) {
  TEdit edit(&form, QStringLiteral("Edit1"), &form);
  TUpDown arrows(&form, QStringLiteral("CanvasPole"), &form);
  arrows.SetRange(50, 500);
  arrows.SetAssociate(&edit);
  arrows.SetPosition(100);
  // What the edit's own handler reads while the user types: each whole number inside the
  // range, else the last one.
  QList<int> seen;
  edit.OnChange = [&](QObject*) { seen.append(arrows.Position()); };
  edit.selectAll();
  QTest::keyClicks(&edit, "250");
  EXPECT_EQ(seen, QList<int>({100, 100, 250}));
  EXPECT_EQ(arrows.Position(), 250);
  EXPECT_EQ(edit.Text(), "250");
  // Out of range, emptied or not a number: the text stays as typed, the position as it was.
  for (const char* text : {"9000", "", "abc", "-60"}) {
    edit.SetText(text);
    EXPECT_EQ(arrows.Position(), 250) << text;
    EXPECT_EQ(edit.Text(), text);
  }
  edit.SetText(" 75 ");
  edit.clear();
  EXPECT_EQ(arrows.Position(), 75);
  // A new associate: the old edit no longer moves the position.
  TEdit other(&form, QStringLiteral("Edit2"), &form);
  arrows.SetAssociate(&other);
  EXPECT_EQ(other.Text(), "75");
  edit.SetText("300");
  EXPECT_EQ(arrows.Position(), 75);
}

TEST_F(ControlsTest, TabRowsShowEveryPageNameInFullWithoutScrolling) {
  TPageControl pages(&form, QStringLiteral("MegaTabs"), &form);
  const QStringList names{"Цветовые", "Световые", "Геометрические", "Базовые", "Составные", "Стилизация", "Природные"};
  std::vector<TTabSheet*> sheets;
  for (int i = 0; i < names.size(); ++i) {
    sheets.push_back(new TTabSheet(&form, QStringLiteral("Tab%1").arg(i), &pages));
    sheets.back()->SetCaption(names[i]);
  }
  TTabRows rows(&pages, &form);
  form.show();  // a hidden bar is laid out when it shows
  QStringList changes;
  pages.OnChange = [&](QObject*) { changes.append(QString::number(pages.ActivePageIndex())); };

  auto checkFits = [&](int width) {
    rows.resize(width, rows.heightForWidth(width));
    const QList<QToolButton*> tabs = rows.Tabs();
    QRegion covered;
    for (QToolButton* b : tabs) {
      const QRect r = b->geometry();
      EXPECT_TRUE(rows.rect().contains(r)) << b->text().toStdString() << " at width " << width;
      EXPECT_GE(r.width(), b->sizeHint().width()) << b->text().toStdString();
      EXPECT_GT(r.width(), b->fontMetrics().horizontalAdvance(b->text())) << b->text().toStdString();
      EXPECT_FALSE(covered.intersects(r)) << b->text().toStdString();
      covered += r;
    }
    EXPECT_FALSE(pages.tabBar()->isVisibleTo(&form));
  };
  checkFits(300);
  EXPECT_GT(rows.RowCount(), 1);
  ASSERT_EQ(rows.Tabs().size(), names.size());
  for (int i = 0; i < names.size(); ++i) EXPECT_EQ(rows.Tabs()[i]->text(), names[i]);
  checkFits(rows.sizeHint().width());
  EXPECT_EQ(rows.RowCount(), 1);

  // A click is the user's switch; a switch from code only moves the checked button.
  rows.Tabs()[5]->click();
  EXPECT_EQ(pages.ActivePageIndex(), 5);
  EXPECT_EQ(changes, QStringList({"5"}));
  pages.SetActivePageIndex(2);
  EXPECT_EQ(changes, QStringList({"5"}));
  for (int i = 0; i < names.size(); ++i) EXPECT_EQ(rows.Tabs()[i]->isChecked(), i == 2) << i;

  // New captions (a language change) and hidden pages are followed.
  sheets[2]->SetCaption("Géométriques et déformations");
  sheets[0]->SetTabVisible(false);
  ASSERT_EQ(rows.Tabs().size(), names.size() - 1);
  EXPECT_EQ(rows.Tabs()[1]->text(), "Géométriques et déformations");
  EXPECT_TRUE(rows.Tabs()[1]->isChecked());
  rows.Tabs()[0]->click();
  EXPECT_EQ(pages.ActivePageIndex(), 1);
  checkFits(300);
  form.hide();
}

TEST_F(ControlsTest, ComponentsByNameInOwnershipOrder) {
  auto* panel = new TPanel(&form, QStringLiteral("StartPanel"), &form);
  auto* label = new TLabel(&form, QStringLiteral("Label66"), panel);
  auto* button = new TButton(&form, QStringLiteral("Button1"), panel);
  auto* timer = new TTimer(&form, QStringLiteral("Tima"), 100, false);
  TMainMenu menu(&form, QStringLiteral("MainMenu1"));
  auto* item = new TMenuItem(&form, QStringLiteral("NedFiles"), QStringLiteral("Недавние файлы"));

  QStringList names;
  for (TComponent* c : form.ComponentList()) names.append(c->Name());
  EXPECT_EQ(names, QStringList({"StartPanel", "Label66", "Button1", "Tima", "MainMenu1", "NedFiles"}));
  EXPECT_EQ(form.FindComponent(QStringLiteral("label66")), label);
  EXPECT_EQ(label->objectName(), QStringLiteral("Label66"));
  EXPECT_EQ(form.findChild<QObject*>(QStringLiteral("NedFiles")), item);

  // Caption and Hint by name; properties a component lacks are refused.
  struct Case {
    TComponent* c;
    const char* prop;
    bool exists;
  };
  const Case cases[] = {
      {label, "Caption", true}, {label, "hint", true},  {button, "CAPTION", true},
      {item, "Caption", true},  {item, "Hint", true},   {timer, "Caption", false},
      {&form, "Caption", true}, {&menu, "Hint", false}, {label, "Colour", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c->Name().toStdString() + "." + c.prop);
    const QString value = QStringLiteral("T ") + QString::fromUtf8(c.prop);
    EXPECT_EQ(c.c->SetStrProp(QString::fromUtf8(c.prop), value), c.exists);
    EXPECT_EQ(c.c->GetStrProp(QString::fromUtf8(c.prop)), c.exists ? std::optional(value) : std::nullopt);
  }
  EXPECT_EQ(label->text(), QStringLiteral("T Caption"));
  EXPECT_EQ(item->text(), QStringLiteral("T Caption"));
  EXPECT_EQ(form.windowTitle(), QStringLiteral("T Caption"));

  // A short|long hint: the tool tip shows the short part.
  button->SetHint(QStringLiteral("Open|Open a photo from disk"));
  EXPECT_EQ(button->toolTip(), QStringLiteral("Open"));
  EXPECT_EQ(button->statusTip(), QStringLiteral("Open a photo from disk"));

  delete label;  // a freed component leaves its owner's list
  EXPECT_EQ(form.FindComponent(QStringLiteral("Label66")), nullptr);
  EXPECT_EQ(form.ComponentCount(), 5);
}

TEST_F(ControlsTest, VisibleIsTheControlsOwnFlag) {
  TLabel label(&form, QStringLiteral("Label1"), &form);
  EXPECT_FALSE(form.isVisible());
  EXPECT_TRUE(label.Visible());  // the window is hidden, the label is not
  label.SetVisible(false);
  EXPECT_FALSE(label.Visible());
}

TEST_F(ControlsTest, MenuItemsClickCheckAndNest) {
  TMainMenu menu(&form, QStringLiteral("MainMenu1"));
  TMenuItem help(&form, QStringLiteral("mnHelp"), QStringLiteral("Помощь"));
  TMenuItem forum(&form, QStringLiteral("ForumMen"), QStringLiteral("Задать вопрос на форуме"));
  TMenuItem sep(&form, QStringLiteral("N41"), QStringLiteral("-"));
  menu.Add(&help);
  help.Add(&forum);
  help.Insert(0, &sep);
  EXPECT_EQ(help.Count(), 2);
  EXPECT_EQ(help.Items(0), &sep);
  EXPECT_EQ(forum.Parent(), &help);
  EXPECT_TRUE(sep.isSeparator());
  EXPECT_EQ(help.SubMenu()->actions(), QList<QAction*>({&sep, &forum}));

  forum.OnClick = Log();
  forum.SetChecked(true);  // from code: no click
  EXPECT_TRUE(fired.isEmpty());
  forum.trigger();  // the user's click fires but does not toggle
  EXPECT_EQ(fired, QStringList({"ForumMen"}));
  EXPECT_TRUE(forum.Checked());
  EXPECT_TRUE(forum.isChecked());
  forum.AutoCheck = true;
  forum.trigger();
  EXPECT_FALSE(forum.Checked());

  forum.SetShortCut(QKeySequence(QStringLiteral("Ctrl+N")));
  EXPECT_TRUE(forum.text().endsWith(QStringLiteral("\tCtrl+N")));
  EXPECT_EQ(forum.Caption(), QStringLiteral("Задать вопрос на форуме"));
  forum.SetVisible(false);
  EXPECT_FALSE(forum.Visible());
}

TEST_F(ControlsTest, HiddenMenuItemsKeepTheirShortcutDisabledOnesDoNot) {
  TMenuItem item(&form, QStringLiteral("N16"), QStringLiteral("Новый проект"));
  item.SetShortCut(QKeySequence(QStringLiteral("Ctrl+N")));
  item.SetVisible(false);
  item.OnClick = Log();
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  QTest::keyClick(&form, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(fired, QStringList({"N16"}));
  item.SetEnabled(false);
  QTest::keyClick(&form, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(fired.size(), 1);
  form.hide();
}

TEST_F(ControlsTest, TimerFiresWhileEnabled) {
  TTimer timer(&form, QStringLiteral("Tima"), 10, true);
  QEventLoop loop;
  int ticks = 0;
  timer.OnTimer = [&](QObject* sender) {
    EXPECT_EQ(sender, &timer);
    ++ticks;
    timer.SetEnabled(false);  // a one-shot timer, as start-up uses it
    QTimer::singleShot(60, &loop, &QEventLoop::quit);  // room for a wrong second tick
  };
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  loop.exec();
  EXPECT_EQ(ticks, 1);
  EXPECT_FALSE(timer.Enabled());
}

TEST_F(ControlsTest, PagesAndStatusPanels) {
  TPageControl pages(&form, QStringLiteral("PageControl1"), &form);
  pages.OnChange = Log();
  TTabSheet general(&form, QStringLiteral("TabSheet1"), &pages);
  TTabSheet favourites(&form, QStringLiteral("TabSheet2"), &pages);
  general.SetCaption(QStringLiteral("Общие"));
  favourites.SetTabVisible(false);
  EXPECT_EQ(pages.PageCount(), 2);
  EXPECT_EQ(pages.tabText(0), QStringLiteral("Общие"));
  EXPECT_FALSE(pages.isTabVisible(1));
  pages.SetActivePage(&favourites);
  EXPECT_EQ(pages.ActivePage(), &favourites);
  EXPECT_TRUE(fired.isEmpty());  // switching from code is not the user's switch

  TStatusBar status(&form, QStringLiteral("StatusBar1"), &form);
  status.AddPanel(200);
  status.AddPanel();
  status.SetPanelText(0, QStringLiteral("Новый проект"));
  EXPECT_EQ(status.PanelText(0), QStringLiteral("Новый проект"));
  EXPECT_THROW(status.SetPanelText(2, QStringLiteral("x")), std::exception);
}
