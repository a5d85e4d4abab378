// The text tool's text box: rich text whose paragraphs each keep an alignment.
#pragma once

#include "platform/forms/controls.h"
#include "platform/gr32/bitmap32.h"

#include <QTextEdit>

class TPopupMenu;

enum class TParaAlign { Left, Centre, Right, Justify };

// A multi-line text box. Tabs are typed into the text (they do not move the focus); pasted
// text arrives without formatting; the whole text has one font. Each paragraph (line) has an
// alignment of its own. The standard editing keys (select all, copy, cut, paste, undo) work
// on the text.
class TRichEdit : public QTextEdit, public TControl {
public:
  TRichEdit(TComponent* owner, const QString& name, QWidget* parent = nullptr);

  // The paragraphs, one per line.
  QStringList Lines() const;
  int LineCount() const;
  QString Text() const { return toPlainText(); }
  // Replaces the text; every paragraph is left-aligned afterwards.
  void SetText(const QString& text);
  void Clear() { SetText(QString()); }
  TParaAlign LineAlignment(int line) const;
  void SetLineAlignment(int line, TParaAlign align);
  // The paragraphs the selection touches (the caret's paragraph without a selection).
  void SetSelectionAlignment(TParaAlign align);
  void SelectAll() { selectAll(); }
  // Clears the selection, leaving the caret where the selection ended.
  void ClearSelection();
  void CopyToClipboard() { copy(); }
  void PasteFromClipboard() { paste(); }

  QString FontName() const;
  void SetFontName(const QString& name);
  TFontStyles FontStyle() const;
  void SetFontStyle(TFontStyles style);
  // The box's background colour (0x00RRGGBB).
  void SetBackground(TColor32 colour);

  // The right-click menu; null shows the standard editing menu.
  TPopupMenu* PopupMenu = nullptr;
  TNotifyEvent OnChange;

protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
};
