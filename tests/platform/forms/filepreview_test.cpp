// The file dialogs' preview hook: the scripted service hands the provider to the test, and
// the real dialog (built, never run) carries a pane that follows the current file.
#include "fixture.h"

#include "platform/forms/dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QLineEdit>
#include <QTemporaryDir>

#include <stdexcept>

namespace {

// A 400 x 100 picture and the file's name; throws for files named bad*.
TFilePreview FakePreview(const QString& path) {
  // Only the name decides the answer; the file is never opened. The one-byte files made by Touch
  // are therefore enough, and a folder or a missing file would get a picture from here too, which
  // the pane tests rely on.
  const QString name = QFileInfo(path).fileName();
  if (name.startsWith(QStringLiteral("bad"))) throw std::runtime_error("unreadable");
  QImage image(400, 100, QImage::Format_RGB32);
  image.fill(Qt::red);
  return {image, name};
}

// ASSERT_TRUE leaves only this function, so after a failed open SetUp goes on with the test
// already marked as failed.
void Touch(const QString& path) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("x");
}

// Gives each test a fresh folder with one entry for each outcome of the pane: a.txt has a preview,
// bad.txt makes the provider throw, and sub is a folder.
class FilePreviewTest : public FormsTest {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    Touch(dir.filePath(QStringLiteral("a.txt")));
    Touch(dir.filePath(QStringLiteral("bad.txt")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
  }
  QTemporaryDir dir;
};

TEST_F(FilePreviewTest, ScriptedDialogsAnswerAsBeforeAndExposeTheProvider) {
  TOpenDialog open(nullptr, QStringLiteral("Open"));
  open.Preview = FakePreview;
  // The answer has to be queued before Execute, which takes it within the call; one left over
  // fails the test in the fixture's destructor.
  script->QueueFileName(dir.filePath(QStringLiteral("a.txt")));
  ASSERT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName, dir.filePath(QStringLiteral("a.txt")));

  TSaveDialog save(nullptr, QStringLiteral("Save"));  // no preview
  script->QueueFileNames({QStringLiteral("/tmp/x.png")});
  ASSERT_TRUE(save.Execute());
  EXPECT_EQ(save.FileName, QStringLiteral("/tmp/x.png"));

  ASSERT_EQ(script->Asked().size(), 2u);
  const TQuestion& asked = script->Asked()[0];
  ASSERT_TRUE(bool(asked.preview));
  // The script only records the provider and the test calls it here, so the picture still has its
  // full size. Fitting is the pane's work, checked further down.
  const TFilePreview p = asked.preview(open.FileName);
  EXPECT_EQ(p.text, QStringLiteral("a.txt"));
  EXPECT_EQ(p.image.size(), QSize(400, 100));
  EXPECT_FALSE(bool(script->Asked()[1].preview));
}

TEST(QtNameFiltersTest, MasksShownInTheDescriptionAreNotRepeated) {
  const QString filter = QStringLiteral(
      "TIFF Bitmap (*.tif;*.tiff)|*.tif;*.tiff|PNG (*.png)|*.png|Some (*.jpg)|*.jpg;*.jpeg|All files|*.*");
  // The first description already shows its own masks, so it gets no second list and only the
  // semicolons become spaces. "Some (*.jpg)" shows fewer masks than the filter holds, so the full
  // list is added after it.
  EXPECT_EQ(QtNameFilters(filter), QStringList({"TIFF Bitmap (*.tif *.tiff)", "PNG (*.png)",
                                                "Some (*.jpg) (*.jpg *.jpeg)", "All files (*.*)"}));
}

TEST_F(FilePreviewTest, RealDialogWithoutProviderHasNoPane) {
  TFileDialogRequest r;
  r.initialDir = dir.path();
  QFileDialog dialog;
  SetUpFileDialog(dialog, r);
  EXPECT_EQ(FilePreviewPaneOf(dialog), nullptr);
}

TEST_F(FilePreviewTest, PaneFollowsTheCurrentFileAndClearsForFoldersAndFailures) {
  TFileDialogRequest r;
  r.title = QStringLiteral("Open");
  r.filter = QStringLiteral("Text|*.txt|All files|*.*");
  r.initialDir = dir.path();
  r.preview = FakePreview;
  QFileDialog dialog;
  SetUpFileDialog(dialog, r);
  EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
  auto* pane = FilePreviewPaneOf(dialog);
  ASSERT_NE(pane, nullptr);
  EXPECT_TRUE(pane->Picture().isNull());

  // The list's current file, as the user moves through it.
  auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
  ASSERT_NE(list, nullptr);
  // The index set below must come from the list's own model. The cast gives null if a proxy model
  // stands between the two.
  auto* model = qobject_cast<QFileSystemModel*>(list->model());
  ASSERT_NE(model, nullptr);
  const QModelIndex a = model->index(dir.filePath(QStringLiteral("a.txt")));
  ASSERT_TRUE(a.isValid());
  list->setCurrentIndex(a);
  EXPECT_EQ(pane->Text(), QStringLiteral("a.txt"));
  // 400 x 100 is halved on both sides, which keeps the 4:1 shape.
  EXPECT_EQ(pane->Picture().size(), QSize(200, 50));  // fitted into the box

  // FakePreview would answer for this path with a picture and the text "sub", so an empty pane
  // shows that its answer is not used for folders.
  emit dialog.currentChanged(dir.filePath(QStringLiteral("sub")));
  EXPECT_TRUE(pane->Picture().isNull());
  EXPECT_TRUE(pane->Text().isEmpty());

  // Fill the pane again first; otherwise the emptiness after bad.txt could be left over from the
  // folder.
  emit dialog.currentChanged(dir.filePath(QStringLiteral("a.txt")));
  EXPECT_EQ(pane->Text(), QStringLiteral("a.txt"));
  emit dialog.currentChanged(dir.filePath(QStringLiteral("bad.txt")));  // provider throws
  EXPECT_TRUE(pane->Picture().isNull());
  EXPECT_TRUE(pane->Text().isEmpty());
}

TEST_F(FilePreviewTest, SaveDialogPreviewsTheNamedFileWhenItExists) {
  TFileDialogRequest r;
  r.save = true;
  r.initialDir = dir.path();
  r.fileName = QStringLiteral("a.txt");
  r.preview = FakePreview;
  QFileDialog dialog;
  SetUpFileDialog(dialog, r);
  auto* pane = FilePreviewPaneOf(dialog);
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->Text(), QStringLiteral("a.txt"));  // the initial name
  auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  // The name is not in the folder, yet FakePreview would answer for it, so the pane must have
  // checked that the file exists. setText emits textChanged but not textEdited; a pane listening
  // to the latter alone would miss this.
  edit->setText(QStringLiteral("new.txt"));
  EXPECT_TRUE(pane->Text().isEmpty());
  EXPECT_TRUE(pane->Picture().isNull());
  edit->setText(QStringLiteral("a.txt"));
  EXPECT_EQ(pane->Text(), QStringLiteral("a.txt"));
  edit->clear();
  EXPECT_TRUE(pane->Text().isEmpty());
}

TEST(QtNameFiltersTest, ExtensionsOfANameFilter) {
  // Extensions come out without the dot and in lower case.
  EXPECT_EQ(NameFilterExtensions(QStringLiteral("TIFF Bitmap (*.tif *.TIFF)")), QStringList({"tif", "tiff"}));
  EXPECT_EQ(NameFilterExtensions(QStringLiteral("Some (*.jpg) (*.jpg *.jpeg)")), QStringList({"jpg", "jpeg"}));
  // A mask that fits every file names no extension, so the list is empty, just as for a filter
  // with no masks.
  EXPECT_TRUE(NameFilterExtensions(QStringLiteral("All files (*.*)")).isEmpty());
  EXPECT_TRUE(NameFilterExtensions(QStringLiteral("No masks")).isEmpty());
}

// The user picks another type in a save dialog: the suffix for a bare name and the
// extension of a typed name follow it.
TEST_F(FilePreviewTest, SaveDialogFollowsTheTypeThePersonPicks) {
  TFileDialogRequest r;
  r.save = true;
  r.initialDir = dir.path();
  r.filter = QStringLiteral("TIFF (*.tif;*.tiff)|*.tif;*.tiff|BMP (*.bmp)|*.bmp|PNG (*.png)|*.png");
  // Counts from 1, so 2 is BMP, while the combo box counts from 0: pick(2) is PNG and pick(0) is
  // TIFF.
  r.filterIndex = 2;
  r.defaultExt = QStringLiteral("bmp");
  r.fileName = QStringLiteral("photo.bmp");
  r.preview = FakePreview;
  QFileDialog dialog;
  SetUpFileDialog(dialog, r);
  auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
  auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(edit, nullptr);
  // setCurrentIndex alone does not emit activated or textActivated, which Qt keeps for a choice
  // made by the user, so both are emitted by hand.
  auto pick = [combo](int index) {
    combo->setCurrentIndex(index);
    emit combo->activated(index);
    emit combo->textActivated(combo->itemText(index));
  };
  EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("bmp"));
  pick(2);
  EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("png"));
  EXPECT_EQ(edit->text(), QStringLiteral("photo.png"));
  edit->setText(QStringLiteral("bare"));
  pick(0);
  // Of the two masks *.tif and *.tiff the first gives the suffix.
  EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("tif"));
  EXPECT_EQ(edit->text(), QStringLiteral("bare"));
  ASSERT_EQ(dialog.selectedFiles().size(), 1);
  // The edit keeps the bare name; the suffix is added only when the dialog is asked for its files.
  EXPECT_EQ(QFileInfo(dialog.selectedFiles().front()).fileName(), QStringLiteral("bare.tif"));
}

}  // namespace
