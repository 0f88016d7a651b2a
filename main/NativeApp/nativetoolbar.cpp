#include "NativeApp/nativetoolbar.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QSizePolicy>
#include <QToolButton>

#include "NativeApp/brandlabel.h"
#include "NativeApp/nativeicons.h"
#include "NativeApp/sizemetricswitch.h"

namespace {

QWidget* flexibleSpace(QWidget* parent) {
    auto* space = new QWidget(parent);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    space->setAttribute(Qt::WA_TransparentForMouseEvents);
    return space;
}

}  // namespace

NativeToolbar::NativeToolbar(QWidget* parent) : QToolBar(parent) {
    setObjectName(QStringLiteral("mainToolbar"));
    setMovable(false);
    setFloatable(false);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(16, 16));
    setContextMenuPolicy(Qt::PreventContextMenu);

    up_ = addAction(QStringLiteral("Up"));
    up_->setToolTip(QStringLiteral("Up one folder"));
    up_->setEnabled(false);
    full_ = addAction(QStringLiteral("Full"));
    full_->setToolTip(QStringLiteral("Return to the full scan"));
    full_->setEnabled(false);

    // One button for comparing, its commands in a menu, so the toolbar keeps its width.
    compare_ = new QToolButton(this);
    compare_->setObjectName(QStringLiteral("compareButton"));
    compare_->setText(QStringLiteral("Compare"));
    compare_->setAccessibleName(QStringLiteral("Compare"));
    compare_->setToolTip(QStringLiteral("Compare with an earlier scan"));
    compare_->setPopupMode(QToolButton::InstantPopup);
    compare_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* compareMenu = new QMenu(compare_);
    compareWith_ = compareMenu->addAction(QStringLiteral("Compare With…"));
    stopComparing_ = compareMenu->addAction(QStringLiteral("Stop Comparing"));
    compareMenu->addSeparator();
    biggestChanges_ = compareMenu->addAction(QStringLiteral("Biggest Changes"));
    compare_->setMenu(compareMenu);
    compare_->setEnabled(false);
    addWidget(compare_);

    addWidget(flexibleSpace(this));
    brand_ = new BrandLabel(this);
    addWidget(brand_);
    addWidget(flexibleSpace(this));

    sizeMetric_ = new SizeMetricSwitch(this);
    addWidget(sizeMetric_);
    settings_ = addAction(QStringLiteral("Settings"));
    updateIcons();

    // The toolbar makes its action buttons unreachable by Tab; the keyboard reaches every one,
    // in the order they stand.
    QWidget* previous = nullptr;
    for (QWidget* button :
         {widgetForAction(up_), widgetForAction(full_), static_cast<QWidget*>(compare_),
          static_cast<QWidget*>(sizeMetric_->allocatedSegment()),
          static_cast<QWidget*>(sizeMetric_->apparentSegment()), widgetForAction(settings_)}) {
        button->setFocusPolicy(Qt::TabFocus);
        if (previous != nullptr) {
            setTabOrder(previous, button);
        }
        previous = button;
    }

    // The overflow button the toolbar keeps for a narrow window has no text of its own; screen
    // readers list it even while it is hidden.
    if (auto* overflow = findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"))) {
        overflow->setAccessibleName(QStringLiteral("More toolbar items"));
    }
}

void NativeToolbar::setColours(const NativePalette& colours) {
    chrome_ = colours.chrome;
    update();
    brand_->setColours(colours);
    sizeMetric_->setColours(colours);
    updateIcons();
}

void NativeToolbar::updateIcons() {
    // Drawn stand-ins take the current text colour, so they are redrawn when it changes, and
    // only then: the window's first look would otherwise draw them all a second time.
    const QColor text = palette().color(QPalette::WindowText);
    if (text == iconText_) {
        return;
    }
    iconText_ = text;
    up_->setIcon(NativeIcons::up(this));
    full_->setIcon(NativeIcons::fullMap(this));
    settings_->setIcon(NativeIcons::settings(this));
}

void NativeToolbar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), chrome_.color());
}
