#include "WindowChrome/vellmark.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <mutex>

#include "ReleaseDocuments/datafolder.h"

namespace {

// Reports the mark as invisible so screen readers pass over it.
class HiddenMarkAccessible : public QAccessibleWidget {
public:
    explicit HiddenMarkAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Graphic) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* hiddenMarkFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("VellMark") && object != nullptr && object->isWidgetType()) {
        return new HiddenMarkAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

void installAccessibleFactoryOnce() {
    static const bool installed = [] {
        QAccessible::installFactory(hiddenMarkFactory);
        return true;
    }();
    (void)installed;
}

// Decoding the brand image is a good part of start-up, and the window icon and the toolbar's
// mark both show it, so the last image read is kept: QImage copies share their pixels. Start-up
// reads it on a helper thread, so the keeping is guarded; whoever comes second waits for the
// first reading rather than decoding again.
QImage loadImage(const QString& path) {
    if (path.isEmpty()) {
        return {};
    }
    static std::mutex mutex;
    static QString lastPath;
    static QImage lastImage;
    const std::lock_guard lock(mutex);
    if (path != lastPath) {
        lastImage = QImage(path);
        lastPath = path;
    }
    return lastImage;
}

}  // namespace

VellMark::VellMark(double size, QWidget* parent) : VellMark(size, brandImagePath(), parent) {}

VellMark::VellMark(double size, const QString& imagePath, QWidget* parent)
    : QWidget(parent), size_(size), image_(loadImage(imagePath)) {
    installAccessibleFactoryOnce();
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
    setFocusPolicy(Qt::NoFocus);
}

QSize VellMark::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return {side, side};
}

QString VellMark::brandImagePath() {
    return DataFolder::file(QStringLiteral("plotmere.png"));
}

void VellMark::readAhead(const QString& imagePath) {
    (void)loadImage(imagePath);
}

QIcon VellMark::brandIcon() {
    const QImage image = loadImage(brandImagePath());
    if (!image.isNull()) {
        return QIcon(QPixmap::fromImage(image));
    }
    QPixmap drawn(64, 64);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    drawGridMark(painter, QRectF(0, 0, 64, 64), QColor(0, 63, 113));
    painter.end();
    return QIcon(drawn);
}

void VellMark::drawGridMark(QPainter& painter, const QRectF& square, const QColor& colour) {
    const double gap = square.width() * 0.1;
    const double cell = (square.width() - gap) / 2;
    const double radius = cell * 0.18;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            const QRectF cellRect(square.left() + column * (cell + gap), square.top() + row * (cell + gap),
                                  cell, cell);
            painter.drawRoundedRect(cellRect, radius, radius);
        }
    }
    painter.restore();
}

void VellMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRectF frame(0, 0, size_, size_);
    if (!image_.isNull()) {
        // Fit inside the square keeping the aspect ratio, centred.
        QSizeF fitted = QSizeF(image_.size()).scaled(frame.size(), Qt::KeepAspectRatio);
        const QRectF target(frame.center().x() - fitted.width() / 2, frame.center().y() - fitted.height() / 2,
                            fitted.width(), fitted.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image_);
        return;
    }
    drawGridMark(painter, frame, palette().color(QPalette::WindowText));
}
