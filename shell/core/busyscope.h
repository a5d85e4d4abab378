// The wait cursor and the busy bar while a file is read or written.
#pragma once

#include <QCoreApplication>
#include <QProgressBar>

#include "platform/forms/cursors.h"

// Both are painted before the work starts (it holds the message loop until it ends) and go at
// End or at the end of the scope, whichever comes first.
class TBusyScope {
public:
  explicit TBusyScope(QProgressBar* bar) : bar_(bar) {
    SetScreenCursor(crHourGlass);
    if (bar_) {
      bar_->setRange(0, 0);
      bar_->setVisible(true);
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  ~TBusyScope() { End(); }
  TBusyScope(const TBusyScope&) = delete;
  TBusyScope& operator=(const TBusyScope&) = delete;
  void End() {
    if (ended_) return;
    ended_ = true;
    if (bar_) {
      bar_->setRange(0, 100);
      bar_->setValue(0);
      bar_->setVisible(false);
    }
    SetScreenCursor(crDefault);
  }

private:
  QProgressBar* bar_;
  bool ended_ = false;
};
