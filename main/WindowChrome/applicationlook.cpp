#include "WindowChrome/applicationlook.h"

#include <QApplication>
#include <QToolTip>

#include "Appearance/lookpalette.h"
#include "Appearance/nativepalette.h"

ApplicationLook::~ApplicationLook() {
    restoreSystem();
}

QPalette ApplicationLook::palette(const NativeVisuals& visuals, bool dark, bool increasedContrast) {
    // Always the standard palette of the look, never the system's: a system that switches its
    // own look later must not undo the user's choice.
    return lookPalette(visuals, dark, increasedContrast, standardLookPalette(dark));
}

void ApplicationLook::apply(const NativeVisuals& visuals, bool increasedContrast) {
    if (visuals.appearance == NativeAppearance::system) {
        restoreSystem();
        return;
    }
    const QPalette wanted = palette(visuals, visuals.appearance == NativeAppearance::dark, increasedContrast);
    if (applied_ && *applied_ == wanted) {
        return;
    }
    if (!systemToolTips_) {
        systemToolTips_ = QToolTip::palette();
    }
    applied_ = wanted;
    QApplication::setPalette(wanted);
    QToolTip::setPalette(wanted);
}

void ApplicationLook::restoreSystem() {
    if (!applied_) {
        return;
    }
    applied_.reset();
    // An empty palette resolves every role against the platform theme again, and follows it
    // from now on.
    QApplication::setPalette(QPalette());
    if (systemToolTips_) {
        QToolTip::setPalette(*systemToolTips_);
        systemToolTips_.reset();
    }
}
