// The main editor window: start-up in two halves (FormCreate, then the one-shot timer
// TimaTimer), the settings files, the language operations and the shutdown writes.
#pragma once

#include "platform/gr32/bitmap32.h"
#include "platform/rtl/stringlist.h"
#include "shell/messages.h"
#include "shell/options.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QMenuBar;
class QTimer;
class QUrl;

// How the editor talks to the person. The defaults show message boxes and open web pages;
// tests put answers of their own in their place.
struct ShellPrompts {
  std::function<void(const QString& text)> showMessage;
  std::function<SaveAnswer(const QString& text, const QString& title)> askSave;
  std::function<void(const QUrl& url)> openUrl;
  // Shows a window modally and returns its modal result (QDialog::Accepted on OK).
  std::function<int(QWidget* window)> showModal;
};
ShellPrompts& Prompts();

class TMainForm : public QMainWindow {
public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // ---- start-up and shutdown ----
  void FormCreate();
  void TimaTimer();
  bool FormCloseQuery();
  void FormClose();
  void FormDestroy();
  void FormActivate() {}
  // True when the document may be discarded; asks "save changes?" when it is modified.
  bool AskSaveChanges();

  // ---- settings ----
  void AddRecent(const QString& path);
  void CheckRecentList();
  QStringList RecentPaths() const;
  void SetRecentPaths(const QStringList& paths);
  // The options list as held in NSN.
  TStringList Options() const;
  void SetOptionLine(int line, const QString& value);
  QString OptionLine(int line) const;

  // ---- language ----
  QString GetLanguageFileName() const;
  void LoadLanguageStrings(int index);
  void ApplyLanguageToForms();
  void SelectLanguage(int index);  // the language menu items
  void Russian1Click() { SelectLanguage(0); }
  void English1Click() { SelectLanguage(1); }
  void French1Click() { SelectLanguage(2); }
  void Spanish1Click() { SelectLanguage(3); }
  void Italian1Click() { SelectLanguage(4); }
  // The windows a language change translates besides this one, in their order.
  QList<QObject*> TranslatedForms() const;

  // ---- menu commands ----
  void NedFilesClick();
  void N110Click();
  void N16Click();
  void OpenWebPage(QString WebAddresses::*page);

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
  QMenuBar* MainMenu = nullptr;
  QMenu* mnFile = nullptr;
  QAction* NedFiles = nullptr;
  QAction* N16 = nullptr;
  QMenu* N8 = nullptr;
  QAction* N110 = nullptr;
  QMenu* mnView = nullptr;
  QMenu* N218 = nullptr;
  QAction* Russian1 = nullptr;
  QAction* English1 = nullptr;
  QAction* French1 = nullptr;
  QAction* Spanish1 = nullptr;
  QAction* Italian1 = nullptr;
  QMenu* mnHelp = nullptr;
  QAction* Online1 = nullptr;
  QAction* ForumMen = nullptr;
  QAction* N41 = nullptr;
  QAction* N202 = nullptr;
  QAction* N214 = nullptr;
  QAction* N219 = nullptr;
  QAction* N44 = nullptr;
  QListWidget* NSN = nullptr;         // hidden: the options list
  QListWidget* RecentList = nullptr;  // hidden: the recent paths
  QLabel* SavaModa = nullptr;         // hidden: save mode 0, 1 or 2
  QLabel* StatusPanel0 = nullptr;     // status bar panel 0
  QTimer* Tima = nullptr;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void BuildMenus();
  void ApplyLanguageVisibility();
  void RestoreWindow(const ConfygSettings& s);
  void ReportWriteFailures(const QStringList& failures);

  bool startupFailed_ = false;
  bool optionsLoaded_ = false;
  TStringList optionsFile_;
  bool closed_ = false;
};

extern TMainForm* MainForm;
