#pragma once
// An sRGB colour with 0-255 integer channels and the contrast arithmetic the palette is built
// from. All operations are pure.

#include <QColor>
#include <span>

struct NativeRGB {
    int r = 0;
    int g = 0;
    int b = 0;

    static constexpr NativeRGB black() { return {0, 0, 0}; }
    static constexpr NativeRGB white() { return {255, 255, 255}; }

    // Relative luminance (WCAG 2, sRGB transfer function), 0 to 1.
    double luminance() const;
    // (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
    double contrast(NativeRGB other) const;
    // Integer blend: step 0 gives this colour, 255 gives `other`, rounding to nearest.
    NativeRGB mix(NativeRGB other, int step) const;
    // Moves each channel away from (amount > 100) or towards (amount < 100) the colour's
    // unweighted-luma grey; 100 leaves it as it is, 0 gives the grey. Clamped to 0..255.
    NativeRGB saturated(double amountPercent) const;
    // This colour when it already has at least `ratio` contrast with every colour of `with`;
    // otherwise the smallest blend towards `toward` (searched in 256 steps) that does, or
    // `toward` itself when none does.
    NativeRGB ensuringContrast(std::span<const NativeRGB> with, NativeRGB toward, double ratio) const;

    // The colour for drawing: sRGB with full opacity.
    QColor color() const { return QColor(r, g, b); }

    friend bool operator==(const NativeRGB&, const NativeRGB&) = default;
};
