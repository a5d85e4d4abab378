// Settings, language and list files that are there but cannot be read: a pipe or a device in
// a file's place, a file too large to be one of them, one without read permission. The
// readers go on with defaults; the user is told which file and why.
#include "platform/forms/modal.h"
#include "platform/rtl/fileio.h"
#include "shell/core/mainform.h"

#include <algorithm>
#include <utility>

void TMainForm::InstallFileProblemHandler() {
  SetFileProblemHandler([this](const QString& fileName, const TFileFailure& why) {
    pendingFileProblems_.emplace_back(fileName, why);
    if (startupEnded_) ShowFileProblems();
  });
}

void TMainForm::RemoveFileProblemHandler() { SetFileProblemHandler({}); }

void TMainForm::ShowFileProblems() {
  if (pendingFileProblems_.empty()) return;
  // Texts in the language of the moment the message is shown.
  QStringList problems;
  for (const auto& [fileName, why] : std::exchange(pendingFileProblems_, {}))
    problems << fileName + "\n" + Messages.FailureText(why);
  ShowErrorMessage(Messages("sm_FileUnreadable") + "\n" + problems.join(QStringLiteral("\n\n")));
}

void TMainForm::ShowWriteFailures(const std::vector<std::pair<QString, TFileFailure>>& failures) {
  QStringList lines;
  for (const auto& [fileName, why] : failures) {
    QString line = fileName;
    // A read problem of the file not told yet is told here, before what became of the write,
    // unless the write's failure gives it as its reason.
    const auto read = std::find_if(pendingFileProblems_.begin(), pendingFileProblems_.end(),
                                   [&fileName](const auto& problem) { return problem.first == fileName; });
    if (read != pendingFileProblems_.end()) {
      if (!why.causeKey && why.causeText.empty()) line += "\n" + Messages.FailureText(read->second);
      pendingFileProblems_.erase(read);
    }
    lines << line + "\n" + Messages.FailureText(why);
  }
  if (!lines.isEmpty()) ShowErrorMessage(Messages("sm_WriteFailed") + "\n" + lines.join(QStringLiteral("\n\n")));
}
