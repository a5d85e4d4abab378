// Every preset of every catalogue mode, in both variants, on a small photo and on 1 x 1 and
// 2 x 3 pictures; panel modes with a set of panel settings. Each run must be clean (the
// sanitizers watch), leave one 24-bit layer and the wait bar at rest, and replaying it as a
// one-step list must give the preview's bytes.
//
// The output of every run is guarded by a checked-in table of checksums
// (tests/data/catalogue_checksums.txt), so work on speed cannot change a byte unnoticed.
// After a deliberate change of an effect's output, regenerate the table with
//
//   LUMEREL_WRITE_CATALOGUE_CHECKSUMS=1 build-test/tests/test_effects_catalogue_presets
//
// (run from anywhere; it rewrites the file in the source tree) and review its diff.
#include <QDir>
#include <QFile>
#include <QTextStream>

#include <map>

#include "effects/effectsteps.h"
#include "tests/effects/catalogue_fixture.h"

using namespace catalogue_test;

namespace {

// The folder comes from a compile-time macro that must be a string literal, as QStringLiteral
// needs one. Writing and comparing both take their path from here, so they cannot drift to
// different files.
QString TablePath() {
  return QDir::cleanPath(QStringLiteral(LUMEREL_TEST_DATA_DIR)) + "/catalogue_checksums.txt";
}

// Keeps only the last value of each setter. It starts at rest, so an effect that never touches the
// bar passes as well; one that leaves it shown or moved fails.
struct TBarWatch : TEffectProgress {
  bool Visible = false;
  int Max = 100, Position = 0;
  void SetVisible(bool v) override { Visible = v; }
  void SetMax(int m) override { Max = m; }
  void SetPosition(int p) override { Position = p; }
  bool Resting() const { return !Visible && Max == 100 && Position == 0; }
};

struct TVariant {
  // Ends up in the checksum key, so renaming a variant orphans its rows in the table.
  std::string Name;
  TCatalogueSettings Settings;
};

// The panel settings each panel mode runs with.
std::vector<TVariant> PanelVariants(TEffectPanel panel) {
  std::vector<TVariant> v;
  // Each variant starts from default settings, so changes do not add up from one to the next; an
  // empty change runs the plain defaults.
  auto add = [&](const std::string& name, auto change) {
    TCatalogueSettings s;
    change(s);
    v.push_back({name, s});
  };
  switch (panel) {
    case TEffectPanel::Blur:
      add("defocus2", [](TCatalogueSettings&) {});
      add("defocus25", [](TCatalogueSettings& s) { s.BlurVal = 25; });
      add("gauss25", [](TCatalogueSettings& s) { s.BlurVal = 25; s.DeFoc = false; });
      break;
    case TEffectPanel::Noise:
      add("white", [](TCatalogueSettings&) {});
      add("black225", [](TCatalogueSettings& s) { s.NoiseType = TNoiseType::Black; s.NoiseLev = 225; });
      add("colour2", [](TCatalogueSettings& s) { s.NoiseType = TNoiseType::Colour; s.NoiseLev = 2; });
      break;
    case TEffectPanel::Mosaic:
      add("hexagon", [](TCatalogueSettings&) {});
      add("square", [](TCatalogueSettings& s) { s.MosShape = TMosaicShape::Square; s.MosAA = false; });
      add("diamond", [](TCatalogueSettings& s) { s.MosShape = TMosaicShape::Diamond; s.PodSvet = false; });
      add("fine", [](TCatalogueSettings& s) { s.MosEl = 50; s.MosCont = 10; });
      add("coarse", [](TCatalogueSettings& s) { s.MosEl = 1; s.MosCont = 0; });
      break;
    case TEffectPanel::Cubism:
      add("200", [](TCatalogueSettings&) {});
      add("5", [](TCatalogueSettings& s) { s.CubPos = 5; });
      add("400", [](TCatalogueSettings& s) { s.CubPos = 400; });
      break;
    case TEffectPanel::Pencil:
      add("one", [](TCatalogueSettings&) {});
      add("six", [](TCatalogueSettings& s) { s.Pencils = 1; s.PenDBrid = 95; });
      add("twelve", [](TCatalogueSettings& s) { s.Pencils = 2; s.PenDBrid = 2; });
      // No file is chosen here, and the run must still succeed with a bare canvas.
      add("notexture", [](TCatalogueSettings& s) { s.Canvas = TPencilCanvas::Texture; });
      add("texture", [](TCatalogueSettings& s) {
        s.Canvas = TPencilCanvas::Texture;
        s.CanvasTexture = ProgramPath("Canvas/paper.jpg");
      });
      add("hatching", [](TCatalogueSettings& s) { s.Canvas = TPencilCanvas::Hatching; });
      break;
    case TEffectPanel::Wood:
      add("default", [](TCatalogueSettings&) {});
      add("six", [](TCatalogueSettings& s) { s.WoodThumb = "6.jpg"; s.NaDav = true; s.WoodBrid = 95; });
      break;
    case TEffectPanel::Comix:
      for (int i = 0; i < int(ComixPresets().size()); ++i)
        add("comix" + std::to_string(i), [i](TCatalogueSettings& s) { ApplyComixPreset(s, i); });
      break;
    case TEffectPanel::GlowS:
      add("sharp", [](TCatalogueSettings&) {});
      add("soft", [](TCatalogueSettings& s) { s.SGlowSoft = true; s.SGlowCont = 200; });
      add("dim", [](TCatalogueSettings& s) { s.SGlowCont = -200; });
      break;
    // Yields an empty list. The test expects a non-empty one for each panel mode, so a new panel
    // without a case above is noticed there.
    case TEffectPanel::None: break;
  }
  return v;
}

std::string Hex(uint64_t v) {
  // Sixteen digits and the closing zero. The padding keeps the width fixed: 255 gives
  // 00000000000000ff.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace

class CataloguePresets : public CatalogueFolder {};

// The runs first collect all their checksums; only then is the table written or compared. A failed
// ASSERT in a run leaves the test before that point, so a broken run cannot leave a partial table
// behind.
TEST_F(CataloguePresets, EveryPresetInBothVariantsAndItsReplay) {
  // At 24 x 16 the photo has its disc around (8, 8) and the dark bar in columns 17 and 18. The two
  // tiny pictures try effects where neighbours, halves or scaled sizes run out.
  const std::pair<std::string, TIEBitmap> pictures[] = {
      {"photo", Photo(24, 16)}, {"1x1", Photo(1, 1)}, {"2x3", Photo(2, 3)}};
  // Sorted by key, so the written table keeps its order and a diff shows just the rows that
  // changed.
  std::map<std::string, std::string> sums;
  TImageEnView view, work;
  TBarWatch bar;
  // Counts up over all runs, the first using 1001. Seeds therefore depend on the order of modes,
  // variants and pictures: inserting one shifts the seeds after it and can change the checksums of
  // later effects that use random numbers.
  uint32_t seed = 1000;
  int presetsSeen = 0;

  for (const TCatalogueMode& m : CatalogueModes()) {
    std::vector<std::pair<TEffectId, TVariant>> runs;
    if (m.Panel == TEffectPanel::None) {
      // Gallery presets run with default settings and are named by their number; panel modes carry
      // preset -1 and take their differences from the settings.
      for (int p = 0; p < m.Gallery; ++p) runs.push_back({{m.Page, m.Mode, p}, {std::to_string(p), {}}});
      presetsSeen += m.Gallery;
    } else {
      for (const TVariant& v : PanelVariants(m.Panel)) runs.push_back({{m.Page, m.Mode, -1}, v});
      EXPECT_FALSE(runs.empty()) << m.Key;
    }
    for (const auto& [id, variant] : runs) {
      for (const auto& [picName, picture] : pictures) {
        // For example "photo 3.3.gauss25", to which " full" or " gallery" is added below. A key
        // must not contain " = ", which separates it from its checksum in the table.
        const std::string key = picName + " " + std::to_string(id.Page) + "." + std::to_string(id.Mode) + "." +
                                variant.Name;
        SCOPED_TRACE(key + " " + m.Key);
        ++seed;
        // Full variant, as the preview runs it.
        TEffectStep step;
        step.Page = id.Page;
        step.Mode = id.Mode;
        step.Preset = id.Preset;
        step.Settings = variant.Settings;
        // Stored in the step, so the replay below draws the same random numbers as the preview.
        step.Seed = seed;
        view.Assign(picture);
        const TStepResult r = RunEffectStep(view, step, bar);
        ASSERT_TRUE(r) << r.MissingFile.toStdString();
        ASSERT_EQ(view.LayersCount(), 1);
        // A reference into view, not a copy. The replay gets its own view, work, so these bytes
        // are still the preview's when they are compared.
        const TIEBitmap& out = view.Layers(0).Bitmap;
        EXPECT_EQ(out.PixelFormat(), ie24RGB);
        EXPECT_FALSE(out.IsEmpty());
        EXPECT_FALSE(out.HasAlphaChannel());
        EXPECT_TRUE(bar.Resting());
        sums[key + " full"] = Hex(Checksum(out));

        // The hand-back of a one-step list gives the same bytes.
        TEffectSteps steps;
        ASSERT_TRUE(steps.Record(step));
        TIEBitmap document = picture;
        ASSERT_TRUE(ReplayEffectSteps(work, document, steps, {}, bar));
        EXPECT_TRUE(SameBytes(document, out));

        // Gallery variant on the picture as a thumbnail.
        if (m.Panel == TEffectPanel::None) {
          TIEBitmap thumb = picture;
          ASSERT_TRUE(FillCatalogueThumbnail(thumb, id.Page, id.Mode, id.Preset, {}, seed));
          EXPECT_EQ(thumb.PixelFormat(), ie24RGB);
          sums[key + " gallery"] = Hex(Checksum(thumb));
        }
      }
    }
  }
  // Counts gallery presets alone. Each of them adds six rows to the table, three pictures in two
  // variants; a panel variant adds three.
  EXPECT_EQ(presetsSeen, 332);

  // Being set is enough, whatever the value, even 0. This branch returns before the comparison, so
  // a writing run checks nothing against the old table.
  if (qEnvironmentVariableIsSet("LUMEREL_WRITE_CATALOGUE_CHECKSUMS")) {
    QFile f(TablePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
    QTextStream out(&f);
    out << "# Checksums of every catalogue preset's output (tests/effects/catalogue_presets_test.cpp).\n";
    for (const auto& [k, v] : sums) out << QString::fromStdString(k) << " = " << QString::fromStdString(v) << "\n";
    std::printf("Wrote %zu checksums to %s\n", sums.size(), TablePath().toStdString().c_str());
    return;
  }

  QFile f(TablePath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly | QIODevice::Text)) << TablePath().toStdString();
  std::map<std::string, std::string> table;
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    // Keys hold spaces, so the whole " = " is searched for. In "photo 0.0.0 full = ..." it is
    // found at 16 and the checksum starts at 19. A missing separator gives -1 and an empty key 0;
    // both fail the next check.
    const int eq = int(line.indexOf(" = "));
    ASSERT_GT(eq, 0) << line.toStdString();
    table[line.left(eq).toStdString()] = line.mid(eq + 3).toStdString();
  }
  int differing = 0;
  for (const auto& [k, v] : sums) {
    const auto it = table.find(k);
    if (it == table.end() || it->second != v) {
      ++differing;
      // Does not stop the test, so one run lists every checksum that differs.
      ADD_FAILURE() << k << ": " << v << (it == table.end() ? " (not in the table)" : " (table: " + it->second + ")");
    }
  }
  // The loop above finds runs without a row; this finds the opposite, rows without a run, such as
  // those left by a removed preset.
  EXPECT_EQ(table.size(), sums.size()) << "the table lists runs this test no longer makes";
  EXPECT_EQ(differing, 0) << "see the file's head for how to regenerate the table after a deliberate change";
}
