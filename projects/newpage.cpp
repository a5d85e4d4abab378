/*
 * Works out a new page's size in pixels and runs the window in which the user sets it. The number
 * fields hold what the user sees; ProjectWidth and ProjectHeight hold the pixels that Perev
 * derives from them. The unit list, the formats and the orientation buttons change the size
 * through ShowPixelSize, which writes the two size fields. Their change handlers then refresh
 * preview and estimate and restart a short timer, whose tick checks the matching orientation
 * button. The arithmetic ahead of the class needs no window.
 */
#include "projects/newpage.h"

#include "effects/editorhost.h"
#include "platform/forms/component.h"
#include "platform/rtl/sysutils.h"

#include <algorithm>
#include <cmath>

// Null until some code assigns it; the constructor does not.
TTemplates* Templates = nullptr;

namespace {

// Clamped before the cast, which is undefined for a double outside int's range; NaN and infinity
// give 0. Under the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives
// 4.
int RoundInt(double v) {
  if (!std::isfinite(v)) return 0;
  return int(std::clamp(std::nearbyint(v), -2.0e9, 2.0e9));
}

constexpr double kMmPerInch = 25.4;
// The range of the up-downs for width and height. FieldValue does not apply it, so a typed number
// outside it still reaches Perev.
constexpr int kFieldMin = 20, kFieldMax = 32000;

// Text that is no number counts as 0, which leads to 0 pixels and leaves the preview as it was.
int FieldValue(const TEdit* edit) { return StrToIntDef(edit->Text().trimmed(), 0); }

}  // namespace

// The format list is filled from this array after one entry of its own, so list item n is element
// n - 1. As the long side is the width, a chosen format starts out as a landscape page.
const std::array<TPageFormat, 6>& PageFormats() {
  static const std::array<TPageFormat, 6> formats = {{
      {"Лист A4 (210 x 297 мм)", 297, 210},
      {"Лист B5 (176 x 250 мм)", 250, 176},
      {"Фото 9 x 13 см", 130, 90},
      {"Фото 10 x 15 см", 150, 100},
      {"Фото 15 x 21 см", 210, 150},
      {"Фото 20 x 30 см", 300, 200},
  }};
  return formats;
}

int MillimetresToPixels(int mm, int dpi) {
  if (dpi < 1) return 0;
  // 297 mm at 300 dpi is 3507.87, so 3508 pixels.
  return RoundInt(mm / kMmPerInch * dpi);
}

int PixelsToMillimetres(int px, int dpi) {
  if (dpi < 1) return 0;
  // The way back can miss the start at low resolutions: 210 mm at 10 dpi is 83 pixels, and those
  // give 211 mm.
  return RoundInt(px * kMmPerInch / dpi);
}

int64_t PageEstimateKB(int64_t width, int64_t height) {
  const int64_t bytes = width * height * 4;
  // bytes / 1024 rounded half to even.
  int64_t q = bytes / 1024;
  // An exact half goes up only from an odd quotient: 128 pixels are 512 bytes and give 0, while
  // 384 pixels are 1536 bytes and give 2.
  const int64_t r = bytes % 1024;
  if (r > 512 || (r == 512 && (q & 1))) ++q;
  return q;
}

TRect PagePreviewRect(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const double x = double(width) / double(height);
  // 0.95 is close to 257 / 270, where both branches give nearly the same rectangle, so the preview
  // hardly jumps when the proportions cross it.
  if (x >= 0.95) {
    // 305 and 8, like 289 and 344 below, are the size and place of Shape1 in the constructor and
    // must change with it. A 1600 x 1200 page gives h = 193 and top = 56 + 8 = 64.
    const int h = RoundInt(257 / x);
    const int top = RoundInt((305 - h) / 2.0) + 8;
    return {360, top, 360 + 257, top + h};
  }
  const int w = RoundInt(x * 270);
  const int left = RoundInt((289 - w) / 2.0) + 344;
  return {left, 27, left + w, 27 + 270};
}

// ---------------------------------------------------------------------------------------

TTemplates::TTemplates(QWidget* parent) : TForm("Templates", parent) {
  Position = TPosition::MainFormCenter;
  SetCaption(QString::fromUtf8("Новый проект"));
  setFixedSize(641, 372);
  auto label = [this](const char* name, const char* text, int x, int y, int w = 120) {
    auto* l = new TLabel(this, QString::fromLatin1(name), this);
    l->SetCaption(QString::fromUtf8(text));
    l->setGeometry(x, y, w, 21);
    return l;
  };
  auto field = [this](const char* editName, const char* upName, int x, int y, int min, int max, int value,
                      TEdit*& edit, TUpDown*& updown) {
    edit = new TEdit(this, QString::fromLatin1(editName), this);
    edit->setGeometry(x, y, 80, 23);
    updown = new TUpDown(this, QString::fromLatin1(upName), this);
    updown->setGeometry(x + 82, y, 18, 23);
    updown->SetRange(min, max);
    updown->SetAssociate(edit);
    // Comes after the range and the association: the field gets its starting number through the
    // up-down, as no other line here sets its text.
    updown->SetPosition(value);
  };
  Label1 = label("Label1", "Ширина", 16, 18, 80);
  field("Edit1", "WI", 100, 16, kFieldMin, kFieldMax, 1600, Edit1, WI);
  Label2 = label("Label2", "Высота", 16, 50, 80);
  field("Edit2", "HE", 100, 48, kFieldMin, kFieldMax, 1200, Edit2, HE);
  CEP = new TComboBox(this, "CEP", this);
  CEP->SetItems({QString::fromUtf8("Точек"), QString::fromUtf8("Миллиметров")});
  CEP->setGeometry(210, 32, 120, 23);
  Label3 = label("Label3", "Точек", 210, 58, 120);
  MarkAsData(Label3);  // repeats the unit list's text
  Label4 = label("Label4", "Разрешение", 16, 90, 80);
  field("Edit3", "Resol", 100, 88, 1, 1600, 300, Edit3, Resol);
  Label5 = label("Label5", "Точек на дюйм", 210, 90, 120);
  Label6 = label("Label6", "Формат", 16, 128, 80);
  Shabl = new TComboBox(this, "Shabl", this);
  QStringList formats{QString::fromUtf8("Вариант пользователя")};
  for (const TPageFormat& f : PageFormats()) formats << QString::fromUtf8(f.text);
  Shabl->SetItems(formats);
  Shabl->setGeometry(100, 126, 230, 23);
  Book = new TRadioButton(this, "Book", this);
  Book->SetCaption(QString::fromUtf8("Книжная"));
  Book->setGeometry(100, 160, 110, 21);
  // Holds until FormCreate runs at the end of this constructor: Timer1Timer then finds 1600 x 1200
  // and checks Alba.
  Book->SetChecked(true);
  Alba = new TRadioButton(this, "Alba", this);
  Alba->SetCaption(QString::fromUtf8("Альбомная"));
  Alba->setGeometry(210, 160, 120, 21);
  Label8 = label("Label8", "Размер", 16, 196, 80);
  Label7 = new TLabel(this, "Label7", this);
  Label7->setGeometry(100, 196, 100, 21);
  MarkAsData(Label7);  // a number
  Label9 = label("Label9", "Килобайт", 210, 196, 120);
  Label10 = label("Label10", "", 16, 228, 316);
  Label10->SetCaption(QString::fromUtf8("Размер календаря не может быть меньше 1000 точек. ") +
                      QString::fromUtf8("Рекомендуемое разрешение для печати - 300 DPI"));
  Label10->setWordWrap(true);
  Label10->setFixedHeight(60);

  Shape1 = new TPanel(this, "Shape1", this);
  Shape1->setGeometry(344, 8, 289, 305);
  Shape1->setFrameShape(QFrame::Box);
  Shape1->setStyleSheet(QStringLiteral("QFrame#Shape1 { background: #d8d8d8; border: 1px solid #808080; }"));
  SP = new TPanel(this, "SP", this);
  SP->setStyleSheet(QStringLiteral("QFrame#SP { background: white; border: 1px solid black; }"));
  // SP is a sibling of Shape1, not its child: it takes window coordinates, as PagePreviewRect
  // gives them, and has to lie above the grey area.
  SP->raise();

  Timer1 = new TTimer(this, "Timer1", 50, false);

  Button1 = new TButton(this, "Button1", this);
  Button1->SetCaption(QString::fromUtf8("Создать проект"));
  Button1->setGeometry(344, 328, 160, 30);
  Button1->ModalResult = mrOk;
  Button1->Default = true;
  Button2 = new TButton(this, "Button2", this);
  Button2->SetCaption(QString::fromUtf8("Отмена"));
  Button2->setGeometry(512, 328, 121, 30);
  Button2->ModalResult = mrCancel;
  Button2->Cancel = true;

  // Attached after the controls have their starting values, so filling them runs none of these
  // handlers; FormCreate then brings everything up to date once.
  Edit1->OnChange = [this](QObject* s) { Edit1Change(s); };
  Edit2->OnChange = [this](QObject* s) { Edit2Change(s); };
  Edit3->OnChange = [this](QObject* s) { Edit3Change(s); };
  WI->OnClick = [this](QObject*, TUpDown::TUDBtnType) { ViewPage(); };
  HE->OnClick = [this](QObject*, TUpDown::TUDBtnType) { ViewPage(); };
  CEP->OnChange = [this](QObject* s) { CEPChange(s); };
  Shabl->OnChange = [this](QObject* s) { ShablChange(s); };
  Book->OnClick = [this](QObject* s) { BookClick(s); };
  Alba->OnClick = [this](QObject* s) { AlbaClick(s); };
  Timer1->OnTimer = [this](QObject* s) { Timer1Timer(s); };
  FormCreate(this);
  // The unit's name beside the fields follows the unit list into the new language.
  if (TEditorHost* host = EditorHost()) host->AddLanguageRebuild([this] { Label3->SetCaption(CEP->Text()); });
}

int TTemplates::Resolution() const { return FieldValue(Edit3); }

void TTemplates::FormCreate(QObject*) {
  Perev();
  CEP->SetItemIndex(0);
  Label3->SetCaption(CEP->Text());
  Shabl->SetItemIndex(0);
  ViewPage();
  Timer1Timer(this);
  ShowEstimate();
}

// The resolution counts in millimetres alone. With that field empty, a size in millimetres becomes
// 0 x 0 pixels.
void TTemplates::Perev() {
  const int w = FieldValue(Edit1), h = FieldValue(Edit2);
  if (InMillimetres()) {
    ProjectWidth = MillimetresToPixels(w, Resolution());
    ProjectHeight = MillimetresToPixels(h, Resolution());
  } else {
    ProjectWidth = w;
    ProjectHeight = h;
  }
}

void TTemplates::Timer1Timer(QObject*) {
  // Makes each start good for one tick. The wait spares the radios the steps of typing: 1600 typed
  // beside a height of 1200 passes through 1, 16 and 160, all of them portrait.
  Timer1->SetEnabled(false);
  Perev();
  // Checking the radio that fits the size cannot turn the page, even if it sets off a click:
  // BookClick and AlbaClick act on the opposite orientation.
  if (ProjectWidth < ProjectHeight) Book->SetChecked(true);
  else if (ProjectHeight < ProjectWidth) Alba->SetChecked(true);
}

void TTemplates::FollowField(TUpDown* updown, const TEdit* edit) {
  bool ok = false;
  const int v = edit->Text().trimmed().toInt(&ok);
  // The text must be the number's plain form, because setting the position writes the number back
  // into the field: "0050" would turn into "50" while the user types.
  if (ok && v >= updown->Min() && v <= updown->Max() && edit->Text() == QString::number(v)) updown->SetPosition(v);
}

void TTemplates::Edit1Change(QObject*) {
  // Keeps Edit2Change from running inside this handler; Edit2Change does the same for Edit1.
  const DetachedHandler detached(Edit2->OnChange);
  FollowField(WI, Edit1);
  // Off and on again starts the full wait anew at each keystroke.
  Timer1->SetEnabled(false);
  Timer1->SetEnabled(true);
  ViewPage();
  ShowEstimate();
}

void TTemplates::Edit2Change(QObject*) {
  const DetachedHandler detached(Edit1->OnChange);
  FollowField(HE, Edit2);
  Timer1->SetEnabled(false);
  Timer1->SetEnabled(true);
  ViewPage();
  ShowEstimate();
}

void TTemplates::Edit3Change(QObject*) {
  FollowField(Resol, Edit3);
  // Called directly, which also ends a pending wait. The preview is left alone, as the proportions
  // do not depend on the resolution.
  Timer1Timer(this);
  ShowEstimate();
}

void TTemplates::ShowEstimate() {
  Perev();
  Label7->SetCaption(QString::number(PageEstimateKB(ProjectWidth, ProjectHeight)));
}

void TTemplates::ShowPixelSize(int width, int height) {
  // Both values are taken before either field changes: each field's handler recomputes the
  // pixel size from the fields as they are at that moment.
  const int dpi = Resolution();
  const int w = InMillimetres() ? PixelsToMillimetres(width, dpi) : width;
  const int h = InMillimetres() ? PixelsToMillimetres(height, dpi) : height;
  // Callers pass ProjectWidth and ProjectHeight, which the handler of this first change already
  // overwrites; the parameters are copies and keep the wanted size.
  Edit1->SetText(QString::number(w));
  Edit2->SetText(QString::number(h));
}

void TTemplates::CEPChange(QObject*) {
  // Perev must not run before this: the fields still show numbers of the old unit, while the two
  // members hold the right pixels. Whole millimetres cost a little: 1600 pixels at 300 dpi show as
  // 135 mm, which then count as 1594 pixels.
  ShowPixelSize(ProjectWidth, ProjectHeight);
  Label3->SetCaption(CEP->Text());
}

void TTemplates::ShablChange(QObject*) {
  const int item = Shabl->ItemIndex();
  if (item < 1 || item > int(PageFormats().size())) return;  // "Вариант пользователя"
  const TPageFormat& f = PageFormats()[size_t(item - 1)];
  const int w = MillimetresToPixels(f.widthMm, Resolution()), h = MillimetresToPixels(f.heightMm, Resolution());
  // Set before the unit switch, so that a CEPChange it might set off would already find the new
  // format's size.
  ProjectWidth = w;
  ProjectHeight = h;
  CEP->SetItemIndex(1);
  Label3->SetCaption(CEP->Text());
  ShowPixelSize(w, h);
  ViewPage();
  ShowEstimate();
}

void TTemplates::BookClick(QObject*) {
  Perev();
  // The swap happens on a landscape page alone, so a second click does not turn it back. A square
  // page stays as it is.
  if (ProjectWidth > ProjectHeight) ShowPixelSize(ProjectHeight, ProjectWidth);
}

void TTemplates::AlbaClick(QObject*) {
  Perev();
  if (ProjectHeight > ProjectWidth) ShowPixelSize(ProjectHeight, ProjectWidth);
}

void TTemplates::ViewPage() {
  // The raw field values will do, as proportions are the same in either unit; the preview thus
  // works without a resolution too.
  const TRect r = PagePreviewRect(FieldValue(Edit1), FieldValue(Edit2));
  if (r.Right <= r.Left && r.Bottom <= r.Top) return;  // no proportions to show
  // At least one pixel each way: 32000 x 20 gives a height of 0, which passes the test above
  // thanks to its width of 257 and is drawn as a line.
  SP->setGeometry(r.Left, r.Top, std::max(r.Right - r.Left, 1), std::max(r.Bottom - r.Top, 1));
}
