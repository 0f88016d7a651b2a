/*
 * Builds the toolkit palettes for the light and dark looks and pushes their text colours until
 * they read on their surfaces. standardLookPalette fills every role with fixed neutral colours.
 * lookPalette takes the window and window-text colours from a NativePalette and finishes with
 * readablePalette. readablePalette moves each text role, and then the highlight, towards black or
 * white with NativeRGB::ensuringContrast. The remaining functions measure contrast, so the same
 * 4.5 ratio can be checked from outside.
 */
#include "Appearance/lookpalette.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// The minimum contrast that readablePalette pushes every text role and the selection to, and the
// floor weakestTextContrast is expected to report.
constexpr double textRatio = 4.5;

NativeRGB rgb(const QColor& colour) {
    // toRgb converts any colour spec to RGB so the 0-255 channels can be read; alpha is dropped.
    const QColor srgb = colour.toRgb();
    return {srgb.red(), srgb.green(), srgb.blue()};
}

// Black or white, whichever stands further from every surface.
NativeRGB awayFrom(std::span<const NativeRGB> surfaces) {
    // Both start at 21, the largest contrast possible, so the loop keeps each target's worst case;
    // with no surfaces both stay 21 and black wins the tie.
    double black = 21;
    double white = 21;
    for (const NativeRGB& surface : surfaces) {
        black = std::min(black, surface.contrast(NativeRGB::black()));
        white = std::min(white, surface.contrast(NativeRGB::white()));
    }
    return black >= white ? NativeRGB::black() : NativeRGB::white();
}

void ensureReadable(QPalette& palette, QPalette::ColorGroup group, QPalette::ColorRole text,
                    std::initializer_list<QPalette::ColorRole> surfaces) {
    std::vector<NativeRGB> on;
    for (const QPalette::ColorRole surface : surfaces) {
        on.push_back(rgb(palette.color(group, surface)));
    }
    const NativeRGB current = rgb(palette.color(group, text));
    const NativeRGB readable = current.ensuringContrast(on, awayFrom(on), textRatio);
    // NativeRGB defines only ==, hence the negation; a role that already passes is not rewritten.
    if (!(readable == current)) {
        palette.setColor(group, text, readable.color());
    }
}

// The selection keeps its text colour; the highlight itself moves until the text reads on it.
void ensureReadableSelection(QPalette& palette, QPalette::ColorGroup group) {
    // The roles swap here: HighlightedText is the fixed side and Highlight is blended towards
    // black or white, whichever contrasts more with that text.
    const std::array<NativeRGB, 1> text{rgb(palette.color(group, QPalette::HighlightedText))};
    const NativeRGB current = rgb(palette.color(group, QPalette::Highlight));
    const NativeRGB readable = current.ensuringContrast(text, awayFrom(text), textRatio);
    if (!(readable == current)) {
        palette.setColor(group, QPalette::Highlight, readable.color());
    }
}

// The pairs readablePalette() guarantees.
struct TextPair {
    QPalette::ColorRole text;
    QPalette::ColorRole surface;
};
// Mirrors the calls in readablePalette, one entry per text and surface pair, so each link role
// appears twice.
constexpr TextPair textPairs[] = {
    {QPalette::WindowText, QPalette::Window},
    {QPalette::Text, QPalette::Base},
    {QPalette::ButtonText, QPalette::Button},
    {QPalette::ToolTipText, QPalette::ToolTipBase},
    {QPalette::HighlightedText, QPalette::Highlight},
    {QPalette::Link, QPalette::Window},
    {QPalette::Link, QPalette::Base},
    {QPalette::LinkVisited, QPalette::Window},
    {QPalette::LinkVisited, QPalette::Base},
};

}  // namespace

QPalette standardLookPalette(bool dark) {
    // The two-argument setColor writes into every colour group; the Disabled overrides at the end
    // of each branch must come after it or they would be overwritten.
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
        p.setColor(QPalette::LinkVisited, QColor(190, 150, 255));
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
        p.setColor(QPalette::LinkVisited, QColor(85, 26, 139));
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
        p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    }
    return p;
}

QPalette lookPalette(const NativeVisuals& visuals, bool dark, bool increasedContrast, const QPalette& base) {
    // Every role not set below keeps the colour it has in base.
    QPalette result = base;
    const NativePalette colours = NativePalette::make(visuals, dark, increasedContrast);
    // The window colour is set in all three groups but the window text only in Active and
    // Inactive, so disabled window text keeps base's colour.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        result.setColor(group, QPalette::Window, colours.chrome.color());
    }
    // The palette guarantees its text colour is readable on the chrome colour.
    result.setColor(QPalette::Active, QPalette::WindowText, colours.text.color());
    result.setColor(QPalette::Inactive, QPalette::WindowText, colours.text.color());
    // The NativePalette text was already made readable on its chrome at 4.5 or more, so this
    // normally leaves WindowText alone and mainly adjusts the roles taken from base.
    return readablePalette(result);
}

QPalette readablePalette(QPalette palette) {
    // The Disabled group is never adjusted, and weakestTextContrast reads only Active.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        ensureReadable(palette, group, QPalette::WindowText, {QPalette::Window});
        ensureReadable(palette, group, QPalette::Text, {QPalette::Base});
        ensureReadable(palette, group, QPalette::ButtonText, {QPalette::Button});
        ensureReadable(palette, group, QPalette::ToolTipText, {QPalette::ToolTipBase});
        ensureReadable(palette, group, QPalette::Link, {QPalette::Window, QPalette::Base});
        ensureReadable(palette, group, QPalette::LinkVisited, {QPalette::Window, QPalette::Base});
        ensureReadableSelection(palette, group);
    }
    return palette;
}

double paletteContrast(const QColor& a, const QColor& b) {
    return rgb(a).contrast(rgb(b));
}

double strongestContrastIn(const QImage& image, const QColor& background) {
    const NativeRGB surface = rgb(background);
    // Starts at 1, the contrast of a colour with itself, so an empty image returns 1; every pixel
    // is compared, so the cost grows with width times height.
    double strongest = 1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            strongest = std::max(strongest, rgb(image.pixelColor(x, y)).contrast(surface));
        }
    }
    return strongest;
}

double weakestTextContrast(const QPalette& palette) {
    // Starts at 21, the highest possible contrast, and keeps the minimum over textPairs in the
    // Active group.
    double weakest = 21;
    for (const TextPair& pair : textPairs) {
        weakest = std::min(weakest, paletteContrast(palette.color(QPalette::Active, pair.text),
                                                    palette.color(QPalette::Active, pair.surface)));
    }
    return weakest;
}
