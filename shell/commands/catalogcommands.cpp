// The effects catalogue from the main window: "Каталог эффектов " (and its tool button) shows
// it as it was left; the category items of "Эффекты" choose the category first.
#include "shell/core/mainform.h"

#include "effects/maineffect.h"

void TMainForm::SetUpCatalogueCommands() {
  N107->OnClick = [this](QObject* s) {
    if (!DocumentEmpty()) N107Click(s);
  };
  // Each category item runs the catalogue's own selector, then shows the catalogue.
  const std::pair<TMenuItem*, void (TFormEffect::*)()> categories[] = {
      {N104, &TFormEffect::N52Click}, {N105, &TFormEffect::ColEfClick}, {N100, &TFormEffect::N50Click},
      {N101, &TFormEffect::N51Click}, {N102, &TFormEffect::N53Click},   {N103, &TFormEffect::N55Click},
      {N168, &TFormEffect::N54Click}};
  for (const auto& [item, selector] : categories)
    item->OnClick = [this, selector](QObject* s) {
      if (DocumentEmpty() || !FormEffect) return;
      (FormEffect->*selector)();
      N107Click(s);
    };
}

void TMainForm::N107Click(QObject*) {
  if (FormEffect) FormEffect->ShowModal();
}
