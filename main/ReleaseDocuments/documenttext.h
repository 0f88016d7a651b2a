#pragma once
// The read-only, selectable, wrapping plain-text view that shows a release document.

#include <QPlainTextEdit>

class DocumentText : public QPlainTextEdit {
    Q_OBJECT
public:
    DocumentText(const QString& text, const QString& title, QWidget* parent = nullptr);

    // Replaces the content only when it differs, so the scroll position and the selection
    // survive a refresh with unchanged text; the accessible name is set every time.
    void update(const QString& text, const QString& title);
};
