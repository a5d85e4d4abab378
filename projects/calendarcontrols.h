// Two small controls of the calendar's windows: a colour list and an up-down pair of
// arrows bound to an edit.
#pragma once

#include "platform/forms/controls.h"
#include "platform/gr32/color32.h"

#include <QWidget>

#include <array>
#include <functional>

// A colour of the list with the message key and the built-in Russian text of its name.
struct TNamedColour {
  TColor32 colour;
  const char* key;
  const char* russian;
};
// The standard colours, then the extended ones (money green, sky blue, cream, medium grey).
const std::array<TNamedColour, 20>& ColourBoxColours();
// The default entry's name.
inline constexpr const char* kColourDefaultKey = "mt_ColourDefault";
inline constexpr const char* kColourDefaultRussian = "По умолчанию";

// A drop-down list of colours; each item shows a swatch and the colour's name (a colour
// that is not in the list shows its hex value). With the default entry, the list starts with
// it; it stands for DefaultColour. Selected is an opaque ARGB colour; selecting a colour that
// is not in the list adds it at the end.
class TColorBox : public TComboBox {
public:
  TColorBox(TComponent* owner, const QString& name, QWidget* parent = nullptr, bool includeDefault = false);
  TColor32 Selected() const;
  void SetSelected(TColor32 colour);
  bool IncludesDefault() const { return includeDefault_; }
  // The colour the default entry stands for.
  static constexpr TColor32 DefaultColour = 0xFF000000u;
  // Names the entries by their keys (the built-in Russian names until then); a key that
  // gives an empty text keeps the built-in name.
  void SetColourNames(const std::function<QString(const QString& key)>& text);

private:
  bool includeDefault_ = false;
};
