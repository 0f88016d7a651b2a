/*
 * Shows one line of text shortened in the middle to fit the label. fullText_ holds the whole text,
 * and updateShownText refits it after each text change, resize and font change. setFullText clears
 * any parts; setParts builds the full text from them, and fitted then gives way part by part. An
 * accessible interface, installed by the first constructor, reports the full text rather than the
 * shortened one.
 */
#include "NativeApp/elidedlabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>

namespace {

class ElidedLabelAccessible : public QAccessibleWidget {
public:
    explicit ElidedLabelAccessible(ElidedLabel* label) : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text kind) const override {
        const auto* label = static_cast<const ElidedLabel*>(widget());
        switch (kind) {
            case QAccessible::Name:
                // An explicit accessible name wins; otherwise the name is the full text, so the
                // elided form is never read out.
                return label->accessibleName().isEmpty() ? label->fullText() : label->accessibleName();
            case QAccessible::Value:
                return label->accessibleValue();
            case QAccessible::Description:
                // The value does not reach every screen reader; the description does.
                return label->accessibleValue().isEmpty() ? QAccessibleWidget::text(kind)
                                                          : label->accessibleValue();
            default:
                return QAccessibleWidget::text(kind);
        }
    }
};

QAccessibleInterface* elidedLabelFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("ElidedLabel") && object != nullptr && object->isWidgetType()) {
        return new ElidedLabelAccessible(static_cast<ElidedLabel*>(object));
    }
    return nullptr;
}

}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(elidedLabelFactory);
        return true;
    }();
    (void)installed;
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The Ignored horizontal policy lets layouts shrink the label below its size hint; the
    // shortening then keeps the text within the narrower width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
    // The same text still goes through when parts are set, so a plain text always replaces the
    // parts.
    if (text == fullText_ && !parts_) {
        return;
    }
    parts_.reset();
    fullText_ = text;
    setToolTip(text);
    updateShownText();
    updateGeometry();
    // NameChanged is sent only when the name comes from the text; a fixed accessible name did not
    // change.
    if (accessibleName().isEmpty()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

void ElidedLabel::setParts(const Parts& parts) {
    if (parts_ == parts) {
        return;
    }
    fullText_ = parts.head + parts.shortened + parts.tail + parts.optional;
    parts_ = parts;
    setToolTip(fullText_);
    updateShownText();
    updateGeometry();
    if (accessibleName().isEmpty()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString ElidedLabel::fitted(int width) const {
    const QFontMetrics metrics(font());
    // Without parts, or when the whole text fits, plain middle elision is used; elidedText returns
    // the text unchanged when it fits.
    if (!parts_ || metrics.horizontalAdvance(fullText_) <= width) {
        return metrics.elidedText(fullText_, Qt::ElideMiddle, width);
    }
    const Parts& p = *parts_;
    const QString ellipsis = QStringLiteral("…");
    // The first pass keeps `optional` after the tail, and the second drops it, so `optional` is
    // left out only when `shortened` cannot fit even as "…".
    for (const QString& tail : {QString(p.tail + p.optional), p.tail}) {
        const int fixed = metrics.horizontalAdvance(p.head + tail);
        const int room = width - fixed;
        // The room must hold at least the ellipsis, so `shortened` can shrink down to "…" but
        // never disappear.
        if (room >= metrics.horizontalAdvance(ellipsis)) {
            return p.head + metrics.elidedText(p.shortened, Qt::ElideMiddle, room) + tail;
        }
    }
    // When even head + "…" + tail is too wide, that compact form is itself elided in the middle,
    // so the figures finally give way too.
    return metrics.elidedText(p.head + ellipsis + p.tail, Qt::ElideMiddle, width);
}

void ElidedLabel::setAccessibleValue(const QString& value) {
    if (value == accessibleValue_) {
        return;
    }
    accessibleValue_ = value;
    QAccessibleValueChangeEvent valueEvent(this, value);
    QAccessible::updateAccessibility(&valueEvent);
    // The description mirrors the value, so both change events are sent together.
    QAccessibleEvent descriptionEvent(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&descriptionEvent);
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    // The minimum width is four ellipses, so a squeezed label still shows something readable.
    return QSize(metrics.horizontalAdvance(QStringLiteral("…")) * 4, QLabel::minimumSizeHint().height());
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    // The width covers the full text plus the contents margins and margin() on both sides, so at
    // its hint the label shows the text unshortened.
    return QSize(metrics.horizontalAdvance(fullText_) + margins.left() + margins.right() + 2 * margin() + 2,
                 QLabel::sizeHint().height());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    updateShownText();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateShownText();
    }
}

void ElidedLabel::updateShownText() {
    // The same margin() on both sides is taken off the contents width, and the result is clamped
    // at 0 for very narrow labels.
    const int available = std::max(0, contentsRect().width() - 2 * margin());
    const QString shown = fitted(available);
    // setText is called only when the fitted text differs, which avoids needless relayouts and
    // repaints.
    if (shown != text()) {
        setText(shown);
    }
}
