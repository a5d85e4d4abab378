
TEST_F(CatalogueOwn, TheFullVariantShowsProgressAndTheGalleryDoesNot) {
  struct TBar : TEffectProgress {
    bool Shown = false, Visible = false;
    int Max = 100, Position = 0, Steps = 0;
    void SetVisible(bool v) override { Shown |= v; Visible = v; }
    void SetMax(int m) override { Max = m; }
    void SetPosition(int p) override { Position = p; ++Steps; }
  };
  for (TEffectId id : {TEffectId{0, 2, 1}, TEffectId{0, 4, 1}, TEffectId{2, 0, 3}}) {
    TBar bar;
    FView.Assign(Photo(16, 12));
    ASSERT_TRUE(RunCatalogueEffect(FView, id, {}, bar, 0));
    EXPECT_TRUE(bar.Shown) << id.Page << "." << id.Mode;
    EXPECT_GT(bar.Steps, 1) << id.Page << "." << id.Mode;
    EXPECT_FALSE(bar.Visible);
    EXPECT_EQ(bar.Max, 100);
    EXPECT_EQ(bar.Position, 0);
  }
}
