/*
 * Sends the program's modal questions (windows, message boxes, file, colour and font dialogs) to
 * one replaceable service. The convenience calls build a TMessageRequest and pass it to
 * ModalService(), which is the installed service or, when there is none, the interactive one that
 * shows Qt dialogs. The scripted service shows no dialogs of its own: it logs each question, then
 * takes the answer at the front of its queue, so answers must be queued in the order the questions
 * will come. The file dialog's set-up, filter translation and preview pane are separate functions
 * that can be used without running the dialog.
 */
#include "platform/forms/modal.h"

#include "platform/forms/platformtexts.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <cstdio>
#include <cstdlib>

namespace {

TInteractiveModalService& Interactive() {
  static TInteractiveModalService service;
  return service;
}

// Returns a reference to the pointer, so SetModalService can assign through it. Null means that no
// service is installed and the interactive one answers.
TModalService*& Current() {
  static TModalService* current = nullptr;
  return current;
}

QString KindName(TQuestion::Kind kind) {
  switch (kind) {
    case TQuestion::Kind::Modal: return QStringLiteral("modal window");
    case TQuestion::Kind::Message: return QStringLiteral("message box");
    case TQuestion::Kind::OpenFile: return QStringLiteral("open dialog");
    case TQuestion::Kind::SaveFile: return QStringLiteral("save dialog");
    case TQuestion::Kind::Color: return QStringLiteral("colour dialog");
    case TQuestion::Kind::Font: return QStringLiteral("font dialog");
  }
  return {};
}

// mrAll and mrYesToAll share one Qt button. Message still returns the right one of the two,
// because it maps the clicked button back by its pointer and not by its standard code.
QMessageBox::StandardButton ToStandard(TModalResult r) {
  switch (r) {
    case mrOk: return QMessageBox::Ok;
    case mrCancel: return QMessageBox::Cancel;
    case mrAbort: return QMessageBox::Abort;
    case mrRetry: return QMessageBox::Retry;
    case mrIgnore: return QMessageBox::Ignore;
    case mrYes: return QMessageBox::Yes;
    case mrNo: return QMessageBox::No;
    case mrClose: return QMessageBox::Close;
    case mrYesToAll: return QMessageBox::YesToAll;
    case mrNoToAll: return QMessageBox::NoToAll;
    case mrAll: return QMessageBox::YesToAll;
    default: return QMessageBox::NoButton;
  }
}

// The answer a closed box gives: Cancel when offered, else No, else the only button.
TModalResult EscapeAnswer(const std::vector<TModalResult>& buttons) {
  // Abort, Retry, Ignore gives mrAbort, and a lone OK gives mrOk. Several buttons with none of
  // these four among them give mrCancel.
  for (TModalResult r : {mrCancel, mrNo, mrAbort, mrClose})
    if (std::find(buttons.begin(), buttons.end(), r) != buttons.end()) return r;
  return buttons.size() == 1 ? buttons.front() : mrCancel;
}

}  // namespace

// ---- service selection --------------------------------------------------------------

TModalService& ModalService() {
  TModalService* s = Current();
  return s ? *s : Interactive();
}

TModalService* SetModalService(TModalService* service) {
  // The caller gets the previous service back so that it can reinstall it later; null restores the
  // interactive one. Only the pointer is kept and nothing here deletes the service, so it must
  // live for as long as it is installed.
  TModalService* previous = Current();
  Current() = service;
  return previous;
}

// ---- convenience calls --------------------------------------------------------------

int MessageBox(const QString& text, const QString& caption, int flags) {
  // flags packs three choices: the low four bits pick the button set, the next four the icon, and
  // bits 8 to 11 the index of the default button. An unknown button set gives a lone OK, and an
  // unknown icon leaves the request's icon as it was.
  TMessageRequest r;
  r.text = text;
  r.title = caption.isEmpty() ? ApplicationTitle() : caption;
  switch (flags & 0xF) {
    case MB_OKCANCEL: r.buttons = {mrOk, mrCancel}; break;
    case MB_ABORTRETRYIGNORE: r.buttons = {mrAbort, mrRetry, mrIgnore}; break;
    case MB_YESNOCANCEL: r.buttons = {mrYes, mrNo, mrCancel}; break;
    case MB_YESNO: r.buttons = {mrYes, mrNo}; break;
    case MB_RETRYCANCEL: r.buttons = {mrRetry, mrCancel}; break;
    default: r.buttons = {mrOk}; break;
  }
  switch (flags & 0xF0) {
    case MB_ICONERROR: r.icon = TMsgIcon::Error; break;
    case MB_ICONQUESTION: r.icon = TMsgIcon::Question; break;
    case MB_ICONWARNING: r.icon = TMsgIcon::Warning; break;
    case MB_ICONINFORMATION: r.icon = TMsgIcon::Information; break;
    default: break;
  }
  // With MB_YESNOCANCEL, an index of 1 makes No the default. An index past the last button, such
  // as 3 here, falls back to the first.
  const std::size_t def = std::size_t((flags >> 8) & 0xF);
  r.defaultButton = def < r.buttons.size() ? r.buttons[def] : r.buttons.front();
  return ModalService().Message(r);
}

TModalResult MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) {
  TMessageRequest r;
  r.text = text;
  switch (type) {
    case TMsgDlgType::mtWarning: r.icon = TMsgIcon::Warning; r.title = PlatformText("dlg_Warning", "Warning"); break;
    case TMsgDlgType::mtError: r.icon = TMsgIcon::Error; r.title = PlatformText("dlg_Error", "Error"); break;
    case TMsgDlgType::mtInformation:
      r.icon = TMsgIcon::Information;
      r.title = PlatformText("dlg_Information", "Information");
      break;
    case TMsgDlgType::mtConfirmation: r.icon = TMsgIcon::Question; r.title = PlatformText("dlg_Confirm", "Confirm"); break;
    case TMsgDlgType::mtCustom: r.title = ApplicationTitle(); break;
  }
  // The table fixes the order of the buttons, whatever order the caller combined the bits in.
  // Since the first one added becomes the default, mbCancel | mbYes shows Yes, then Cancel, with
  // Yes as the default; moving a row can therefore change what Enter does.
  const std::pair<int, TModalResult> order[] = {
      {mbYes, mrYes},     {mbNo, mrNo},       {mbOK, mrOk},           {mbCancel, mrCancel},
      {mbAbort, mrAbort}, {mbRetry, mrRetry}, {mbIgnore, mrIgnore},   {mbAll, mrAll},
      {mbNoToAll, mrNoToAll}, {mbYesToAll, mrYesToAll}, {mbClose, mrClose},
  };
  for (const auto& [bit, result] : order)
    if (buttons & bit) r.buttons.push_back(result);
  // A box needs at least one button, and front() below needs a list that is not empty.
  if (r.buttons.empty()) r.buttons.push_back(mrOk);
  r.defaultButton = r.buttons.front();
  return ModalService().Message(r);
}

void ShowMessage(const QString& text) {
  TMessageRequest r;
  r.text = text;
  r.title = ApplicationTitle();
  r.buttons = {mrOk};
  r.defaultButton = mrOk;
  ModalService().Message(r);
}

void ShowErrorMessage(const QString& text) { MessageBox(text, ApplicationTitle(), MB_OK | MB_ICONERROR); }

// Turns "description|masks" pairs into Qt's "description (masks)" form: "Images|*.png;*.jpg"
// becomes "Images (*.png *.jpg)". There is one result for each pair, in order, and the 1-based
// filterIndex relies on that. A last part without a partner is dropped, and an empty filter gives
// an empty list.
QStringList QtNameFilters(const QString& filter) {
  QStringList result;
  const QStringList parts = filter.split(u'|');
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList masks = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    for (QString& m : masks) m = m.trimmed();
    // Descriptions often show their masks already, "PNG (*.png)": those are not repeated.
    QString name = parts[i].trimmed();
    const qsizetype open = name.lastIndexOf(QStringLiteral(" ("));
    if (open >= 0 && name.endsWith(u')')) {
      // The text between the brackets: "PNG (*.png)" has 11 characters and open is 3, so five
      // characters from position 5 are taken, "*.png".
      const QString shown = name.mid(open + 2, name.size() - open - 3);
      QStringList listed = shown.split(QRegularExpression(QStringLiteral("[; ]+")), Qt::SkipEmptyParts);
      QStringList wanted = masks;
      // Both lists are sorted so that "(*.png; *.jpg)" equals the masks "*.jpg;*.png". The
      // comparison respects case, and brackets holding anything else stay part of the name:
      // "Pictures (raster)" becomes "Pictures (raster) (*.png)".
      listed.sort();
      wanted.sort();
      if (listed == wanted) name.truncate(open);
    }
    result.append(name + QStringLiteral(" (") + masks.join(u' ') + u')');
  }
  return result;
}

// The plain extensions of one Qt name filter, in lower case and in the order listed: "Images
// (*.JPG *.jpeg)" gives jpg and jpeg. Masks with a further wildcard, such as "*.*" or "*.tif?",
// name no single extension and are skipped, so the result may be empty.
QStringList NameFilterExtensions(const QString& nameFilter) {
  QStringList result;
  const qsizetype open = nameFilter.lastIndexOf(u'(');
  const qsizetype close = nameFilter.lastIndexOf(u')');
  if (open < 0 || close < open) return result;
  const QStringList masks = nameFilter.mid(open + 1, close - open - 1).split(u' ', Qt::SkipEmptyParts);
  for (const QString& mask : masks) {
    if (!mask.startsWith(QStringLiteral("*."))) continue;
    const QString ext = mask.mid(2).toLower();
    if (!ext.isEmpty() && !ext.contains(u'*') && !ext.contains(u'?')) result << ext;
  }
  return result;
}

// ---- interactive --------------------------------------------------------------------

TModalResult TInteractiveModalService::ShowModal(TForm& form) { return form.RunModalLoop(); }

TModalResult TInteractiveModalService::Message(const TMessageRequest& request) {
  QMessageBox box(QApplication::activeWindow());
  box.setWindowTitle(request.title);
  box.setText(request.text);
  switch (request.icon) {
    case TMsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case TMsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case TMsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case TMsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case TMsgIcon::None: break;
  }
  // Ties each button made by the box to the result it stands for, so the answer does not depend on
  // Qt's own codes.
  std::vector<std::pair<QAbstractButton*, TModalResult>> map;
  for (TModalResult r : request.buttons) {
    QAbstractButton* b = box.addButton(ToStandard(r));
    map.emplace_back(b, r);
    if (r == request.defaultButton) box.setDefaultButton(static_cast<QPushButton*>(b));
  }
  box.exec();
  for (const auto& [button, result] : map)
    if (box.clickedButton() == button) return result;
  // Reached when the box was closed without a click on one of the requested buttons.
  return EscapeAnswer(request.buttons);
}

// ---- file dialogs and their preview pane --------------------------------------------

TFilePreviewPane::TFilePreviewPane(TFilePreviewProvider provider, QWidget* parent)
    : QWidget(parent), provider_(std::move(provider)) {
  // FilePreviewPaneOf finds the pane by this name, so the two must change together.
  setObjectName(QStringLiteral("FilePreview"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 0, 0, 0);
  image_ = new QLabel(this);
  image_->setObjectName(QStringLiteral("PreviewImage"));
  // The label's size is fixed, so the dialog's layout does not jump from one picture to the next;
  // ShowFile shrinks larger pictures to fit.
  image_->setFixedSize(kSide, kSide);
  image_->setAlignment(Qt::AlignCenter);
  image_->setFrameShape(QFrame::StyledPanel);
  text_ = new QLabel(this);
  text_->setObjectName(QStringLiteral("PreviewText"));
  text_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  text_->setWordWrap(true);
  text_->setFixedWidth(kSide);
  layout->addWidget(image_);
  layout->addWidget(text_);
  layout->addStretch(1);
}

QString TFilePreviewPane::Text() const { return text_->text(); }

// Forgetting the path as well matters: otherwise ShowFile would take the same file, picked again,
// for one already shown and leave the pane empty.
void TFilePreviewPane::ClearPreview() {
  path_.clear();
  picture_ = QImage();
  image_->clear();
  text_->clear();
}

// Shows what the provider makes of a file. An empty path, a missing provider, a folder or a file
// that does not exist clears the pane instead.
void TFilePreviewPane::ShowFile(const QString& path) {
  if (path.isEmpty() || !provider_ || !QFileInfo(path).isFile()) {
    ClearPreview();
    return;
  }
  // Picking a file in a save dialog also fills the name box: read it once.
  if (path == path_) return;
  // Stored before the provider runs, so a file it fails on is not tried again when the next signal
  // brings the same path.
  path_ = path;
  TFilePreview p;
  try {
    p = provider_(path);
  } catch (...) {
    // A provider that fails must not take the dialog down with it.
    p = TFilePreview{};
  }
  picture_ = p.image;
  // Pictures are only ever shrunk, never enlarged: one twice kSide wide and kSide high becomes
  // kSide by half of kSide. picture_ keeps the shrunk copy.
  if (!picture_.isNull() && (picture_.width() > kSide || picture_.height() > kSide))
    picture_ = picture_.scaled(kSide, kSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  if (picture_.isNull())
    image_->clear();
  else
    image_->setPixmap(QPixmap::fromImage(picture_));
  text_->setText(p.text);
}

// Prepares the dialog from the request without running it. The order counts: filters are set
// before one is selected, and the directory before the file name and the first preview, which may
// be relative to it.
void SetUpFileDialog(QFileDialog& dialog, const TFileDialogRequest& request) {
  dialog.setWindowTitle(request.title);
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile
                                  : (request.multiSelect ? QFileDialog::ExistingFiles
                                                         : QFileDialog::ExistingFile));
  // An open dialog has nothing to overwrite, so the question is left on only for a save that asks
  // for it.
  if (!request.save || !request.overwritePrompt)
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  TFilePreviewPane* pane = nullptr;
  if (request.preview) {
    // Only Qt's own dialog has room for a pane of ours.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // The dialog is the pane's parent and deletes it. The layout and the name box looked up below
    // belong to Qt's own dialog, which is why the option above is set first.
    pane = new TFilePreviewPane(request.preview, &dialog);
    // In a grid the pane gets a new column to the right of the last one and spans all rows; in
    // another layout it goes at the end.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
      grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);
    else if (dialog.layout())
      dialog.layout()->addWidget(pane);
    QObject::connect(&dialog, &QFileDialog::currentChanged, pane,
                     [pane](const QString& path) { pane->ShowFile(path); });
    if (request.save) {
      // The name box: the file it names, when that exists.
      if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        // Runs on each keystroke. A relative name is looked up in the folder the dialog shows at
        // that moment, and a half-typed name that matches no file clears the pane.
        QObject::connect(edit, &QLineEdit::textChanged, pane, [pane, &dialog](const QString& text) {
          const QString name = text.trimmed();
          const QString path = name.isEmpty() ? QString() : dialog.directory().absoluteFilePath(name);
          if (!path.isEmpty() && QFileInfo(path).isFile())
            pane->ShowFile(path);
          else
            pane->ClearPreview();
        });
      }
    }
  }
  const QStringList filters = QtNameFilters(request.filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // filterIndex counts from 1, so 1 selects filters[0]. A value of 0 or one past the end leaves
    // the dialog's own choice.
    const int index = request.filterIndex - 1;
    if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
  }
  if (!request.initialDir.isEmpty()) dialog.setDirectory(request.initialDir);
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  if (!request.defaultExt.isEmpty()) {
    dialog.setDefaultSuffix(request.defaultExt);
    // The type picked in the list decides the extension of a name typed without one,
    // whenever the user changes it (the dialog itself swaps an extension already typed).
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& chosen) {
      // "JPEG (*.jpg *.jpeg)" makes jpg the suffix. A type without a plain extension, such as "All
      // (*.*)", keeps the suffix set before.
      const QStringList own = NameFilterExtensions(chosen);
      if (!own.isEmpty()) dialog.setDefaultSuffix(own.front());
    });
  }
  // Shows the preset file at once, without waiting for the user to pick or type something.
  if (pane && !request.fileName.isEmpty())
    pane->ShowFile(QFileInfo(request.fileName).isAbsolute()
                       ? request.fileName
                       : dialog.directory().absoluteFilePath(request.fileName));
}

// Gives null when the dialog was set up without a preview.
TFilePreviewPane* FilePreviewPaneOf(QFileDialog& dialog) {
  // The pane has no meta-object of its own: find it by name, then check its type.
  return dynamic_cast<TFilePreviewPane*>(dialog.findChild<QWidget*>(QStringLiteral("FilePreview")));
}

// The request is both input and output. Cancelling leaves it unchanged; accepting fills in files
// and the type picked.
bool TInteractiveModalService::FileDialog(TFileDialogRequest& request) {
  QFileDialog dialog(QApplication::activeWindow(), request.title);
  SetUpFileDialog(dialog, request);
  if (dialog.exec() != QDialog::Accepted) return false;
  request.files = dialog.selectedFiles();
  // Translated again in the same way as in SetUpFileDialog, so the selected string can be found by
  // comparison. Picking the second type gives position 1 and filterIndex 2; a string that is not
  // found leaves filterIndex alone.
  const QStringList filters = QtNameFilters(request.filter);
  const int chosen = int(filters.indexOf(dialog.selectedNameFilter()));
  if (chosen >= 0) request.filterIndex = chosen + 1;
  return !request.files.isEmpty();
}

bool TInteractiveModalService::ColorDialog(TColor& color, const QString& title) {
  const TColor rgb = ColorToRGB(color);
  const QColor chosen = QColorDialog::getColor(
      QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb)), QApplication::activeWindow(), title);
  // Qt reports a cancelled colour dialog by an invalid colour; the caller's colour is then left as
  // it was.
  if (!chosen.isValid()) return false;
  color = RGBColor(chosen.red(), chosen.green(), chosen.blue());
  return true;
}

bool TInteractiveModalService::FontDialog(QFont& font, const QString& title) {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, font, QApplication::activeWindow(), title);
  if (ok) font = chosen;
  return ok;
}

// ---- scripted -----------------------------------------------------------------------

TScriptedModalService::TScriptedModalService() {
  // By default an unplanned question ends the program, since a scripted run has nobody to answer
  // it. A handler put in its place may return; the methods below then go on, mostly with a
  // cancelling answer.
  OnUnexpected = [](const QString& description) {
    std::fprintf(stderr, "Unexpected modal question in a scripted run: %s\n",
                 description.toUtf8().constData());
    std::abort();
  };
}

// Answers the showing of the form with this name, compared by SameText. Queue it before the
// answers to questions that its script will raise.
void TScriptedModalService::QueueModal(const QString& formName, TModalResult result,
                                       std::function<void(TForm&)> script) {
  Answer a(TQuestion::Kind::Modal);
  a.formName = formName;
  a.result = result;
  a.script = std::move(script);
  queue_.push_back(std::move(a));
}

// Whether the box really offers this result is checked only when it is asked, in Message.
void TScriptedModalService::QueueMessage(TModalResult result) {
  Answer a(TQuestion::Kind::Message);
  a.result = result;
  queue_.push_back(std::move(a));
}

// filterIndex counts from 1, as in the request; 0 or less leaves the request's own value.
void TScriptedModalService::QueueFileName(const QString& fileName, int filterIndex) {
  Answer a(TQuestion::Kind::OpenFile);  // serves open and save dialogs alike
  a.accepted = true;
  a.files = {fileName};
  a.filterIndex = filterIndex;
  queue_.push_back(std::move(a));
}

void TScriptedModalService::QueueFileNames(const QStringList& fileNames) {
  Answer a(TQuestion::Kind::OpenFile);
  a.accepted = true;
  a.files = fileNames;
  queue_.push_back(std::move(a));
}

void TScriptedModalService::QueueFileCancel() {
  // accepted is not set here, as it is in QueueFileName; FileDialog reports a choice only when it
  // is set.
  queue_.push_back(Answer(TQuestion::Kind::OpenFile));
}

void TScriptedModalService::QueueColor(TColor color) {
  Answer a(TQuestion::Kind::Color);
  a.accepted = true;
  a.color = color;
  queue_.push_back(std::move(a));
}

void TScriptedModalService::QueueColorCancel() { queue_.push_back(Answer(TQuestion::Kind::Color)); }

void TScriptedModalService::QueueFont(const QFont& font) {
  Answer a(TQuestion::Kind::Font);
  a.accepted = true;
  a.font = font;
  queue_.push_back(std::move(a));
}

void TScriptedModalService::QueueFontCancel() { queue_.push_back(Answer(TQuestion::Kind::Font)); }

// The texts are in the order asked. They include boxes that found no fitting answer, because a
// question is logged before its answer is taken.
QStringList TScriptedModalService::MessageTexts() const {
  QStringList texts;
  for (const TQuestion& q : asked_)
    if (q.kind == TQuestion::Kind::Message) texts.append(q.text);
  return texts;
}

// Drops unused answers along with the log; the OnUnexpected handler stays.
void TScriptedModalService::Clear() {
  queue_.clear();
  asked_.clear();
}

// Moves the front answer into answer when it fits the question, and otherwise reports the mismatch
// and returns false. It never searches further down the queue, so a question out of order is
// noticed. On a mismatch the answer stays at the front for the next question.
bool TScriptedModalService::Take(TQuestion::Kind kind, const QString& what, Answer& answer) {
  // Open and save dialogs share their answers.
  const auto sameKind = [kind](TQuestion::Kind k) {
    const auto file = [](TQuestion::Kind x) {
      return x == TQuestion::Kind::OpenFile || x == TQuestion::Kind::SaveFile;
    };
    return k == kind || (file(k) && file(kind));
  };
  if (queue_.empty()) {
    OnUnexpected(QStringLiteral("%1 %2 with no answer queued").arg(KindName(kind), what));
    return false;
  }
  Answer& next = queue_.front();
  // A modal window must also match by name: an answer queued for one form does not serve another.
  if (!sameKind(next.kind) ||
      (kind == TQuestion::Kind::Modal && !SameText(next.formName, what))) {
    const QString expected = next.kind == TQuestion::Kind::Modal
                                 ? QStringLiteral("modal window \"%1\"").arg(next.formName)
                                 : KindName(next.kind);
    OnUnexpected(QStringLiteral("%1 %2 while the next answer is for a %3")
                     .arg(KindName(kind), what, expected));
    return false;
  }
  // Moved out before the pop, because next refers to the element being removed. It is also off the
  // queue before ShowModal runs its script, so questions raised by that script find the answers
  // that follow.
  answer = std::move(next);
  queue_.pop_front();
  return true;
}

TModalResult TScriptedModalService::ShowModal(TForm& form) {
  TQuestion q(TQuestion::Kind::Modal);
  q.text = form.Name();
  q.title = form.Caption();
  asked_.push_back(q);
  Answer a;
  if (!Take(TQuestion::Kind::Modal, form.Name(), a)) return mrCancel;
  const TModalResult result = form.RunScriptedShowing(a.script, a.result);
  // mrNone means that the form stayed open after its script and result. If the handler returns,
  // the caller receives mrNone.
  if (result == mrNone)
    OnUnexpected(QStringLiteral("modal window \"%1\" refused to close").arg(form.Name()));
  return result;
}

TModalResult TScriptedModalService::Message(const TMessageRequest& request) {
  TQuestion q(TQuestion::Kind::Message);
  q.text = request.text;
  q.title = request.title;
  q.buttons = request.buttons;
  q.icon = request.icon;
  asked_.push_back(q);
  Answer a;
  if (!Take(TQuestion::Kind::Message, QStringLiteral("\"%1\"").arg(request.text), a))
    return EscapeAnswer(request.buttons);
  // A result the user could not have clicked counts as unexpected. The answer is already off the
  // queue by now, so the next question gets the one after it.
  if (std::find(request.buttons.begin(), request.buttons.end(), a.result) == request.buttons.end()) {
    // The message text is filled in last, so that a "%1" inside it is not taken for a placeholder.
    OnUnexpected(QStringLiteral("answer %1 is not a button of message box \"%2\"")
                     .arg(a.result)
                     .arg(request.text));
    return EscapeAnswer(request.buttons);
  }
  return a.result;
}

bool TScriptedModalService::FileDialog(TFileDialogRequest& request) {
  const TQuestion::Kind kind = request.save ? TQuestion::Kind::SaveFile : TQuestion::Kind::OpenFile;
  TQuestion q(kind);
  q.title = request.title;
  q.filter = request.filter;
  q.initialDir = request.initialDir;
  q.fileName = request.fileName;
  q.preview = request.preview;
  asked_.push_back(q);
  Answer a;
  if (!Take(kind, QStringLiteral("\"%1\"").arg(request.title), a) || !a.accepted) return false;
  // The names are passed on as queued, without a look at the disk, the filter or multiSelect.
  request.files = a.files;
  if (a.filterIndex > 0) request.filterIndex = a.filterIndex;
  return true;
}

bool TScriptedModalService::ColorDialog(TColor& color, const QString& title) {
  TQuestion q(TQuestion::Kind::Color);
  q.title = title;
  asked_.push_back(q);
  Answer a;
  // On a mismatch or a queued cancel the caller's colour keeps its value, as in the interactive
  // dialog; FontDialog treats the font in the same way.
  if (!Take(TQuestion::Kind::Color, title, a) || !a.accepted) return false;
  color = a.color;
  return true;
}

bool TScriptedModalService::FontDialog(QFont& font, const QString& title) {
  TQuestion q(TQuestion::Kind::Font);
  q.title = title;
  asked_.push_back(q);
  Answer a;
  if (!Take(TQuestion::Kind::Font, title, a) || !a.accepted) return false;
  font = a.font;
  return true;
}
