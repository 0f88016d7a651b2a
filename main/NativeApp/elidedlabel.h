#pragma once
// A one-line, selectable label that shortens its text in the middle when it does not fit,
// keeping the beginning and the end (the informative parts of a path); a text given in parts
// shortens the part that may be shortened first, so the figures around it stay whole. Assistive tools get the
// full text, or a fixed name with the text as value when one is set.

#include <QLabel>
#include <optional>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    // The text in parts that give way in turn when it does not fit: first `shortened` (a
    // folder's path, down to "…"), then `optional` is left out whole, and only then the rest is
    // shortened. `head`, `tail` and `optional` hold figures, which are shown whole while they
    // fit. The full text is the parts in order.
    struct Parts {
        QString head;
        QString shortened;
        QString tail;
        QString optional;
        friend bool operator==(const Parts&, const Parts&) = default;
    };
    void setParts(const Parts& parts);
    const QString& fullText() const { return fullText_; }
    // The value read out after the accessible name (for a label whose name is fixed).
    void setAccessibleValue(const QString& value);
    const QString& accessibleValue() const { return accessibleValue_; }

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateShownText();

    // The text shown in `width` pixels.
    QString fitted(int width) const;

    QString fullText_;
    std::optional<Parts> parts_;
    QString accessibleValue_;
};
