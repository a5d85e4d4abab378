// The editor's small windows: About, the full-screen view and the colour-pick tool window.
#pragma once

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/gr32/views/image32.h"
#include "platform/rtl/colors.h"

#include <QUrl>

#include <functional>

// "About": the title picture, a description and the maker's name as an e-mail link.
class TAboutLumerel : public TForm {
public:
  TAboutLumerel();
  // The picture and labels for a language: with a language file the description is hidden,
  // the link moves to (160, 276) and the picture is "Splash02.jpg" (English) or
  // "InterSplash2.jpg" (French, Spanish, Italian); the built-in texts keep the design.
  void ApplyLanguage(int languageIndex);
  // A new e-mail to the support address (another one for French).
  void Label1Click(QObject* sender);
  // The address Label1Click writes to for a language.
  static QString SupportAddress(int languageIndex);
  // The file the picture came from, for a language.
  static QString PictureFile(int languageIndex);

  TImage32* Image1;
  TLabel* Label2;
  TLabel* Label1;

private:
  int languageIndex_ = 0;
  QString picture_;
};
extern TAboutLumerel* AboutLumerel;

// The full-screen view: the composite fitted and centred on black. Esc or a click closes
// it; other keys do nothing.
class TFull : public TForm {
public:
  TFull();
  void FormKeyDown(int key);
  void Image321Click();
  TImage32* Image321;

protected:
  void keyPressEvent(QKeyEvent* event) override;
};
extern TFull* Full;

// "Выбор цвета": a tool window over the main window while a colour is picked from the
// photo. It shows the colour under the mouse; a left click on the photo or "ОК" applies it.
class TSTC : public TForm {
public:
  TSTC();
  // The colour shown (0x00BBGGRR).
  TColor Color() const { return color_; }
  void SetColor(TColor color);
  // Applies the colour (Apply) and closes; "Отмена" only closes. Both return the view's
  // cursor to the default through Finish.
  void Button2Click(QObject* sender);
  void Button1Click(QObject* sender);
  std::function<void(TColor)> Apply;
  std::function<void()> Finish;

  TLabel* Label1;
  TPanel* BordColor;
  TButton* Button2;
  TButton* Button1;

private:
  TColor color_ = clBlack;
};
extern TSTC* STC;
