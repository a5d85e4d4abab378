// The scanner layer against SANE's "test" backend (the only backend this test's SANE
// configuration lists): devices, options, and real scans of every frame kind.
#include "platform/ieimage/iesane.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <atomic>
#include <set>

namespace {

// CTest points SANE at the test backend's configuration; a run by hand does the same, so
// it never reaches a real scanner.
[[maybe_unused]] const bool kSaneConfigured = [] {
  // The last argument, 0, keeps a value already in the environment, so a directory chosen by CTest
  // wins. As the initializer of a namespace-scope constant this runs before main, and so before a
  // session is made.
  setenv("SANE_CONFIG_DIR", LUMEREL_TEST_DATA_DIR "/sane/test", 0);
  return true;
}();

// GoogleTest builds a new fixture for each test, so settings, the option list and the cancel flag
// don't carry over between tests. Within one test the session stays open and its settings last
// from scan to scan.
class Sane : public ::testing::Test {
protected:
  // A fatal failure here keeps the test body from running, so the bodies may take an open session
  // for granted.
  void SetUp() override {
    ASSERT_TRUE(session_.Started());
    const auto devices = session_.Devices();
    ASSERT_FALSE(devices.empty());
    ASSERT_TRUE(session_.Open(devices.front().name));
  }

  // Reads the whole list again on each call, because setting one option can make others active or
  // inactive. The reference points into options_ and is good only until the next call. An unknown
  // name records a failure and yields a static default option, so the reference is still valid.
  const TScanOption& Option(const char* name) {
    options_ = session_.Options();
    for (const TScanOption& o : options_)
      if (o.name == QLatin1String(name)) return o;
    ADD_FAILURE() << "no option " << name;
    static const TScanOption none;
    return none;
  }
  // ASSERT_TRUE returns from this helper only: after a refused value the test records a fatal
  // failure but goes on with its next line.
  void Set(const char* name, const TScanValue& value) {
    QString error;
    ASSERT_TRUE(session_.SetValue(Option(name), value, nullptr, &error)) << name << ": " << error.toStdString();
  }
  TScanValue Get(const char* name) {
    const auto v = session_.Value(Option(name));
    EXPECT_TRUE(v) << name;
    return v.value_or(TScanValue(false));
  }
  // 254 dpi over 10 x 20 mm: 100 x 200 pixels.
  void SmallArea() {
    // 254 dpi is exactly 10 pixels per millimetre, so (15 - 5) mm gives 100 pixels and (25 - 5) mm
    // gives 200. The corners lie on whole millimetres, the device's step, so none of them is
    // moved.
    Set("resolution", 254.0);
    Set("tl-x", 5.0);
    Set("tl-y", 5.0);
    Set("br-x", 15.0);
    Set("br-y", 25.0);
  }

  TScanSession session_;
  std::vector<TScanOption> options_;
  std::atomic<bool> cancel_{false};
};

}  // namespace

TEST_F(Sane, FindsTheTestDevicesAndTheirBasicOptions) {
  const auto devices = session_.Devices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0].name, "test:0");
  EXPECT_EQ(devices[1].name, "test:1");
  EXPECT_FALSE(devices[0].title.isEmpty());

  std::set<QString> shown;
  const auto options = session_.Options();
  for (int row : ScanDialogRows(options))
    if (options[size_t(row)].type != TScanValueType::Group) shown.insert(options[size_t(row)].name);
  for (const char* name : {"mode", "depth", "resolution", "tl-x", "tl-y", "br-x", "br-y"})
    EXPECT_TRUE(shown.count(name)) << name;
  // Advanced and inactive options stay out of the dialog.
  EXPECT_FALSE(shown.count("gamma-table"));
  EXPECT_FALSE(shown.count("three-pass"));  // active only in colour

  EXPECT_EQ(Get("mode"), TScanValue(QString("Gray")));
  EXPECT_EQ(Get("resolution"), TScanValue(50.0));
}

TEST_F(Sane, SettingsReachTheDeviceAndChangeWhatElseIsActive) {
  bool reload = false;
  // Three-pass is active only in colour, so this change alters the option list, and SetValue says
  // so through reload.
  ASSERT_TRUE(session_.SetValue(Option("mode"), QString("Color"), &reload));
  EXPECT_TRUE(reload);
  EXPECT_TRUE(Option("three-pass").active);
  // The device's steps: 1 dpi and 1 mm.
  Set("resolution", 100.4);
  EXPECT_EQ(Get("resolution"), TScanValue(100.0));
  // 500 lies beyond the range, so the value read back is its upper end, 200.
  Set("br-x", 500.0);
  EXPECT_EQ(Get("br-x"), TScanValue(200.0));
}

TEST_F(Sane, ScansOfEveryFrameKindHaveTheSizeOfTheAreaAndTheirColour) {
  // One-bit grey appears with both white and black, since a single colour would not show whether
  // the bits are read the right way round.
  const struct {
    const char* mode;
    double depth;
    bool threePass;
    const char* picture;
    TRGB colour;
  } cases[] = {
      {"Gray", 8, false, "Solid white", TRGB{255, 255, 255}},
      {"Gray", 16, false, "Solid white", TRGB{255, 255, 255}},
      {"Gray", 1, false, "Solid white", TRGB{255, 255, 255}},
      {"Gray", 1, false, "Solid black", TRGB{0, 0, 0}},
      {"Color", 8, false, "Solid white", TRGB{255, 255, 255}},
      {"Color", 16, false, "Solid black", TRGB{0, 0, 0}},
      {"Color", 8, true, "Solid white", TRGB{255, 255, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(int(c.depth)) + (c.threePass ? " three-pass " : " ") +
                 c.picture);
    // The mode comes first because it decides whether three-pass is active; setting that option in
    // grey is avoided below.
    Set("mode", QString(c.mode));
    Set("depth", c.depth);
    if (QString(c.mode) == "Color") Set("three-pass", c.threePass);
    Set("test-picture", QString(c.picture));
    SmallArea();
    TIEBitmap picture;
    QString error;
    ASSERT_EQ(session_.Acquire(picture, cancel_, {}, &error), TScanStatus::Done) << error.toStdString();
    ASSERT_EQ(picture.Width(), 100);
    ASSERT_EQ(picture.Height(), 200);
    // The first and last pixels of the 100 x 200 picture are compared, so a scan that loses its
    // place on the way shows up at the far corner.
    EXPECT_EQ(picture.RGBLine(0)[0], c.colour);
    EXPECT_EQ(picture.RGBLine(199)[99], c.colour);
  }
}

TEST_F(Sane, AColourPatternScanHasColourAndReportsProgress) {
  Set("mode", QString("Color"));
  Set("test-picture", QString("Color pattern"));
  SmallArea();
  TIEBitmap picture;
  double last = 0;
  bool rising = true;
  ASSERT_EQ(session_.Acquire(picture, cancel_,
                             [&](double p) {
                               // Equal values in a row are allowed; only a step back clears the
                               // flag.
                               rising = rising && p >= last;
                               last = p;
                             }),
            TScanStatus::Done);
  EXPECT_TRUE(rising);
  EXPECT_EQ(last, 1.0);
  bool coloured = false;
  for (int y = 0; y < picture.Height() && !coloured; ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const TRGB p = picture.RGBLine(y)[x];
      if (p.r != p.g || p.g != p.b) coloured = true;
    }
  EXPECT_TRUE(coloured);
}

TEST_F(Sane, AHandScanTakesItsHeightFromTheData) {
  Set("hand-scanner", true);
  // At 100 dpi, 110 mm come to 433.07 pixels, hence the tolerance of one pixel below.
  Set("resolution", 100.0);
  TIEBitmap picture;
  QString error;
  ASSERT_EQ(session_.Acquire(picture, cancel_, {}, &error), TScanStatus::Done) << error.toStdString();
  // The backend's hand scanner is 11 cm wide.
  EXPECT_NEAR(picture.Width(), 110 / 25.4 * 100, 1.0);
  EXPECT_GT(picture.Height(), 0);
}

TEST_F(Sane, ADeviceErrorFailsTheScanAndLeavesThePictureAlone) {
  Set("read-return-value", QString("SANE_STATUS_IO_ERROR"));
  // The 3 x 4 size is a marker: it must survive the failed scan.
  TIEBitmap picture(3, 4);
  QString error;
  EXPECT_EQ(session_.Acquire(picture, cancel_, {}, &error), TScanStatus::Failed);
  EXPECT_EQ(error, ScanStatusText(SANE_STATUS_IO_ERROR));
  EXPECT_EQ(picture.Width(), 3);
  EXPECT_EQ(picture.Height(), 4);
}

TEST_F(Sane, CancellingStopsTheScanMidway) {
  // Slow data: a small piece at a time with a pause after each.
  Set("read-limit", true);
  Set("read-limit-size", 64.0);
  Set("read-delay", true);
  Set("read-delay-duration", 20000.0);
  SmallArea();
  TIEBitmap picture(3, 4);
  double seen = 0;
  // The callback raises the flag during the scan, at the first progress above 0. The value seen
  // must then lie strictly between 0 and 1, which shows that data had come and that the scan had
  // not finished.
  const TScanStatus status = session_.Acquire(picture, cancel_, [&](double p) {
    seen = p;
    if (p > 0) cancel_ = true;
  });
  EXPECT_EQ(status, TScanStatus::Cancelled);
  EXPECT_GT(seen, 0.0);
  EXPECT_LT(seen, 1.0);
  EXPECT_EQ(picture.Width(), 3);
  // The device is ready for the next scan.
  cancel_ = false;
  Set("read-delay", false);
  EXPECT_EQ(session_.Acquire(picture, cancel_), TScanStatus::Done);
  EXPECT_EQ(picture.Width(), 100);
}

TEST_F(Sane, PaddedLinesKeepTheirPixelsInPlace) {
  // The backend pads each line with three unused pixels: the grid must not shear.
  Set("test-picture", QString("Grid"));
  SmallArea();
  TIEBitmap plain, padded;
  ASSERT_EQ(session_.Acquire(plain, cancel_), TScanStatus::Done);
  // Only this setting differs between the two scans. The width falls from 100 to 97, and each row
  // must match the first 97 pixels of the plain one; taking the line length from the width would
  // shift every row further than the one before.
  Set("ppl-loss", 3.0);
  ASSERT_EQ(session_.Acquire(padded, cancel_), TScanStatus::Done);
  ASSERT_EQ(padded.Width(), 97);
  ASSERT_EQ(padded.Height(), plain.Height());
  bool same = true;
  for (int y = 0; y < padded.Height(); ++y)
    for (int x = 0; x < padded.Width(); ++x) same = same && padded.RGBLine(y)[x] == plain.RGBLine(y)[x];
  EXPECT_TRUE(same);
}
