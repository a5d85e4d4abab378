// The main window as the editor host of the windows below the shell.
#include "effects/editorhost.h"
#include "shell/core/mainform.h"

#include "platform/gr32/views/image32.h"

#include <QDir>

namespace {

// Holds only the form pointer, so answers come from the form's state at the time of the call. The
// form owns this object through host_, so form_ is a plain back pointer.
class TMainFormHost final : public TEditorHost {
public:
  explicit TMainFormHost(TMainForm* form) : form_(form) {}

  TBitmap32& DocumentBitmap() override { return form_->ImgView->Bitmap(); }
  bool DocumentEmpty() const override { return form_->DocumentEmpty(); }
  void CommitHistoryStep(const QString& caption) override { form_->CommitHistoryStep(caption); }
  // Unlike a click in the history list, this leaves IsModified as it was: RestoreCurrentState puts
  // the flag back after the restore has set it.
  void RestoreHistoryState() override { form_->RestoreCurrentState(); }
  void DocumentChanged() override { form_->ImgView->Bitmap().Changed(); }
  QString MessageText(const QString& key) const override { return form_->Messages(key); }
  int LanguageIndex() const override { return form_->LanguageIndex; }
  QString LanguageFileName() const override { return form_->GetLanguageFileName(); }
  void AddLanguageRebuild(std::function<void()> rebuild) override {
    form_->LanguageRebuilds.push_back(std::move(rebuild));
  }
  TForm* MainWindow() override { return form_; }
  bool LoadPhoto(const QString& path) override { return form_->LoadPhoto(path); }
  void OpenWebPage(const QString& address) override {
    // A local path must go through fromLocalFile: parsed as a URL, "C:/help.html" would have the
    // scheme "c".
    const QUrl url = QDir::isAbsolutePath(address) ? QUrl::fromLocalFile(address) : QUrl(address);
    if (WebPageOpener()) WebPageOpener()(url);
  }
  QString WebAddress(const QString& page) const override {
    if (page == "home") return form_->Web.home;
    if (page == "tutorial") return form_->Web.tutorial;
    if (page == "examples") return form_->Web.examples;
    return {};
  }
  void ApplyTextStyle() override { form_->ApplyTextStyle(); }
  QString SaveFolder() const override { return form_->SaveDialogFolder(); }
  // The form composes into its own RenderTarget, so RenderComposite has to run before out takes
  // the result.
  void RenderComposite(TBitmap32& out) override {
    form_->RenderComposite();
    out.Assign(*form_->RenderTarget);
  }
  void SetStatusText(int panel, const QString& text) override { form_->StatusBar1->SetPanelText(panel, text); }
  void FitDocument() override { form_->N10Click(form_); }

private:
  TMainForm* form_;
};

}  // namespace

// SetEditorHost is given a bare pointer while host_ keeps the ownership, so RemoveEditorHost must
// run before the host is destroyed.
void TMainForm::InstallEditorHost() {
  host_ = std::make_unique<TMainFormHost>(this);
  SetEditorHost(host_.get());
}

void TMainForm::RemoveEditorHost() {
  // Clears the registration only if it is still this form's, so a host installed since then stays.
  // This comes before the reset, while the pointer is still valid.
  if (EditorHost() == host_.get()) SetEditorHost(nullptr);
  host_.reset();
}
