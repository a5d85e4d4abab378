// The main editor window: start-up in two halves (FormCreate, then the one-shot timer
// TimaTimer), the settings files, the language operations and the shutdown writes.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/forms/menus.h"
#include "platform/gr32/bitmap32.h"
#include "platform/rtl/stringlist.h"
#include "shell/messages.h"
#include "shell/options.h"

#include <QUrl>

#include <functional>
#include <memory>

// Opens a web page in the user's browser; tests put a recorder in its place.
std::function<void(const QUrl&)>& WebPageOpener();

class TMainForm : public TForm {
public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // ---- start-up and shutdown ----
  void FormCreate(QObject* sender);
  void TimaTimer(QObject* sender);
  void FormCloseQuery(QObject* sender, bool& canClose);
  void FormClose(QObject* sender, TCloseAction& action);
  void FormDestroy(QObject* sender);
  void FormActivate(QObject*) {}
  // True when the document may be discarded; asks "save changes?" when it is modified.
  bool AskSaveChanges();

  // ---- settings ----
  void AddRecent(const QString& path);
  void CheckRecentList();
  // The options list as held in NSN.
  TStringList Options() const;
  QString OptionLine(int line) const;
  void SetOptionLine(int line, const QString& value);

  // ---- language ----
  QString GetLanguageFileName() const;
  void LoadLanguageStrings(int index);
  void ApplyLanguageToForms();
  void Russian1Click(QObject*) { SelectLanguage(0); }
  void English1Click(QObject*) { SelectLanguage(1); }
  void French1Click(QObject*) { SelectLanguage(2); }
  void Spanish1Click(QObject*) { SelectLanguage(3); }
  void Italian1Click(QObject*) { SelectLanguage(4); }
  void SelectLanguage(int index);
  // The windows a language change translates besides this one, in their order.
  QList<TForm*> TranslatedForms() const;
  // Run after a language change, in order: windows that build texts when they are created
  // (list items, captions made from message texts) add their creation handler here so the
  // texts are made again in the new language.
  std::vector<std::function<void()>> LanguageRebuilds;

  // ---- menu commands ----
  void NedFilesClick(QObject* sender);
  void N110Click(QObject* sender);
  void N16Click(QObject* sender);

  // ---- state shared with the rest of the editor ----
  int LanguageIndex = 1;
  bool IsModified = false;
  TMessageTable Messages;
  WebAddresses Web;
  std::unique_ptr<TBitmap32> SourceImage;
  std::unique_ptr<TBitmap32> PanelBackup;
  // Saves the document (mnSaveClick); true when it was saved. Set by the document; without
  // one nothing can be saved.
  std::function<bool()> SaveDocument;
  // Shows the recent-files window (TRecents); set when that window exists.
  std::function<void()> ShowRecents;

  // Calendar panel values that the options list carries between runs.
  int MonthBaseIndex = 0;
  QString YearBaseText = QString::number(kDefaultYear);
  bool FreeModa = false;
  // Document view settings that "Confyg.ini" carries between runs.
  bool ImageInterpolate = false;
  ToolBarPlace ToolBar = ToolBarPlace::Bottom;

  // True once start-up found the options list missing: the program ends and writes nothing.
  bool StartupFailed() const { return startupFailed_; }

  // Components, named as the language files address them.
  TMainMenu* MainMenu;
  TMenuItem* mnFile;
  TMenuItem* NedFiles;
  TMenuItem* N16;
  TMenuItem* N8;
  TMenuItem* N110;
  TMenuItem* mnView;
  TMenuItem* N218;
  TMenuItem* Russian1;
  TMenuItem* English1;
  TMenuItem* French1;
  TMenuItem* Spanish1;
  TMenuItem* Italian1;
  TMenuItem* mnHelp;
  TMenuItem* Online1;
  TMenuItem* ForumMen;
  TMenuItem* N41;
  TMenuItem* N202;
  TMenuItem* N214;
  TMenuItem* N219;
  TMenuItem* N44;
  TPanel* Workspace;     // where the document view goes
  TListBox* NSN;         // hidden: the options list
  TListBox* RecentList;  // hidden: the recent paths
  TLabel* SavaModa;      // hidden: save mode 0, 1 or 2
  TStatusBar* StatusBar1;
  TTimer* Tima;

private:
  void BuildMenus();
  void ApplyLanguageVisibility();
  void RunLanguageRebuilds();
  void RestoreWindow(const ConfygSettings& s);
  void OpenWebPage(QString WebAddresses::*page);

  bool startupFailed_ = false;
  bool optionsLoaded_ = false;
  TStringList optionsFile_;
};

extern TMainForm* MainForm;
