/*
 * A two-row footer whose labels are filled by present() from a CoreFrame. The first row holds the
 * viewed folder, split into parts that shorten, beside the status line and a spinner; the second
 * row holds the selection. The static text builders depend only on the frame, so they can be used
 * without a footer. The constructor presents an empty frame, so the footer starts at "Ready to
 * scan".
 */
#include "NativeApp/nativefooter.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Appearance/typescale.h"
#include "CoreSession/corerecords.h"
#include "NativeApp/elidedlabel.h"
#include "NativeApp/spinner.h"

NativeFooter::NativeFooter(double contentInset, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("footer"));
    auto* column = new QVBoxLayout(this);
    const int inset = static_cast<int>(contentInset);
    column->setContentsMargins(inset, 8, inset, 8);
    column->setSpacing(4);

    auto* first = new QHBoxLayout();
    first->setSpacing(16);
    viewed_ = new ElidedLabel(this);
    viewed_->setObjectName(QStringLiteral("viewedFolder"));
    TypeScale::setFont(*viewed_, 12);
    message_ = new ElidedLabel(this);
    message_->setObjectName(QStringLiteral("statusLine"));
    TypeScale::setFont(*message_, 10);
    // The status line takes the room it needs and gives way only when the row is too narrow
    // for it alone: the viewed folder's line beside it gives way first, its path before its
    // figures.
    message_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    message_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The spinner stays hidden until present() reports a running scan.
    spinner_ = new Spinner(12, this);
    spinner_->hide();
    // Stretch 1 against 0 gives all spare width to the viewed line.
    first->addWidget(viewed_, 1);
    first->addWidget(message_, 0);
    first->addWidget(spinner_, 0);
    column->addLayout(first);

    selection_ = new ElidedLabel(this);
    selection_->setObjectName(QStringLiteral("selectedEntry"));
    TypeScale::setFont(*selection_, 10);
    selection_->setAccessibleName(QStringLiteral("Selected entry"));
    column->addWidget(selection_);
    // Fixed vertically: the footer keeps its two-row height and the map takes any extra.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    present(CoreFrame::empty(), QString(), false);
}

QString NativeFooter::viewedText(const CoreFrame& frame) {
    const ElidedLabel::Parts parts = viewedParts(frame);
    // Concatenates the same parts the label shows, so it matches the unshortened line.
    return parts.head + parts.shortened + parts.tail + parts.optional;
}

ElidedLabel::Parts NativeFooter::viewedParts(const CoreFrame& frame) {
    if (frame.path.isEmpty()) {
        return {QStringLiteral("Ready to scan"), {}, {}, {}};
    }
    // The path gives way first, then the date the change is counted from; the figures stay.
    ElidedLabel::Parts parts{frame.size + QStringLiteral(" – "), frame.path, {}, {}};
    // A change with empty text adds nothing, and a since-date is shown only together with a
    // change.
    if (frame.change && !frame.change->text.isEmpty()) {
        parts.tail = QStringLiteral(" · ") + frame.change->text;
        if (!frame.changeSince.isEmpty()) {
            parts.optional = QStringLiteral(" since ") + frame.changeSince;
        }
    }
    return parts;
}

QString NativeFooter::selectionText(const CoreFrame& frame) {
    if (frame.selection) {
        return frame.selection->label(frame.changeSince);
    }
    return QStringLiteral("Click to select · double-click a folder to zoom");
}

QString NativeFooter::selectionValue(const CoreFrame& frame) {
    // Unlike selectionText, assistive tools get "No entry selected" instead of the usage hint.
    return frame.selection ? frame.selection->label(frame.changeSince) : QStringLiteral("No entry selected");
}

void NativeFooter::present(const CoreFrame& frame, const QString& message, bool running) {
    viewed_->setParts(viewedParts(frame));
    message_->setFullText(message);
    spinner_->setVisible(running);
    selection_->setFullText(selectionText(frame));
    selection_->setAccessibleValue(selectionValue(frame));
}

void NativeFooter::setColours(const NativePalette& colours) {
    // Only the text colour is themed, in both label roles; an unchanged palette is not reassigned.
    for (ElidedLabel* label : {viewed_, message_, selection_}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colours.text.color());
        p.setColor(QPalette::Text, colours.text.color());
        if (p != label->palette()) {
            label->setPalette(p);
        }
    }
}
