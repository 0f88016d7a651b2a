#pragma once
// A one-line, selectable label that shortens its text in the middle when it does not fit,
// keeping the beginning and the end (the informative parts of a path). Assistive tools get the
// full text, or a fixed name with the text as value when one is set.

#include <QLabel>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setFullText(const QString& text);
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

    QString fullText_;
    QString accessibleValue_;
};
