#pragma once
// The toolbar's "Size metric" switch: two segments, "Allocated" (space used on disk) and
// "Apparent" (the files' lengths), exactly one of them chosen.

#include <QWidget>

#include "nativepalette.h"

class QAbstractButton;
class QButtonGroup;

class SizeMetricSwitch : public QWidget {
    Q_OBJECT
public:
    static constexpr int switchWidth = 185;

    explicit SizeMetricSwitch(QWidget* parent = nullptr);

    bool apparent() const;
    // Shows the given metric without announcing a choice.
    void setApparent(bool apparent);
    void setColours(const NativePalette& palette);

    QAbstractButton* allocatedSegment() const { return allocated_; }
    QAbstractButton* apparentSegment() const { return apparent_; }

Q_SIGNALS:
    // The user chose a metric (true: apparent).
    void apparentChosen(bool apparent);

private:
    QAbstractButton* allocated_;
    QAbstractButton* apparent_;
    QButtonGroup* group_;
};
