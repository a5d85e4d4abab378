// TGaugeBar: a horizontal gauge with a sliding thumb. Dragging or clicking sets the
// position (OnChange on every change, also while the thumb moves); releasing the mouse
// button fires OnMouseUp, which is where slow previews belong. The arrow keys, Page Up/Down,
// Home and End move the position as well.
#pragma once

#include <QWidget>

#include <functional>

class TGaugeBar : public QWidget {
public:
  explicit TGaugeBar(QWidget* parent = nullptr);

  int Min() const { return min_; }
  int Max() const { return max_; }
  int Position() const { return position_; }
  // The position is kept inside Min..Max; a change fires OnChange.
  void SetPosition(int position);
  void SetMin(int v);
  void SetMax(int v);
  // The step of Page Up / Page Down.
  int LargeChange = 10;

  std::function<void(QObject* sender)> OnChange;
  std::function<void(QObject* sender)> OnMouseUp;

  // The position a pointer at x (widget coordinates) stands for.
  int PositionAt(int x) const;
  // The thumb's rectangle at the current position.
  QRect ThumbRect() const;

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  static constexpr int kThumbWidth = 10;
  int min_ = 0, max_ = 100, position_ = 0;
  bool dragging_ = false;
  int grabOffset_ = 0;  // where in the thumb the pointer took it
};
