#pragma once
// The look of the whole application, not only of the windows that carry a chrome anchor: the
// application palette and the tooltip palette follow the appearance record, so menus,
// tooltips, alerts, the document sheets and the folder chooser are light or dark with the
// main window. "System" hands the look back to the system. Main thread only.

#include <QPalette>
#include <optional>

#include "Appearance/nativevisuals.h"

class ApplicationLook {
public:
    ApplicationLook() = default;
    // Hands the look back to the system.
    ~ApplicationLook();
    ApplicationLook(const ApplicationLook&) = delete;
    ApplicationLook& operator=(const ApplicationLook&) = delete;

    // Light or dark as the record says, with its chrome and text colours; for `system`, the
    // system's own palettes again. Does nothing when nothing changed.
    void apply(const NativeVisuals& visuals, bool increasedContrast = false);

    // The application palette of an explicit light or dark look.
    static QPalette palette(const NativeVisuals& visuals, bool dark, bool increasedContrast);

private:
    void restoreSystem();

    std::optional<QPalette> systemToolTips_;  // saved while the record's look is applied
    std::optional<QPalette> applied_;
};
