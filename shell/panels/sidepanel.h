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
// Puts a panel of the side panel at a fixed top, out of the stack of the other panels (which
// run from the side panel's top), across the side panel's width. When the side panel is too
// low for the whole panel below that top, the panel rises as far as it must (never over
// the stacked panels), so its buttons stay in reach; it follows the side panel's size.
void PinSidePanel(TPanel* panel, int top, int height);
// The height the side panel has to show its panels in: the visible height of the column it
// scrolls in.
int SideColumnHeight(const QWidget* side);
// Where a panel of the side panel's stack stands once the stack is laid out as it now is
// (a panel just shown has no place before that).
int StackedPanelTop(QWidget* panel);
// The side panel's width.
constexpr int kSidePanelWidth = 230;
// The heights of the history panel, open and folded to its header.
constexpr int kHistoryOpenHeight = 150;
constexpr int kHistoryFoldedHeight = 29;
// Room a pinned panel wants below its top before the history folds to make room for it.
constexpr int kPinnedPanelRoom = 439;

