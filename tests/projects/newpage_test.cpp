#include "projects/newpage.h"

#include <gtest/gtest.h>

#include <QEvent>

#include <memory>
#include <vector>

namespace {

TEST(PageArithmetic, ConversionsPreviewAndEstimate) {
  EXPECT_EQ(MillimetresToPixels(297, 300), 3508);
  EXPECT_EQ(MillimetresToPixels(210, 300), 2480);
  EXPECT_EQ(MillimetresToPixels(150, 300), 1772);
  EXPECT_EQ(MillimetresToPixels(100, 300), 1181);
  EXPECT_EQ(PixelsToMillimetres(1600, 300), 135);
  EXPECT_EQ(PixelsToMillimetres(1200, 300), 102);
  EXPECT_EQ(MillimetresToPixels(100, 0), 0);
  EXPECT_EQ(PixelsToMillimetres(100, 0), 0);

  EXPECT_EQ(PageEstimateKB(1600, 1200), 7500);
  // 32000 x 32000 pixels overflow 32 bits when multiplied by four.
  EXPECT_EQ(PageEstimateKB(32000, 32000), 4000000);
  // Halves to even: 128 bytes = 0.125 KB round to 0; 384 x 4 = 1.5 KB round to 2.
  EXPECT_EQ(PageEstimateKB(384, 1), 2);
  EXPECT_EQ(PageEstimateKB(640, 1), 2);  // 2.5 KB

  struct Case {
    int w, h;
    TRect r;
  } cases[] = {
      {1000, 1000, {360, 32, 617, 289}},   // square: 257 x 257, centred
      {1600, 1200, {360, 64, 617, 257}},   // height round(257 / 1.333) = 193
      {1200, 1600, {388, 27, 590, 297}},   // width 202.5 and left 43.5 round to even
      {950, 1000, {360, 25, 617, 296}},    // exactly 0.95 is wide: height 271
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(PagePreviewRect(c.w, c.h), c.r);
  }
  EXPECT_EQ(PagePreviewRect(0, 1000), TRect{});
  EXPECT_EQ(PagePreviewRect(1000, -3), TRect{});
}

class NewPage : public testing::Test {
protected:
  void SetUp() override {
    EnsureApplication();
    t = std::make_unique<TTemplates>();
  }
  std::pair<QString, QString> Fields() const { return {t->Edit1->Text(), t->Edit2->Text()}; }
  std::pair<int, int> Pixels() const { return {t->ProjectWidth, t->ProjectHeight}; }
  std::unique_ptr<TTemplates> t;
};

TEST_F(NewPage, StartsAt1600x1200PixelsWithTheEstimate) {
  EXPECT_EQ(t->CEP->ItemIndex(), 0);
  EXPECT_EQ(t->Shabl->ItemIndex(), 0);
  EXPECT_EQ(Pixels(), std::make_pair(1600, 1200));
  EXPECT_EQ(t->Label7->Caption(), "7500");
  EXPECT_TRUE(t->Alba->Checked());
  EXPECT_EQ(t->Resolution(), 300);
  EXPECT_FALSE(t->Timer1->Enabled());
}

TEST_F(NewPage, FormatsSwitchToMillimetresAndOrientationSwaps) {
  t->Shabl->SetItemIndex(1);  // A4
  EXPECT_EQ(t->CEP->ItemIndex(), 1);
  EXPECT_EQ(t->Label3->Caption(), QString::fromUtf8("Миллиметров"));
  EXPECT_EQ(Fields(), std::make_pair(QString("297"), QString("210")));
  t->Timer1->Timer();
  EXPECT_EQ(Pixels(), std::make_pair(3508, 2480));
  EXPECT_TRUE(t->Alba->Checked());
  EXPECT_EQ(t->Label7->Caption(), QString::number(PageEstimateKB(3508, 2480)));

  t->Book->SetChecked(true);
  EXPECT_EQ(Fields(), std::make_pair(QString("210"), QString("297")));
  t->Timer1->Timer();
  EXPECT_EQ(Pixels(), std::make_pair(2480, 3508));
  EXPECT_TRUE(t->Book->Checked());
  // Back to landscape.
  t->Alba->SetChecked(true);
  t->Timer1->Timer();
  EXPECT_EQ(Pixels(), std::make_pair(3508, 2480));

  t->Shabl->SetItemIndex(4);  // 10 x 15 cm
  t->Timer1->Timer();
  EXPECT_EQ(Pixels(), std::make_pair(1772, 1181));
  // Back to pixels: the fields show the pixel size.
  t->CEP->SetItemIndex(0);
  EXPECT_EQ(Fields(), std::make_pair(QString("1772"), QString("1181")));
  EXPECT_EQ(t->Label3->Caption(), QString::fromUtf8("Точек"));
}

TEST_F(NewPage, MillimetreSwitchAndResolution) {
  t->CEP->SetItemIndex(1);
  EXPECT_EQ(Fields(), std::make_pair(QString("135"), QString("102")));
  // The pixel size now follows the millimetres.
  EXPECT_EQ(Pixels(), std::make_pair(MillimetresToPixels(135, 300), MillimetresToPixels(102, 300)));
  t->Edit3->SetText("600");
  EXPECT_EQ(Pixels(), std::make_pair(MillimetresToPixels(135, 600), MillimetresToPixels(102, 600)));
  EXPECT_EQ(t->Label7->Caption(), QString::number(PageEstimateKB(t->ProjectWidth, t->ProjectHeight)));
}

TEST_F(NewPage, SquarePageKeepsTheRadioAndEditsRestartTheTimer) {
  t->Book->SetChecked(true);
  t->Timer1->Timer();
  t->Edit1->SetText("1000");
  EXPECT_TRUE(t->Timer1->Enabled());
  t->Edit2->SetText("1000");
  t->Timer1->Timer();
  EXPECT_FALSE(t->Timer1->Enabled());
  EXPECT_FALSE(t->Alba->Checked());  // square: the checked radio stays
  EXPECT_EQ(t->SP->geometry(), QRect(360, 32, 257, 257));
  // An up-down step moves the field and the preview.
  t->WI->Press(TUpDown::btNext);
  EXPECT_EQ(t->Edit1->Text(), "1001");
  t->Timer1->Timer();
  EXPECT_EQ(Pixels(), std::make_pair(1001, 1000));
  EXPECT_TRUE(t->Alba->Checked());
  // A typed number moves the up-down with it.
  t->Edit2->SetText("3000");
  EXPECT_EQ(t->HE->Position(), 3000);
}

// Records, whenever the preview rectangle moves, whether the other field's change handler
// is attached at that moment.
class PreviewSpy : public QObject {
public:
  PreviewSpy(TTemplates* t, TEdit* other) : t_(t), other_(other) {}
  std::vector<bool> attached;

protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Resize || e->type() == QEvent::Move) attached.push_back(bool(other_->OnChange));
    return false;
  }

private:
  TTemplates* t_;
  TEdit* other_;
};

// While the width's handler runs the height's is detached (and the other way round), so
// nothing the handler does can start the other field's handler; afterwards both are back.
TEST_F(NewPage, SisterHandlerIsDetachedWhileOneRuns) {
  t->show();
  for (TEdit* edited : {t->Edit1, t->Edit2}) {
    TEdit* other = edited == t->Edit1 ? t->Edit2 : t->Edit1;
    PreviewSpy spy(t.get(), other);
    t->SP->installEventFilter(&spy);
    edited->SetText(edited->Text() == "500" ? "4000" : "500");
    t->SP->removeEventFilter(&spy);
    ASSERT_FALSE(spy.attached.empty());
    for (bool a : spy.attached) EXPECT_FALSE(a);
    EXPECT_TRUE(bool(other->OnChange));
  }
}

}  // namespace
