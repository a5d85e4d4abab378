/*
 * Implements the text box directly on QTextEdit's document: a line is a QTextBlock, its alignment
 * sits in that block's format, and the one font is the document's default font. The getters read
 * the document back, so they follow typing and pasting with no copy to keep in step. Changes reach
 * the program through textChanged, which Qt also emits for formatting, so setting an alignment can
 * fire OnChange too.
 */
#include "platform/forms/textcontrols.h"

#include "platform/forms/menus.h"

#include <QContextMenuEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

Qt::Alignment ToQt(TParaAlign a) {
  switch (a) {
    case TParaAlign::Centre:
      return Qt::AlignHCenter;
    case TParaAlign::Right:
      return Qt::AlignRight;
    case TParaAlign::Justify:
      return Qt::AlignJustify;
    default:
      return Qt::AlignLeft;
  }
}

// Tests single bits because the flags may also carry a vertical part; with none of the three set
// the answer is Left.
TParaAlign FromQt(Qt::Alignment a) {
  if (a & Qt::AlignHCenter) return TParaAlign::Centre;
  if (a & Qt::AlignRight) return TParaAlign::Right;
  if (a & Qt::AlignJustify) return TParaAlign::Justify;
  return TParaAlign::Left;
}

}  // namespace

TRichEdit::TRichEdit(TComponent* owner, const QString& name, QWidget* parent)
    : QTextEdit(parent), TControl(this, owner, name) {
  setAcceptRichText(false);
  setTabChangesFocus(false);
  setLineWrapMode(QTextEdit::NoWrap);
  QObject::connect(this, &QTextEdit::textChanged, this, [this] { Fire(OnChange, this); });
}

QStringList TRichEdit::Lines() const {
  QStringList lines;
  // An empty document still has one block, so this gives one empty string, and "a\n" gives "a" and
  // "".
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) lines << b.text();
  return lines;
}

int TRichEdit::LineCount() const { return document()->blockCount(); }

void TRichEdit::SetText(const QString& text) {
  setPlainText(text);
  for (int i = 0; i < LineCount(); ++i) SetLineAlignment(i, TParaAlign::Left);
}

TParaAlign TRichEdit::LineAlignment(int line) const {
  const QTextBlock b = document()->findBlockByNumber(line);
  return b.isValid() ? FromQt(b.blockFormat().alignment()) : TParaAlign::Left;
}

void TRichEdit::SetLineAlignment(int line, TParaAlign align) {
  const QTextBlock b = document()->findBlockByNumber(line);
  if (!b.isValid()) return;
  QTextCursor c(b);
  // setBlockFormat replaces the whole format, so the change is made on a copy of the current one.
  QTextBlockFormat f = b.blockFormat();
  f.setAlignment(ToQt(align));
  c.setBlockFormat(f);
}

void TRichEdit::SetSelectionAlignment(TParaAlign align) {
  QTextCursor c = textCursor();
  // Holds nothing but the alignment, so the merge leaves the other properties of each touched
  // paragraph alone.
  QTextBlockFormat f;
  f.setAlignment(ToQt(align));
  c.mergeBlockFormat(f);
}

void TRichEdit::ClearSelection() {
  QTextCursor c = textCursor();
  c.clearSelection();
  // textCursor() returned a copy; the box keeps its selection until the cursor is set back.
  setTextCursor(c);
}

QString TRichEdit::FontName() const { return document()->defaultFont().family(); }

void TRichEdit::SetFontName(const QString& name) {
  // Starting from the current font keeps its size and styles when the face changes.
  QFont f = document()->defaultFont();
  f.setFamily(FontFaceFor(name));
  document()->setDefaultFont(f);
  setFont(f);
}

TFontStyles TRichEdit::FontStyle() const {
  const QFont f = document()->defaultFont();
  return TFontStyles((f.bold() ? fsBold : 0) | (f.italic() ? fsItalic : 0) | (f.underline() ? fsUnderline : 0) |
                     (f.strikeOut() ? fsStrikeOut : 0));
}

void TRichEdit::SetFontStyle(TFontStyles style) {
  QFont f = document()->defaultFont();
  f.setBold(style & fsBold);
  f.setItalic(style & fsItalic);
  f.setUnderline(style & fsUnderline);
  f.setStrikeOut(style & fsStrikeOut);
  document()->setDefaultFont(f);
  setFont(f);
}

void TRichEdit::SetBackground(TColor32 colour) {
  QPalette p = palette();
  // The top byte is masked off: 0x80FF0000 paints as 0xFF0000.
  p.setColor(QPalette::Base, QColor::fromRgb(colour & 0xFFFFFFu));
  setPalette(p);
}

void TRichEdit::contextMenuEvent(QContextMenuEvent* event) {
  if (!PopupMenu) {
    QTextEdit::contextMenuEvent(event);
    return;
  }
  PopupMenu->Popup(event->globalPos().x(), event->globalPos().y());
}
