// Scanning without a device: option descriptions, limits and values, the preview settings,
// and frames of every kind assembled into one picture.
#include "platform/ieimage/iescan.h"

#include <gtest/gtest.h>

#include <sane/saneopts.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Builds a settable option with one number in a range. The index stays unset until Indexed gives
// it, and a quant of 0 means a range without steps.
TScanOption Number(const char* name, TScanValueType type, double min, double max, double quant,
                   TScanUnit unit = TScanUnit::None) {
  TScanOption o;
  o.name = QString::fromLatin1(name);
  o.title = o.name;
  o.type = type;
  o.unit = unit;
  // One word means a single value; a test that wants an array raises the size to several words.
  o.size = sizeof(SANE_Word);
  o.settable = o.detectable = true;
  o.constraint = TScanConstraint::Range;
  o.min = min;
  o.max = max;
  o.quant = quant;
  return o;
}

TScanOption Group(const char* title) {
  TScanOption o;
  o.title = QString::fromLatin1(title);
  o.type = TScanValueType::Group;
  return o;
}

// The size counts bytes including the closing zero, so 6 leaves room for five. An empty list makes
// free text without a constraint.
TScanOption Strings(const char* name, QStringList list, int size = 32) {
  TScanOption o;
  o.name = QString::fromLatin1(name);
  o.type = TScanValueType::String;
  o.size = size;
  o.settable = o.detectable = true;
  // The list is tested before it is moved from below; the other order would make every option look
  // unconstrained.
  o.constraint = list.isEmpty() ? TScanConstraint::None : TScanConstraint::StringList;
  o.strings = std::move(list);
  return o;
}

TScanOption Flag(const char* name) {
  TScanOption o;
  o.name = QString::fromLatin1(name);
  o.type = TScanValueType::Bool;
  o.size = sizeof(SANE_Word);
  o.settable = o.detectable = true;
  return o;
}

// Gives each option its position as index, which is how the expected rows and preview changes name
// the options.
std::vector<TScanOption> Indexed(std::vector<TScanOption> options) {
  for (size_t i = 0; i < options.size(); ++i) options[i].index = int(i);
  return options;
}

}  // namespace

TEST(ScanFixed, ConvertsRoundsAndSaturates) {
  // A word holds the value times 65536, so -1.5 becomes -98304. Half a unit rounds to the even
  // word: 0.5 goes to 0 and 1.5 to 2. NaN becomes 0, and values beyond the word's range,
  // infinities included, stop at its ends instead of wrapping round.
  const struct {
    double value;
    SANE_Word word;
  } cases[] = {
      {1.0, 65536},
      {-1.5, -98304},
      {200.0, 200 * 65536},
      {0.5 / 65536, 0},  // halves go to the even word
      {1.5 / 65536, 2},
      {std::nan(""), 0},
      {1e10, std::numeric_limits<SANE_Word>::max()},
      {-1e10, std::numeric_limits<SANE_Word>::min()},
      {INFINITY, std::numeric_limits<SANE_Word>::max()},
      {-INFINITY, std::numeric_limits<SANE_Word>::min()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(ScanFixedFromDouble(c.value), c.word);
  }
  EXPECT_DOUBLE_EQ(ScanFixedToDouble(-98304), -1.5);
  // 25.4 has no exact word: 25.4 * 65536 is 1664614.4, stored as 1664614. The way back is
  // therefore off by less than one unit, while -1.5 above returns exactly.
  EXPECT_NEAR(ScanFixedToDouble(ScanFixedFromDouble(25.4)), 25.4, 1.0 / 65536);
}

TEST(ScanOptions, DescriptorsBecomeOptionsInPeoplesUnits) {
  const SANE_Range range{SANE_FIX(0.0), SANE_FIX(215.9), SANE_FIX(0.5)};
  SANE_Option_Descriptor tlx{SANE_NAME_SCAN_TL_X, "Top-left x", "Left edge", SANE_TYPE_FIXED, SANE_UNIT_MM,
                             sizeof(SANE_Word), SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT, SANE_CONSTRAINT_RANGE,
                             {nullptr}};
  // The constraint is a union and braces fill only its first member, so the range pointer is
  // assigned afterwards. It points at a local that has to outlive the descriptor's use.
  tlx.constraint.range = &range;
  const TScanOption a = ScanOptionFromSane(7, tlx);
  EXPECT_EQ(a.index, 7);
  EXPECT_EQ(a.name, "tl-x");
  EXPECT_EQ(a.title, "Top-left x");
  EXPECT_EQ(a.type, TScanValueType::Fixed);
  EXPECT_EQ(a.unit, TScanUnit::Mm);
  EXPECT_EQ(a.constraint, TScanConstraint::Range);
  EXPECT_NEAR(a.max, 215.9, 1.0 / 65536);
  // 0.5 is exact in fixed point and can be compared as it is; 215.9 is not, so the maximum above
  // gets a tolerance of one unit.
  EXPECT_DOUBLE_EQ(a.quant, 0.5);
  EXPECT_TRUE(a.active && a.settable && a.detectable);
  EXPECT_FALSE(a.advanced);
  EXPECT_TRUE(ScanOptionShown(a));

  // The first word of a SANE word list is the count, 3 here, and must not turn up among the
  // values.
  const SANE_Word dpis[] = {3, 75, 150, 300};
  SANE_Option_Descriptor res{SANE_NAME_SCAN_RESOLUTION, "Resolution", nullptr, SANE_TYPE_INT, SANE_UNIT_DPI,
                             sizeof(SANE_Word), SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT | SANE_CAP_INACTIVE,
                             SANE_CONSTRAINT_WORD_LIST, {nullptr}};
  res.constraint.word_list = dpis;
  const TScanOption b = ScanOptionFromSane(2, res);
  EXPECT_EQ(b.words, (std::vector<double>{75, 150, 300}));
  // The descriptor's description is a null pointer, which has to become an empty string.
  EXPECT_EQ(b.desc, "");
  EXPECT_FALSE(b.active);
  EXPECT_FALSE(ScanOptionShown(b));

  // A string list has no count and ends at the null pointer, so the entry must stay last.
  const SANE_String_Const modes[] = {"Lineart", "Gray", "Color", nullptr};
  SANE_Option_Descriptor mode{SANE_NAME_SCAN_MODE, "Mode", "", SANE_TYPE_STRING, SANE_UNIT_NONE, 16,
                              SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT | SANE_CAP_ADVANCED,
                              SANE_CONSTRAINT_STRING_LIST, {nullptr}};
  mode.constraint.string_list = modes;
  const TScanOption c = ScanOptionFromSane(3, mode);
  EXPECT_EQ(c.strings, (QStringList{"Lineart", "Gray", "Color"}));
  EXPECT_TRUE(c.advanced);
  // The mode is active and settable; being advanced is enough to hide it.
  EXPECT_FALSE(ScanOptionShown(c));
}

TEST(ScanOptions, TheDialogShowsBasicSettableSingleValuesUnderTheirGroups) {
  TScanOption gamma = Number("gamma-table", TScanValueType::Int, 0, 255, 1);
  // With 256 words the option no longer fits a single field, so it gets no row although it is
  // basic and settable.
  gamma.size = 256 * sizeof(SANE_Word);  // an array
  TScanOption advanced = Number("speed", TScanValueType::Int, 0, 4, 1);
  advanced.advanced = true;
  TScanOption readOnly = Flag("lamp-on");
  readOnly.settable = false;
  TScanOption inactive = Flag("three-pass");
  inactive.active = false;
  TScanOption button = Flag("calibrate");
  button.type = TScanValueType::Button;
  const auto options = Indexed({
      Group("Scan Mode"),                                              // 0
      Strings(SANE_NAME_SCAN_MODE, {"Gray", "Color"}),                 // 1
      Flag(SANE_NAME_PREVIEW),                                         // 2: the dialog's own preview
      inactive,                                                        // 3
      Number(SANE_NAME_SCAN_RESOLUTION, TScanValueType::Fixed, 1, 1200, 1),  // 4
      Group("Enhancement"),                                            // 5: nothing basic in it
      gamma, advanced, readOnly, button,                               // 6..9
      Group("Geometry"),                                               // 10
      Number(SANE_NAME_SCAN_TL_X, TScanValueType::Fixed, 0, 200, 1),   // 11
  });
  // Row 2 is missing because the dialog handles preview itself, and row 3 because it is inactive.
  // Rows 6 to 9 are an array, an advanced option, a read-only one and a button, so group 5 has
  // nothing to show and its heading goes too. Group 10 stays because of row 11.
  EXPECT_EQ(ScanDialogRows(options), (std::vector<int>{0, 1, 4, 10, 11}));
}

TEST(ScanOptions, ValuesTakeTheNearestThatTheDeviceAllows) {
  // Steps count from the minimum, not from 0. For 7 that is (7 - 4) / 2 = 1.5 steps, rounded to
  // the even 2, which gives 8; for 5 it is 0.5, rounded to 0, which gives 4.
  const TScanOption evenSteps = Number("a", TScanValueType::Int, 4, 192, 2);
  // The steps are 0, 2, 4, 6 and 8, so even the maximum, 9, is a value the device doesn't take.
  const TScanOption offStep = Number("b", TScanValueType::Int, 0, 9, 2);
  // A negative minimum works the same way: 3.3 is 26.6 steps above -10, rounded to 27, which is
  // 3.5.
  const TScanOption halves = Number("c", TScanValueType::Fixed, -10, 10, 0.5);
  TScanOption words = Number("d", TScanValueType::Int, 0, 0, 0);
  words.constraint = TScanConstraint::WordList;
  // The nearest word wins: 200 is 50 away from 150 and 100 away from 300. 225 is 75 away from
  // both, and then the earlier word in the list is taken.
  words.words = {75, 150, 300, 600};
  TScanOption free = Number("e", TScanValueType::Int, 0, 0, 0);
  // Without a constraint an integer option still needs a whole number that fits a word: 2.5
  // becomes 2, and 1e12 the largest word.
  free.constraint = TScanConstraint::None;
  // Text matches the list without regard to case and takes the list's spelling. Text that isn't in
  // the list gives the first entry.
  const TScanOption mode = Strings("mode", {"Lineart", "Gray", "Color"});
  // Six bytes less the closing zero leave five. "abcdé" needs six in UTF-8, two of them for the
  // last letter, so that letter goes as a whole and four bytes remain.
  const TScanOption shortText = Strings("name", {}, 6);
  const TScanOption flag = Flag("f");
  const struct {
    const TScanOption* option;
    TScanValue in, out;
  } cases[] = {
      {&evenSteps, 7.0, 8.0},
      {&evenSteps, 5.0, 4.0},  // half a step: to the even step
      {&evenSteps, 300.0, 192.0},
      {&evenSteps, -5.0, 4.0},
      {&evenSteps, std::nan(""), 4.0},
      {&evenSteps, QString("12"), 4.0},  // not a number: nearest to 0
      {&offStep, 9.0, 8.0},  // the top of the range is not a step
      {&halves, 3.3, 3.5},
      {&halves, -12.0, -10.0},
      {&words, 200.0, 150.0},
      {&words, 225.0, 150.0},  // a tie takes the first word
      {&words, 5000.0, 600.0},
      {&free, 2.5, 2.0},
      {&free, 1e12, double(std::numeric_limits<SANE_Word>::max())},
      {&mode, QString("Color"), QString("Color")},
      {&mode, QString("gray"), QString("Gray")},
      {&mode, QString("Halftone"), QString("Lineart")},
      {&shortText, QString("abcdefgh"), QString("abcde")},
      {&shortText, QString("abcdé"), QString("abcd")},  // never half a character
      {&flag, 2.0, true},
      {&flag, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option->name.toStdString());
    const TScanValue got = ScanConstrain(*c.option, c.in);
    if (const double* d = std::get_if<double>(&c.out)) {
      // Checks the kind first, since std::get throws on the wrong one. Numbers are then compared
      // with a small tolerance; text and flags must be equal, kind included.
      ASSERT_TRUE(std::holds_alternative<double>(got));
      EXPECT_DOUBLE_EQ(std::get<double>(got), *d);
    } else {
      EXPECT_EQ(got, c.out);
    }
  }
}

TEST(ScanOptions, ValuesGoToAndComeFromTheDevicesBytes) {
  const TScanOption area = Number("tl-x", TScanValueType::Fixed, 0, 200, 0);
  std::vector<uint8_t> bytes = ScanValueBytes(area, 25.4);
  ASSERT_EQ(bytes.size(), sizeof(SANE_Word));
  SANE_Word word;
  // The bytes hold a word in the machine's own order; memcpy reads it without asking anything of
  // the buffer's alignment.
  std::memcpy(&word, bytes.data(), sizeof word);
  EXPECT_EQ(word, SANE_FIX(25.4));
  EXPECT_NEAR(std::get<double>(ScanValueFromBytes(area, bytes)), 25.4, 1.0 / 65536);

  // The value is constrained on its way to bytes, so 4000 arrives as the maximum, 1200. An integer
  // option stores the plain number, not the number times 65536.
  bytes = ScanValueBytes(Number("r", TScanValueType::Int, 1, 1200, 1), 4000.0);
  std::memcpy(&word, bytes.data(), sizeof word);
  EXPECT_EQ(word, 1200);

  const TScanOption mode = Strings("mode", {"Gray", "Color"}, 8);
  // Text is constrained too, so "color" leaves as "Color". The buffer has the option's full size
  // of 8, with zeros after the five letters.
  bytes = ScanValueBytes(mode, QString("color"));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{'C', 'o', 'l', 'o', 'r', 0, 0, 0}));
  EXPECT_EQ(ScanValueFromBytes(mode, bytes), TScanValue(QString("Color")));

  bytes = ScanValueBytes(Flag("preview"), true);
  std::memcpy(&word, bytes.data(), sizeof word);
  EXPECT_EQ(word, SANE_TRUE);
  EXPECT_EQ(ScanValueFromBytes(Flag("preview"), bytes), TScanValue(true));
}

TEST(ScanPreview, LowResolutionOverTheWholeArea) {
  // Fixes the order the expected pairs rely on: 0 is the preview switch, 1 the resolution, 2 to 5
  // the area. The four limits of the corners differ, so a minimum or maximum taken from the wrong
  // option would show.
  auto options = [](TScanOption res) {
    return Indexed({Flag(SANE_NAME_PREVIEW), res,
                    Number(SANE_NAME_SCAN_TL_X, TScanValueType::Fixed, 0, 215, 0),
                    Number(SANE_NAME_SCAN_TL_Y, TScanValueType::Fixed, 0, 297, 0),
                    Number(SANE_NAME_SCAN_BR_X, TScanValueType::Fixed, 1, 216, 0),
                    Number(SANE_NAME_SCAN_BR_Y, TScanValueType::Fixed, 2, 298, 0)});
  };
  TScanOption words = Number(SANE_NAME_SCAN_RESOLUTION, TScanValueType::Int, 0, 0, 0);
  words.constraint = TScanConstraint::WordList;
  // The list is deliberately out of order: the answer has to be 100, which is neither the first
  // word nor the smallest.
  words.words = {600, 50, 100, 300};
  TScanOption lowWords = words;
  lowWords.words = {30, 60};
  // The expected value is the lowest allowed resolution that is at least 75, or the highest one if
  // all are below. Steps of 50 from 50 give 100, not 50; a range that ends at 60 gives 60, and so
  // does the list of 30 and 60.
  const struct {
    TScanOption res;
    double dpi;
  } cases[] = {
      {Number(SANE_NAME_SCAN_RESOLUTION, TScanValueType::Fixed, 1, 1200, 1), 75},
      {Number(SANE_NAME_SCAN_RESOLUTION, TScanValueType::Int, 100, 600, 50), 100},
      {Number(SANE_NAME_SCAN_RESOLUTION, TScanValueType::Int, 10, 60, 10), 60},
      {Number(SANE_NAME_SCAN_RESOLUTION, TScanValueType::Int, 50, 1200, 50), 100},  // 75 is no step
      {words, 100},
      {lowWords, 60},
  };
  for (const auto& c : cases) {
    const auto changes = ScanPreviewChanges(options(c.res));
    // The top-left corner goes to its minimum and the bottom-right corner to its maximum, 216 and
    // 298. The vectors are compared element by element, so the order of the changes counts as
    // well.
    const std::vector<std::pair<int, TScanValue>> expected = {{0, true}, {1, c.dpi}, {2, 0.0}, {3, 0.0},
                                                               {4, 216.0}, {5, 298.0}};
    EXPECT_EQ(changes, expected) << c.dpi;
  }
  // A device without a preview switch or area changes only what it has.
  auto bare = Indexed({Number(SANE_NAME_SCAN_RESOLUTION, TScanValueType::Int, 100, 600, 50)});
  EXPECT_EQ(ScanPreviewChanges(bare), (std::vector<std::pair<int, TScanValue>>{{0, 100.0}}));
}

TEST(ScanPreview, TheAreaMapsToThePreviewPictureAndBack) {
  const auto options = Indexed({Number(SANE_NAME_SCAN_TL_X, TScanValueType::Fixed, 0, 200, 0),
                                Number(SANE_NAME_SCAN_TL_Y, TScanValueType::Fixed, 0, 300, 0),
                                Number(SANE_NAME_SCAN_BR_X, TScanValueType::Fixed, 0, 200, 0),
                                Number(SANE_NAME_SCAN_BR_Y, TScanValueType::Fixed, 0, 300, 0)});
  const auto area = ScanFindArea(options);
  ASSERT_TRUE(area);
  EXPECT_EQ(area->full, QRectF(0, 0, 200, 300));
  const QRectF mm(20, 30, 100, 150);
  // The area is 200 x 300 mm and the picture 400 x 600 pixels, so both axes have 2 pixels per
  // millimetre and each number doubles.
  const QRectF px = ScanAreaToPreview(*area, mm, 400, 600);
  EXPECT_EQ(px, QRectF(40, 60, 200, 300));
  // The way back halves the numbers. In the check after this one the rectangle would reach 500 x
  // 700; cut at 400 x 600 it keeps 100 x 100 pixels, which is 50 x 50 mm at (150, 250).
  EXPECT_EQ(ScanAreaFromPreview(*area, px, 400, 600), mm);
  // A rectangle reaching past the picture stays inside the area.
  EXPECT_EQ(ScanAreaFromPreview(*area, QRectF(300, 500, 200, 200), 400, 600), QRectF(150, 250, 50, 50));
  // Without all four area options there is no area.
  EXPECT_FALSE(ScanFindArea({options[0], options[1], options[2]}));
}

namespace {

struct Frame {
  TScanFrameParams params;
  std::vector<uint8_t> data;
};

std::vector<uint8_t> Words16(std::initializer_list<uint16_t> values) {
  std::vector<uint8_t> bytes(values.size() * 2);
  std::memcpy(bytes.data(), values.begin(), bytes.size());  // the machine's own order
  return bytes;
}

// A bpl larger than the pixels need means padding at the end of each line, and lines of -1 means
// the height isn't known in advance. Frames count as the last one unless told otherwise, so the
// earlier passes of a colour scan must pass false.
TScanFrameParams Params(TScanFormat format, int ppl, int bpl, int lines, int depth, bool last = true) {
  TScanFrameParams p;
  p.format = format;
  p.pixelsPerLine = ppl;
  p.bytesPerLine = bpl;
  p.lines = lines;
  p.depth = depth;
  p.lastFrame = last;
  return p;
}

// Assembles the frames, the data given in pieces of `piece` bytes (0: all at once).
TIEBitmap Assemble(const std::vector<Frame>& frames, size_t piece, QString* error = nullptr) {
  TScanAssembler a;
  for (const Frame& f : frames) {
    // Each frame goes through BeginFrame, Append and EndFrame in that order, and the first refusal
    // ends the run with an empty picture. A set of frames that is merely incomplete gives an empty
    // picture too, but leaves the error text alone.
    if (!a.BeginFrame(f.params, error)) return {};
    // The final piece may be shorter: 7 bytes in pieces of 5 go as 5 and 2. A frame without data
    // makes no Append call at all and goes straight to EndFrame.
    size_t step = piece ? piece : std::max<size_t>(1, f.data.size());
    for (size_t at = 0; at < f.data.size(); at += step)
      if (!a.Append(f.data.data() + at, std::min(step, f.data.size() - at), error)) return {};
    if (!a.EndFrame(error)) return {};
  }
  if (!a.Complete()) return {};
  return a.TakePicture();
}

std::vector<TRGB> Pixels(const TIEBitmap& b) {
  std::vector<TRGB> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.push_back(b.RGBLine(y)[x]);
  return out;
}

// TRGB starts with its blue member, so this helper lets the tables below be written in the order
// red, green, blue.
TRGB Rgb(uint8_t r, uint8_t g, uint8_t b) { return TRGB{b, g, r}; }
TRGB Grey(uint8_t v) { return TRGB{v, v, v}; }

}  // namespace

TEST(ScanAssembler, FramesOfEveryKindMakeOnePicture) {
  const TRGB W = Grey(255), K = Grey(0);
  const struct {
    const char* what;
    // One-bit data starts at the top bit. In line art 0b10100000 gives black, white, black and
    // five whites, and only two bits of the second byte are used. In RGB each pixel takes three
    // successive bits: 100, 011 and 010, the last one running over into the second byte.
    std::vector<Frame> frames;
    // The height comes from the data where it must: 7 bytes at 2 per line make 3 lines with one
    // byte dropped, and a frame announced with 4 lines that brings 3 bytes ends up 1 line high.
    int w, h;
    // Samples of 16 bits shrink to 8: 65535 becomes 255, 0x8080 becomes 128 and 257 becomes 1. The
    // three passes join by colour, not by arrival, so the first pixel takes 50 from red, 10 from
    // green and 30 from blue.
    std::vector<TRGB> pixels;
  } cases[] = {
      {"grey, lines padded",
       {{Params(TScanFormat::Gray, 2, 3, 2, 8), {10, 20, 99, 30, 40, 99}}},
       2, 2, {Grey(10), Grey(20), Grey(30), Grey(40)}},
      {"grey 16 bits",
       {{Params(TScanFormat::Gray, 3, 6, 1, 16), Words16({0, 65535, 0x8080})}},
       3, 1, {Grey(0), Grey(255), Grey(128)}},
      {"line art: a set bit is black",
       {{Params(TScanFormat::Gray, 10, 2, 1, 1), {0b10100000, 0b11000000}}},
       10, 1, {K, W, K, W, W, W, W, W, K, K}},
      {"RGB",
       {{Params(TScanFormat::Rgb, 2, 6, 1, 8), {1, 2, 3, 4, 5, 6}}},
       2, 1, {Rgb(1, 2, 3), Rgb(4, 5, 6)}},
      {"RGB 16 bits",
       {{Params(TScanFormat::Rgb, 1, 6, 1, 16), Words16({65535, 257, 0})}},
       1, 1, {Rgb(255, 1, 0)}},
      {"RGB 1 bit: a set bit is full colour",
       {{Params(TScanFormat::Rgb, 3, 2, 1, 1), {0b10001101, 0b00000000}}},
       3, 1, {Rgb(255, 0, 0), Rgb(0, 255, 255), Rgb(0, 255, 0)}},
      {"three passes in any order",
       {{Params(TScanFormat::Green, 2, 2, 1, 8, false), {10, 20}},
        {Params(TScanFormat::Blue, 2, 2, 1, 8, false), {30, 40}},
        {Params(TScanFormat::Red, 2, 2, 1, 8, true), {50, 60}}},
       2, 1, {Rgb(50, 10, 30), Rgb(60, 20, 40)}},
      {"unknown height: the whole lines that came",
       {{Params(TScanFormat::Gray, 2, 2, -1, 8), {1, 2, 3, 4, 5, 6, 7}}},
       2, 3, {Grey(1), Grey(2), Grey(3), Grey(4), Grey(5), Grey(6)}},
      {"a frame that ends early keeps its whole lines",
       {{Params(TScanFormat::Gray, 2, 2, 4, 8), {1, 2, 3}}},
       2, 1, {Grey(1), Grey(2)}},
      {"data past the announced lines is ignored",
       {{Params(TScanFormat::Gray, 1, 1, 2, 8), {7, 8, 9, 10}}},
       1, 2, {Grey(7), Grey(8)}},
  };
  for (const auto& c : cases) {
    // Pieces of 1 and 5 bytes cut through lines, pixels and 16-bit samples: a 6-byte RGB line
    // comes as 5 and 1. The result must not depend on where the cuts fall.
    for (size_t piece : {size_t(0), size_t(1), size_t(5)}) {
      SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
      QString error;
      const TIEBitmap b = Assemble(c.frames, piece, &error);
      EXPECT_EQ(error, "");
      // Line art, grey and 16-bit frames all end up in the same 24-bit format.
      EXPECT_EQ(b.PixelFormat(), ie24RGB);
      EXPECT_EQ(b.Width(), c.w);
      EXPECT_EQ(b.Height(), c.h);
      EXPECT_EQ(Pixels(b), c.pixels);
    }
  }
}

TEST(ScanAssembler, RefusesFramesThatMakeNoPicture) {
  const struct {
    const char* what;
    // Where two frames are listed, the first is valid and the second is at fault. Except in the
    // last case, the first is marked as not the last, so the refusal comes from its colour or
    // width. The 25000 x 25000 frame keeps each side below 30001 and fails by its 625 million
    // pixels. The frame without data has valid parameters, so only EndFrame can notice.
    std::vector<Frame> frames;
  } cases[] = {
      {"4-bit samples", {{Params(TScanFormat::Gray, 2, 1, 1, 4), {0}}}},
      {"lines shorter than their pixels", {{Params(TScanFormat::Rgb, 2, 5, 1, 8), {0, 0, 0, 0, 0}}}},
      {"no pixels", {{Params(TScanFormat::Gray, 0, 0, 1, 8), {}}}},
      {"no lines", {{Params(TScanFormat::Gray, 1, 1, 0, 8), {}}}},
      {"wider than a picture may be", {{Params(TScanFormat::Gray, 30001, 30001, 1, 8), {}}}},
      {"more pixels than a picture may have", {{Params(TScanFormat::Gray, 25000, 25000, 25000, 8), {}}}},
      {"no data at all", {{Params(TScanFormat::Gray, 1, 1, 1, 8), {}}}},
      {"the same colour twice",
       {{Params(TScanFormat::Red, 1, 1, 1, 8, false), {1}}, {Params(TScanFormat::Red, 1, 1, 1, 8), {2}}}},
      {"grey after a colour",
       {{Params(TScanFormat::Red, 1, 1, 1, 8, false), {1}}, {Params(TScanFormat::Gray, 1, 1, 1, 8), {2}}}},
      {"passes of different widths",
       {{Params(TScanFormat::Red, 1, 1, 1, 8, false), {1}}, {Params(TScanFormat::Green, 2, 2, 1, 8), {2, 3}}}},
      {"a frame after the last", {{Params(TScanFormat::Gray, 1, 1, 1, 8), {1}}, {Params(TScanFormat::Gray, 1, 1, 1, 8), {2}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QString error;
    EXPECT_TRUE(Assemble(c.frames, 0, &error).IsEmpty());
    // An empty picture could also mean that a pass is missing, so the error text is what shows a
    // refusal.
    EXPECT_FALSE(error.isEmpty());
  }
  // The last frame came but a colour is missing: no picture, though no frame was wrong.
  TScanAssembler a;
  ASSERT_TRUE(a.BeginFrame(Params(TScanFormat::Red, 1, 1, 1, 8, false), nullptr));
  // The temporary vector lives until the end of this statement, so the pointer is good only during
  // the call.
  ASSERT_TRUE(a.Append(std::vector<uint8_t>{1}.data(), 1, nullptr));
  ASSERT_TRUE(a.EndFrame(nullptr));
  ASSERT_TRUE(a.BeginFrame(Params(TScanFormat::Blue, 1, 1, 1, 8, true), nullptr));
  ASSERT_TRUE(a.Append(std::vector<uint8_t>{1}.data(), 1, nullptr));
  ASSERT_TRUE(a.EndFrame(nullptr));
  EXPECT_FALSE(a.Complete());
  EXPECT_TRUE(a.TakePicture().IsEmpty());
}

TEST(ScanAssembler, AHandScanTooLongForAPictureStops) {
  TScanAssembler a;
  QString error;
  // With an unknown height BeginFrame has nothing to refuse, so the limit has to be enforced while
  // the data comes in.
  ASSERT_TRUE(a.BeginFrame(Params(TScanFormat::Gray, 1, 1, -1, 8), &error));
  // At one byte per line this makes 30001 lines, the same number that is refused as a width.
  const std::vector<uint8_t> data(30001, 128);
  EXPECT_FALSE(a.Append(data.data(), data.size(), &error));
  EXPECT_FALSE(error.isEmpty());
}

TEST(ScanAssembler, ProgressFollowsTheDataOfEveryPass) {
  // Two bytes are one of the two lines in the frames below, so each Append of this buffer adds
  // half a frame.
  const std::vector<uint8_t> half(2, 0);
  TScanAssembler single;
  EXPECT_EQ(single.Progress(), 0.0);
  ASSERT_TRUE(single.BeginFrame(Params(TScanFormat::Gray, 2, 2, 2, 8), nullptr));
  ASSERT_TRUE(single.Append(half.data(), 2, nullptr));
  EXPECT_DOUBLE_EQ(single.Progress(), 0.5);
  ASSERT_TRUE(single.Append(half.data(), 2, nullptr));
  ASSERT_TRUE(single.EndFrame(nullptr));
  EXPECT_DOUBLE_EQ(single.Progress(), 1.0);

  TScanAssembler passes;
  // A colour frame means three passes in total, so one finished pass and half of the next make (1
  // + 0.5) / 3 = 0.5. Starting with blue shows that the passes done are counted, whatever their
  // colour.
  ASSERT_TRUE(passes.BeginFrame(Params(TScanFormat::Blue, 2, 2, 2, 8, false), nullptr));
  ASSERT_TRUE(passes.Append(half.data(), 2, nullptr));
  ASSERT_TRUE(passes.Append(half.data(), 2, nullptr));
  ASSERT_TRUE(passes.EndFrame(nullptr));
  ASSERT_TRUE(passes.BeginFrame(Params(TScanFormat::Red, 2, 2, 2, 8, false), nullptr));
  ASSERT_TRUE(passes.Append(half.data(), 2, nullptr));
  EXPECT_DOUBLE_EQ(passes.Progress(), 0.5);  // one pass and a half of three

  TScanAssembler hand;
  ASSERT_TRUE(hand.BeginFrame(Params(TScanFormat::Gray, 2, 2, -1, 8), nullptr));
  ASSERT_TRUE(hand.Append(half.data(), 2, nullptr));
  // Without a known height there is no fraction to give; -1 stands for that, so a caller must not
  // take the value for a share between 0 and 1.
  EXPECT_EQ(hand.Progress(), -1.0);
}
