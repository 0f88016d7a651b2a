#include "chromeanchor.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QToolBar>

#include "nativepalette.h"

namespace {

// The colour roles a window's look sets; only these are compared and written.
constexpr QPalette::ColorRole kLookRoles[] = {
    QPalette::Window,
    QPalette::WindowText,
    QPalette::Base,
    QPalette::AlternateBase,
    QPalette::Text,
    QPalette::Button,
    QPalette::ButtonText,
    QPalette::BrightText,
    QPalette::Highlight,
    QPalette::HighlightedText,
    QPalette::ToolTipBase,
    QPalette::ToolTipText,
    QPalette::PlaceholderText,
    QPalette::Light,
    QPalette::Midlight,
    QPalette::Mid,
    QPalette::Dark,
    QPalette::Shadow,
    QPalette::Link,
};

QPalette standardPalette(bool dark) {
    QPalette p;
    if (dark) {
        p.setColor(QPalette::Window, QColor(45, 45, 45));
        p.setColor(QPalette::WindowText, QColor(235, 235, 235));
        p.setColor(QPalette::Base, QColor(30, 30, 30));
        p.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
        p.setColor(QPalette::Text, QColor(235, 235, 235));
        p.setColor(QPalette::Button, QColor(60, 60, 60));
        p.setColor(QPalette::ButtonText, QColor(235, 235, 235));
        p.setColor(QPalette::BrightText, QColor(255, 255, 255));
        p.setColor(QPalette::Highlight, QColor(42, 110, 187));
        p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
        p.setColor(QPalette::ToolTipBase, QColor(60, 60, 60));
        p.setColor(QPalette::ToolTipText, QColor(235, 235, 235));
        p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
        p.setColor(QPalette::Light, QColor(90, 90, 90));
        p.setColor(QPalette::Midlight, QColor(75, 75, 75));
        p.setColor(QPalette::Mid, QColor(50, 50, 50));
        p.setColor(QPalette::Dark, QColor(20, 20, 20));
        p.setColor(QPalette::Shadow, QColor(0, 0, 0));
        p.setColor(QPalette::Link, QColor(110, 170, 255));
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(130, 130, 130));
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(130, 130, 130));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(130, 130, 130));
    } else {
        p.setColor(QPalette::Window, QColor(239, 239, 239));
        p.setColor(QPalette::WindowText, QColor(0, 0, 0));
        p.setColor(QPalette::Base, QColor(255, 255, 255));
        p.setColor(QPalette::AlternateBase, QColor(247, 247, 247));
        p.setColor(QPalette::Text, QColor(0, 0, 0));
        p.setColor(QPalette::Button, QColor(239, 239, 239));
        p.setColor(QPalette::ButtonText, QColor(0, 0, 0));
        p.setColor(QPalette::BrightText, QColor(255, 255, 255));
        p.setColor(QPalette::Highlight, QColor(48, 140, 198));
        p.setColor(QPalette::HighlightedText, QColor(255, 255, 255));
        p.setColor(QPalette::ToolTipBase, QColor(255, 255, 220));
        p.setColor(QPalette::ToolTipText, QColor(0, 0, 0));
        p.setColor(QPalette::PlaceholderText, QColor(110, 110, 110));
        p.setColor(QPalette::Light, QColor(255, 255, 255));
        p.setColor(QPalette::Midlight, QColor(202, 202, 202));
        p.setColor(QPalette::Mid, QColor(184, 184, 184));
        p.setColor(QPalette::Dark, QColor(159, 159, 159));
        p.setColor(QPalette::Shadow, QColor(118, 118, 118));
        p.setColor(QPalette::Link, QColor(0, 0, 238));
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    }
    return p;
}

bool sameLook(const QPalette& a, const QPalette& b) {
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole role : kLookRoles) {
            if (a.color(group, role) != b.color(group, role)) {
                return false;
            }
        }
    }
    return true;
}

void setLook(QWidget* widget, const QPalette& wanted) {
    if (sameLook(widget->palette(), wanted)) {
        return;
    }
    QPalette palette = widget->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole role : kLookRoles) {
            palette.setColor(group, role, wanted.color(group, role));
        }
    }
    widget->setPalette(palette);
}

}  // namespace

ChromeAnchor::ChromeAnchor(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(0, 0);
    apply();
}

void ChromeAnchor::update(const NativeVisuals& wanted, bool wantedHidesTitle, bool wantedIncreasedContrast) {
    visuals = wanted;
    hidesTitle = wantedHidesTitle;
    increasedContrast = wantedIncreasedContrast;
    apply();
}

QWidget* ChromeAnchor::hostWindow() const {
    QWidget* top = window();
    return top == this ? nullptr : top;
}

QPalette ChromeAnchor::windowPalette(const NativeVisuals& wanted, bool contrast, const QPalette& system) {
    const bool systemDark = systemLooksDark(system);
    const bool dark = nativeLooksDark(wanted.appearance, systemDark);
    QPalette result = dark == systemDark ? system : standardPalette(dark);
    const NativePalette colours = NativePalette::make(wanted, dark, contrast);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        result.setColor(group, QPalette::Window, colours.chrome.color());
    }
    // The palette guarantees its text colour is readable on the chrome colour.
    result.setColor(QPalette::Active, QPalette::WindowText, colours.text.color());
    result.setColor(QPalette::Inactive, QPalette::WindowText, colours.text.color());
    return result;
}

void ChromeAnchor::apply() {
    QWidget* host = hostWindow();
    if (host == nullptr) {
        return;
    }
    if (configuredWindow_ == host && configuredVisuals_ == visuals && configuredHidesTitle_ == hidesTitle &&
        configuredContrast_ == increasedContrast) {
        return;
    }
    if (configuredWindow_ != host) {
        if (configuredWindow_ != nullptr) {
            configuredWindow_->removeEventFilter(this);
        }
        host->installEventFilter(this);
    }
    configuredWindow_ = host;
    configuredVisuals_ = visuals;
    configuredHidesTitle_ = hidesTitle;
    configuredContrast_ = increasedContrast;

#ifdef Q_OS_MACOS
    // Title bar and toolbar share one row there; Linux window managers draw their own title bar
    // and keep the window title for the taskbar, so nothing is hidden on other systems.
    if (auto* main = qobject_cast<QMainWindow*>(host);
        main != nullptr && !main->unifiedTitleAndToolBarOnMac()) {
        main->setUnifiedTitleAndToolBarOnMac(true);
    }
#endif
    applyBackground();
}

void ChromeAnchor::applyBackground() {
    QWidget* host = hostWindow();
    if (host == nullptr) {
        return;
    }
    // The system look comes from the application palette, never from the window's own
    // palette, which this anchor itself sets.
    const QPalette wanted = windowPalette(visuals, increasedContrast, QGuiApplication::palette());
    setLook(host, wanted);
    if (!host->autoFillBackground()) {
        host->setAutoFillBackground(true);
    }
    for (QToolBar* toolbar : host->findChildren<QToolBar*>()) {
        setLook(toolbar, wanted);
        if (!toolbar->autoFillBackground()) {
            toolbar->setAutoFillBackground(true);
        }
    }
}

void ChromeAnchor::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Palette changes caused by applyBackground() itself arrive here too; they find the
    // window already matching and write nothing.
    switch (event->type()) {
        case QEvent::PaletteChange:
        case QEvent::ThemeChange:
        case QEvent::StyleChange:
            applyBackground();
            break;
        default:
            break;
    }
}

bool ChromeAnchor::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
        case QEvent::ParentChange:
            apply();
            break;
        case QEvent::ApplicationPaletteChange:
            applyBackground();
            break;
        default:
            break;
    }
    return handled;
}

bool ChromeAnchor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == configuredWindow_ &&
        (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange)) {
        applyBackground();
    }
    return QWidget::eventFilter(watched, event);
}
