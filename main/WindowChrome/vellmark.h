#pragma once
// The small brand mark: the brand image from the data folder scaled to fit a square of `size`
// points, or, when the image is missing or unreadable, a drawn two-by-two grid mark in the
// text colour. It is decoration only, hidden from assistive tools (the brand text beside it
// carries the meaning).

#include <QIcon>
#include <QImage>
#include <QWidget>

class QPainter;

class VellMark : public QWidget {
    Q_OBJECT
public:
    // Uses the brand image of the data folder.
    explicit VellMark(double size, QWidget* parent = nullptr);
    // Uses the image at `imagePath` (an empty or unreadable path gives the drawn mark).
    VellMark(double size, const QString& imagePath, QWidget* parent = nullptr);

    double markSize() const { return size_; }
    // Whether the brand image was loaded (false: the drawn mark is shown).
    bool showsBrandImage() const { return !image_.isNull(); }

    QSize sizeHint() const override;

    // The brand image file in the data folder.
    static QString brandImagePath();
    // The brand image for windows and the desktop: the image, else the drawn mark.
    static QIcon brandIcon();
    // Decodes the image at `imagePath` into the one the marks and the window icon are made from,
    // from any thread: start-up has it read on a helper thread before the window needs it.
    static void readAhead(const QString& imagePath);
    // Draws the two-by-two grid mark filling `square`.
    static void drawGridMark(QPainter& painter, const QRectF& square, const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double size_;
    QImage image_;
};
