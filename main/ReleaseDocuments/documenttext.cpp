/*
 * Sets up a QPlainTextEdit as a borderless, read-only, selectable viewer that never scrolls
 * sideways. The text is set through update().
 */
#include "ReleaseDocuments/documenttext.h"

#include <QApplication>
#include <QTextDocument>

namespace {
constexpr int kTextInset = 16;
}

DocumentText::DocumentText(const QString& text, const QString& title, QWidget* parent)
    : QPlainTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Breaking anywhere lets a long unbroken token, such as a path, wrap, which the disabled
    // horizontal scroll bar relies on.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFrameShape(QFrame::NoFrame);
    setFont(QApplication::font());
    // The 16-pixel inset is a document margin, so it lies inside the scrolled area around the
    // text.
    document()->setDocumentMargin(kTextInset);
    update(text, title);
}

void DocumentText::update(const QString& text, const QString& title) {
    if (toPlainText() != text) {
        setPlainText(text);
    }
    setAccessibleName(title);
}
