/*
 * Keeps a top-level window's palette and background in step with wanted look settings, working
 * from an invisible zero-sized child widget. update() stores the wanted values, and apply() finds
 * the window above the anchor, moves its event filter there and records what it configured, so a
 * repeat call with the same window and values returns early. applyBackground() builds the wanted
 * palette from the application palette and writes the look roles into the window and every toolbar
 * below it, switching on background filling. Parent changes re-run apply(); palette, theme and
 * style changes on the anchor, and application palette and theme changes on its window, re-run
 * applyBackground(), whose writes are skipped when the colours already match.
 */
#include "WindowChrome/chromeanchor.h"

#include <QEvent>
#include <QGuiApplication>
#include <QToolBar>

#include "Appearance/lookpalette.h"
#include "Appearance/nativepalette.h"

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
    QPalette::LinkVisited,
};

// Checks every look role in the active, inactive and disabled groups; the first differing colour
// ends the check with false.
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

// Returns before writing when the look already matches, so setPalette is not called at all;
// otherwise it starts from the widget's own palette so roles outside the look keep their colours.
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
    // Input-transparent, unfocusable and zero-sized, so the anchor takes no room or input; without
    // a parent it is its own window and apply() does nothing.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(0, 0);
    apply();
}

void ChromeAnchor::update(const NativeVisuals& wanted, bool wantedIncreasedContrast) {
    visuals = wanted;
    increasedContrast = wantedIncreasedContrast;
    apply();
}

QWidget* ChromeAnchor::hostWindow() const {
    QWidget* top = window();
    return top == this ? nullptr : top;
}

QPalette ChromeAnchor::windowPalette(const NativeVisuals& wanted, bool contrast, const QPalette& system) {
    const bool systemDark = systemLooksDark(system);
    // Chooses the base palette: when the wanted look equals what the system shows (both dark,
    // say), the system palette is kept; a dark wish on a light system takes the standard dark
    // palette instead.
    const bool dark = nativeLooksDark(wanted.appearance, systemDark);
    return lookPalette(wanted, dark, contrast, dark == systemDark ? system : standardLookPalette(dark));
}

void ChromeAnchor::apply() {
    QWidget* host = hostWindow();
    if (host == nullptr) {
        return;
    }
    if (configuredWindow_ == host && configuredVisuals_ == visuals &&
        configuredContrast_ == increasedContrast) {
        return;
    }
    // Moves the event filter only when the host differs; configuredWindow_ reads null once the old
    // window is destroyed, so nothing is removed then.
    if (configuredWindow_ != host) {
        if (configuredWindow_ != nullptr) {
            configuredWindow_->removeEventFilter(this);
        }
        host->installEventFilter(this);
    }
    configuredWindow_ = host;
    configuredVisuals_ = visuals;
    configuredContrast_ = increasedContrast;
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
        // A new parent can mean a new host window, so the full configuration runs again.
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
    // Never filters the event out; the window still receives it.
    return QWidget::eventFilter(watched, event);
}
