// Building blocks of the side panel's sub-panels: a header bar over a body that folds away.
#pragma once

class QWidget;
class TMainForm;
class TPanel;
class THeaderControl;

// A side panel: a header bar on top of a body; collapsing to the header hides the body.
TPanel* MakePanel(TMainForm* owner, QWidget* parent, const char* name, THeaderControl*& header, const char* headerName,
                  const char* title, QWidget*& body);
// The panel's height; at the header's height the body is hidden.
void SetPanelHeight(TPanel* panel, int height);

