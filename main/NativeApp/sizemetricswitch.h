#pragma once
// The toolbar's "Size metric" switch: two segments, "Allocated" (space used on disk) and
// "Apparent" (the files' lengths), exactly one of them chosen, in the segmented control's colours.

#include <QWidget>

#include "Appearance/nativepalette.h"

class QAbstractButton;
class SegmentedControl;

class SizeMetricSwitch : public QWidget {
    Q_OBJECT
public:
    static constexpr int switchWidth = 185;

    explicit SizeMetricSwitch(QWidget* parent = nullptr);

    bool apparent() const;
    // Shows the given metric without announcing a choice.
    void setApparent(bool apparent);
    void setColours(const NativePalette& palette);

    QAbstractButton* allocatedSegment() const;
    QAbstractButton* apparentSegment() const;
    SegmentedControl* segments() const { return segments_; }

Q_SIGNALS:
    // The user chose a metric (true: apparent).
    void apparentChosen(bool apparent);

private:
    SegmentedControl* segments_;
};
