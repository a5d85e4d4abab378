// Scanning a picture: the acquisition dialog built from a device's options, the progress
// window of a running scan, and the whole command (find the first device, ask, scan).
//
// Texts follow the platform texts: "sc_Title", "sc_Scan", "sc_Cancel", "sc_Preview",
// "sc_Scanning" and "mt_ScanFailed".
#pragma once

#include "platform/forms/forms.h"
#include "platform/ieimage/iesane.h"

#include <QImage>
#include <QLabel>

#include <map>

class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The picture of a preview scan with the scan area drawn on it; dragging with the mouse
// draws a new area.
class TScanPreview : public QLabel {
public:
  static constexpr int kSide = 320;
  explicit TScanPreview(QWidget* parent = nullptr);
  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  // The area in the picture's pixels (empty: none drawn).
  void SetArea(const QRectF& area);
  QRectF Area() const { return area_; }
  // Called with the area the mouse drew, in the picture's pixels.
  std::function<void(const QRectF&)> OnAreaDrawn;

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void Redraw();
  QPointF ToPicture(const QPointF& p) const;
  QImage picture_;
  QRectF area_;
  QRectF shown_;  // where the picture is drawn in the label
  QPointF dragStart_;
  bool dragging_ = false;
};

// The device's acquisition dialog: its basic options in the device's groups, a preview, and
// the buttons "Scan" (modal result mrOk) and "Cancel". Each change goes to the device at
// once; the dialog then shows what the device took.
class TScanDialog : public TForm {
public:
  TScanDialog(TScanSession& session, const QString& deviceTitle, QWidget* parent = nullptr);

  // The control of an option, by the option's name (null when it is not shown).
  QWidget* OptionControl(const QString& name) const;
  QPushButton* ScanButton() const { return scan_; }
  QPushButton* CancelButton() const { return cancel_; }
  QPushButton* PreviewButton() const { return preview_; }
  TScanPreview* PreviewPicture() const { return picture_; }
  // Makes a low-resolution scan of the whole area and shows it; the options are then put
  // back as they were. False when it failed (the reason was shown) or was cancelled.
  bool Preview();

private:
  void Rebuild();
  void Apply(const TScanOption& option, const TScanValue& value);
  void ShowArea();
  void AreaDrawn(const QRectF& pixels);

  TScanSession& session_;
  std::vector<TScanOption> options_;
  std::map<QString, QWidget*> controls_;
  QScrollArea* scroll_ = nullptr;
  TScanPreview* picture_ = nullptr;
  QPushButton* preview_ = nullptr;
  QPushButton* scan_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

// Runs a scan on a worker thread while a progress window (named "ScanProgress", with a
// progress bar and a "Cancel" button that stops the scan) keeps the program responsive.
TScanStatus IERunScan(TScanSession& session, TIEBitmap& bitmap, QString* error = nullptr);

enum class TScanOutcome { Acquired, NoScanner, Cancelled, Failed };
// The whole command: SANE's first device, its acquisition dialog, the scan. NoScanner when
// SANE did not start or found no device; Failed with the reason in *error when the device
// could not be opened or failed during the scan. The bitmap changes only when Acquired.
TScanOutcome IEAcquireFromScanner(TIEBitmap& bitmap, QString* error = nullptr);
