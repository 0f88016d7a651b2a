/*
 * Wraps a two-segment control, where index 0 is Allocated and index 1 is Apparent, in a
 * fixed-width row. Only user choices are forwarded, as apparentChosen. setApparent sets the chosen
 * segment directly and does not emit apparentChosen itself.
 */
#include "NativeApp/sizemetricswitch.h"

#include <QAbstractButton>
#include <QHBoxLayout>

#include "Appearance/segmentedcontrol.h"

SizeMetricSwitch::SizeMetricSwitch(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Size metric"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(0);
    segments_ = new SegmentedControl({QStringLiteral("Allocated"), QStringLiteral("Apparent")}, 12, this);
    row->addWidget(segments_);
    setFixedWidth(switchWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(segments_, &SegmentedControl::chosenByUser, this,
            [this](int index) { Q_EMIT apparentChosen(index == 1); });
}

QAbstractButton* SizeMetricSwitch::allocatedSegment() const {
    return segments_->segment(0);
}

QAbstractButton* SizeMetricSwitch::apparentSegment() const {
    return segments_->segment(1);
}

bool SizeMetricSwitch::apparent() const {
    return segments_->chosen() == 1;
}

void SizeMetricSwitch::setApparent(bool apparent) {
    segments_->setChosen(apparent ? 1 : 0);
}

void SizeMetricSwitch::setColours(const NativePalette& colours) {
    segments_->setColours(colours);
}
