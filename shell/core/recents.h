// The recent-files window: a thumbnail of every recent photo; open one or clear the list.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"

class TImageEnMView;

class TRecents : public TForm {
public:
  TRecents();
  void FormActivate(QObject* sender);
  void Button1Click(QObject* sender);  // "Open file" and a double click
  void Button3Click(QObject* sender);  // "Clear list"

  // Shows the window modally and opens the photo chosen in it.
  void ShowAndOpen();
  QString Chosen;

  TImageEnMView* RecentPhoto;
  TButton* Button1;
  TButton* Button3;
  TButton* Button2;
};

extern TRecents* Recents;
