/*
 * Derives the map's colours from the appearance record, the look and the contrast settings. Fixed
 * per-look tables give the canvas, chrome, depth tiles and accent, with separate tables for kind
 * and change colouring. make saturates each colour by the record's intensity, then blends it
 * towards black or white until the text reads on it. Only after every fill is settled does it
 * derive the tile border against them. The remaining functions decide whether the dark look
 * applies.
 */
#include "Appearance/nativepalette.h"

#include <QGuiApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace {

// The fixed colours of one colours choice in one look, before any intensity or contrast
// adjustment; tiles is indexed by depth mod 6.
struct BaseColours {
    NativeRGB canvas;
    NativeRGB chrome;
    NativeRGB accent;
    std::array<NativeRGB, 6> tiles;
};

constexpr NativeRGB grey(int v) {
    return {v, v, v};
}

const BaseColours& baseColours(bool dark, NativeColours colours) {
    // Function-local statics are built once on first use and returned by reference, so callers may
    // keep the reference.
    static const BaseColours lightDepth{{242, 245, 240},
                                        {250, 251, 248},
                                        {35, 107, 80},
                                        {{{218, 229, 212},
                                          {205, 223, 215},
                                          {208, 223, 236},
                                          {221, 213, 230},
                                          {235, 216, 221},
                                          {233, 224, 204}}}};
    static const BaseColours lightDistinct{{240, 244, 250},
                                           {248, 250, 254},
                                           {0, 63, 113},
                                           {{{179, 216, 255},
                                             {255, 222, 124},
                                             {145, 225, 230},
                                             {210, 190, 250},
                                             {189, 212, 244},
                                             {241, 204, 165}}}};
    static const BaseColours lightMonochrome{
        grey(242), grey(250), grey(65), {{grey(245), grey(204), grey(235), grey(214), grey(240), grey(224)}}};
    static const BaseColours darkDepth{
        {21, 29, 32},
        {27, 37, 41},
        {143, 211, 181},
        {{{52, 76, 67}, {48, 77, 77}, {54, 73, 94}, {73, 64, 87}, {86, 63, 73}, {81, 74, 56}}}};
    static const BaseColours darkDistinct{
        {17, 25, 37},
        {21, 31, 45},
        {255, 211, 92},
        {{{0, 45, 90}, {70, 45, 0}, {0, 63, 70}, {55, 23, 96}, {0, 45, 75}, {67, 40, 8}}}};
    static const BaseColours darkMonochrome{
        grey(21), grey(27), grey(210), {{grey(20), grey(42), grey(26), grey(38), grey(22), grey(34)}}};

    // distinct breaks out of the switch, so it and any value outside the enum get the distinct
    // tables.
    switch (colours) {
        case NativeColours::depth:
            return dark ? darkDepth : lightDepth;
        case NativeColours::monochrome:
            return dark ? darkMonochrome : lightMonochrome;
        case NativeColours::distinct:
            break;
    }
    return dark ? darkDistinct : lightDistinct;
}

// One hue per kind, far apart on the wheel, light pastels or deep tones; readableFill then
// moves each as far as the text needs. The legend may put any two kinds side by side, so every
// pair, the folder grey included, stays apart by eye at full intensity in both looks (a CIEDE2000
// difference of 10 or more; yellow and olive, say, do not). The folder colour is a plain grey,
// apart from "other".
struct KindColours {
    std::array<NativeRGB, 10> kinds;
    NativeRGB folder;
};

const KindColours& kindColours(bool dark) {
    static const KindColours light{{{{255, 212, 150},
                                     {255, 180, 190},
                                     {222, 192, 255},
                                     {250, 232, 130},
                                     {170, 208, 255},
                                     {168, 232, 186},
                                     {252, 192, 172},
                                     {150, 226, 232},
                                     {226, 206, 186},
                                     {196, 204, 222}}},
                                   grey(236)};
    static const KindColours darkKinds{{{{98, 60, 18},
                                         {104, 34, 52},
                                         {72, 44, 108},
                                         {88, 78, 8},
                                         {18, 56, 108},
                                         {18, 82, 46},
                                         {128, 60, 52},
                                         {8, 76, 86},
                                         {78, 62, 48},
                                         {52, 58, 78}}},
                                       grey(40)};
    return dark ? darkKinds : light;
}

// The map of change: cool for shrunk, warm for grown (the disk filling up), a plain grey for
// unchanged and green for new, each step deeper as a larger share changed; readableFill then
// moves each as far as the text needs.
const std::array<NativeRGB, changeShadeCount>& changeColours(bool dark) {
    // Entries follow ChangeShade's order, from shrunkMost first to fresh last, with the grey at
    // index 3 for same; NativePalette::change indexes by that enum.
    static const std::array<NativeRGB, changeShadeCount> light{{{125, 170, 232},
                                                                {168, 200, 242},
                                                                {212, 226, 248},
                                                                grey(232),
                                                                {250, 222, 200},
                                                                {246, 186, 152},
                                                                {240, 148, 112},
                                                                {150, 214, 140}}};
    // Dark enough that even the most saturated step keeps the strongest boundary with white.
    static const std::array<NativeRGB, changeShadeCount> darkChanges{{{22, 64, 136},
                                                                      {30, 54, 100},
                                                                      {36, 46, 64},
                                                                      grey(44),
                                                                      {66, 46, 38},
                                                                      {96, 48, 28},
                                                                      {124, 44, 18},
                                                                      {26, 88, 36}}};
    return dark ? darkChanges : light;
}

}  // namespace

NativePalette NativePalette::make(const NativeVisuals& visuals, bool dark, bool increasedContrast,
                                  TileColouring colouring) {
    // Either the system's high-contrast setting or the user's switch turns the text pure black or
    // white and raises the text ratio to 7.
    const bool strong = visuals.highContrast || increasedContrast;
    const NativeRGB text = strong ? (dark ? NativeRGB::white() : NativeRGB::black())
                                  : (dark ? NativeRGB{234, 243, 237} : NativeRGB{32, 51, 44});
    const double textRatio = strong ? 7.0 : 4.5;
    // Fills move away from the text, so the dark look's light text pushes them towards black; the
    // outline and accent go the other way, towards the text's side.
    const NativeRGB fillTarget = dark ? NativeRGB::black() : NativeRGB::white();
    const NativeRGB outlineTarget = dark ? NativeRGB::white() : NativeRGB::black();
    // A NaN or infinite intensity falls back to 100, which makes saturated() leave the colour as
    // it is; finite values are clamped to the record's allowed range.
    const double intensity =
        std::isfinite(visuals.intensity)
            ? std::clamp(visuals.intensity, NativeVisuals::minimumIntensity, NativeVisuals::maximumIntensity)
            : 100.0;
    const BaseColours& base = baseColours(dark, visuals.colours);
    // A one-element array, so a single colour can be passed as the span ensuringContrast expects.
    const std::array<NativeRGB, 1> againstText{text};

    // Fills move away from the text colour until the text on them is readable.
    const auto readableFill = [&](NativeRGB colour) {
        // Saturation comes first so the contrast search sees the final colour; saturating
        // afterwards could undo the guarantee.
        return colour.saturated(intensity).ensuringContrast(againstText, fillTarget, textRatio);
    };

    NativePalette palette;
    palette.text = text;
    for (std::size_t i = 0; i < palette.tiles.size(); ++i) {
        palette.tiles[i] = readableFill(base.tiles[i]);
    }
    // Without a tinted background the canvas is a plain grey and the chrome copies it; light and
    // not strong, for example, starts from grey(242), then moves only if the text needs it.
    if (visuals.tintedBackground) {
        palette.canvas = readableFill(base.canvas);
        palette.chrome = readableFill(base.chrome);
    } else {
        // The strong levels sit further from the text: 6 instead of 21 in the dark look, 255
        // instead of 242 in the light.
        const int level = dark ? (strong ? 6 : 21) : (strong ? 255 : 242);
        palette.canvas = readableFill(grey(level));
        palette.chrome = palette.canvas;
    }

    // The outline moves towards the text side so that it stands out from every fill. The
    // user's high-contrast text switch does not raise the boundary; the system setting does.
    const double boundaryRatio = increasedContrast ? 7.0 : rawValue(visuals.boundary);
    // The start colour is blended towards outlineTarget only as far as every fill of the chosen
    // colouring requires.
    const NativeRGB borderStart = dark ? NativeRGB{120, 135, 148} : NativeRGB{110, 120, 130};
    if (colouring == TileColouring::kind) {
        const KindColours& kinds = kindColours(dark);
        for (std::size_t i = 0; i < palette.kinds.size(); ++i) {
            palette.kinds[i] = readableFill(kinds.kinds[i]);
        }
        palette.folder = readableFill(kinds.folder);
        // 13 = canvas, chrome, folder and the 10 kinds; the depth tiles are left out, so the
        // border is not checked against them in this mode.
        std::array<NativeRGB, 13> fills{palette.canvas, palette.chrome, palette.folder};
        std::copy(palette.kinds.begin(), palette.kinds.end(), fills.begin() + 3);
        palette.border = borderStart.ensuringContrast(fills, outlineTarget, boundaryRatio);
    } else if (colouring == TileColouring::change) {
        const auto& changes = changeColours(dark);
        for (std::size_t i = 0; i < palette.changes.size(); ++i) {
            palette.changes[i] = readableFill(changes[i]);
        }
        // Holds canvas and chrome followed by the 8 change fills.
        std::array<NativeRGB, changeShadeCount + 2> fills{palette.canvas, palette.chrome};
        std::copy(palette.changes.begin(), palette.changes.end(), fills.begin() + 2);
        palette.border = borderStart.ensuringContrast(fills, outlineTarget, boundaryRatio);
    } else {
        // 8 = canvas, chrome and the 6 depth tiles.
        std::array<NativeRGB, 8> fills{palette.canvas, palette.chrome};
        std::copy(palette.tiles.begin(), palette.tiles.end(), fills.begin() + 2);
        palette.border = borderStart.ensuringContrast(fills, outlineTarget, boundaryRatio);
    }

    const std::array<NativeRGB, 1> againstChrome{palette.chrome};
    // The accent needs only 3:1, and only against the chrome.
    palette.accent = base.accent.saturated(intensity).ensuringContrast(againstChrome, outlineTarget, 3.0);
    return palette;
}

// Any value outside the enum also falls through to the system's look.
bool nativeLooksDark(NativeAppearance appearance, bool systemLooksDark) {
    switch (appearance) {
        case NativeAppearance::dark:
            return true;
        case NativeAppearance::light:
            return false;
        case NativeAppearance::system:
            break;
    }
    return systemLooksDark;
}

bool systemLooksDark(const QPalette& palette) {
    // QColor::lightness runs from 0 to 255, so 128 splits it in half: a (45, 45, 45) window counts
    // as dark and a (239, 239, 239) one does not.
    return palette.color(QPalette::Window).lightness() < 128;
}

bool looksDarkNow(NativeAppearance appearance) {
    return nativeLooksDark(appearance, systemLooksDark(QGuiApplication::palette()));
}
