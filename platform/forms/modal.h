// The modal service: the one place through which every modal question goes (modal
// windows, message boxes, open/save file dialogs, colour and font dialogs).
//
// The program uses the interactive service, which shows real dialogs. Tests install a
// TScriptedModalService: it answers from a queue of answers given in advance, records
// every question (texts, titles, filters), and fails loudly on a question it has no
// answer for, so no test ever waits in a real modal loop.
#pragma once

#include "platform/forms/forms.h"
#include "platform/rtl/colors.h"

#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <vector>

// Message box flags and answers, as the program has always passed them.
enum : int {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONERROR = 0x10,
  MB_ICONSTOP = MB_ICONERROR,
  MB_ICONHAND = MB_ICONERROR,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONEXCLAMATION = MB_ICONWARNING,
  MB_ICONINFORMATION = 0x40,
  MB_ICONASTERISK = MB_ICONINFORMATION,
  MB_DEFBUTTON1 = 0x000,
  MB_DEFBUTTON2 = 0x100,
  MB_DEFBUTTON3 = 0x200,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
// MessageDlg buttons: a set of these bits.
enum : int {
  mbYes = 1 << 0,
  mbNo = 1 << 1,
  mbOK = 1 << 2,
  mbCancel = 1 << 3,
  mbAbort = 1 << 4,
  mbRetry = 1 << 5,
  mbIgnore = 1 << 6,
  mbAll = 1 << 7,
  mbNoToAll = 1 << 8,
  mbYesToAll = 1 << 9,
  mbClose = 1 << 10,
};
using TMsgDlgButtons = int;
constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

enum class TMsgIcon { None, Error, Question, Warning, Information };

struct TMessageRequest {
  QString text;
  QString title;
  std::vector<TModalResult> buttons;  // in the order shown
  TMsgIcon icon = TMsgIcon::None;
  TModalResult defaultButton = mrNone;
};

// What a file dialog's preview pane shows for one file: a small picture (null when there is
// none) and a line of text under it.
struct TFilePreview {
  QImage image;
  QString text;
};
// Describes the file at a path for the preview pane. Called for files only (never for
// folders); it should be quick and must not throw.
using TFilePreviewProvider = std::function<TFilePreview(const QString& path)>;

struct TFileDialogRequest {
  bool save = false;
  QString title;
  // "Description|*.jpg;*.jpeg|All files|*.*"
  QString filter;
  int filterIndex = 1;  // 1-based, as chosen (updated by the dialog)
  QString initialDir;
  QString fileName;
  QString defaultExt;  // without the dot
  bool multiSelect = false;
  bool overwritePrompt = false;
  // When set, the dialog shows a preview pane beside the file list that follows the
  // current file.
  TFilePreviewProvider preview;
  // Answer.
  QStringList files;
};

// One question asked, as the scripted service records it.
struct TQuestion {
  enum class Kind { Modal, Message, OpenFile, SaveFile, Color, Font };
  explicit TQuestion(Kind k) : kind(k) {}
  Kind kind;
  QString text;   // message text; the window name for Modal
  QString title;  // message or dialog title; the window caption for Modal
  std::vector<TModalResult> buttons;
  TMsgIcon icon = TMsgIcon::None;
  QString filter;
  QString initialDir;
  QString fileName;
  // The file dialog's preview provider (empty when it has none), so that a test can ask
  // it what the pane would show.
  TFilePreviewProvider preview;
};

class TModalService {
public:
  virtual ~TModalService() = default;
  virtual TModalResult ShowModal(TForm& form) = 0;
  virtual TModalResult Message(const TMessageRequest& request) = 0;
  // True when a file was chosen (request.files holds it, several with multiSelect).
  virtual bool FileDialog(TFileDialogRequest& request) = 0;
  virtual bool ColorDialog(TColor& color, const QString& title) = 0;
  virtual bool FontDialog(QFont& font, const QString& title) = 0;
};

// Real dialogs.
class TInteractiveModalService : public TModalService {
public:
  TModalResult ShowModal(TForm& form) override;
  TModalResult Message(const TMessageRequest& request) override;
  bool FileDialog(TFileDialogRequest& request) override;
  bool ColorDialog(TColor& color, const QString& title) override;
  bool FontDialog(QFont& font, const QString& title) override;
};

// Answers from a queue, in order. Each question takes the next answer, which must be of
// the question's kind (and for a modal window, name that window); otherwise the question
// is unexpected.
class TScriptedModalService : public TModalService {
public:
  TScriptedModalService();

  // The next modal showing must be of the window named formName (case-insensitive). The
  // window is shown, its OnShow and OnActivate run, then script (when given) runs on it
  // and may set controls, click buttons or set the modal result; the showing ends with
  // the modal result the window then has, or with result when it has none.
  void QueueModal(const QString& formName, TModalResult result,
                  std::function<void(TForm&)> script = {});
  // The next message box is answered with result (mrYes, mrNo, mrOk, mrCancel, ...).
  void QueueMessage(TModalResult result);
  // The next file dialog returns this file (or these files) / is cancelled.
  void QueueFileName(const QString& fileName, int filterIndex = 0);
  void QueueFileNames(const QStringList& fileNames);
  void QueueFileCancel();
  void QueueColor(TColor color);
  void QueueColorCancel();
  void QueueFont(const QFont& font);
  void QueueFontCancel();

  const std::vector<TQuestion>& Asked() const { return asked_; }
  // Texts of the message boxes asked so far.
  QStringList MessageTexts() const;
  int Pending() const { return int(queue_.size()); }
  void Clear();

  // Called with a description of an unexpected question. The default prints it and aborts
  // the process; tests may report it as a test failure instead, after which the question
  // is answered with a cancel.
  std::function<void(const QString& description)> OnUnexpected;

  TModalResult ShowModal(TForm& form) override;
  TModalResult Message(const TMessageRequest& request) override;
  bool FileDialog(TFileDialogRequest& request) override;
  bool ColorDialog(TColor& color, const QString& title) override;
  bool FontDialog(QFont& font, const QString& title) override;

private:
  struct Answer {
    explicit Answer(TQuestion::Kind k = TQuestion::Kind::Modal) : kind(k) {}
    TQuestion::Kind kind;
    QString formName;
    TModalResult result = mrNone;
    std::function<void(TForm&)> script;
    bool accepted = false;
    QStringList files;
    int filterIndex = 0;
    TColor color = 0;
    QFont font;
  };
  // Takes the next answer when it is of this kind (and window); otherwise reports the
  // question as unexpected and returns false.
  bool Take(TQuestion::Kind kind, const QString& what, Answer& answer);

  std::deque<Answer> queue_;
  std::vector<TQuestion> asked_;
};

// The service in use: the interactive one unless another was installed.
TModalService& ModalService();
// Installs a service (not owned); null goes back to the interactive one. Returns the
// previous one (null when it was the interactive one).
TModalService* SetModalService(TModalService* service);

// Installs a scripted service for the lifetime of this object.
class TScopedModalScript : public TScriptedModalService {
public:
  TScopedModalScript() { previous_ = SetModalService(this); }
  ~TScopedModalScript() override { SetModalService(previous_); }

private:
  TModalService* previous_;
};

// Message boxes through the service. The title defaults to the application title.
int MessageBox(const QString& text, const QString& caption, int flags);
TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons);
void ShowMessage(const QString& text);
// A message box with the error icon and an OK button, titled with the application title.
void ShowErrorMessage(const QString& text);

class QFileDialog;
class QLabel;

// The preview pane of a file dialog: a picture fitted into kSide x kSide and a line of
// text below it. Empty for folders and unreadable files.
class TFilePreviewPane : public QWidget {
public:
  static constexpr int kSide = 200;
  TFilePreviewPane(TFilePreviewProvider provider, QWidget* parent = nullptr);
  // Shows the file at path (clears the pane when it is no file or the provider fails).
  void ShowFile(const QString& path);
  void ClearPreview();
  // What is shown now: the fitted picture (null when none) and the text.
  QImage Picture() const { return picture_; }
  QString Text() const;

private:
  TFilePreviewProvider provider_;
  QLabel* image_;
  QLabel* text_;
  QString path_;  // the file shown
  QImage picture_;
};

// Sets a file dialog up for a request: mode, filters, folder, file name, suffix (with a
// default extension, the suffix follows the type the user picks in the list) and, when
// the request has a preview provider, a non-native dialog with a TFilePreviewPane (object
// name "FilePreview") beside the file list that follows the current file (and, in a save
// dialog, the name typed when it names an existing file). The interactive service then
// runs it.
void SetUpFileDialog(QFileDialog& dialog, const TFileDialogRequest& request);
// The preview pane SetUpFileDialog put into a dialog; null when it has none.
TFilePreviewPane* FilePreviewPaneOf(QFileDialog& dialog);

// "Images|*.jpg;*.png|All|*.*" as a Qt name filter list "Images (*.jpg *.png)", "All (*.*)".
QStringList QtNameFilters(const QString& filter);
// The extensions (lower case, without the dot) of a Qt name filter's masks "*.ext", in order:
// "TIFF (*.tif *.tiff)" gives "tif", "tiff"; "All (*.*)" gives none.
QStringList NameFilterExtensions(const QString& nameFilter);
