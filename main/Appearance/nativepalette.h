#pragma once
// The colours every view paints with, derived from the appearance record, the look and the
// system's high-contrast setting. Views recompute it whenever one of those changes; nothing
// stores it.

#include <array>

#include "Appearance/nativergb.h"
#include "Appearance/nativevisuals.h"

class QPalette;

// What the map's tile colours tell: how deep a tile lies, what kind of file it is, or how it
// changed since an earlier scan (only while comparing; never a saved choice).
enum class TileColouring { depth, kind, change };

// The steps of the map of change, a diverging scale from shrunk to grown around unchanged, and
// new apart from it. Deeper steps stand for a larger share of the entry's size changed.
enum class ChangeShade { shrunkMost, shrunkMore, shrunkLess, same, grownLess, grownMore, grownMost, fresh };
inline constexpr std::size_t changeShadeCount = 8;

struct NativePalette {
    NativeRGB canvas;                // map background
    NativeRGB chrome;                // window and toolbar background
    NativeRGB text;                  // labels on tiles
    NativeRGB border;                // tile outlines
    NativeRGB accent;                // emphasis
    std::array<NativeRGB, 6> tiles;  // tile fill by depth (depth mod 6)
    // Only when colouring by kind: file tiles by kind (in the core's legend order) and every
    // folder and aggregate tile in one neutral colour. Black otherwise.
    std::array<NativeRGB, 10> kinds{};
    NativeRGB folder;
    // Only when colouring by change: the fill of each ChangeShade. Black otherwise.
    std::array<NativeRGB, changeShadeCount> changes{};

    NativeRGB change(ChangeShade shade) const { return changes[std::size_t(shade)]; }

    // Guarantees: every fill (tiles, canvas, chrome) has contrast of at least 4.5 with `text`
    // (7 when `highContrast` or `increasedContrast`), and at least the boundary ratio with
    // `border` (7 when `increasedContrast`). Colouring by kind gives the kind and folder fills
    // the same guarantees, and the border is then derived against them instead of the depth
    // tiles; so does colouring by change with the change fills.
    static NativePalette make(const NativeVisuals& visuals, bool dark = false, bool increasedContrast = false,
                              TileColouring colouring = TileColouring::depth);

    friend bool operator==(const NativePalette&, const NativePalette&) = default;
};

// Whether the record asks for the dark look: `dark` and `light` decide themselves, `system`
// follows what the platform currently shows.
bool nativeLooksDark(NativeAppearance appearance, bool systemLooksDark);
// Whether the platform currently shows a dark look: the palette's window colour is dark.
bool systemLooksDark(const QPalette& palette);
// Whether a window of the record's `appearance` shows dark now. The system's look is read from
// the application's palette: a window's own palette is set from the record and cannot tell.
bool looksDarkNow(NativeAppearance appearance);
