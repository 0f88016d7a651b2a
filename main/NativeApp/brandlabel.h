#pragma once
// The brand in the toolbar: the mark, "Plotmere" and "by Brindlework", kept at its natural size
// and read by assistive tools as one element.

#include <QWidget>

#include "Appearance/nativepalette.h"

class QLabel;

class BrandLabel : public QWidget {
    Q_OBJECT
public:
    explicit BrandLabel(QWidget* parent = nullptr);

    void setColours(const NativePalette& palette);

private:
    QLabel* name_;
    QLabel* maker_;
};
