#include "sizemetricswitch.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "typescale.h"

namespace {

// One segment: the chosen one is raised on the canvas colour, the other is plain text on the
// switch's track.
class Segment : public QAbstractButton {
public:
    Segment(const QString& text, bool leading, QWidget* parent) : QAbstractButton(parent), leading_(leading) {
        setText(text);
        setCheckable(true);
        setFocusPolicy(Qt::TabFocus);
        TypeScale::setFont(*this, 12);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(24);
    }

    void setColours(const NativePalette& colours) {
        colours_ = colours;
        update();
    }

    QSize sizeHint() const override { return QSize(80, 24); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QRectF whole = QRectF(rect());
        // The track: both segments together form one rounded capsule.
        QPainterPath track;
        const double radius = 6;
        track.addRoundedRect(whole.adjusted(leading_ ? 0 : -radius, 0, leading_ ? radius : 0, 0), radius,
                             radius);
        painter.setClipRect(whole);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colours_.chrome.mix(colours_.text, 30).color());
        painter.drawPath(track);
        painter.setClipping(false);
        if (isChecked()) {
            painter.setBrush(colours_.canvas.color());
            painter.setPen(QPen(colours_.border.color(), 1));
            painter.drawRoundedRect(whole.adjusted(2.5, 2.5, -2.5, -2.5), radius - 2, radius - 2);
        }
        if (hasFocus()) {
            painter.setPen(QPen(colours_.accent.color(), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(whole.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
        }
        painter.setPen(colours_.text.color());
        QFont f = font();
        f.setWeight(isChecked() ? QFont::DemiBold : QFont::Normal);
        painter.setFont(f);
        painter.drawText(whole, Qt::AlignCenter, text());
    }

private:
    bool leading_;
    NativePalette colours_ = NativePalette::make(NativeVisuals{});
};

}  // namespace

SizeMetricSwitch::SizeMetricSwitch(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Size metric"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(0);
    allocated_ = new Segment(QStringLiteral("Allocated"), true, this);
    apparent_ = new Segment(QStringLiteral("Apparent"), false, this);
    row->addWidget(allocated_);
    row->addWidget(apparent_);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    group_->addButton(allocated_);
    group_->addButton(apparent_);
    allocated_->setChecked(true);
    setFixedWidth(switchWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(group_, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* button) { Q_EMIT apparentChosen(button == apparent_); });
}

bool SizeMetricSwitch::apparent() const {
    return apparent_->isChecked();
}

void SizeMetricSwitch::setApparent(bool apparent) {
    QAbstractButton* wanted = apparent ? apparent_ : allocated_;
    if (!wanted->isChecked()) {
        wanted->setChecked(true);
    }
}

void SizeMetricSwitch::setColours(const NativePalette& colours) {
    static_cast<Segment*>(allocated_)->setColours(colours);
    static_cast<Segment*>(apparent_)->setColours(colours);
}
