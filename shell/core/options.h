// The editor's settings files and the decisions made on them, kept apart from the windows
// so that they can be checked directly:
//  - the options list "Fotos.lst" (one value per line, lines numbered from 0);
//  - the language code kept in the registry value "Language";
//  - "Confyg.ini" [Base] and [Form];
//  - the recent-file list "Recent.lst";
//  - whether a modified document may be discarded.
#pragma once

#include "platform/rtl/inifiles.h"
#include "platform/rtl/stringlist.h"

#include <QString>
#include <QStringList>

#include <functional>

// ---- "Fotos.lst" ----

// The file as shipped holds this many lines; a shorter one is padded with empty lines.
constexpr int kOptionLineCount = 19;
constexpr int kOptionFreeMode = 2;   // "Free" or "Fixed": calendar layout mode
constexpr int kOptionMonth = 8;      // calendar month 0..11
constexpr int kOptionYear = 9;       // calendar year
constexpr int kOptionRecentAs = 10;  // "1": files saved under a new name enter the recent list
constexpr int kOptionLanguage = 18;  // registry code or language index

constexpr int kDefaultYear = 2009;

// Pads the list with empty lines up to kOptionLineCount. Lines beyond are kept.
void PadOptionsList(TStringList& options);
// Calendar month of line 8: 0..11, else 0 (January).
int ParseOptionMonth(const QString& line);
// Calendar year of line 9: 1..9999, else 2009.
int ParseOptionYear(const QString& line);
// Line 10 is exactly "1".
bool RecentAsEnabled(const TStringList& options);
// What shutdown writes into the list; every other line stays as it was read.
void WriteOptionsAtClose(TStringList& options, bool freeMode, int monthIndex, const QString& yearText);

// ---- language codes of the registry value "Language" ----

// Language index: 0 built-in Russian texts, 1 English, 2 French, 3 Spanish, 4 Italian.
constexpr int kLanguageCount = 5;
// "eng" 1, "fre" 2, "spa" 3, "ita" 4, the empty text 0 (what shutdown writes for the
// Russian texts); any other text leaves `current` unchanged.
int LanguageIndexFromCode(const QString& code, int current);
// The code shutdown writes: "eng", "fre", "spa", "ita", empty for 0 (and anything else).
QString LanguageCodeFromIndex(int index);
// The value stored when the registry holds none.
inline const char* const kDefaultLanguageCode = "eng";

// ---- "Confyg.ini" ----

enum class ToolBarPlace { Side = 1, Bottom = 2, Hidden = 3 };

struct ConfygSettings {
  int saveMode = 1;       // [Base] SaveMode
  int window = 10;        // [Form] Window: 10 maximised, anything else normal
  int width = 800;        // [Form] Width, Height, Top, Left: bounds of the normal window
  int height = 600;
  int top = 0;
  int left = 0;
  int interpolate = 0;    // [Form] Interpolate: 1 smoothing on
  int cool = 1;           // [Form] Cool: 1 side, 2 bottom, 3 hidden

  bool maximized() const { return window == 10; }
};

// Every missing or unreadable key takes its default.
ConfygSettings ReadConfyg(const TCustomIniFile& ini);

enum class WindowShow { Normal, Maximized, Minimized };

struct ConfygAtClose {
  QString saveModeCaption;  // the hidden label's caption; 1 when not a number
  WindowShow show = WindowShow::Normal;
  int width = 800, height = 600, top = 0, left = 0;
  bool interpolate = false;
  bool toolBarAtSide = false;
  bool toolBarHidden = false;
};

// Writes the editor's keys only; every other key and section (the browser's [Base] keys,
// [Slide]) stays in place. A minimised window leaves Window and the bounds as they were.
void WriteConfyg(TCustomIniFile& ini, const ConfygAtClose& state);

// ---- "Recent.lst" ----

constexpr int kMaxRecent = 15;

// Puts a path at the top, unless it is already listed (exact comparison), in which case
// the list keeps its order. The list keeps at most kMaxRecent paths. True when it changed.
bool AddRecent(QStringList& recent, const QString& path);
// Drops every path whose file no longer exists; the others keep their order. Returns the
// number dropped.
int CheckRecentList(QStringList& recent, const std::function<bool(const QString&)>& exists);

// ---- closing a modified document ----

enum class SaveAnswer { Yes, No, Cancel };

// True when the caller may discard the document. An unmodified document is never asked
// about. "Yes" saves; a save that was cancelled or failed keeps the document (false).
bool DecideDiscard(bool modified, const std::function<SaveAnswer()>& ask,
                   const std::function<bool()>& save);
