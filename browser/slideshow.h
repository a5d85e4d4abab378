// The slideshow: its options window "Настройки слайд-шоу" and the full-screen show of the
// browse grid's photos with a transition between slides.
#pragma once

#include "browser/browsercontrols.h"
#include "browser/slideopts.h"

#include "platform/forms/controls.h"
#include "platform/forms/forms.h"
#include "platform/forms/menus.h"
#include "platform/transitions/transitions.h"

#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <memory>

class TSlideOpt : public TForm {
public:
  TSlideOpt();
  void FormCreate(QObject* sender);
  void FormActivate(QObject* sender);   // the controls from [Slide]
  void btbtnOKClick(QObject* sender);    // [Slide] from the controls
  void btbtnCancelClick(QObject* sender);
  TSlideOptions OptionsFromControls() const;

  TGroupBox* GroupBox1;
  TRadioButton* TbeRandom;
  TRadioButton* TbeOneBy;
  TRadioButton* TbeSingle;
  TComboBox* SingleTrans;
  TGroupBox* GroupBox2;
  TRadioButton* SpKey;
  TRadioButton* SpPanel;  // never shown
  TRadioButton* SpAuto;
  TSpinUpDown* SeTime;
  TLabel* Label1;
  TLabel* Label2;
  TColorSelector* BackColor;
  TCheckBox* TeRepeat;
  TCheckBox* HideCurs;
  TButton* btbtnOK;
  TButton* btbtnCancel;
};

// The picture of the show: draws the frame it is given, scaled to fit.
class TSlideImage : public QWidget {
public:
  explicit TSlideImage(QWidget* parent);
  QImage Frame;
  std::function<void()> OnClick;

protected:
  void paintEvent(QPaintEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
};

class TSlideForm : public TForm {
public:
  TSlideForm();
  void FormActivate(QObject* sender);
  void BImageClick(QObject* sender);  // the next slide
  void N2Click(QObject* sender);      // the previous slide
  void N4Click(QObject* sender);      // close
  void STimaTimer(QObject* sender);
  void FormClose(QObject* sender, TCloseAction& action);
  // The photo fitted into a canvas of the show's size over the background colour.
  static QImage Canvas(const QImage& photo, QSize size, TColor background);
  // True while a transition runs.
  bool InTransition() const { return FTransitionRunning; }
  // Ends a running transition at its last frame.
  void FinishTransition();
  // The transition of the last slide shown (for the tests).
  int LastTransition() const { return FLastTransition; }
  int LastPhoto() const { return FLastPhoto; }

  TSlideImage* BImage;
  TPopupMenu* PopupMenu1;
  TMenuItem* N1;
  TMenuItem* N2;
  TMenuItem* N3;
  TMenuItem* N4;
  TTimer* STima;
  TTimer* Animator;  // frames of the running transition

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void ShowStep(const TSlideSequence::TStep& step);
  void EndShow();
  bool FEndPending = false;
  void AnimateFrame();
  std::unique_ptr<TSlideSequence> FSequence;
  TSlideOptions FOptions;
  QImage FFrom, FTo;
  TTransitionSettings FTransition;
  QElapsedTimer FClock;
  bool FTransitionRunning = false;
  int FLastTransition = -1;
  int FLastPhoto = -1;
};

extern TSlideOpt* SlideOpt;
extern TSlideForm* SlideForm;
