#include "projects/greetingcards.h"

#include "platform/gr32/color32.h"
#include "platform/ieimage/iebitmap.h"
#include "platform/ieimage/ieio.h"
#include "platform/rtl/fileio.h"
#include "platform/rtl/paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstring>

namespace {

void SavePicture(const QString& path, const TIEBitmap& bmp, int quality = 95) {
  TIEBitmap copy(bmp);
  TImageEnIO io(&copy);
  io.Params.JPEG_Quality = quality;
  io.SaveToFile(path.toStdString());
}

TIEBitmap Solid(int w, int h, TRGB c) {
  TIEBitmap b(w, h);
  b.Fill(c);
  return b;
}

TIEBitmap Load(const QString& path) {
  TImageEnIO io;
  io.LoadFromFile(path.toStdString());
  return io.IEBitmap();
}

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A picture with transparency: opaque left of `edge`, transparent right of it. With `noise`
// the colours vary from pixel to pixel, so that its JPEG is large while its mask stays small.
TIEBitmap CardPicture(int w, int h, int edge, uint32_t noise) {
  TIEBitmap b(w, h);
  uint32_t seed = noise;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int i = 0; i < 3 * w; ++i) {
      seed = seed * 134775813u + 1u;
      row[i] = noise ? uint8_t(seed >> 24) : uint8_t(40 * (i % 3));
    }
  }
  TIEBitmap& alpha = b.AlphaChannel();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) alpha.ScanLine(y)[x] = x < edge ? 255 : 0;
  alpha.SetFull(false);
  return b;
}

// Writes beyond `bytes` fail for as long as the object lives, as on a disk that is full
// (with SIGXFSZ ignored the writer gets EFBIG and the process goes on).
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t bytes) {
    IgnoreFileSizeSignal();
    set_ = ::getrlimit(RLIMIT_FSIZE, &old_) == 0;
    rlimit lim = old_;
    lim.rlim_cur = bytes;
    set_ = set_ && ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
  }
  ~TFileSizeLimit() {
    if (set_) ::setrlimit(RLIMIT_FSIZE, &old_);
  }
  bool Set() const { return set_; }

private:
  rlimit old_{};
  bool set_ = false;
};

// One rule for the picker and the import: longer than two characters, no extension, no
// separator and no control character.
TEST(CardGroups, OnlyFoldersWithoutExtensionLongerThanTwoCharacters) {
  const struct {
    const char* name;
    bool group;
  } cases[] = {{"Holidays", true},   {"abc", true},        {"Новая группа", true}, {"Spring 2026", true},
               {"ab", false},        {"x", false},         {"~", false},           {"", false},
               {"..", false},        {".", false},         {" . ", false},         {"Old.cards", false},
               {"Wedding.2024", false}, {"My cards.", false}, {"x..y", false},     {"a/b", false},
               {"../up", false},     {"a\\b", false},      {"My\tcards", false},    {"My\ncards", false},
               {"My\rcards", false}, {"My\u2028cards", false}};
  for (const auto& c : cases) EXPECT_EQ(IsCardGroupName(QString::fromUtf8(c.name)), c.group) << c.name;

  QTemporaryDir dir;
  for (const char* f : {"Nature", "ab", "Spring.v2", "Birthday", "Tab\there"}) QDir(dir.path()).mkdir(f);
  EXPECT_EQ(CardGroups(dir.path()), (QStringList{"Birthday", "Nature"}));
  EXPECT_TRUE(CardGroups(dir.path() + "/missing").isEmpty());

  // Templates are the ".jpg" files; their ".jpg.jpeg" masks are not listed.
  const QString g = dir.path() + "/Nature";
  SavePicture(g + "/b.jpg", Solid(4, 4, {0, 0, 255}));
  SavePicture(g + "/b.jpg.jpeg", Solid(4, 4, {255, 255, 255}));
  SavePicture(g + "/a.jpg", Solid(4, 4, {0, 0, 255}));
  EXPECT_EQ(CardTemplates(g), (QStringList{g + "/a.jpg", g + "/b.jpg"}));
}

// An installed copy lists the user's imported groups beside the shipped ones: a group once,
// and a template the user imported under a shipped name in place of the shipped one.
TEST(CardGroups, SeveralCardsFoldersMergeByName) {
  QTemporaryDir user, shipped;
  for (const QString& file : {user.filePath("Nature/a.jpg"), user.filePath("Mine/x.jpg"),
                              shipped.filePath("Nature/a.jpg"), shipped.filePath("Nature/b.jpg"),
                              shipped.filePath("Birthday/c.jpg")}) {
    QDir().mkpath(QFileInfo(file).path());
    SavePicture(file, Solid(4, 4, {0, 0, 255}));
  }
  const QStringList folders{user.path(), shipped.path()};
  EXPECT_EQ(CardGroups(folders), (QStringList{"Birthday", "Mine", "Nature"}));
  EXPECT_EQ(CardTemplates(folders, "Nature"), (QStringList{user.filePath("Nature/a.jpg"), shipped.filePath("Nature/b.jpg")}));
  EXPECT_EQ(CardTemplates(folders, "Mine"), QStringList{user.filePath("Mine/x.jpg")});
}

TEST(CardPage, SizeOptions) {
  const struct {
    TCardSize option;
    QSize templ, photo, page;
  } cases[] = {
      {TCardSize::Template, {2000, 1400}, {3000, 2000}, {2000, 1400}},
      {TCardSize::PhotoSize, {2000, 1400}, {3000, 2000}, {3000, 2000}},
      {TCardSize::PhotoSize, {1400, 2000}, {640, 480}, {640, 480}},
      {TCardSize::PhotoProportions, {2000, 1400}, {3000, 2000}, {2000, 1333}},
      {TCardSize::PhotoProportions, {2000, 1400}, {1000, 3000}, {2000, 6000}},
      // A panorama far wider than the template still gives a page one pixel high.
      {TCardSize::PhotoProportions, {20, 14}, {30000, 10}, {20, 1}},
      // No photo: the template's size.
      {TCardSize::PhotoProportions, {2000, 1400}, {0, 0}, {2000, 1400}},
  };
  for (const auto& c : cases) EXPECT_EQ(CardPageSize(c.option, c.templ, c.photo), c.page) << int(c.option);
}

TEST(CardPage, ChosenTemplateFallsBackToTheFirst) {
  QTemporaryDir dir;
  const QString chosen = dir.path() + "/chosen.jpg", first = dir.path() + "/first.jpg";
  SavePicture(chosen, Solid(2, 2, {1, 2, 3}));
  EXPECT_EQ(ChooseCardTemplate(chosen, first), chosen);
  EXPECT_EQ(ChooseCardTemplate(dir.path() + "/removed.jpg", first), first);
  EXPECT_EQ(ChooseCardTemplate("", first), first);
  EXPECT_EQ(ChooseCardTemplate(dir.path(), first), first);  // a folder is no template
}

TEST(CardMask, IntensityBecomesAlphaAndColoursStay) {
  TBitmap32 card(3, 1);
  card.Clear(0xFF336699u);
  TBitmap32 mask(3, 1);
  mask.SetPixel(0, 0, 0xFFFFFFFFu);
  mask.SetPixel(1, 0, 0xFF000000u);
  mask.SetPixel(2, 0, 0xFFFF0000u);  // pure red: intensity (61 * 255) >> 8
  ApplyCardMask(card, mask);
  EXPECT_EQ(card.Pixel(0, 0), 0xFF336699u);
  EXPECT_EQ(card.Pixel(1, 0), 0x00336699u);
  EXPECT_EQ(card.Pixel(2, 0), (TColor32(Intensity(0xFFFF0000u)) << 24) | 0x336699u);
  EXPECT_EQ(Intensity(0xFFFF0000u), 60);

  // A mask of another size is stretched over the whole card.
  TBitmap32 big(40, 30);
  big.Clear(0xFF00FF00u);
  TBitmap32 grey(1, 1);
  grey.Clear(0xFF808080u);
  ApplyCardMask(big, grey);
  for (int y = 0; y < 30; y += 7)
    for (int x = 0; x < 40; x += 9) ASSERT_EQ(big.Pixel(x, y), 0x8000FF00u) << x << "," << y;
}

TEST(CardMake, MissingFilesAreNamedAndTheCardStaysEmpty) {
  QTemporaryDir dir;
  const QString templ = dir.path() + "/card.jpg";
  TBitmap32 card(5, 5);
  QString failed;
  EXPECT_FALSE(MakeCard(templ, TCardSize::Template, {10, 10}, card, failed));
  EXPECT_EQ(failed, templ);
  EXPECT_TRUE(card.Empty());

  SavePicture(templ, Solid(40, 20, {200, 0, 0}));  // blue
  EXPECT_FALSE(MakeCard(templ, TCardSize::Template, {10, 10}, card, failed));
  EXPECT_EQ(failed, templ + ".jpeg");
  EXPECT_TRUE(card.Empty());

  // An unreadable mask is reported the same way.
  QFile bad(templ + ".jpeg");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("not a picture");
  bad.close();
  EXPECT_FALSE(MakeCard(templ, TCardSize::Template, {10, 10}, card, failed));
  EXPECT_EQ(failed, templ + ".jpeg");

  // White card, black window on the right half.
  TIEBitmap mask = Solid(40, 20, {255, 255, 255});
  for (int y = 0; y < 20; ++y)
    for (int x = 20; x < 40; ++x) mask.SetPixelRGB(x, y, {0, 0, 0});
  SavePicture(templ + ".jpeg", mask, 100);
  ASSERT_TRUE(MakeCard(templ, TCardSize::PhotoProportions, {300, 300}, card, failed)) << failed.toStdString();
  EXPECT_TRUE(failed.isEmpty());
  ASSERT_EQ(card.Width(), 40);
  ASSERT_EQ(card.Height(), 40);
  EXPECT_GT(AlphaComponent(card.Pixel(5, 20)), 240);
  EXPECT_LT(AlphaComponent(card.Pixel(35, 20)), 15);
  EXPECT_GT(BlueComponent(card.Pixel(5, 20)), 180);
}

// A typed name is taken without its outer blanks, and only when the picker would show it.
TEST(TemplateImport, GroupNamesThePickerWouldNotShowAreRefused) {
  EXPECT_EQ(ImportGroupName("  Spring 2026 "), "Spring 2026");
  for (const char* bad : {"", "   ", " . ", " ab ", "../up", "Wedding.2024"})
    EXPECT_TRUE(ImportGroupName(bad).isEmpty()) << bad;
  EXPECT_EQ(ImportedTemplateName(true, "Sunny day.png", 4), "Sunny day");
  EXPECT_EQ(ImportedTemplateName(true, "layered.psd", 0), "layered");
  EXPECT_EQ(ImportedTemplateName(false, "Sunny day.png", 2), "Template2");
}

// Three pictures, one of them not a picture at all, imported as a numbered sequence: the
// unreadable one is skipped and listed, the others become picture and mask pairs.
TEST(TemplateImport, SequenceWithTransparencyAndAnUnreadableFile) {
  QTemporaryDir src, cards;
  TIEBitmap withWindow = Solid(30, 20, {0, 0, 255});  // red card
  TIEBitmap& alpha = withWindow.AlphaChannel();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 30; ++x) alpha.ScanLine(y)[x] = x < 15 ? 255 : 0;
  alpha.SetFull(false);
  SavePicture(src.path() + "/a.png", withWindow);
  QFile junk(src.path() + "/b.png");
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("\x89PNG broken");
  junk.close();
  SavePicture(src.path() + "/c.png", Solid(16, 16, {0, 255, 0}));

  TTemplateImport job;
  job.sourceFolder = src.path();
  job.files = {"a.png", "b.png", "c.png"};
  job.groupFolder = cards.path() + "/Cards/My group";
  job.keepNames = false;
  EXPECT_TRUE(ExistingTemplateFiles(job).isEmpty());
  std::vector<int> steps;
  const TImportOutcome out = ImportTemplates(job, [&](int i) { steps.push_back(i); });
  EXPECT_TRUE(out.folderMade);
  EXPECT_EQ(out.imported, 2);
  EXPECT_EQ(out.skipped, QStringList{"b.png"});
  EXPECT_EQ(steps, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(ListFiles(job.groupFolder), (QStringList{"Template0.jpg", "Template0.jpg.jpeg", "Template2.jpg",
                                                     "Template2.jpg.jpeg"}));

  // The picture's transparent half is white; the mask is white where opaque, black where not.
  const TIEBitmap pic = Load(job.groupFolder + "/Template0.jpg");
  const TIEBitmap mask = Load(job.groupFolder + "/Template0.jpg.jpeg");
  ASSERT_EQ(pic.Width(), 30);
  ASSERT_EQ(mask.Width(), 30);
  EXPECT_GT(pic.PixelRGB(3, 10).r, 200);
  EXPECT_LT(pic.PixelRGB(3, 10).g, 60);
  EXPECT_GT(pic.PixelRGB(27, 10).g, 200);
  EXPECT_GT(mask.PixelRGB(3, 10).r, 230);
  EXPECT_LT(mask.PixelRGB(27, 10).r, 25);
  // No alpha at all: the mask is all card.
  EXPECT_GT(Load(job.groupFolder + "/Template2.jpg.jpeg").PixelRGB(8, 8).g, 240);

  EXPECT_EQ(ExistingTemplateFiles(job).size(), 4);
}

TEST(TemplateImport, AGroupFolderThatCannotBeMadeWritesNothing) {
  QTemporaryDir dir;
  QFile blocker(dir.path() + "/Cards");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));  // a file where the folder should go
  blocker.close();
  TTemplateImport job;
  job.sourceFolder = dir.path();
  job.files = {"x.png"};
  job.groupFolder = dir.path() + "/Cards/Group";
  const TImportOutcome out = ImportTemplates(job);
  EXPECT_FALSE(out.folderMade);
  EXPECT_EQ(out.imported, 0);
}

// Templates imported again onto a disk with room for the small masks only: a template is
// replaced as a pair or not at all, and the outcome says which were replaced and which were
// skipped, with the system's reason.
TEST(TemplateImport, ATemplateIsReplacedAsAPairOrNotAtAll) {
  QTemporaryDir src, cards;
  SavePicture(src.filePath("a.png"), CardPicture(160, 120, 80, 0));
  SavePicture(src.filePath("b.png"), CardPicture(160, 120, 80, 0));
  TTemplateImport job;
  job.sourceFolder = src.path();
  job.files = {"a.png", "b.png"};
  job.groupFolder = cards.filePath("Cards/Party");
  TImportOutcome out = ImportTemplates(job);
  ASSERT_EQ(out.imported, 2);
  EXPECT_TRUE(out.replaced.isEmpty());
  const QStringList names = {"a.jpg", "a.jpg.jpeg", "b.jpg", "b.jpg.jpeg"};
  const auto files = [&] {
    QList<QByteArray> bytes;
    for (const QString& name : names) bytes << Bytes(job.groupFolder + "/" + name);
    return bytes;
  };
  const auto leftovers = [&] {
    return QDir(job.groupFolder).entryList({".lumerel-*"}, QDir::Files | QDir::Hidden | QDir::System);
  };
  const QList<QByteArray> first = files();

  // New sources with a narrower window and noisy colours: their pictures are far larger
  // than their masks, and only the masks fit.
  SavePicture(src.filePath("a.png"), CardPicture(160, 120, 140, 7));
  SavePicture(src.filePath("b.png"), CardPicture(160, 120, 140, 9));
  const std::string tooLarge = std::strerror(EFBIG);
  {
    TFileSizeLimit full(8 * 1024);
    ASSERT_TRUE(full.Set());
    out = ImportTemplates(job);
  }
  EXPECT_EQ(out.imported, 0);
  EXPECT_TRUE(out.replaced.isEmpty());
  EXPECT_EQ(out.skipped, (QStringList{"a.png", "b.png"}));
  ASSERT_EQ(out.reasons.size(), 2);
  for (const QString& reason : out.reasons) EXPECT_TRUE(reason.contains(QString::fromStdString(tooLarge))) << reason.toStdString();
  const QList<QByteArray> second = files();
  for (int i = 0; i < names.size(); ++i) EXPECT_TRUE(second[i] == first[i]) << names[i].toStdString() << " was changed";
  EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(' ').toStdString();

  // A plain picture fits: its template is replaced whole, the other is skipped again.
  SavePicture(src.filePath("a.png"), CardPicture(160, 120, 140, 0));
  {
    TFileSizeLimit full(8 * 1024);
    out = ImportTemplates(job);
  }
  EXPECT_EQ(out.imported, 1);
  EXPECT_EQ(out.replaced, QStringList{"a"});
  EXPECT_EQ(out.skipped, QStringList{"b.png"});
  const QList<QByteArray> third = files();
  EXPECT_FALSE(third[0] == first[0]);
  EXPECT_FALSE(third[1] == first[1]);
  EXPECT_TRUE(third[2] == first[2] && third[3] == first[3]) << "b's old pair stays";
  // The new mask: opaque up to column 140 (the old one up to 80).
  EXPECT_GT(Load(job.groupFolder + "/a.jpg.jpeg").PixelRGB(120, 60).r, 230);
  EXPECT_TRUE(leftovers().isEmpty());
}

}  // namespace
