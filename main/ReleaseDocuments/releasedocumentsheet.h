#pragma once
// The sheet that shows one release document: a window-modal dialog of fixed size with the
// document's title, a Done button (also Escape) and the read-only text.

#include <QDialog>

#include "ReleaseDocuments/releasedocument.h"

class DocumentText;
class QLabel;
class QPushButton;

class ReleaseDocumentSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int width = 620;
    static constexpr int height = 520;

    // Reads the document from `folder` (the data folder when empty) while building the
    // content; a failed read shows the fallback sentence and raises no alert.
    explicit ReleaseDocumentSheet(ReleaseDocument document, QWidget* parent = nullptr,
                                  const QString& folder = {});

    ReleaseDocument document() const { return document_; }
    DocumentText* textView() const { return text_; }
    QPushButton* doneButton() const { return done_; }
    QLabel* titleLabel() const { return title_; }

    // Reads the file again and refreshes the text view.
    void reload();

private:
    ReleaseDocument document_;
    QString folder_;
    QLabel* title_ = nullptr;
    QPushButton* done_ = nullptr;
    DocumentText* text_ = nullptr;
};
