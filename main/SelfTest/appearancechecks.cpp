/*
 * Self-checks of the appearance settings, which runAppearanceChecks runs in a fixed order. Palette
 * contrast is tested over a sweep of looks, palettes, text settings, boundaries and intensities.
 * The chosen look is tested on alerts, menus, tooltips and the settings window, and the themes are
 * tested against fine adjustments. The visuals record, text size and gap are tested as they
 * persist and restore through one preference store. Each persistence step opens its own CoreModel
 * in its own scope, so each model is destroyed before the next one is made on the same store. Each
 * failing check raises CheckFailure with its label.
 */
#include "SelfTest/appearancechecks.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QToolTip>
#include <array>
#include <vector>

#include "Appearance/lookpalette.h"
#include "Appearance/nativepalette.h"
#include "Appearance/nativevisuals.h"
#include "Appearance/segmentedcontrol.h"
#include "CoreModel/coremodel.h"
#include "CoreSession/coresession.h"
#include "NativeApp/actionalertpresenter.h"
#include "Preferences/preferencestore.h"
#include "SelfTest/checkfailure.h"
#include "SelfTest/runfolder.h"
#include "Settings/settingswindow.h"
#include "StorageMap/entrymenu.h"
#include "WindowChrome/applicationlook.h"

namespace {

// Every fill of a palette: the six tiles, the canvas and the chrome.
std::vector<NativeRGB> fills(const NativePalette& palette) {
    // The tiles first, then the canvas and the chrome; each fill is tested against the text and
    // border colours.
    std::vector<NativeRGB> all(palette.tiles.begin(), palette.tiles.end());
    all.push_back(palette.canvas);
    all.push_back(palette.chrome);
    return all;
}

// False at the first colour below ratio; an empty list passes.
bool allContrast(const std::vector<NativeRGB>& colours, NativeRGB against, double ratio) {
    for (const NativeRGB& colour : colours) {
        if (colour.contrast(against) < ratio) {
            return false;
        }
    }
    return true;
}

// Both looks, the three palettes, both text settings, every whole intensity and each boundary.
template <typename Body>
void sweep(bool increasedContrast, std::initializer_list<bool> tinted, Body body) {
    // The loops multiply: 2 looks × the colour cases × 2 text settings × the tinted values × the
    // boundary cases × 151 intensities. A palette is made and passed to body for each combination.
    for (const bool dark : {false, true}) {
        for (const NativeColours colours : allCases<NativeColours>()) {
            for (const bool highContrast : {false, true}) {
                for (const bool tintedBackground : tinted) {
                    for (const NativeBoundary boundary : allCases<NativeBoundary>()) {
                        // Whole steps from 0 through 150 inclusive, so both ends of the range are
                        // covered.
                        for (int intensity = 0; intensity <= 150; ++intensity) {
                            const NativeVisuals visuals{.colours = colours,
                                                        .highContrast = highContrast,
                                                        .tintedBackground = tintedBackground,
                                                        .intensity = double(intensity),
                                                        .boundary = boundary};
                            body(visuals, NativePalette::make(visuals, dark, increasedContrast));
                        }
                    }
                }
            }
        }
    }
}

void checkContrast() {
    // The first sweep leaves the system setting off and covers only tinted backgrounds; the second
    // covers both background settings.
    sweep(false, {true}, [](const NativeVisuals& visuals, const NativePalette& palette) {
        const std::vector<NativeRGB> all = fills(palette);
        // Text needs 7:1 with high contrast on and 4.5:1 otherwise; borders need the ratio named
        // by the boundary setting's raw value.
        check(allContrast(all, palette.text, visuals.highContrast ? 7.0 : 4.5), "text contrast");
        check(allContrast(all, palette.border, rawValue(visuals.boundary)), "boundary contrast");
    });
    // The system's high-contrast setting raises both guarantees to 7 whatever the record says.
    sweep(true, {false, true}, [](const NativeVisuals&, const NativePalette& palette) {
        const std::vector<NativeRGB> all = fills(palette);
        check(allContrast(all, palette.text, 7.0), "system contrast text");
        check(allContrast(all, palette.border, 7.0), "system contrast boundaries");
    });
}

void checkThemes() {
    // Starts light with depth colours, so that a theme overwriting either would show; density must
    // read compact after every theme.
    NativeVisuals visuals{.appearance = NativeAppearance::light, .colours = NativeColours::depth};
    bool preserved = true;
    for (const NativeTheme theme : {NativeTheme::calm, NativeTheme::beacon, NativeTheme::clarity}) {
        visuals.apply(theme);
        // theme() must report the applied theme while the appearance and the colours stay as
        // chosen.
        preserved = preserved && visuals.theme() == theme && visuals.appearance == NativeAppearance::light &&
                    visuals.colours == NativeColours::depth && visuals.density == NativeDensity::compact;
    }
    check(preserved, "themes preserve appearance and colour selection");

    visuals.apply(NativeTheme::calm);
    // Each copy moves one field away from calm, a medium border or an intensity of 80.5, and
    // either change must turn theme() to custom.
    NativeVisuals outlines = visuals;
    outlines.border = NativeBorder::medium;
    NativeVisuals softened = visuals;
    softened.intensity = 80.5;
    // Applying custom must leave the visuals as they were, and applying calm again must bring calm
    // back.
    NativeVisuals custom = outlines;
    custom.apply(NativeTheme::custom);
    NativeVisuals back = outlines;
    back.apply(NativeTheme::calm);
    check(outlines.theme() == NativeTheme::custom && softened.theme() == NativeTheme::custom &&
              custom == outlines && back.theme() == NativeTheme::calm,
          "fine adjustments select custom");
}

// The chosen look reaches every window of the application, alerts, menus and tooltips
// included, and every text, link and chosen segment stays readable in it: 4.5:1 for text and
// links, 3:1 for a selection boundary, computed from the palettes in use.
void checkWholeApplicationLook() {
    // Each look in turn through ApplicationLook; the alert, menu, tooltips and settings window are
    // all built after apply and must already follow it.
    for (const NativeAppearance appearance : {NativeAppearance::dark, NativeAppearance::light}) {
        const bool dark = appearance == NativeAppearance::dark;
        const NativeVisuals visuals{.appearance = appearance};
        ApplicationLook look;
        look.apply(visuals);

        const auto alert =
            makeActionAlertBox(NativeActionAlert(NativeActionAlert::Failure{QStringLiteral("x")}), nullptr);
        const CoreEntry entry{
            {0}, QStringLiteral("Projects"), QStringLiteral("/Projects"), QStringLiteral("1.0 KiB"), true,
            true};
        const auto menu = buildEntryMenu(nullptr, entry);
        const QPalette tips = QToolTip::palette();
        // Tooltips are judged by lightness: a base below 128 counts as dark.
        check(systemLooksDark(alert->palette()) == dark && systemLooksDark(menu->palette()) == dark &&
                  (tips.color(QPalette::ToolTipBase).lightness() < 128) == dark,
              "the whole application follows the chosen look");
        check(
            weakestTextContrast(alert->palette()) >= 4.5 && weakestTextContrast(menu->palette()) >= 4.5 &&
                paletteContrast(tips.color(QPalette::ToolTipText), tips.color(QPalette::ToolTipBase)) >= 4.5,
            "alerts, menus and tooltips keep readable text");

        // Built with "about", and searched by object name for the two link labels, which must both
        // exist.
        SettingsWindow settings(nullptr, QStringLiteral("about"));
        bool readable = true;
        for (const char* name : {"supportLink", "contactLink"}) {
            auto* link = settings.findChild<QLabel*>(QLatin1String(name));
            // As drawn: rich text may carry another colour than the palette's.
            readable =
                readable && link != nullptr &&
                strongestContrastIn(link->grab().toImage(), link->palette().color(QPalette::Window)) >= 4.5;
        }
        // The picker's boundary must reach 3:1 against both the track and the chosen segment, so
        // the selection edge shows on either side; a missing picker fails.
        const auto* picker = settings.findChild<SegmentedControl*>(QStringLiteral("appearancePicker"));
        readable = readable && picker != nullptr &&
                   picker->colours().boundary.contrast(picker->colours().track) >= 3 &&
                   picker->colours().boundary.contrast(picker->colours().chosen) >= 3;
        check(readable, "links and chosen segments meet the contrast rules");
    }
}

void checkPersistence(const RunFolder& run) {
    // One store in the run folder is shared by every model below, so each one reads what the
    // earlier ones stored.
    const auto store = run.preferences(QStringLiteral("appearance"));
    NativeVisuals chosen{.appearance = NativeAppearance::dark,
                         .colours = NativeColours::monochrome,
                         .density = NativeDensity::comfortable};
    chosen.apply(NativeTheme::beacon);
    // The intensity is set after the theme, so the stored record carries a fine adjustment as
    // well.
    chosen.intensity = 120;
    {
        CoreModel first(makeCoreSession(), store);
        first.setVisuals(chosen);
        first.setTextSize(22);
        first.setGap(2);
    }
    bool independent = false;
    {
        CoreModel second(makeCoreSession(), store);
        independent = second.visuals() == chosen && second.textSize() == 22 && second.gap() == 2;
        // The record and the two numbers are separate preferences: losing the record keeps them.
        store->remove(QString::fromLatin1(NativeVisuals::preferenceKey));
    }
    {
        CoreModel third(makeCoreSession(), store);
        // With the record removed, the visuals fall back to the defaults while the text size and
        // gap keep 22 and 2.
        independent =
            independent && third.visuals() == NativeVisuals{} && third.textSize() == 22 && third.gap() == 2;
        // The record is stored again so that restoreAppearance below has non-default values to
        // reset.
        third.setVisuals(chosen);
    }
    check(independent, "native appearance settings persist independently");

    bool restored = false;
    {
        CoreModel model(makeCoreSession(), store);
        // restoreAppearance must give the default visuals (theme clarity), text size 17 and gap 1,
        // and a fresh model on the same store must read those back.
        model.restoreAppearance();
        restored = model.visuals() == NativeVisuals{} && model.visuals().theme() == NativeTheme::clarity &&
                   model.textSize() == 17 && model.gap() == 1;
    }
    {
        CoreModel reread(makeCoreSession(), store);
        restored =
            restored && reread.visuals() == NativeVisuals{} && reread.textSize() == 17 && reread.gap() == 1;
    }
    check(restored, "restore defaults");
}

}  // namespace

void runAppearanceChecks(const RunFolder& run) {
    checkContrast();
    checkWholeApplicationLook();
    checkThemes();
    checkPersistence(run);
}
