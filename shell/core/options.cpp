/*
 * Turns the lines of the options list and the keys of the settings ini into checked values, and
 * writes current state back into the same places. The functions keep nothing between calls: they
 * work on the list or ini object they are handed, so loading and storing the files is the caller's
 * part. Whether a path exists, what the user answers and how to save come in as callbacks.
 */
#include "shell/core/options.h"

#include "platform/rtl/sysutils.h"

void PadOptionsList(TStringList& options) {
  while (options.Count() < kOptionLineCount) options.Add(QString());
}

int ParseOptionMonth(const QString& line) {
  const int m = StrToIntDef(line, 0);
  // Text that is not a number has already become 0, so "abc" and "12" both end as month 0, while
  // "11" stays 11.
  return m >= 0 && m <= 11 ? m : 0;
}

int ParseOptionYear(const QString& line) {
  const int y = StrToIntDef(line, kDefaultYear);
  return y >= 1 && y <= 9999 ? y : kDefaultYear;
}

bool RecentAsEnabled(const TStringList& options) {
  // The count is tested first, so a list that was never padded reads as off instead of being
  // indexed past its end.
  return options.Count() > kOptionRecentAs && options[kOptionRecentAs] == QLatin1String("1");
}

void WriteOptionsAtClose(TStringList& options, bool freeMode, int monthIndex, const QString& yearText) {
  // Padding comes first because the lines set below, up to number 9, must exist before they can be
  // replaced.
  PadOptionsList(options);
  options.SetStrings(kOptionFreeMode, freeMode ? QStringLiteral("Free") : QStringLiteral("Fixed"));
  options.SetStrings(kOptionMonth, QString::number(monthIndex));
  // The year goes in as typed, unchecked; ParseOptionYear applies the range when the line is read,
  // so "0" would come back as 2009.
  options.SetStrings(kOptionYear, yearText);
}

namespace {
const char* const kCodes[kLanguageCount] = {"", "eng", "fre", "spa", "ita"};
}

int LanguageIndexFromCode(const QString& code, int current) {
  // The comparison is exact: "fre" gives 2 and the empty text matches entry 0, but "FRE" matches
  // nothing and returns the current index.
  for (int i = 0; i < kLanguageCount; ++i)
    if (code == QLatin1String(kCodes[i])) return i;
  return current;
}

QString LanguageCodeFromIndex(int index) {
  return index > 0 && index < kLanguageCount ? QString::fromLatin1(kCodes[index]) : QString();
}

ConfygSettings ReadConfyg(const TCustomIniFile& ini) {
  // The defaults are the initial values of the struct's fields; each read passes its own field as
  // the fallback.
  ConfygSettings s;
  s.saveMode = ini.ReadInteger("Base", "SaveMode", s.saveMode);
  s.window = ini.ReadInteger("Form", "Window", s.window);
  s.width = ini.ReadInteger("Form", "Width", s.width);
  s.height = ini.ReadInteger("Form", "Height", s.height);
  s.top = ini.ReadInteger("Form", "Top", s.top);
  s.left = ini.ReadInteger("Form", "Left", s.left);
  s.interpolate = ini.ReadInteger("Form", "Interpolate", s.interpolate);
  s.cool = ini.ReadInteger("Form", "Cool", s.cool);
  return s;
}

void WriteConfyg(TCustomIniFile& ini, const ConfygAtClose& st) {
  ini.WriteInteger("Base", "SaveMode", StrToIntDef(st.saveModeCaption, 1));
  if (st.show == WindowShow::Maximized) {
    ini.WriteInteger("Form", "Window", 10);
  } else if (st.show == WindowShow::Normal) {
    ini.WriteInteger("Form", "Window", 1);
    ini.WriteInteger("Form", "Width", st.width);
    ini.WriteInteger("Form", "Height", st.height);
    ini.WriteInteger("Form", "Top", st.top);
    ini.WriteInteger("Form", "Left", st.left);
  }
  ini.WriteInteger("Form", "Interpolate", st.interpolate ? 1 : 0);
  ini.WriteInteger("Form", "Cool", st.toolBarAtSide ? 1 : 2);
  // Hidden wins over the place: a hidden bar at the side first writes 1 above and then 3 here, so
  // its former place is not kept.
  if (st.toolBarHidden) ini.WriteInteger("Form", "Cool", 3);
}

bool AddRecent(QStringList& recent, const QString& path) {
  if (recent.contains(path, Qt::CaseSensitive)) return false;
  recent.prepend(path);
  while (recent.size() > kMaxRecent) recent.removeLast();
  return true;
}

int CheckRecentList(QStringList& recent, const std::function<bool(const QString&)>& exists) {
  const qsizetype before = recent.size();
  recent.removeIf([&](const QString& p) { return !exists(p); });
  return int(before - recent.size());
}

bool DecideDiscard(bool modified, const std::function<SaveAnswer()>& ask,
                   const std::function<bool()>& save) {
  if (!modified) return true;
  switch (ask()) {
    case SaveAnswer::Yes:
      // Without a save callback a "Yes" counts as not saved, and the document is kept.
      return save && save();
    case SaveAnswer::No:
      return true;
    case SaveAnswer::Cancel:
      break;
  }
  return false;
}
