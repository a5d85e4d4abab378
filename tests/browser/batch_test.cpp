// The batch's naming, its check for outputs that would replace files, list files, the resize
// and the adaptive sharpening, and the run itself on real files.
#include "browser/batch.h"
#include "platform/forms/platformtexts.h"

#include "platform/ieimage/ieio.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Touch(const QString& path, const QByteArray& bytes = "x") {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// A picture with a vertical edge in the middle.
TIEBitmap EdgePicture(int w, int h) {
  TIEBitmap b(w, h, ie24RGB);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t v = x < w / 2 ? 60 : 190;
      b.RGBLine(y)[x] = MakeRGB(v, v, v);
    }
  return b;
}

QString SaveJpeg(const QString& path, const TIEBitmap& picture) {
  TImageEnIO io;
  io.IEBitmap() = picture;
  io.SaveToFile(path.toStdString());
  return path;
}

}  // namespace

TEST(BatchNaming, SchemesNumbersAndExtensions) {
  TBatchNaming n;
  n.folder = "/out";
  const QString src = "/photos/IMG_0042.JPG";
  struct Case {
    TNameScheme scheme;
    QString addSeq;
    bool onlyName;
    int format;
    QString expected;
  };
  const Case cases[] = {
      {TNameScheme::Same, "", false, bfJPEG, "/out/IMG_0042.jpg"},
      {TNameScheme::Add, "", false, bfPNG, QString::fromUtf8("/out/IMG_0042 копия.png")},
      {TNameScheme::Sequence, QString::fromUtf8("Фото №"), false, bfTIFF, QString::fromUtf8("/out/Фото №007.tif")},
      {TNameScheme::Sequence, kOnlyNumber, false, bfBMP, "/out/007.bmp"},
      {TNameScheme::Sequence, "Holiday-", false, bfGIF, "/out/Holiday-007.gif"},  // typed, no separator
      {TNameScheme::Sequence, kOnlyNumber, true, bfBMP, "/out/007.JPG"},         // renaming keeps the extension
  };
  for (const Case& c : cases) {
    n.scheme = c.scheme;
    n.addSeq = c.addSeq;
    n.onlyName = c.onlyName;
    n.format = c.format;
    QStringList sources;
    for (int i = 0; i < 7; ++i) sources << src;
    EXPECT_EQ(BatchOutputPaths(n, sources).at(6), c.expected);
  }
  // 120 entries: 001..099, then 100..120.
  n.scheme = TNameScheme::Sequence;
  n.addSeq = kOnlyNumber;
  n.onlyName = false;
  n.format = bfJPEG;
  const QStringList outs = BatchOutputPaths(n, QStringList(120, src));
  ASSERT_EQ(outs.size(), 120);
  EXPECT_EQ(outs[0], "/out/001.jpg");
  EXPECT_EQ(outs[98], "/out/099.jpg");
  EXPECT_EQ(outs[99], "/out/100.jpg");
  EXPECT_EQ(outs[119], "/out/120.jpg");
}

TEST(BatchNaming, FilterCodes) {
  const int expected[] = {0, 1, 3, 4, 5, 9, 10, 11};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(int(BatchFilterCode(i)), expected[i]) << i;
  EXPECT_EQ(int(BatchFilterCode(-1)), 5);
}

TEST(BatchPreflight, CollisionsAndTheThreeAnswers) {
  QTemporaryDir dir;
  const QString d = dir.path();
  Touch(d + "/a.jpg", "source a");
  Touch(d + "/b.jpg", "source b");
  Touch(d + "/out 1.jpg", "older output");
  const QStringList sources{d + "/a.jpg", d + "/b.jpg", d + "/c.png", d + "/e.png"};
  // Entry 0 writes over its own source, entry 1 over an older file, entry 2 is free, entry 3
  // writes what entry 2 writes.
  const QStringList outputs{d + "/a.jpg", d + "/out 1.jpg", d + "/new.jpg", d + "/new.jpg"};
  EXPECT_EQ(BatchCollisions(sources, outputs), (std::vector<int>{0, 1, 3}));

  EXPECT_EQ(ResolveCollisions(sources, outputs, TClashAnswer::Overwrite), outputs);
  EXPECT_EQ(ResolveCollisions(sources, outputs, TClashAnswer::Skip),
            (QStringList{"", "", d + "/new.jpg", ""}));
  Touch(d + "/a (2).jpg");  // taken: numbering goes on to 3
  const QStringList numbered = ResolveCollisions(sources, outputs, TClashAnswer::Number);
  EXPECT_EQ(numbered, (QStringList{d + "/a (3).jpg", d + "/out 1 (2).jpg", d + "/new.jpg", d + "/new (2).jpg"}));
  EXPECT_TRUE(BatchCollisions(sources, numbered).empty());
  EXPECT_TRUE(BatchCollisions({}, {}).empty());
}

TEST(BatchRun, WritesEveryOutputAndOverwritesNothingUnasked) {
  QTemporaryDir dir;
  const QString d = dir.path();
  QDir().mkpath(d + "/out");
  const QString a = SaveJpeg(d + "/a.jpg", EdgePicture(64, 48));
  const QString b = d + "/broken.jpg";
  Touch(b, "not a picture");
  const QString c = SaveJpeg(d + "/c.jpg", EdgePicture(40, 80));
  Touch(d + "/out/Foto 003.jpg", "keep me");

  TBatchNaming naming;
  naming.folder = d + "/out";
  naming.addSeq = "Foto ";
  const QStringList sources{a, b, c};
  QStringList outputs = BatchOutputPaths(naming, sources);
  // The pre-flight finds the existing third output; the user chooses to skip it.
  ASSERT_EQ(BatchCollisions(sources, outputs), std::vector<int>{2});
  outputs = ResolveCollisions(sources, outputs, TClashAnswer::Skip);

  TBatchSettings s;
  s.resize = true;
  s.width = 32;
  TImageEnIO io;
  std::vector<int> progress;
  const TBatchReport r = RunBatch(s, sources, outputs, io, [&](int i) { progress.push_back(i); });
  EXPECT_EQ(r.written, 1);
  EXPECT_EQ(r.skipped, 1);
  ASSERT_EQ(r.unreadable.size(), 1);  // the broken file is reported, the run went on
  EXPECT_EQ(r.unreadable[0].path, b);
  EXPECT_FALSE(r.unreadable[0].reason.isEmpty());
  EXPECT_TRUE(r.failed.empty());
  EXPECT_EQ(progress, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Bytes(d + "/out/Foto 003.jpg"), "keep me");
  TImageEnIO check;
  check.LoadFromFile((d + "/out/Foto 001.jpg").toStdString());
  EXPECT_EQ(check.IEBitmap().Width(), 32);
  EXPECT_EQ(check.IEBitmap().Height(), 24);
  EXPECT_EQ(check.Params.EXIF_Software, "Lumerel");  // the one name every save writes
  EXPECT_EQ(check.Params.EXIF_Bitmap.Width(), 160);
  EXPECT_EQ(check.Params.EXIF_Bitmap.Height(), 120);
  EXPECT_FALSE(QFile::exists(d + "/out/Foto 002.jpg"));
  EXPECT_TRUE(QFile::exists(a) && QFile::exists(c));
}

namespace {

// Small pictures of one colour each, told apart by their strongest channel.
enum TColour : char { kNone = '-', kRed = 'R', kGreen = 'G', kBlue = 'B' };

QString SolidPicture(const QString& path, TColour colour) {
  TIEBitmap b(16, 12, ie24RGB);
  const TRGB c = colour == kRed ? MakeRGB(220, 20, 20) : colour == kGreen ? MakeRGB(20, 200, 20) : MakeRGB(20, 20, 220);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 16; ++x) b.RGBLine(y)[x] = c;
  return SaveJpeg(path, b);  // the format follows the extension
}

// The colour every pixel of the file has, or kNone for anything else.
TColour ColourOf(const QString& path) {
  TImageEnIO io;
  try {
    io.LoadFromFile(path.toStdString());
  } catch (const std::exception&) {
    return kNone;
  }
  TIEBitmap b = io.IEBitmap();
  b.SetPixelFormat(ie24RGB);
  TColour found = kNone;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TRGB p = b.RGBLine(y)[x];
      const TColour c = p.r > 150 && p.g < 80 && p.b < 80   ? kRed
                        : p.g > 150 && p.r < 80 && p.b < 80 ? kGreen
                        : p.b > 150 && p.r < 80 && p.g < 80 ? kBlue
                                                            : kNone;
      if (c == kNone || (found != kNone && c != found)) return kNone;
      found = c;
    }
  return found;
}

}  // namespace

// Outputs that replace sources of the list, each other, or files of another extension: after
// the run with any answer to the clash question, every photo is still in some file, and
// every output counted as written holds its own photo.
TEST(BatchRun, NoAnswerToTheClashQuestionLosesAPhoto) {
  struct Photo {
    const char* name;
    TColour colour;
  };
  struct Recipe {
    const char* what;
    std::vector<Photo> photos;
    TNameScheme scheme;
  };
  const Recipe recipes[] = {
      {"numbered outputs replace later sources", {{"DSC001.jpg", kRed}, {"Фото №001.jpg", kGreen}, {"Фото №002.jpg", kBlue}},
       TNameScheme::Sequence},
      {"two numbered photos in reverse order: a cycle", {{"Фото №002.jpg", kRed}, {"Фото №001.jpg", kGreen}},
       TNameScheme::Sequence},
      {"two sources, one output name", {{"a.jpg", kRed}, {"a.png", kBlue}}, TNameScheme::Same},
  };
  struct Answer {
    TClashAnswer answer;
    const char* name;
  };
  const Answer answers[] = {{TClashAnswer::Overwrite, "replace"}, {TClashAnswer::Number, "number"}, {TClashAnswer::Skip, "skip"}};
  for (const Recipe& recipe : recipes)
    for (const Answer& answer : answers) {
      SCOPED_TRACE(std::string(recipe.what) + ", " + answer.name);
      QTemporaryDir dir;
      const QString d = dir.path();
      QStringList sources;
      std::vector<TColour> colours;
      for (const Photo& p : recipe.photos) {
        sources << SolidPicture(d + "/" + QString::fromUtf8(p.name), p.colour);
        colours.push_back(p.colour);
      }
      TBatchNaming naming;
      naming.folder = d;
      naming.scheme = recipe.scheme;
      naming.addSeq = QString::fromUtf8("Фото №");
      QStringList outputs = BatchOutputPaths(naming, sources);
      ASSERT_FALSE(BatchCollisions(sources, outputs).empty());
      outputs = ResolveCollisions(sources, outputs, answer.answer);
      TImageEnIO io;
      const TBatchReport r = RunBatch(TBatchSettings{}, sources, outputs, io);

      EXPECT_TRUE(r.unreadable.empty() && r.failed.empty());
      std::vector<TColour> found;
      for (const QString& name : QDir(d).entryList(QDir::Files | QDir::Hidden)) {
        EXPECT_FALSE(name.startsWith(".lumerel-")) << "temporary file left: " << name.toStdString();
        found.push_back(ColourOf(d + "/" + name));
      }
      for (TColour c : colours) EXPECT_NE(std::count(found.begin(), found.end(), c), 0) << "lost: " << char(c);
      ASSERT_EQ(r.writtenTo.size(), sources.size());
      int written = 0;
      for (int i = 0; i < sources.size(); ++i) {
        if (r.writtenTo[i].isEmpty()) continue;
        ++written;
        EXPECT_EQ(ColourOf(r.writtenTo[i]), colours[size_t(i)]) << r.writtenTo[i].toStdString();
      }
      EXPECT_EQ(written, r.written);
      EXPECT_EQ(r.written + r.skipped, int(sources.size()));
    }
}

// The run itself, with the names as the user agreed to them: the outputs replace the
// sources, and a later output with an earlier one's name is numbered.
TEST(BatchRun, ReplacingKeepsEveryPhotoAndNumbersASharedName) {
  QTemporaryDir dir;
  const QString d = dir.path();
  const QString dsc = SolidPicture(d + "/DSC001.jpg", kRed);
  const QString one = SolidPicture(d + QString::fromUtf8("/Фото №001.jpg"), kGreen);
  const QString two = SolidPicture(d + QString::fromUtf8("/Фото №002.jpg"), kBlue);
  TBatchNaming naming;
  naming.folder = d;
  TImageEnIO io;
  TBatchReport r = RunBatch(TBatchSettings{}, {dsc, one, two}, BatchOutputPaths(naming, {dsc, one, two}), io);
  EXPECT_EQ(r.written, 3);
  EXPECT_EQ(ColourOf(one), kRed);
  EXPECT_EQ(ColourOf(two), kGreen);
  EXPECT_EQ(ColourOf(d + QString::fromUtf8("/Фото №003.jpg")), kBlue);
  EXPECT_EQ(ColourOf(dsc), kRed);
  EXPECT_TRUE(r.renumbered.empty());

  const QString a = SolidPicture(d + "/a.jpg", kRed);
  const QString b = SolidPicture(d + "/a.png", kBlue);
  r = RunBatch(TBatchSettings{}, {a, b}, {d + "/a.jpg", d + "/a.jpg"}, io);
  EXPECT_EQ(r.written, 2);
  EXPECT_EQ(r.writtenTo, (QStringList{d + "/a.jpg", d + "/a (2).jpg"}));
  ASSERT_EQ(r.renumbered.size(), 1u);
  EXPECT_EQ(r.renumbered[0].index, 1);
  EXPECT_EQ(r.renumbered[0].planned, d + "/a.jpg");
  EXPECT_EQ(r.renumbered[0].given, d + "/a (2).jpg");
  EXPECT_EQ(ColourOf(d + "/a.jpg"), kRed);
  EXPECT_EQ(ColourOf(d + "/a (2).jpg"), kBlue);
}

// An output does not replace a source whose photo was not processed: one that could not be
// read, or whose own output could not be written.
TEST(BatchRun, APhotoThatWasNotProcessedIsNotReplaced) {
  QTemporaryDir dir;
  const QString d = dir.path();
  const QString red = SolidPicture(d + "/red.jpg", kRed);
  const QString green = SolidPicture(d + "/green.jpg", kGreen);
  const QString odd = d + "/odd.png";
  Touch(odd, "a format the program does not read");
  TImageEnIO io;
  // Red's output would take the place of a file the run cannot read.
  TBatchSettings s;
  TBatchReport r = RunBatch(s, {red, odd}, {odd, d + "/x.jpg"}, io);
  EXPECT_EQ(r.written, 0);
  ASSERT_EQ(r.unreadable.size(), 1u);
  ASSERT_EQ(r.failed.size(), 1u);
  EXPECT_EQ(r.failed[0].path, odd);
  EXPECT_STREQ(r.failed[0].key, kBatchKeyPhotoKept);
  EXPECT_EQ(Bytes(odd), "a format the program does not read");
  // A chain: green's output goes where red is, red's output cannot be written (no such
  // folder): red's photo stays where it is, and green's with it.
  r = RunBatch(s, {green, red}, {red, d + "/missing/red.jpg"}, io);
  EXPECT_EQ(r.written, 0);
  ASSERT_EQ(r.failed.size(), 2u);
  EXPECT_EQ(ColourOf(red), kRed);
  EXPECT_EQ(ColourOf(green), kGreen);
  EXPECT_TRUE(QDir(d).entryList({".lumerel-*"}, QDir::Files | QDir::Hidden).isEmpty());
}

TEST(BatchRun, OnlyRenameCopiesAndAWriteFailureIsReported) {
  QTemporaryDir dir;
  const QString d = dir.path();
  Touch(d + "/x.JPG", "raw bytes, never decoded");
  TBatchSettings s;
  s.onlyName = true;
  TImageEnIO io;
  // The reasons are worded as the program words errors for the user.
  SetExceptionTextHook([](const std::exception&) { return QStringLiteral("in the user's language"); });
  const TBatchReport r = RunBatch(s, {d + "/x.JPG", d + "/x.JPG"}, {d + "/001.JPG", d + "/missing/002.JPG"}, io);
  SetExceptionTextHook(nullptr);
  EXPECT_EQ(r.written, 1);
  ASSERT_EQ(r.failed.size(), 1);
  EXPECT_EQ(r.failed[0].path, d + "/missing/002.JPG");
  EXPECT_EQ(r.failed[0].reason, "in the user's language");
  EXPECT_EQ(Bytes(d + "/001.JPG"), "raw bytes, never decoded");
  EXPECT_EQ(Bytes(d + "/x.JPG"), "raw bytes, never decoded");
  EXPECT_EQ(RunBatch(s, {}, {}, io).written, 0);  // an empty list does nothing
}

// A missing output folder is made with its parents; one that cannot be made is refused
// before anything is read or written.
TEST(BatchRun, TheOutputFolderIsMadeOrTheRunIsRefused) {
  QTemporaryDir dir;
  const QString d = dir.path();
  EXPECT_TRUE(PrepareBatchFolder(d + "/new/nested"));
  EXPECT_TRUE(QFileInfo(d + "/new/nested").isDir());
  EXPECT_TRUE(PrepareBatchFolder(d + "/new/nested"));  // already there
  Touch(d + "/file", "x");
  EXPECT_FALSE(PrepareBatchFolder(d + "/file"));         // a file in its place
  EXPECT_FALSE(PrepareBatchFolder(d + "/file/below"));   // below a file
  EXPECT_FALSE(PrepareBatchFolder(""));
  EXPECT_EQ(Bytes(d + "/file"), "x");
}

TEST(BatchResize, ByWidthByHeightAndFree) {
  struct Case {
    bool keep, alignWidth;
    int w, h, expectW, expectH;
  };
  const Case cases[] = {{true, true, 50, 999, 50, 25}, {true, false, 999, 30, 60, 30}, {false, true, 33, 44, 33, 44}};
  for (const Case& c : cases) {
    TIEBitmap b = EdgePicture(100, 50);
    TBatchSettings s;
    s.keepProportions = c.keep;
    s.alignWidth = c.alignWidth;
    s.width = c.w;
    s.height = c.h;
    BatchResize(b, s);
    EXPECT_EQ(b.Width(), c.expectW);
    EXPECT_EQ(b.Height(), c.expectH);
  }
}

TEST(AdaptiveSharpen, FlatStaysFlatEdgesGetSharper) {
  TIEBitmap flat(120, 90, ie24RGB);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x) flat.RGBLine(y)[x] = MakeRGB(100, 150, 200);
  const TIEBitmap before = flat;
  AdaptiveSharpen(flat);
  ASSERT_EQ(flat.Width(), 120);
  ASSERT_EQ(flat.PixelFormat(), ie24RGB);
  EXPECT_FALSE(flat.HasAlphaChannel());
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x) ASSERT_EQ(flat.RGBLine(y)[x], before.RGBLine(y)[x]) << x << "," << y;

  // A soft ramp across the middle: sharpening widens the contrast at the edge, far from the
  // edge the picture stays as it was.
  TIEBitmap edge(200, 40, ie24RGB);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) {
      const int v = std::clamp(60 + (x - 95) * 13, 60, 190);
      edge.RGBLine(y)[x] = MakeRGB(uint8_t(v), uint8_t(v), uint8_t(v));
    }
  const TIEBitmap original = edge;
  AdaptiveSharpen(edge);
  int changedNearEdge = 0;
  for (int x = 85; x < 115; ++x) changedNearEdge += edge.RGBLine(20)[x] != original.RGBLine(20)[x];
  EXPECT_GT(changedNearEdge, 0);
  EXPECT_EQ(edge.RGBLine(20)[5], original.RGBLine(20)[5]);
  EXPECT_EQ(edge.RGBLine(20)[195], original.RGBLine(20)[195]);
}

TEST(BatchLists, RoundTripAndRefusedNames) {
  QTemporaryDir dir;
  const QString folder = dir.path() + "/Batch";  // missing: made on the first save
  const QStringList paths{"/p/a.jpg", QString::fromUtf8("/p/б.jpg"), "/p/a.jpg"};
  ASSERT_TRUE(SaveBatchList(folder, "Summer 2024", paths));
  EXPECT_EQ(Bytes(folder + "/Summer 2024"), QString::fromUtf8("/p/a.jpg\r\n/p/б.jpg\r\n/p/a.jpg\r\n").toUtf8());
  QStringList back{"unchanged"};
  ASSERT_TRUE(LoadBatchList(folder + "/Summer 2024", back));
  EXPECT_EQ(back, paths);
  for (const QString& bad : {QString(), QString("../x"), QString("a/b"), QString(".."), QString("a\\b")}) {
    EXPECT_FALSE(IsBatchListName(bad)) << bad.toStdString();
    EXPECT_FALSE(SaveBatchList(folder, bad, paths));
  }
  EXPECT_FALSE(QFile::exists(dir.path() + "/x"));
  QStringList kept{"kept"};
  EXPECT_FALSE(LoadBatchList(folder + "/none", kept));
  EXPECT_EQ(kept, QStringList{"kept"});
}

TEST(BatchSizes, TheFollowingSideKeepsTheProportionsWithinTheFieldsRange) {
  const struct {
    int side, from, to, expected;
  } rows[] = {{300, 800, 600, 225}, {30, 800, 600, 22} /* 22.5: halves to even */, {150, 600, 800, 200},
              {15000, 600, 800, 15000}, {1, 800, 1, 1}, {500, 0, 600, 500}};
  for (const auto& r : rows)
    EXPECT_EQ(BatchFollowingSide(r.side, r.from, r.to), r.expected) << r.side << " " << r.from << ":" << r.to;
}
