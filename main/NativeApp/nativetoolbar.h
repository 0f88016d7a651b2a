#pragma once
// The main window's toolbar: Up and Full at the leading edge, the brand in the centre, the
// size-metric switch and Settings at the trailing edge. It shows what it is given and reports
// the user's commands; NativeContent connects it to the model.

#include <QColor>
#include <QToolBar>

#include "Appearance/nativepalette.h"

class BrandLabel;
class QAction;
class SizeMetricSwitch;

class NativeToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit NativeToolbar(QWidget* parent = nullptr);

    QAction* upAction() const { return up_; }
    QAction* fullAction() const { return full_; }
    QAction* settingsAction() const { return settings_; }
    SizeMetricSwitch* sizeMetric() const { return sizeMetric_; }

    void setColours(const NativePalette& palette);

protected:
    // The toolbar is the window's chrome colour, not the style's toolbar panel.
    void paintEvent(QPaintEvent* event) override;

private:
    void updateIcons();

    QAction* up_;
    QAction* full_;
    QAction* settings_;
    BrandLabel* brand_;
    SizeMetricSwitch* sizeMetric_;
    NativeRGB chrome_ = NativeRGB::white();
    QColor iconText_;  // the text colour the current icons were made for
};
