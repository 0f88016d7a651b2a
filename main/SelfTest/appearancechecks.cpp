#include "appearancechecks.h"

#include <coremodel.h>
#include <nativepalette.h>
#include <nativevisuals.h>
#include <preferencestore.h>

#include <array>
#include <vector>

#include "checkfailure.h"
#include "runfolder.h"

namespace {

// Every fill of a palette: the six tiles, the canvas and the chrome.
std::vector<NativeRGB> fills(const NativePalette& palette) {
    std::vector<NativeRGB> all(palette.tiles.begin(), palette.tiles.end());
    all.push_back(palette.canvas);
    all.push_back(palette.chrome);
    return all;
}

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
    for (const bool dark : {false, true}) {
        for (const NativeColours colours : allCases<NativeColours>()) {
            for (const bool highContrast : {false, true}) {
                for (const bool tintedBackground : tinted) {
                    for (const NativeBoundary boundary : allCases<NativeBoundary>()) {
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
    sweep(false, {true}, [](const NativeVisuals& visuals, const NativePalette& palette) {
        const std::vector<NativeRGB> all = fills(palette);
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
    NativeVisuals visuals{.appearance = NativeAppearance::light, .colours = NativeColours::depth};
    bool preserved = true;
    for (const NativeTheme theme : {NativeTheme::calm, NativeTheme::beacon, NativeTheme::clarity}) {
        visuals.apply(theme);
        preserved = preserved && visuals.theme() == theme && visuals.appearance == NativeAppearance::light &&
                    visuals.colours == NativeColours::depth && visuals.density == NativeDensity::compact;
    }
    check(preserved, "themes preserve appearance and colour selection");

    visuals.apply(NativeTheme::calm);
    NativeVisuals outlines = visuals;
    outlines.border = NativeBorder::medium;
    NativeVisuals softened = visuals;
    softened.intensity = 80.5;
    NativeVisuals custom = outlines;
    custom.apply(NativeTheme::custom);
    NativeVisuals back = outlines;
    back.apply(NativeTheme::calm);
    check(outlines.theme() == NativeTheme::custom && softened.theme() == NativeTheme::custom &&
              custom == outlines && back.theme() == NativeTheme::calm,
          "fine adjustments select custom");
}

void checkPersistence(const RunFolder& run) {
    const auto store = run.preferences(QStringLiteral("appearance"));
    NativeVisuals chosen{.appearance = NativeAppearance::dark,
                         .colours = NativeColours::monochrome,
                         .density = NativeDensity::comfortable};
    chosen.apply(NativeTheme::beacon);
    chosen.intensity = 120;
    {
        CoreModel first(store);
        first.setVisuals(chosen);
        first.setTextSize(22);
        first.setGap(2);
    }
    bool independent = false;
    {
        CoreModel second(store);
        independent = second.visuals() == chosen && second.textSize() == 22 && second.gap() == 2;
        // The record and the two numbers are separate preferences: losing the record keeps them.
        store->remove(QString::fromLatin1(NativeVisuals::preferenceKey));
    }
    {
        CoreModel third(store);
        independent =
            independent && third.visuals() == NativeVisuals{} && third.textSize() == 22 && third.gap() == 2;
        third.setVisuals(chosen);
    }
    check(independent, "native appearance settings persist independently");

    bool restored = false;
    {
        CoreModel model(store);
        model.restoreAppearance();
        restored = model.visuals() == NativeVisuals{} && model.visuals().theme() == NativeTheme::clarity &&
                   model.textSize() == 17 && model.gap() == 1;
    }
    {
        CoreModel reread(store);
        restored =
            restored && reread.visuals() == NativeVisuals{} && reread.textSize() == 17 && reread.gap() == 1;
    }
    check(restored, "restore defaults");
}

}  // namespace

void runAppearanceChecks(const RunFolder& run) {
    checkContrast();
    checkThemes();
    checkPersistence(run);
}
