// A header bar: a row of sections, each a clickable text. The side panels use two: section
// 0 the panel's title, section 1 a narrow close button.
#pragma once

#include "platform/forms/controls.h"

#include <QFrame>

#include <functional>
#include <vector>

class THeaderControl;
using TSectionNotifyEvent = std::function<void(THeaderControl* sender, int section)>;

class THeaderControl : public QFrame, public TControl {
public:
  // The bar's height: a panel collapsed to its header is this plus its frame.
  static constexpr int kHeight = 25;

  // A bar with a title section and a close section.
  THeaderControl(TComponent* owner, const QString& name, const QString& title, QWidget* parent = nullptr);

  int SectionCount() const { return int(sections_.size()); }
  QString SectionText(int index) const;
  // An index out of range does nothing.
  void SetSectionText(int index, const QString& text);
  // The section under a point of the bar, or -1.
  int SectionAt(const QPoint& pos) const;
  QRect SectionRect(int index) const;
  // Clicks a section as the user does.
  void ClickSection(int index);

  TSectionNotifyEvent OnSectionClick;

  // "Sections[n].Text" sets a section's text, so language files may address it.
  bool SetStrProp(const QString& prop, const QString& value) override;
  std::optional<QString> GetStrProp(const QString& prop) const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  struct Section {
    QString text;
    int width;  // 0: takes the room the fixed sections leave
  };
  std::vector<Section> sections_;
  int pressed_ = -1;
  int hot_ = -1;
};
