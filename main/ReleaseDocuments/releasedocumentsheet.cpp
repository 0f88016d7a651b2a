/*
 * Lays out a fixed-size, window-modal dialog: a padded header row with a bold title and a Done
 * button, a divider, then the document text in the remaining space. reload() reads the file again
 * and passes the result to DocumentText::update.
 */
#include "ReleaseDocuments/releasedocumentsheet.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ReleaseDocuments/documenttext.h"

namespace {
constexpr int kHeaderPadding = 16;
}

ReleaseDocumentSheet::ReleaseDocumentSheet(ReleaseDocument document, QWidget* parent, const QString& folder)
    : QDialog(parent), document_(document), folder_(folder) {
    setWindowTitle(title(document));
    setWindowModality(Qt::WindowModal);
    setFixedSize(width, height);
    setSizeGripEnabled(false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Zero margins and spacing let the divider and the text reach the dialog's edges; only the
    // header row has padding.
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(kHeaderPadding, kHeaderPadding, kHeaderPadding, kHeaderPadding);
    title_ = new QLabel(title(document), this);
    QFont headline = title_->font();
    headline.setBold(true);
    title_->setFont(headline);
    title_->setAccessibleName(title(document));
    header->addWidget(title_);
    header->addStretch(1);
    done_ = new QPushButton(QStringLiteral("Done"), this);
    // Return must not close the sheet by surprise while text is selected; Escape (handled
    // by QDialog as reject) and the button do.
    done_->setAutoDefault(false);
    // Done accepts, while Escape rejects. Both close the sheet.
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    header->addWidget(done_);
    column->addLayout(header);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    // Stretch 1 gives the text all the height left after the header and the divider.
    text_ = new DocumentText(releaseDocumentDisplayText(document, folder_), title(document), this);
    column->addWidget(text_, 1);
}

void ReleaseDocumentSheet::reload() {
    // Each reload reads the file afresh. A read that fails now replaces earlier text with the
    // fallback sentence.
    text_->update(releaseDocumentDisplayText(document_, folder_), title(document_));
}
