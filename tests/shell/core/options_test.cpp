/*
 * Exercises the settings code on in-memory data: option line lists, ini keys, the recent list and
 * the question asked before a document is dropped. Most tests run a table of cases through one
 * function and print the input or case name on failure, so a broken row can be found at once. The
 * close-time tests seed a list or ini first, write the state over it, then check both the changed
 * entries and the ones that must survive. The file check, the save question and the save itself
 * are passed in as callbacks, so no dialog or real picture is needed.
 */
#include "shell/core/options.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

// Each line goes through both parsers, so one text can be valid for one and not the other: "12" is
// past the last month, 11, and gives 0, yet is kept as year 12. Year 0 and anything above 9999
// fall back to 2009. A leading space is accepted, but trailing text such as "3x" rejects the whole
// line.
TEST(OptionsList, MonthAndYearLinesParseWithTheirDefaults) {
  struct Case {
    const char* line;
    int month;
    int year;
  } cases[] = {
      {"0", 0, 2009},      {"11", 11, 11},    {"5", 5, 5},        {"12", 0, 12},
      {"-1", 0, 2009},     {"abc", 0, 2009},  {"", 0, 2009},      {"2024", 0, 2024},
      {"9999", 0, 9999},   {"10000", 0, 2009}, {" 7", 7, 7},      {"3x", 0, 2009},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseOptionMonth(c.line), c.month) << c.line;
    EXPECT_EQ(ParseOptionYear(c.line), c.year) << c.line;
  }
}

TEST(OptionsList, ShortListIsPaddedAndShutdownWritesOnlyItsLines) {
  TStringList list(QStringList{"a", "b", "c"});
  WriteOptionsAtClose(list, true, 4, "2031");
  // Stops the test here if padding failed, since the indexed reads below need the full length.
  ASSERT_EQ(list.Count(), kOptionLineCount);
  EXPECT_EQ(list[0], "a");
  EXPECT_EQ(list[1], "b");
  EXPECT_EQ(list[kOptionFreeMode], "Free");
  EXPECT_EQ(list[kOptionMonth], "4");
  EXPECT_EQ(list[kOptionYear], "2031");
  EXPECT_EQ(list[kOptionRecentAs], "");

  // A longer list keeps its extra lines; "Fixed" when the free mode is off.
  QStringList lines;
  for (int i = 0; i < 22; ++i) lines << QString("line%1").arg(i);
  TStringList longer(lines);
  WriteOptionsAtClose(longer, false, 0, "abc");
  ASSERT_EQ(longer.Count(), 22);
  EXPECT_EQ(longer[kOptionFreeMode], "Fixed");
  EXPECT_EQ(longer[kOptionYear], "abc");  // the year is written as typed
  EXPECT_EQ(longer[21], "line21");
}

TEST(OptionsList, RecentAsOnlyForExactlyOne) {
  // Only the first entry names std::pair; the element type is deduced from it and the other braces
  // convert to it.
  for (auto [value, expected] : {std::pair{"1", true}, {"0", false}, {"01", false}, {" 1", false}, {"", false}}) {
    TStringList list;
    PadOptionsList(list);
    list.SetStrings(kOptionRecentAs, value);
    EXPECT_EQ(RecentAsEnabled(list), expected) << value;
  }
  // The list is too short to hold the entry at kOptionRecentAs, which must read as off rather than
  // go out of range.
  EXPECT_FALSE(RecentAsEnabled(TStringList(QStringList{"1"})));
}

// Matching is exact and case-sensitive. An unknown code keeps the current index ("ENG" with 2
// stays 2), while an empty code selects 0 whatever the current index is.
TEST(LanguageCode, CodesMapBothWays) {
  struct Case {
    const char* code;
    int current;
    int index;
  } cases[] = {{"eng", 3, 1}, {"fre", 1, 2}, {"spa", 1, 3}, {"ita", 1, 4}, {"", 1, 0},
               {"deu", 1, 1}, {"ENG", 2, 2}, {"1", 1, 1},   {"rus", 4, 4}};
  for (const Case& c : cases) EXPECT_EQ(LanguageIndexFromCode(c.code, c.current), c.index) << c.code;
  // Passing -1 as the current index makes an unrecognised code show up as -1 instead of matching
  // by luck.
  for (int i = 0; i < kLanguageCount; ++i) EXPECT_EQ(LanguageIndexFromCode(LanguageCodeFromIndex(i), -1), i);
  EXPECT_EQ(LanguageCodeFromIndex(0), "");
  EXPECT_EQ(LanguageCodeFromIndex(7), "");
}

TEST(Confyg, MissingKeysTakeDefaultsAndOthersAreRead) {
  QTemporaryDir dir;
  TMemIniFile empty(dir.path() + "/none.ini");
  const ConfygSettings d = ReadConfyg(empty);
  EXPECT_EQ(d.saveMode, 1);
  EXPECT_EQ(d.window, 10);
  EXPECT_EQ(d.width, 800);
  EXPECT_EQ(d.height, 600);
  EXPECT_EQ(d.top, 0);
  EXPECT_EQ(d.left, 0);
  EXPECT_EQ(d.interpolate, 0);
  EXPECT_EQ(d.cool, 1);

  TMemIniFile ini(dir.path() + "/x.ini");
  // Section and key names differ in case from those written at close, and must still be found.
  // "abc" is not a number, so the height takes its default of 600.
  ini.SetStrings({"[form]", "window=1", "WIDTH=1024", "Height=abc", "[Base]", "SaveMode=2"});
  const ConfygSettings s = ReadConfyg(ini);
  EXPECT_EQ(s.saveMode, 2);
  EXPECT_EQ(s.window, 1);
  EXPECT_FALSE(s.maximized());
  EXPECT_EQ(s.width, 1024);
  EXPECT_EQ(s.height, 600);
}

TEST(Confyg, ShutdownWritesOnlyTheEditorsKeys) {
  QTemporaryDir dir;
  TMemIniFile ini(dir.path() + "/Confyg.ini");
  ini.SetStrings({"[Base]", "Style=2", "SaveMode=0", "Folders=/home/u/pics", "[Form]", "Window=1",
                  "Width=1000", "Height=700", "Top=5", "Left=6", "Cool=2", "[Slide]", "Delay=3", "Loop=1"});

  // Bounds are stored only for a normal window: 640 replaces 1000 there, while maximised and
  // minimised leave 1000 so the restored size is not lost. Cool is 2 for a bar at the bottom, 1 at
  // the side and 3 when hidden, with hidden winning over side.
  struct Case {
    const char* name;
    WindowShow show;
    bool side, hidden;
    const char* expectWindow;
    const char* expectWidth;
    const char* expectCool;
  } cases[] = {
      {"normal, bar at the bottom", WindowShow::Normal, false, false, "1", "640", "2"},
      {"maximised, bar at the side", WindowShow::Maximized, true, false, "10", "1000", "1"},
      {"minimised keeps the bounds", WindowShow::Minimized, false, false, "1", "1000", "2"},
      {"side and hidden is written as hidden", WindowShow::Normal, true, true, "1", "640", "3"},
  };
  for (const Case& c : cases) {
    TMemIniFile copy(dir.path() + "/c.ini");
    // Every case starts from the same seed, so a value written by one case cannot satisfy the
    // next.
    copy.SetStrings(ini.GetStrings());
    ConfygAtClose st;
    st.saveModeCaption = "x";
    st.show = c.show;
    st.width = 640;
    st.height = 480;
    st.top = 1;
    st.left = 2;
    st.interpolate = true;
    st.toolBarAtSide = c.side;
    st.toolBarHidden = c.hidden;
    WriteConfyg(copy, st);
    EXPECT_EQ(copy.ReadString("Form", "Window", ""), c.expectWindow) << c.name;
    EXPECT_EQ(copy.ReadString("Form", "Width", ""), c.expectWidth) << c.name;
    EXPECT_EQ(copy.ReadString("Form", "Cool", ""), c.expectCool) << c.name;
    EXPECT_EQ(copy.ReadString("Form", "Interpolate", ""), "1") << c.name;
    EXPECT_EQ(copy.ReadString("Base", "SaveMode", ""), "1") << c.name;  // "x" is not a number
    // The browser's keys and the slideshow's section stay where they were.
    const QStringList lines = copy.GetStrings();
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"[Base]", "Style=2", "SaveMode=1", "Folders=/home/u/pics"})) << c.name;
    const qsizetype slide = lines.indexOf("[Slide]");
    // indexOf gives -1 when the section is gone, which would make the slice below meaningless.
    ASSERT_GE(slide, 0) << c.name;
    EXPECT_EQ(lines.mid(slide, 3), (QStringList{"[Slide]", "Delay=3", "Loop=1"})) << c.name;
  }
}

// A known path returns false and is not moved to the front; a new one is put first and returns
// true.
TEST(RecentList, AddKeepsOrderForKnownPathsAndDropsTheOldest) {
  QStringList recent{"/a.jpg", "/b.jpg"};
  EXPECT_FALSE(AddRecent(recent, "/b.jpg"));
  EXPECT_EQ(recent, (QStringList{"/a.jpg", "/b.jpg"}));
  EXPECT_TRUE(AddRecent(recent, "/B.jpg"));  // case matters
  EXPECT_EQ(recent.first(), "/B.jpg");

  QStringList full;
  for (int i = 0; i < kMaxRecent; ++i) full << QString("/p%1.jpg").arg(i);
  EXPECT_TRUE(AddRecent(full, "/new.jpg"));
  ASSERT_EQ(full.size(), kMaxRecent);
  EXPECT_EQ(full.first(), "/new.jpg");
  // The list held p0 up to p(kMaxRecent - 1); the new front entry pushes out that last one,
  // leaving p(kMaxRecent - 2) at the end.
  EXPECT_EQ(full.last(), QString("/p%1.jpg").arg(kMaxRecent - 2));
}

// Two missing paths sit side by side because a loop that removes an entry and then steps on would
// skip the second.
TEST(RecentList, CheckDropsEveryMissingFileInOnePass) {
  QStringList recent{"/1", "/gone1", "/gone2", "/2", "/gone3"};
  const int dropped = CheckRecentList(recent, [](const QString& p) { return !p.startsWith("/gone"); });
  EXPECT_EQ(dropped, 3);
  EXPECT_EQ(recent, (QStringList{"/1", "/2"}));
}

// The result is true when the document may be dropped. The unmodified row carries Cancel and still
// expects true, which proves the answer is never asked for; the cancel row has a save that would
// succeed, yet expects no save and false.
TEST(AskSave, DecisionTable) {
  struct Case {
    const char* name;
    bool modified;
    SaveAnswer answer;
    bool saveResult;
    bool discard;
    int asks;
    int saves;
  } cases[] = {
      {"unmodified: no question", false, SaveAnswer::Cancel, false, true, 0, 0},
      {"yes, saved", true, SaveAnswer::Yes, true, true, 1, 1},
      {"yes, save cancelled or failed", true, SaveAnswer::Yes, false, false, 1, 1},
      {"no", true, SaveAnswer::No, false, true, 1, 0},
      {"cancel", true, SaveAnswer::Cancel, true, false, 1, 0},
  };
  for (const Case& c : cases) {
    int asks = 0, saves = 0;
    // The callbacks count their own calls, so a needless question or a second save fails even when
    // the result is right.
    const bool discard = DecideDiscard(
        c.modified, [&] { ++asks; return c.answer; }, [&] { ++saves; return c.saveResult; });
    EXPECT_EQ(discard, c.discard) << c.name;
    EXPECT_EQ(asks, c.asks) << c.name;
    EXPECT_EQ(saves, c.saves) << c.name;
  }
  // Without a way to save, "Yes" keeps the document.
  EXPECT_FALSE(DecideDiscard(true, [] { return SaveAnswer::Yes; }, nullptr));
}
