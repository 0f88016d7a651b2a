/*
 * Draws a busy indicator of twelve spokes that a QTimer rotates. The timer advances step_ and
 * repaints, and it runs only while the widget is shown. paintEvent fades each spoke by how far it
 * trails step_. The widget ignores the mouse and focus.
 */
#include "NativeApp/spinner.h"

#include <QPainter>

namespace {
constexpr int kSpokes = 12;
}

Spinner::Spinner(int diameter, QWidget* parent) : QWidget(parent), diameter_(diameter) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("In progress"));
    // Twelve steps of 80 ms give one turn about every 0.96 s.
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, [this] {
        step_ = (step_ + 1) % kSpokes;
        update();
    });
}

QSize Spinner::sizeHint() const {
    return QSize(diameter_, diameter_);
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The drawing shrinks to fit if the widget is smaller than the requested diameter.
    const double side = std::min({double(diameter_), double(width()), double(height())});
    painter.translate(width() / 2.0, height() / 2.0);
    const QColor base = palette().color(QPalette::WindowText);
    const double outer = side / 2;
    const double inner = outer * 0.45;
    QPen pen;
    pen.setWidthF(std::max(1.5, side / 9));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < kSpokes; ++i) {
        QColor colour = base;
        // The spoke at `step_` is the brightest; the others fade behind it.
        const int age = (step_ - i + kSpokes) % kSpokes;
        colour.setAlphaF(std::max(0.15, 1.0 - age / double(kSpokes)));
        pen.setColor(colour);
        painter.setPen(pen);
        painter.save();
        painter.rotate(i * 360.0 / kSpokes);
        // The outer end is pulled in by half the pen width so the round cap stays inside the
        // diameter.
        painter.drawLine(QPointF(0, -inner), QPointF(0, -outer + pen.widthF() / 2));
        painter.restore();
    }
}

void Spinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start();
}

void Spinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}
