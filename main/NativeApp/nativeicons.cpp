/*
 * Builds the window's symbol icons. Each public function asks the desktop icon theme for one fixed
 * name. Only when the theme lacks that name does it run a lambda, which either takes the widget
 * style's standard icon or paints a symbol. Painted symbols go through drawn(), which renders one
 * draw function at four square sizes in the widget's WindowText colour, so callers must rebuild
 * these icons when that colour changes. lookUpThemed queries the theme for the same five names and
 * keeps no icon.
 */
#include "NativeApp/nativeicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QWidget>
#include <cmath>

namespace {

constexpr const char* kUpName = "go-up";
constexpr const char* kFullMapName = "view-fullscreen";
constexpr const char* kSettingsName = "preferences-system";
constexpr const char* kFolderName = "folder";
constexpr const char* kBrowseName = "folder-open";

// The theme's icon of that name, or the fallback, which is made only when the theme has none.
template <typename Fallback>
QIcon themed(const char* name, Fallback fallback) {
    const QString themeName = QString::fromLatin1(name);
    // hasThemeIcon is checked first so the fallback lambda, and any painting it does, runs only on
    // a theme miss.
    return QIcon::hasThemeIcon(themeName) ? QIcon::fromTheme(themeName) : fallback();
}

QIcon standard(const QWidget* widget, QStyle::StandardPixmap pixmap) {
    return widget->style()->standardIcon(pixmap, nullptr, widget);
}

// Draws `draw` into pixmaps of the usual small sizes in the widget's text colour.
template <typename Draw>
QIcon drawn(const QWidget* widget, Draw draw) {
    QIcon icon;
    const QColor colour = widget->palette().color(QPalette::WindowText);
    // Several sizes let QIcon pick the nearest pixmap for each requested size instead of scaling a
    // single one.
    for (int side : {16, 20, 24, 32}) {
        QPixmap pixmap(side, side);
        // A new QPixmap's contents are uninitialised; filling it with transparent leaves only the
        // strokes visible.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing, true);
        draw(painter, double(side), colour);
        icon.addPixmap(pixmap);
    }
    return icon;
}

void drawGear(QPainter& painter, double side, const QColor& colour) {
    const QPointF centre(side / 2, side / 2);
    const double outer = side * 0.46;
    const double inner = side * 0.34;
    QPainterPath teeth;
    constexpr int kTeeth = 8;
    for (int i = 0; i < kTeeth * 2; ++i) {
        // Sixteen segments of pi/8 each; even ones lie on the outer radius and odd ones on the
        // inner, which gives eight teeth. For side 16: outer 7.36, inner 5.44, hole radius 2.24.
        const double angle = (i * M_PI) / kTeeth;
        const double next = ((i + 1) * M_PI) / kTeeth;
        const double radius = (i % 2 == 0) ? outer : inner;
        // Both ends of a segment share one radius, so the lineTo(a) of the next segment draws the
        // radial step between outer and inner.
        const QPointF a = centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
        const QPointF b = centre + QPointF(std::cos(next), std::sin(next)) * radius;
        if (i == 0) {
            teeth.moveTo(a);
        } else {
            teeth.lineTo(a);
        }
        teeth.lineTo(b);
    }
    teeth.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(centre, side * 0.14, side * 0.14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // Subtracting the hole leaves the centre transparent rather than painted over.
    painter.drawPath(teeth.subtracted(hole));
}

void drawExpand(QPainter& painter, double side, const QColor& colour) {
    // The width never drops below 1.5: side 16 gives 16/12 = 1.33, which becomes 1.5, while side
    // 32 gives 2.67.
    QPen pen(colour, std::max(1.5, side / 12));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    // For side 24: margin 4.8, arm 6, far corner 19.2; the shafts stop at 45% and 55%, leaving a
    // gap at the centre.
    const double m = side * 0.2;
    const double arm = side * 0.25;
    const double far = side - m;
    // Two diagonal arrows pointing to opposite corners.
    painter.drawLine(QPointF(m, m), QPointF(side * 0.45, side * 0.45));
    painter.drawLine(QPointF(m, m), QPointF(m + arm, m));
    painter.drawLine(QPointF(m, m), QPointF(m, m + arm));
    painter.drawLine(QPointF(far, far), QPointF(side * 0.55, side * 0.55));
    painter.drawLine(QPointF(far, far), QPointF(far - arm, far));
    painter.drawLine(QPointF(far, far), QPointF(far, far - arm));
}

void drawUp(QPainter& painter, double side, const QColor& colour) {
    QPen pen(colour, std::max(1.5, side / 11));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    const double mid = side / 2;
    // The shaft runs from 18% to 82% of the side, and the head is two strokes from its top out to
    // 25% and 75% at 43% height.
    painter.drawLine(QPointF(mid, side * 0.18), QPointF(mid, side * 0.82));
    painter.drawLine(QPointF(mid, side * 0.18), QPointF(side * 0.25, side * 0.43));
    painter.drawLine(QPointF(mid, side * 0.18), QPointF(side * 0.75, side * 0.43));
}

}  // namespace

namespace NativeIcons {

QIcon up(const QWidget* widget) {
    // The lambda keeps the widget so the drawn fallback takes that widget's palette.
    return themed(kUpName, [widget] { return drawn(widget, drawUp); });
}
QIcon fullMap(const QWidget* widget) {
    return themed(kFullMapName, [widget] { return drawn(widget, drawExpand); });
}
QIcon settings(const QWidget* widget) {
    return themed(kSettingsName, [widget] { return drawn(widget, drawGear); });
}
QIcon folder(const QWidget* widget) {
    return themed(kFolderName, [widget] { return standard(widget, QStyle::SP_DirIcon); });
}
QIcon browse(const QWidget* widget) {
    return themed(kBrowseName, [widget] { return standard(widget, QStyle::SP_DirOpenIcon); });
}

void lookUpThemed() {
    // The result is discarded; only the theme lookup matters here.
    for (const char* name : {kUpName, kFullMapName, kSettingsName, kFolderName, kBrowseName}) {
        (void)QIcon::hasThemeIcon(QString::fromLatin1(name));
    }
}

}  // namespace NativeIcons
