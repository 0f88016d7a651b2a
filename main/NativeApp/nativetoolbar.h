#pragma once
// The main window's toolbar: Up, Full and Compare (a menu: Compare With…, Stop Comparing,
// Biggest Changes) at the leading edge, the brand in the centre, the size-metric switch and
// Settings at the trailing edge. It shows what it is given and reports
// the user's commands; NativeContent connects it to the model.

#include <QColor>
#include <QToolBar>

#include "Appearance/nativepalette.h"

class BrandLabel;
class QAction;
class QToolButton;
class SizeMetricSwitch;

class NativeToolbar : public QToolBar {
    Q_OBJECT
public:
    explicit NativeToolbar(QWidget* parent = nullptr);

    QAction* upAction() const { return up_; }
    QAction* fullAction() const { return full_; }
    QAction* settingsAction() const { return settings_; }
    QToolButton* compareButton() const { return compare_; }
    QAction* compareWithAction() const { return compareWith_; }
    QAction* stopComparingAction() const { return stopComparing_; }
    QAction* biggestChangesAction() const { return biggestChanges_; }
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
    QToolButton* compare_;
    QAction* compareWith_;
    QAction* stopComparing_;
    QAction* biggestChanges_;
    BrandLabel* brand_;
    SizeMetricSwitch* sizeMetric_;
    NativeRGB chrome_ = NativeRGB::white();
    QColor iconText_;  // the text colour the current icons were made for
};
