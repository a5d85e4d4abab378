/*
 * Checks how windows, buttons, message boxes, dialogs, cursors and window placement behave as a
 * program sees them. Most tests queue answers in the fixture's script and then ask the question;
 * the script answers within that call and records the question in Asked, in the order asked. Tests
 * of the real modal loop take the script out with SetModalService(nullptr), act through timers
 * started before the blocking call, and put the script back afterwards. The placement tests at the
 * end compare plain rectangles and need no window.
 */
#include "fixture.h"
#include "platform/forms/controls.h"
#include "platform/forms/dialogbuttons.h"
#include "platform/forms/cursors.h"
#include "platform/forms/dialogs.h"
#include "platform/forms/platformtexts.h"
#include "platform/rtl/paths.h"
#include "platform/rtl/sysutils.h"

#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <climits>
#include <new>
#include <stdexcept>

namespace {

// A small settings-like window: three radio buttons, OK and Cancel.
class TSettingsForm : public TForm {
public:
  // The name given here is what a queued modal answer is matched with, ignoring case: both "setta"
  // and "Setta" find this form.
  TSettingsForm() : TForm(QStringLiteral("Setta")) {
    chAs = new TRadioButton(this, QStringLiteral("chAs"), this);
    chNow = new TRadioButton(this, QStringLiteral("chNow"), this);
    Ok = new TButton(this, QStringLiteral("Button3"), this);
    Ok->ModalResult = mrOk;
    Cancel = new TButton(this, QStringLiteral("Button2"), this);
    Cancel->ModalResult = mrCancel;
    OnShow = [this](QObject*) { log.append(QStringLiteral("show")); };
    OnActivate = [this](QObject*) { log.append(QStringLiteral("activate")); };
    // Logged apart from OnActivate, so that a window activation event can be told from the start
    // of a showing.
    OnFocusActivate = [this](QObject*) { log.append(QStringLiteral("focus")); };
    OnCloseQuery = [this](QObject*, bool& canClose) {
      log.append(QStringLiteral("closequery"));
      // The question is logged before the answer is given, so a refused close leaves "closequery"
      // in the log without a "close" after it.
      canClose = allowClose;
    };
    OnClose = [this](QObject*, TCloseAction&) { log.append(QStringLiteral("close")); };
  }
  TRadioButton* chAs;
  TRadioButton* chNow;
  TButton* Ok;
  TButton* Cancel;
  QStringList log;
  // Read at each close question, so a test may change it while the form is being shown.
  bool allowClose = true;
};

using WindowsTest = FormsTest;

}  // namespace

TEST_F(WindowsTest, ActivateRunsOncePerShowingNotOnFocusChanges) {
  TSettingsForm form;
  form.Show();
  // The events are sent by hand, so the two "focus" entries do not depend on a window manager.
  QEvent activate(QEvent::WindowActivate);
  QCoreApplication::sendEvent(&form, &activate);
  QCoreApplication::sendEvent(&form, &activate);
  form.Hide();
  form.Show();
  // Hiding ends a showing, so the second Show logs "activate" again. Hide itself asks no close
  // question and logs nothing.
  EXPECT_EQ(form.log, QStringList({"show", "activate", "focus", "focus", "show", "activate"}));
  form.Hide();
}

TEST_F(WindowsTest, ScriptedModalSetsControlsAndClosesWithTheButtonsResult) {
  TSettingsForm form;
  form.SetCaption(QStringLiteral("Настройки программы"));
  // The callback runs while ShowModal is showing the form. Its click on Ok ends the showing with
  // mrOk, which wins over the queued mrCancel; the queued result counts only when the callback
  // sets none.
  script->QueueModal(QStringLiteral("setta"), mrCancel, [](TForm& f) {
    // The cast holds because the form shown under this name is the TSettingsForm above.
    auto& s = static_cast<TSettingsForm&>(f);
    EXPECT_TRUE(s.isVisible());
    s.chNow->SetChecked(true);
    s.Ok->Click();
  });
  script->QueueModal(QStringLiteral("Setta"), mrCancel);  // no script: the queued result
  EXPECT_EQ(form.ShowModal(), mrOk);
  EXPECT_TRUE(form.chNow->Checked());
  EXPECT_FALSE(form.isVisible());
  EXPECT_FALSE(form.InModal());
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(form.log, QStringList({"show", "activate", "closequery", "close",  //
                                   "show", "activate", "closequery", "close"}));
  ASSERT_EQ(script->Asked().size(), 2u);
  // For a window the recorded text is the form's name, and the title is its caption.
  EXPECT_EQ(script->Asked()[0].text, QStringLiteral("Setta"));
  EXPECT_EQ(script->Asked()[0].title, QStringLiteral("Настройки программы"));
}

TEST_F(WindowsTest, ScriptedUnexpectedQuestionsAreReported) {
  TScriptedModalService quiet;  // reports to a list instead of failing this test
  QStringList reports;
  quiet.OnUnexpected = [&](const QString& what) { reports.append(what); };
  // The service is handed over as a pointer to a local object, so the fixture's script has to be
  // back in place before this test returns. That is done ahead of the ASSERT below, which could
  // return early.
  SetModalService(&quiet);

  TSettingsForm form;
  EXPECT_EQ(form.ShowModal(), mrCancel);  // nothing queued
  quiet.QueueMessage(mrYes);
  EXPECT_EQ(form.ShowModal(), mrCancel);  // a message answer for a window
  // Drops whatever is still queued, so that an answer which did not fit cannot reach the next
  // case.
  quiet.Clear();
  quiet.QueueModal(QStringLiteral("Other"), mrOk);
  form.ShowModal();  // the wrong window
  quiet.Clear();
  form.allowClose = false;
  quiet.QueueModal(QStringLiteral("Setta"), mrOk);
  EXPECT_EQ(form.ShowModal(), mrNone);  // refused to close
  quiet.QueueMessage(mrOk);
  EXPECT_EQ(MessageBox(QStringLiteral("Сохранить изменения?"), QStringLiteral("Lumerel"), MB_YESNOCANCEL),
            mrCancel);  // OK is not a button of that box
  // With no usable answer a box falls back to a refusal it can give: mrCancel where it has a
  // Cancel button, as above, and mrNo for Yes and No alone.
  EXPECT_EQ(MessageBox(QStringLiteral("again"), QString(), MB_YESNO), mrNo);  // nothing queued

  SetModalService(script.get());
  // One report for each case: nothing queued, a message answer for a window, the wrong window, the
  // refused close, a button the box lacks, and nothing queued for a box.
  ASSERT_EQ(reports.size(), 6);
  EXPECT_TRUE(reports[0].contains(QStringLiteral("no answer")));
  EXPECT_TRUE(reports[1].contains(QStringLiteral("message box")));
  EXPECT_TRUE(reports[2].contains(QStringLiteral("\"Other\"")));
  EXPECT_TRUE(reports[3].contains(QStringLiteral("refused")));
  EXPECT_TRUE(reports[4].contains(QStringLiteral("Сохранить изменения?")));
}

TEST_F(WindowsTest, MessageBoxesAndFileDialogsAreAnsweredAndRecorded) {
  // Answers are used in the order queued: Yes for MessageBox, OK for ShowMessage, No for
  // MessageDlg.
  script->QueueMessage(mrYes);
  script->QueueMessage(mrOk);
  script->QueueMessage(mrNo);
  EXPECT_EQ(MessageBox(QStringLiteral("Сохранить изменения?"), QStringLiteral("Lumerel"),
                       MB_YESNOCANCEL | MB_ICONQUESTION),
            IDYES);
  ShowMessage(QStringLiteral("Недавних файлов пока нет"));
  EXPECT_EQ(MessageDlg(QStringLiteral("Удалить?"), TMsgDlgType::mtConfirmation, mbYesNo), mrNo);
  EXPECT_EQ(script->MessageTexts(),
            QStringList({"Сохранить изменения?", "Недавних файлов пока нет", "Удалить?"}));
  const TQuestion& first = script->Asked()[0];
  EXPECT_EQ(first.title, QStringLiteral("Lumerel"));
  EXPECT_EQ(first.icon, TMsgIcon::Question);
  EXPECT_EQ(first.buttons, std::vector<TModalResult>({mrYes, mrNo, mrCancel}));

  TForm owner(QStringLiteral("MainForm"));
  TSaveDialog save(&owner, QStringLiteral("SaveMC"));
  save.Filter = QStringLiteral("JPEG|*.jpg;*.jpeg|PNG|*.png");
  save.FilterIndex = 1;
  save.FileName = QStringLiteral("old.jpg");
  // The second argument is the filter the user is taken to have picked. Filters count from 1, so
  // FilterIndex goes from 1 (JPEG) to 2 (PNG).
  script->QueueFileName(QStringLiteral("/tmp/new.png"), 2);
  script->QueueFileCancel();
  EXPECT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName, QStringLiteral("/tmp/new.png"));
  EXPECT_EQ(save.FilterIndex, 2);
  EXPECT_FALSE(save.Execute());
  EXPECT_EQ(save.FileName, QStringLiteral("/tmp/new.png"));  // a cancel keeps the name
  // The three messages hold places 0 to 2, so the first save dialog is at 3.
  EXPECT_EQ(script->Asked()[3].kind, TQuestion::Kind::SaveFile);
  EXPECT_EQ(script->Asked()[3].filter, save.Filter);
  // The record keeps the name as it stood when the dialog was asked, although Execute has since
  // changed save.FileName.
  EXPECT_EQ(script->Asked()[3].fileName, QStringLiteral("old.jpg"));

  TColorDialog colour(&owner, QStringLiteral("ColorDialog1"));
  script->QueueColor(clRed);
  EXPECT_TRUE(colour.Execute());
  EXPECT_EQ(colour.Color, clRed);

  EXPECT_EQ(QtNameFilters(save.Filter), QStringList({"JPEG (*.jpg *.jpeg)", "PNG (*.png)"}));
}

// The platform's own texts are English until the program hands over its language's texts by
// key; errors are shown as the program's hook words them.
TEST_F(WindowsTest, PlatformTextsAndErrorTextsFollowTheProgram) {
  // The texts and the hook outlive the test, so a destructor takes them back even when an ASSERT
  // returns early.
  struct Restore {
    ~Restore() {
      SetPlatformTexts({});
      SetExceptionTextHook(nullptr);
    }
  } restore;
  script->QueueMessage(mrNo);
  MessageDlg(QStringLiteral("?"), TMsgDlgType::mtConfirmation, mbYesNo);
  SetPlatformTexts({{"dlg_Confirm", "Подтверждение"}, {"dlg_Warning", ""}});
  script->QueueMessage(mrNo);
  MessageDlg(QStringLiteral("?"), TMsgDlgType::mtConfirmation, mbYesNo);
  script->QueueMessage(mrOk);
  MessageDlg(QStringLiteral("!"), TMsgDlgType::mtWarning, mbOK);  // an empty text keeps the English one
  ASSERT_EQ(script->Asked().size(), 3u);
  // The first title was recorded before the texts were handed over, and stays English.
  EXPECT_EQ(script->Asked()[0].title, "Confirm");
  EXPECT_EQ(script->Asked()[1].title, "Подтверждение");
  EXPECT_EQ(script->Asked()[2].title, "Warning");

  // An empty string from the hook means that it has no wording for this error, and the exception's
  // own text is used.
  SetExceptionTextHook([](const std::exception& e) {
    return dynamic_cast<const std::bad_alloc*>(&e) ? QStringLiteral("Недостаточно памяти") : QString();
  });
  EXPECT_EQ(ExceptionText(std::bad_alloc()), "Недостаточно памяти");
  EXPECT_EQ(ExceptionText(std::runtime_error("plain")), "plain");  // the hook gives nothing: the own text
  EXPECT_EQ(ExceptionText(Exception(QStringLiteral("Файл не найден"))), "Файл не найден");
  TForm form(QStringLiteral("MainForm"));
  TButton button(&form, QStringLiteral("Button1"), &form);
  button.OnClick = [](QObject*) { throw std::bad_alloc(); };
  script->QueueMessage(mrOk);
  // The handler's exception does not come out of Click. It ends in a message box, worded by the
  // same hook.
  button.Click();
  EXPECT_EQ(script->MessageTexts().last(), "Недостаточно памяти");
}

TEST_F(WindowsTest, HandlerExceptionsAreShownAndTheProgramCarriesOn) {
  TForm form(QStringLiteral("MainForm"));
  TButton button(&form, QStringLiteral("Button1"), &form);
  TCheckBox box(&form, QStringLiteral("CheckBox1"), &form);
  int after = 0;
  button.OnClick = [](QObject*) { throw Exception(QStringLiteral("Файл не найден")); };
  box.OnClick = [&](QObject*) {
    ++after;
    throw std::runtime_error("plain error");
  };
  // One answer for each of the three errors to come: the button, the check box and the thrown
  // event.
  script->QueueMessage(mrOk);
  script->QueueMessage(mrOk);
  script->QueueMessage(mrOk);
  button.Click();
  // SetChecked runs OnClick. The box stays checked although the handler throws, and the handler
  // runs once.
  box.SetChecked(true);
  EXPECT_TRUE(box.Checked());
  EXPECT_EQ(after, 1);

  // An exception escaping any other event is caught by the application object.
  struct Thrower : QObject {
    bool event(QEvent*) override { throw std::logic_error("from an event"); }
  } thrower;
  QEvent e(QEvent::User);
  // sendEvent passes through the application object's notify, the same way as events from the
  // running loop.
  QCoreApplication::sendEvent(&thrower, &e);

  EXPECT_EQ(script->MessageTexts(), QStringList({"Файл не найден", "plain error", "from an event"}));
  EXPECT_EQ(script->Asked()[0].icon, TMsgIcon::Error);

  // A close question that fails keeps the window open: nothing is discarded.
  form.OnCloseQuery = [](QObject*, bool& canClose) {
    // Consent is given before the throw, so it must be the exception that keeps the window open.
    canClose = true;
    throw Exception(QStringLiteral("Не удалось сохранить"));
  };
  form.Show();
  script->QueueMessage(mrOk);
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  // With the question out of the way the close gets as far as OnClose, where an exception keeps
  // the window open as well.
  form.OnCloseQuery = nullptr;
  form.OnClose = [](QObject*, TCloseAction&) { throw Exception(QStringLiteral("close")); };
  script->QueueMessage(mrOk);
  EXPECT_FALSE(form.close());
  EXPECT_TRUE(form.isVisible());
  form.OnClose = nullptr;
  EXPECT_TRUE(form.close());
}

TEST_F(WindowsTest, RealModalLoopEndsOnModalResultAfterCloseQuery) {
  SetModalService(nullptr);  // the interactive service, driven by timers
  TSettingsForm form;
  form.allowClose = false;
  // ShowModal blocks, so the steps are set up beforehand; the timer fires once the modal loop
  // runs. With the form as its context the timer cannot fire after the form is gone.
  QTimer::singleShot(0, &form, [&] {
    form.Ok->Click();  // refused by OnCloseQuery: the showing goes on
    // A second timer lets the loop deal with the refused result first. By then ModalResult is back
    // at mrNone, and the form is still up.
    QTimer::singleShot(0, &form, [&] {
      EXPECT_EQ(form.ModalResult(), mrNone);
      form.allowClose = true;
      form.Close();  // the close button: mrCancel
    });
  });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_FALSE(form.isVisible());
  // One question for the refused Ok and one for the Close that went through.
  EXPECT_EQ(form.log.count(QStringLiteral("closequery")), 2);
  SetModalService(script.get());
}

// The child's exit code tells what happened: 1 if closing the other window ended the program, 2 if
// closing the main window did not or if Run gave something other than 0, and 0 if all went well.
// Run is called after the end, so it has to return instead of waiting for events.
TEST_F(WindowsTest, ClosingTheMainWindowEndsTheProgram) {
  // Runs in a child process: ending the program cannot be undone in this one.
  EXPECT_EXIT(
      {
        TApplication* app = Application();
        TForm other(QStringLiteral("Other"));
        other.Show();
        other.Close();  // another window closing changes nothing
        if (app->Terminated()) std::exit(1);
        app->MainForm()->Show();
        app->MainForm()->Close();
        std::exit(app->Terminated() && app->Run() == 0 ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

TEST_F(WindowsTest, EscapeAndEnterClickTheCancelAndDefaultButtons) {
  TSettingsForm form;
  form.Ok->Default = true;
  form.Cancel->Cancel = true;
  // mrNone is queued so that the result can only come from the key. The key goes to the form and
  // not to a button, so the form has to find the button marked Cancel or Default.
  script->QueueModal(QStringLiteral("Setta"), mrNone, [](TForm& f) {
    QTest::keyClick(&f, Qt::Key_Escape);
  });
  script->QueueModal(QStringLiteral("Setta"), mrNone, [](TForm& f) {
    QTest::keyClick(&f, Qt::Key_Return);
  });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(form.ShowModal(), mrOk);
}

TEST_F(WindowsTest, DialogButtonPairAnswersByKeyOrLeavesTheAnswerToItsHandlers) {
  TForm form(QStringLiteral("Dlg"));
  const TDialogButtons pair = MakeDialogButtons(&form, &form);
  // The buttons are registered with the form under fixed names and can be looked up by them.
  EXPECT_EQ(form.FindComponent(QStringLiteral("btbtnOK")), pair.OK);
  EXPECT_EQ(form.FindComponent(QStringLiteral("btbtnCancel")), pair.Cancel);
  EXPECT_EQ(pair.OK->Caption(), QStringLiteral("OK"));
  EXPECT_EQ(pair.Cancel->Caption(), QString::fromUtf8("Отмена"));
  // The key is captured by value, because the callbacks run in ShowModal, after the loop variable
  // is gone.
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return})
    script->QueueModal(QStringLiteral("Dlg"), mrNone, [key](TForm& f) { QTest::keyClick(&f, key); });
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_EQ(form.ShowModal(), mrOk);

  // Without results of their own the buttons end nothing: their handlers decide.
  TForm own(QStringLiteral("Own"));
  const TDialogButtons handled = MakeDialogButtons(&own, &own, mrNone, mrNone);
  int clicks = 0;
  handled.OK->OnClick = [&](QObject*) {
    // The first click sets no result, so the form must still be open for the second Return, which
    // ends it with mrYes.
    if (++clicks == 2) own.SetModalResult(mrYes);
  };
  script->QueueModal(QStringLiteral("Own"), mrAbort, [](TForm& f) {
    QTest::keyClick(&f, Qt::Key_Return);
    EXPECT_EQ(f.ModalResult(), mrNone);
    QTest::keyClick(&f, Qt::Key_Return);
  });
  EXPECT_EQ(own.ShowModal(), mrYes);
  EXPECT_EQ(clicks, 2);
}

TEST_F(WindowsTest, RealMessageBoxGivesTheClickedButtonOrTheEscapeAnswer) {
  SetModalService(nullptr);
  // Has to be called before each MessageBox, which blocks: the timer fires inside the box's own
  // loop, where the box is the active modal widget. The button is captured by value, as answerWith
  // has returned by then.
  const auto answerWith = [](QMessageBox::StandardButton button) {
    QTimer::singleShot(0, [button] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->text(), QStringLiteral("Сохранить изменения?"));
      EXPECT_EQ(box->windowTitle(), QStringLiteral("Lumerel"));
      // NoButton stands for closing the box without a button. The box then answers with its
      // Cancel, hence IDCANCEL below.
      if (button == QMessageBox::NoButton) box->reject();  // the close button
      else box->button(button)->click();
    });
  };
  const int flags = MB_YESNOCANCEL | MB_ICONQUESTION;
  answerWith(QMessageBox::No);
  EXPECT_EQ(MessageBox(QStringLiteral("Сохранить изменения?"), QStringLiteral("Lumerel"), flags), IDNO);
  answerWith(QMessageBox::Yes);
  EXPECT_EQ(MessageBox(QStringLiteral("Сохранить изменения?"), QStringLiteral("Lumerel"), flags), IDYES);
  answerWith(QMessageBox::NoButton);
  EXPECT_EQ(MessageBox(QStringLiteral("Сохранить изменения?"), QStringLiteral("Lumerel"), flags), IDCANCEL);
  SetModalService(script.get());
}

TEST_F(WindowsTest, CursorTableAndPictures) {
  const std::vector<int>& ids = CursorIds();
  // 250 to 398 spans 149 numbers, so a table of 124 has gaps. The first loop below checks some ids
  // that are present, the second some that are missing from within the span.
  ASSERT_EQ(ids.size(), 124u);
  EXPECT_EQ(ids.front(), 250);
  EXPECT_EQ(ids.back(), 398);
  for (int id : {252, 253, 283, 284, 313, 317, 321, 326, 371, 374})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
  for (int id : {257, 267, 289, 300, 311, 314, 331, 361, 388})
    EXPECT_EQ(std::find(ids.begin(), ids.end(), id), ids.end()) << id;

  QTemporaryDir folder;
  QDir(folder.path()).mkdir(QStringLiteral("Cursors"));
  QImage picture(32, 24, QImage::Format_ARGB32);
  picture.fill(Qt::black);
  // The id is taken from the file's name, so this picture belongs to cursor 317.
  ASSERT_TRUE(picture.save(folder.filePath(QStringLiteral("Cursors/317.png"))));
  // The folder is needed only while registering. It is reset straight after, and the picture stays
  // available below.
  SetProgramFolder(folder.path());
  EXPECT_EQ(RegisterCursors(), 1);
  SetProgramFolder(QString());

  ASSERT_TRUE(ScreenCursors().HasImage(317));
  const QCursor zoom = ScreenCursors().Cursor(317);
  EXPECT_EQ(zoom.shape(), Qt::BitmapCursor);
  // The hot spot is the middle of the picture: 32 / 2 = 16 and 24 / 2 = 12.
  EXPECT_EQ(zoom.hotSpot(), QPoint(16, 12));
  EXPECT_FALSE(ScreenCursors().HasImage(252));
  // An id without a picture still gives a usable cursor, the arrow.
  EXPECT_EQ(ScreenCursors().Cursor(252).shape(), Qt::ArrowCursor);
  EXPECT_EQ(ScreenCursors().Cursor(crHourGlass).shape(), Qt::WaitCursor);
  EXPECT_FALSE(LoadCursorImage(252, true).has_value());

  SetScreenCursor(crHourGlass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Replaces the hourglass instead of stacking on it: a single crDefault afterwards leaves no
  // override cursor at all.
  SetScreenCursor(317);
  EXPECT_EQ(QGuiApplication::overrideCursor()->hotSpot(), QPoint(16, 12));
  SetScreenCursor(crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A stored size and place are used only where the framed window lies within the screen's
// available area; anything else (the ends of the integer range, a negative size, a place
// beyond the screen, a title bar above it) gives the designed size, centred.
TEST(StoredWindowPlace, KeepsTheWindowOnTheScreen) {
  const QRect room(0, 30, 1600, 970);  // a panel above
  const QMargins frame(4, 26, 4, 4);
  const QSize minimum(200, 150), designed(800, 600);
  // With its frame the window is 808 x 630. Across, (1600 - 808) / 2 + 4 = 400; down, the free
  // height is halved below the panel and the title bar, giving 226.
  const QRect centred(400, 30 + 26 + (970 - 630) / 2, 800, 600);
  struct Case {
    const char* name;
    int left, top, width, height;
    QRect expected;
  };
  // The places are those of the client area, so the frame counts on top: 797 + 800 + 4 = 1601 is
  // one pixel too far, and a top of 40 puts the title bar at 14, above the area's 30. A size that
  // cannot be used is replaced as a whole, so 700 x 0 gives 800 x 600 with the place kept. The
  // rows with INT_MIN and INT_MAX check that adding sizes and frame does not wrap round into a
  // place that seems to fit.
  const Case cases[] = {
      {"within the screen", 130, 90, 700, 500, QRect(130, 90, 700, 500)},
      {"touching every edge", 4, 56, 1592, 940, QRect(4, 56, 1592, 940)},
      {"small: at least the minimum", 100, 100, 50, 20, QRect(100, 100, 200, 150)},
      {"ends of the integer range", INT_MIN, 0, -500, INT_MAX, centred},
      {"far beyond the screen", 4000, 3000, 800, 600, centred},
      {"title bar above the screen", 100, 40, 800, 600, centred},
      {"one pixel over the right edge", 797, 100, 800, 600, centred},
      {"too large for the screen, place kept", 10, 60, 1700, 600, QRect(10, 60, 800, 600)},
      {"zero height", 10, 60, 700, 0, QRect(10, 60, 800, 600)},
      {"size and place at the top end", INT_MAX, INT_MAX, INT_MAX, INT_MAX, centred},
  };
  // In the call after the loop the designed size is cut to what the frame leaves: 640 - 4 - 4 =
  // 632 and 480 - 26 - 4 = 450.
  for (const Case& c : cases)
    EXPECT_EQ(StoredWindowPlace(c.left, c.top, c.width, c.height, minimum, designed, room, frame), c.expected)
        << c.name;
  // A screen smaller than the designed size: the designed size bounded to it.
  EXPECT_EQ(StoredWindowPlace(INT_MIN, 0, -1, -1, minimum, designed, QRect(0, 0, 640, 480), frame),
            QRect(4, 26, 632, 450));
}

// A window is fitted into the screen's available area with its frame: reduced to the area
// (never below its minimum), then moved as little as it must; one whose minimum is larger
// than the area keeps its title bar on it.
TEST(FitWindowToRoom, ReducesAndMovesAsLittleAsItMust) {
  // The area ends at 1366 across and 24 + 744 = 768 down. Less the frame, the client area may run
  // from 4 to 1362 and from 54 to 764, at most 1358 x 710.
  const QRect room(0, 24, 1366, 744);  // a panel above
  const QMargins frame(4, 30, 4, 4);
  const QSize minimum(300, 200);
  struct Case {
    const char* name;
    QRect client;
    QRect expected;
  };
  // The size is reduced first, then the place moved. Past the right edge, 1026 + 380 = 1406 is
  // over 1362, so left becomes 1362 - 380 = 982 and the size stays. Past the bottom, top becomes
  // 764 - 400 = 364. A height of 800 is cut to 710, which leaves 54 as the only possible top.
  const Case cases[] = {
      {"within the area", QRect(100, 100, 800, 600), QRect(100, 100, 800, 600)},
      {"touching every edge", QRect(4, 54, 1358, 710), QRect(4, 54, 1358, 710)},
      {"title bar above the area", QRect(100, 30, 900, 700), QRect(100, 54, 900, 700)},
      {"past the right edge", QRect(1026, 60, 380, 250), QRect(982, 60, 380, 250)},
      {"past the bottom", QRect(200, 500, 600, 400), QRect(200, 364, 600, 400)},
      {"taller than the area", QRect(0, 0, 1200, 800), QRect(4, 54, 1200, 710)},
      {"larger both ways", QRect(-50, -50, 2000, 2000), QRect(4, 54, 1358, 710)},
      {"left of the area", QRect(-300, 200, 500, 300), QRect(4, 200, 500, 300)},
  };
  // In the call after the loop 1500 x 900 shrinks only to the minimum of 1400 x 800. That still
  // overhangs on the right and at the bottom, so the left and top edges take precedence and the
  // title bar stays within reach.
  for (const Case& c : cases) EXPECT_EQ(FitWindowToRoom(c.client, minimum, room, frame), c.expected) << c.name;
  // A minimum larger than the area: the minimum, its title bar at the area's top left.
  EXPECT_EQ(FitWindowToRoom(QRect(500, 400, 1500, 900), QSize(1400, 800), room, frame), QRect(4, 54, 1400, 800));
}
