// The collage's rules that need no window: the sheet formats, the settings presets, the
// square grid the photos are laid out on (with its random shift and tilt), the aspect crop
// of a photo before it is reduced to its cell, and the advice on the number of photos.
#pragma once

#include <vector>

#include <QString>

#include "platform/gr32/types32.h"
#include "platform/rtl/random.h"

// ---- Sheet formats ----
constexpr int kCollageFormatCount = 14;
constexpr int kCollageDefaultFormat = 8;
// The page size of a format item (0..13; others give the default item's size). Landscape
// ("album") puts the long side across, portrait ("book") upright.
TSize CollagePageSize(int item, bool landscape);
QString CollageFormatText(int item);  // the built-in text of a format item

// ---- Settings ----
struct TCollageSettings {
  int CanvasPole = 20;  // page margin, thousandths of the page width (1..150)
  int PhotoPole = 20;   // gap on each side of a photo, thousandths of the cell width (1..150)
  bool RandPos = false;
  int PosAmp = 20;      // shift amplitude, hundredths of the cell width (1..150)
  bool RandAngle = false;
  int AngleAmp = 15;    // largest tilt in degrees (1..100)
  int LayForm = 0;      // photo shape 0..3 (no preset touches it)
};

constexpr int kCollagePresetCount = 6;
QString CollagePresetText(int item);
// Writes preset `item` (0..5) into the settings; an amplitude the preset leaves open and
// the shape keep their values. False (settings untouched) for an unknown item.
bool ApplyCollagePreset(int item, TCollageSettings& s);

// ---- Layout ----
struct TCollageGrid {
  int Margin = 0;  // the same on all four sides, taken from the page width
  int Columns = 0;  // n: columns and rows of the square grid (0 with no photos)
  int CellW = 0;
  int CellH = 0;
  int Gap = 0;
};
// The grid for `count` photos on a W x H page. The margin widens by the shift's and the
// tilt's shares while they are on, so a shifted or tilted photo stays on the page.
TCollageGrid CollageGrid(int pageW, int pageH, int count, const TCollageSettings& s);
// The random shift of one photo (0 without RandPos): A - random(2A) with A = round(PosAmp /
// 100 x cell width); the same shift moves the photo across and down.
int CollageJitter(const TCollageSettings& s, const TCollageGrid& g, TRandomGen& rng);
// Where photo i (row by row, left to right) goes on the page, moved by `jitter`.
TRect CollageCellRect(const TCollageGrid& g, int i, int jitter);
// Every photo's place in order, drawing one shift per photo from `rng`.
std::vector<TRect> CollageLayout(int pageW, int pageH, int count, const TCollageSettings& s,
                                 TRandomGen& rng);
// The tilt of one photo in degrees: AngleAmp - random(2 x AngleAmp).
int CollageAngle(int angleAmp, TRandomGen& rng);

// The part of a w x h photo kept for a cw x ch cell: the centred window of the cell's
// proportions when they differ from the photo's by more than 0.2, else the whole photo
// (the later stretch absorbs the small difference).
TRect CollageAspectCrop(int w, int h, int cw, int ch);

// ---- Advice on the number of photos ----
struct TCollageTexts {
  QString TooSmall = QStringLiteral("Слишком мало фотографий. Добавьте ещё несколько файлов.");
  QString Optimal = QStringLiteral("Вы добавили оптимальное число фотографий. Можно создавать коллаж.");
  QString NeedAdd = QStringLiteral("Для законченной композиции следует ДОБАВИТЬ");
  QString NeedRemove = QStringLiteral("Для законченной композиции следует УДАЛИТЬ");
  QString AltDel = QStringLiteral("ФОТО (или удалить");
  QString AltAdd = QStringLiteral("ФОТО (или добавить");
  QString Photos = QStringLiteral("фото");
  // The same words after a count of one.
  QString AltDelOne = QStringLiteral("ФОТО (или удалить");
  QString AltAddOne = QStringLiteral("ФОТО (или добавить");
  QString Photo = QStringLiteral("фото");
  QString Selected = QStringLiteral("Выбрано");
};
struct TCollageAdvice {
  QString Text;
  bool CanCreate = false;  // at least 4 photos
  bool Bold = false;       // a square number: the optimal count
};
TCollageAdvice CollageCountAdvice(int count, const TCollageTexts& t = {});
// "Выбрано 7 фото".
QString CollageCountText(int count, const TCollageTexts& t = {});
