// The one door through which windows below the shell (effects, projects, browser) reach the
// main editor window: the document picture, history steps, message texts, the language and
// the wait window. The main window installs itself with SetEditorHost at start-up; tests
// install a small fake. Add what a new window needs here, with a harmless default, rather
// than making a second interface.
#pragma once

#include <QString>

#include <functional>

class TBitmap32;
class TForm;

class TEditorHost {
public:
  virtual ~TEditorHost() = default;

  // The document picture (the photo without its layers). Never null while a host is set.
  virtual TBitmap32& DocumentBitmap() = 0;
  // True when no photo is open.
  virtual bool DocumentEmpty() const = 0;
  // Records a history step of the document picture with a caption.
  virtual void CommitHistoryStep(const QString& caption) = 0;
  // Puts the picture of the selected history state back (what "Cancel" of a dialog does); the
  // modified flag stays as it was.
  virtual void RestoreHistoryState() = 0;
  // Repaints the document view after the picture changed in place.
  virtual void DocumentChanged() {}
  // A message text of the current language by key ("sm_Effect", "mt_Size" ...).
  virtual QString MessageText(const QString& key) const = 0;
  // 0 = built-in Russian texts, 1..4 = English, French, Spanish, Italian.
  virtual int LanguageIndex() const = 0;
  // Full path of the current language file; empty for the built-in texts.
  virtual QString LanguageFileName() const { return {}; }
  // A creation handler re-run after a language change, in the order added.
  virtual void AddLanguageRebuild(std::function<void()> rebuild) { (void)rebuild; }
  // The wait notice around slow commands, and a progress bar 0..100 (negative hides it).
  virtual void ShowWait(bool visible) { (void)visible; }
  virtual void Progress(int percent) { (void)percent; }
  // The main window, as a parent for dialogs; may be null in tests.
  virtual TForm* MainWindow() { return nullptr; }
  // Opens a photo file as the document, asking to save a modified one first; false
  // (document unchanged) when the user keeps the document or the file cannot be read.
  virtual bool LoadPhoto(const QString& path) {
    (void)path;
    return false;
  }
  // Opens a web address, or a file of the program folder given as a full path, in the
  // desktop's viewer ("open"); a failure is not reported.
  virtual void OpenWebPage(const QString& address) { (void)address; }
  // The product's web address of a page ("home", "tutorial", "examples") in the current
  // language; empty when unknown.
  virtual QString WebAddress(const QString& page) const {
    (void)page;
    return {};
  }
  // The folder a save dialog starts in, as the editor's own save dialog does: the
  // document's folder, else the last folder saved to; empty leaves the dialog's default.
  virtual QString SaveFolder() const { return {}; }
  // The document as it looks: the picture with its layers laid over it.
  virtual void RenderComposite(TBitmap32& out);
  // A text in a panel of the main window's status bar.
  virtual void SetStatusText(int panel, const QString& text) {
    (void)panel;
    (void)text;
  }
  // Fits the document view to the window.
  virtual void FitDocument() {}
  // The text tool takes the style the text style window has selected (and re-renders its
  // caption); nothing happens without the tool.
  virtual void ApplyTextStyle() {}
};

// The installed host, or null before the main window exists.
TEditorHost* EditorHost();
void SetEditorHost(TEditorHost* host);
