/*
 * Tests the native palette code in three layers: the colour arithmetic of NativeRGB (contrast,
 * luminance, mix, saturated, ensuringContrast), the colours NativePalette::make derives from
 * NativeVisuals and the dark and increased-contrast switches, and the choice between a light and a
 * dark look. A local CIELAB conversion and CIEDE2000 difference, checked against known distances
 * first, give the tests a way to judge whether two fills can be told apart. The parameterised
 * sweep walks every combination of look, palette, text strength, boundary, tinted background and
 * increased contrast through each whole intensity from 0 to 150. For each combination it asserts
 * the contrast ratios of the depth, kind and change fills against the text and the border.
 */
#include "Appearance/nativepalette.h"

#include <gtest/gtest.h>

#include <QPalette>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>

// Found by GoogleTest through argument-dependent lookup, so it lives beside NativeRGB.
void PrintTo(const NativeRGB& c, std::ostream* os);
// Lets failing EXPECT_EQ on colours print the three channels instead of raw bytes.
void PrintTo(const NativeRGB& c, std::ostream* os) {
    *os << '(' << c.r << ", " << c.g << ", " << c.b << ')';
}

namespace {

using Tiles = std::array<NativeRGB, 6>;

// CIELAB of an sRGB colour (D65 white).
std::array<double, 3> lab(NativeRGB c) {
    // Undoes the sRGB transfer curve: below 0.04045 the channel is linear, above it a 2.4 power.
    const auto linear = [](int channel) {
        const double v = channel / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
    // X and Z are divided by the D65 white point so that white maps to 1 on each axis, like Y.
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    // The cube root above the threshold 216/24389 and the linear piece below it meet there, so
    // very dark colours get no infinite slope; white gives f = 1 and L = 116 - 16 = 100.
    const auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

// How different two colours look side by side: the CIEDE2000 colour difference (about 1 is
// the smallest difference one notices; 10 tells two swatches apart at a glance).
double perceivedDifference(NativeRGB one, NativeRGB other) {
    constexpr double pi = 3.14159265358979323846;
    const auto radians = [](double degrees) { return degrees * pi / 180; };
    const auto [l1, a1, b1] = lab(one);
    const auto [l2, a2, b2] = lab(other);
    // G scales a* up for greyish colours only: as mean chroma grows far past 25, pow7 dwarfs 25^7
    // and G falls towards 0.
    const double meanChroma = (std::hypot(a1, b1) + std::hypot(a2, b2)) / 2;
    const double pow7 = std::pow(meanChroma, 7);
    const double g = 0.5 * (1 - std::sqrt(pow7 / (pow7 + std::pow(25.0, 7))));
    const double a1p = (1 + g) * a1, a2p = (1 + g) * a2;
    const double c1 = std::hypot(a1p, b1), c2 = std::hypot(a2p, b2);
    const auto hue = [&](double a, double b) {
        const double h = std::atan2(b, a) * 180 / pi;
        return h < 0 ? h + 360 : h;
    };
    // A colour with zero chroma has no hue, so it is given 0 instead of whatever atan2 returns for
    // it.
    const double h1 = c1 == 0 ? 0 : hue(a1p, b1), h2 = c2 == 0 ? 0 : hue(a2p, b2);
    // The hue difference counts only when both colours have chroma; otherwise only lightness and
    // chroma separate them.
    double dh = c1 * c2 == 0 ? 0 : h2 - h1;
    // Wraps the hue step into -180..180 so that, for example, hues of 350 and 10 differ by 20, not
    // -340.
    dh = dh > 180 ? dh - 360 : dh < -180 ? dh + 360 : dh;
    const double dL = l2 - l1, dC = c2 - c1;
    const double dH = 2 * std::sqrt(c1 * c2) * std::sin(radians(dh / 2));
    const double meanL = (l1 + l2) / 2, meanC = (c1 + c2) / 2;
    // When either chroma is zero that hue is 0, so the plain sum equals the other hue and is used
    // as the mean unchanged.
    double meanH = h1 + h2;
    if (c1 * c2 != 0) {
        // Averages around the shorter arc: hues 350 and 10 sum to 360, are more than 180 apart and
        // give (360 - 360) / 2 = 0.
        meanH = std::abs(h1 - h2) <= 180 ? meanH / 2 : meanH < 360 ? (meanH + 360) / 2 : (meanH - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos(radians(meanH - 30)) + 0.24 * std::cos(radians(2 * meanH)) +
                     0.32 * std::cos(radians(3 * meanH + 6)) - 0.20 * std::cos(radians(4 * meanH - 63));
    // The rotation term peaks at a mean hue of 275 degrees, in the blue region, and fades within a
    // few tens of degrees either side.
    const double rotation = 30 * std::exp(-std::pow((meanH - 275) / 25, 2));
    const double meanC7 = std::pow(meanC, 7);
    const double rc = 2 * std::sqrt(meanC7 / (meanC7 + std::pow(25.0, 7)));
    // Lightness weighting is 1 at L = 50 and grows towards both black and white.
    const double sl = 1 + 0.015 * std::pow(meanL - 50, 2) / std::sqrt(20 + std::pow(meanL - 50, 2));
    const double sc = 1 + 0.045 * meanC, sh = 1 + 0.015 * meanC * t;
    // RT couples chroma and hue differences; it carries the blue-region correction and is near
    // zero elsewhere.
    const double rt = -std::sin(radians(2 * rotation)) * rc;
    return std::sqrt(std::pow(dL / sl, 2) + std::pow(dC / sc, 2) + std::pow(dH / sh, 2) +
                     rt * (dC / sc) * (dH / sh));
}

// The measure itself: nothing between equal colours, 100 from black to white, small between
// the yellow and olive that read alike, large across the wheel.
TEST(PerceivedDifference, MatchesKnownDistances) {
    // Identical colours must give exactly zero, not merely a small value.
    EXPECT_DOUBLE_EQ(perceivedDifference({88, 78, 8}, {88, 78, 8}), 0);
    // Black has L = 0 and white L = 100 with no chroma, so the whole difference is lightness.
    EXPECT_NEAR(perceivedDifference(NativeRGB::black(), NativeRGB::white()), 100, 0.01);
    // The two kinds a user could not tell apart in the dark look.
    EXPECT_LT(perceivedDifference({88, 78, 8}, {70, 70, 28}), 10);
    // Pure red and pure blue sit far apart in hue and must land well beyond the glance threshold
    // of 10.
    EXPECT_GT(perceivedDifference({255, 0, 0}, {0, 0, 255}), 50);
}

TEST(NativeRGBArithmetic, ContrastAndLuminance) {
    // The ratio is (lighter + 0.05) / (darker + 0.05): (1 + 0.05) / (0 + 0.05) = 21 for white on
    // black, whichever colour calls.
    EXPECT_DOUBLE_EQ(NativeRGB::black().contrast(NativeRGB::white()), 21.0);
    EXPECT_DOUBLE_EQ(NativeRGB::white().contrast(NativeRGB::black()), 21.0);
    EXPECT_DOUBLE_EQ(NativeRGB::white().luminance(), 1.0);
    for (NativeRGB c : {NativeRGB{0, 63, 113}, NativeRGB{240, 244, 250}, NativeRGB::black()}) {
        EXPECT_DOUBLE_EQ(c.contrast(c), 1.0);
    }
    // The linear segment of the transfer function: 10 / 255 is below 0.04045.
    EXPECT_DOUBLE_EQ(NativeRGB({10, 10, 10}).luminance(), 10 / 255.0 / 12.92);
}

struct MixCase {
    NativeRGB self, other;
    int step;
    NativeRGB expected;
};

TEST(NativeRGBArithmetic, MixRoundsToNearest) {
    // Step is out of 255 and rounds to nearest: red 10 + 190 * 100 / 255 = 84.51 gives 85, green
    // 20 + 80 * 100 / 255 = 51.37 gives 51, blue 37.84 gives 38.
    const MixCase cases[] = {
        {{10, 20, 30}, {200, 100, 50}, 0, {10, 20, 30}},
        {{10, 20, 30}, {200, 100, 50}, 255, {200, 100, 50}},
        {{10, 20, 30}, {200, 100, 50}, 100, {85, 51, 38}},
        {NativeRGB::black(), NativeRGB::white(), 128, {128, 128, 128}},
        {NativeRGB::white(), NativeRGB::black(), 1, {254, 254, 254}},
    };
    for (const MixCase& c : cases) {
        EXPECT_EQ(c.self.mix(c.other, c.step), c.expected) << "step " << c.step;
    }
}

struct SaturateCase {
    NativeRGB self;
    double amount;
    NativeRGB expected;
};

TEST(NativeRGBArithmetic, SaturateAroundUnweightedGrey) {
    // Each channel moves to grey + (channel - grey) * amount / 100, the grey being the value the
    // amount-0 case gives; for (200, 100, 0) that is 114, so at 50 red is (200 + 114) / 2 = 157
    // and at 150 red is 200 + 86 / 2 = 243.
    const SaturateCase cases[] = {
        {{200, 100, 0}, 100, {200, 100, 0}},
        {{200, 100, 0}, 50, {157, 107, 57}},
        {{200, 100, 0}, 0, {114, 114, 114}},
        {{200, 100, 0}, 150, {243, 93, 0}},  // blue clamps from -57
        {{255, 222, 124}, 150, {255, 222, 75}},
        {{97, 97, 97}, 150, {97, 97, 97}},
        {{0, 0, 0}, 0, {0, 0, 0}},
        {{255, 255, 255}, 150, {255, 255, 255}},
    };
    for (const SaturateCase& c : cases) {
        EXPECT_EQ(c.self.saturated(c.amount), c.expected) << "amount " << c.amount;
    }
    // A grey is its own grey point, so no amount may move any of the 256 greys.
    for (int v = 0; v <= 255; ++v) {
        for (double amount : {0.0, 37.0, 150.0}) {
            ASSERT_EQ(NativeRGB({v, v, v}).saturated(amount), NativeRGB({v, v, v}));
        }
    }
}

TEST(NativeRGBArithmetic, EnsuringContrastFindsTheSmallestPassingBlend) {
    const NativeRGB grey{128, 128, 128};
    // With nothing to contrast against there is no requirement to meet, so the colour comes back
    // as it was.
    EXPECT_EQ(grey.ensuringContrast({}, NativeRGB::white(), 21), grey);
    // No blend can reach 21 against black except white itself.
    EXPECT_EQ(grey.ensuringContrast(std::array{NativeRGB::black()}, NativeRGB::white(), 21),
              NativeRGB::white());
    // Already passing: unchanged.
    EXPECT_EQ(grey.ensuringContrast(std::array{NativeRGB::black()}, NativeRGB::white(), 3), grey);

    // Checks minimality by walking mix steps towards white until one equals the result; the step
    // must exist below 256, must pass against both colours, and the step before it must fail
    // against at least one.
    const std::array against{NativeRGB::black(), NativeRGB{30, 40, 50}};
    const NativeRGB result = grey.ensuringContrast(against, NativeRGB::white(), 7);
    int step = 0;
    while (grey.mix(NativeRGB::white(), step) != result) {
        ASSERT_LT(++step, 256);
    }
    for (NativeRGB a : against) {
        EXPECT_GE(result.contrast(a), 7);
    }
    ASSERT_GT(step, 0);
    const NativeRGB previous = grey.mix(NativeRGB::white(), step - 1);
    EXPECT_LT(std::min(previous.contrast(against[0]), previous.contrast(against[1])), 7);
}

TEST(NativePaletteDefaults, LightLook) {
    // NativeVisuals{} gives the default settings; the second argument picks the dark look and the
    // third the system's increased-contrast setting.
    const NativePalette p = NativePalette::make(NativeVisuals{}, false, false);
    EXPECT_EQ(p.text, NativeRGB::black());
    EXPECT_EQ(p.canvas, (NativeRGB{240, 244, 250}));
    EXPECT_EQ(p.chrome, (NativeRGB{248, 250, 254}));
    EXPECT_EQ(p.tiles, (Tiles{{{179, 216, 255},
                               {255, 222, 124},
                               {145, 225, 230},
                               {210, 190, 250},
                               {189, 212, 244},
                               {241, 204, 165}}}));
    EXPECT_EQ(p.accent, (NativeRGB{0, 63, 113}));
    EXPECT_EQ(p.border, (NativeRGB{77, 84, 91}));
}

TEST(NativePaletteDefaults, DarkLook) {
    const NativePalette p = NativePalette::make(NativeVisuals{}, true, false);
    EXPECT_EQ(p.text, NativeRGB::white());
    EXPECT_EQ(p.canvas, (NativeRGB{17, 25, 37}));
    EXPECT_EQ(p.chrome, (NativeRGB{21, 31, 45}));
    EXPECT_EQ(p.tiles,
              (Tiles{{{0, 45, 90}, {70, 45, 0}, {0, 63, 70}, {55, 23, 96}, {0, 45, 75}, {67, 40, 8}}}));
    EXPECT_EQ(p.accent, (NativeRGB{255, 211, 92}));
    EXPECT_EQ(p.border, (NativeRGB{151, 163, 173}));
}

TEST(NativePaletteDefaults, SoftTextAndNeutralBackgrounds) {
    // With highContrast off the text is a soft tone instead of pure black or white.
    const NativePalette light = NativePalette::make(NativeVisuals{.highContrast = false}, false, false);
    EXPECT_EQ(light.text, (NativeRGB{32, 51, 44}));
    const NativePalette dark = NativePalette::make(NativeVisuals{.highContrast = false}, true, false);
    EXPECT_EQ(dark.text, (NativeRGB{234, 243, 237}));
    // The system's setting makes the text strong even with the switch off.
    EXPECT_EQ(NativePalette::make(NativeVisuals{.highContrast = false}, true, true).text, NativeRGB::white());

    struct Neutral {
        bool dark, strong;
        int level;
    };
    // Without a tinted background canvas and chrome fall to one grey, whose level depends only on
    // look and text strength, whatever the palette.
    for (Neutral n : {Neutral{false, true, 255}, Neutral{false, false, 242}, Neutral{true, true, 6},
                      Neutral{true, false, 21}}) {
        for (NativeColours colours : allCases<NativeColours>()) {
            const NativePalette p = NativePalette::make(
                NativeVisuals{.colours = colours, .highContrast = n.strong, .tintedBackground = false},
                n.dark);
            EXPECT_EQ(p.canvas, p.chrome);
            EXPECT_EQ(p.canvas, (NativeRGB{n.level, n.level, n.level}));
        }
    }
}

TEST(NativePaletteIntensity, RangeRepairsAndGreys) {
    for (bool dark : {false, true}) {
        const auto at = [&](double intensity, NativeColours colours = NativeColours::distinct) {
            return NativePalette::make(NativeVisuals{.colours = colours, .intensity = intensity}, dark);
        };
        // Intensity is clamped to 0..150, so values beyond either end match the nearest end.
        EXPECT_EQ(at(-40), at(0));
        EXPECT_EQ(at(1000), at(150));
        // NaN and infinity are not clamped but treated as 100, so infinity does not match 150.
        EXPECT_EQ(at(std::numeric_limits<double>::quiet_NaN()), at(100));
        EXPECT_EQ(at(std::numeric_limits<double>::infinity()), at(100));
        EXPECT_NE(at(0), at(100));
        for (int i = 0; i <= 150; i += 5) {
            // The monochrome palette ignores intensity over the whole range.
            EXPECT_EQ(at(i, NativeColours::monochrome), at(100, NativeColours::monochrome)) << i;
        }
        // At intensity 0 every fill is grey (contrast only moves along grey-to-target lines).
        const NativePalette grey = at(0, NativeColours::depth);
        for (NativeRGB c : grey.tiles) {
            EXPECT_TRUE(c.r == c.g && c.g == c.b) << c.r << ',' << c.g << ',' << c.b;
        }
    }
}

// Every look, palette, text strength, boundary, background and contrast setting, at every
// whole intensity: each fill keeps its ratios against the text and the outline.
using SweepParam = std::tuple<bool, NativeColours, bool, NativeBoundary, bool, bool>;
class NativePaletteSweep : public ::testing::TestWithParam<SweepParam> {};

TEST_P(NativePaletteSweep, FillsKeepTheirContrast) {
    const auto [dark, colours, highContrast, boundary, tinted, increasedContrast] = GetParam();
    // Text needs 7:1 when either the user's or the system's contrast setting asks for it, else
    // 4.5:1.
    const double textRatio = (highContrast || increasedContrast) ? 7.0 : 4.5;
    // Outside increased contrast the boundary's raw enum value is the ratio fills must keep
    // against the border.
    const double boundaryRatio = increasedContrast ? 7.0 : rawValue(boundary);
    for (int intensity = 0; intensity <= 150; ++intensity) {
        const NativeVisuals visuals{.colours = colours,
                                    .highContrast = highContrast,
                                    .tintedBackground = tinted,
                                    .intensity = double(intensity),
                                    .boundary = boundary};
        const NativePalette p = NativePalette::make(visuals, dark, increasedContrast);
        // Canvas and chrome are checked as fills too, since text and outlines sit on them as well.
        std::vector<NativeRGB> fills(p.tiles.begin(), p.tiles.end());
        fills.push_back(p.canvas);
        fills.push_back(p.chrome);
        for (std::size_t i = 0; i < fills.size(); ++i) {
            ASSERT_GE(fills[i].contrast(p.text), textRatio) << "intensity " << intensity << " fill " << i;
            ASSERT_GE(fills[i].contrast(p.border), boundaryRatio)
                << "intensity " << intensity << " fill " << i;
        }
        // The accent only has to stand out from the chrome at 3:1.
        ASSERT_GE(p.accent.contrast(p.chrome), 3.0) << "intensity " << intensity;
    }
}

// The same sweep with tiles coloured by kind: every kind and the folder colour too, in both
// looks, and the border derived against them.
TEST_P(NativePaletteSweep, KindFillsKeepTheirContrast) {
    const auto [dark, colours, highContrast, boundary, tinted, increasedContrast] = GetParam();
    const double textRatio = (highContrast || increasedContrast) ? 7.0 : 4.5;
    const double boundaryRatio = increasedContrast ? 7.0 : rawValue(boundary);
    for (int intensity = 0; intensity <= 150; ++intensity) {
        const NativeVisuals visuals{.colours = colours,
                                    .highContrast = highContrast,
                                    .tintedBackground = tinted,
                                    .intensity = double(intensity),
                                    .boundary = boundary};
        const NativePalette p = NativePalette::make(visuals, dark, increasedContrast, TileColouring::kind);
        std::vector<NativeRGB> fills(p.kinds.begin(), p.kinds.end());
        fills.push_back(p.folder);
        fills.push_back(p.canvas);
        fills.push_back(p.chrome);
        for (std::size_t i = 0; i < fills.size(); ++i) {
            ASSERT_GE(fills[i].contrast(p.text), textRatio) << "intensity " << intensity << " fill " << i;
            ASSERT_GE(fills[i].contrast(p.border), boundaryRatio)
                << "intensity " << intensity << " fill " << i;
        }
        // Any two kinds may stand side by side in the legend, and the folder grey beside them:
        // at full colour and above, every pair differs at a glance.
        if (intensity >= 100) {
            // Index kinds.size() stands for the folder colour, so each kind is also compared with
            // the folder.
            for (std::size_t i = 0; i < p.kinds.size() + 1; ++i) {
                for (std::size_t j = i + 1; j < p.kinds.size() + 1; ++j) {
                    const NativeRGB a = i < p.kinds.size() ? p.kinds[i] : p.folder;
                    const NativeRGB b = j < p.kinds.size() ? p.kinds[j] : p.folder;
                    ASSERT_GE(perceivedDifference(a, b), 10.0)
                        << "intensity " << intensity << " kinds " << i << " and " << j;
                }
            }
        }
        // Colouring by kind leaves the depth tiles and everything else of the look as they are.
        const NativePalette depth = NativePalette::make(visuals, dark, increasedContrast);
        // Colouring by kind must add its own fills without shifting the depth tiles, text or
        // canvas.
        ASSERT_EQ(p.tiles, depth.tiles);
        ASSERT_EQ(p.text, depth.text);
        ASSERT_EQ(p.canvas, depth.canvas);
    }
}

// The same sweep for the map of change: every step of the scale, in both looks, and the border
// derived against them.
TEST_P(NativePaletteSweep, ChangeFillsKeepTheirContrast) {
    const auto [dark, colours, highContrast, boundary, tinted, increasedContrast] = GetParam();
    const double textRatio = (highContrast || increasedContrast) ? 7.0 : 4.5;
    const double boundaryRatio = increasedContrast ? 7.0 : rawValue(boundary);
    for (int intensity = 0; intensity <= 150; ++intensity) {
        const NativeVisuals visuals{.colours = colours,
                                    .highContrast = highContrast,
                                    .tintedBackground = tinted,
                                    .intensity = double(intensity),
                                    .boundary = boundary};
        const NativePalette p = NativePalette::make(visuals, dark, increasedContrast, TileColouring::change);
        // Each change shade must meet the same text and border ratios as the depth fills.
        std::vector<NativeRGB> fills(p.changes.begin(), p.changes.end());
        fills.push_back(p.canvas);
        fills.push_back(p.chrome);
        for (std::size_t i = 0; i < fills.size(); ++i) {
            ASSERT_GE(fills[i].contrast(p.text), textRatio) << "intensity " << intensity << " fill " << i;
            ASSERT_GE(fills[i].contrast(p.border), boundaryRatio)
                << "intensity " << intensity << " fill " << i;
        }
        const NativePalette depth = NativePalette::make(visuals, dark, increasedContrast);
        ASSERT_EQ(p.tiles, depth.tiles);
        ASSERT_EQ(p.text, depth.text);
        ASSERT_EQ(p.canvas, depth.canvas);
    }
}

// A diverging scale: at the usual settings every step differs from the others, deeper steps
// are further from unchanged on both sides, and new stands apart from all of them.
TEST(NativePaletteChanges, StepsAreDistinctAndDiverge) {
    for (const bool dark : {false, true}) {
        // Checked only at default settings, in both looks, not across the sweep.
        const NativePalette p = NativePalette::make(NativeVisuals{}, dark, false, TileColouring::change);
        for (std::size_t i = 0; i < p.changes.size(); ++i) {
            for (std::size_t j = i + 1; j < p.changes.size(); ++j) {
                EXPECT_NE(p.changes[i], p.changes[j]) << dark << " " << i << " " << j;
            }
        }
        const NativeRGB same = p.change(ChangeShade::same);
        // Distance here is the sum of channel differences from the unchanged shade, enough to
        // order the steps on each side.
        const auto distance = [&](ChangeShade shade) {
            const NativeRGB c = p.change(shade);
            return std::abs(c.r - same.r) + std::abs(c.g - same.g) + std::abs(c.b - same.b);
        };
        EXPECT_LT(distance(ChangeShade::grownLess), distance(ChangeShade::grownMore)) << dark;
        EXPECT_LT(distance(ChangeShade::grownMore), distance(ChangeShade::grownMost)) << dark;
        EXPECT_LT(distance(ChangeShade::shrunkLess), distance(ChangeShade::shrunkMore)) << dark;
        EXPECT_LT(distance(ChangeShade::shrunkMore), distance(ChangeShade::shrunkMost)) << dark;
        // Grown is warm (more red than blue), shrunk cool, new green.
        const NativeRGB grown = p.change(ChangeShade::grownMost);
        const NativeRGB shrunk = p.change(ChangeShade::shrunkMost);
        const NativeRGB fresh = p.change(ChangeShade::fresh);
        EXPECT_GT(grown.r, grown.b) << dark;
        EXPECT_GT(shrunk.b, shrunk.r) << dark;
        EXPECT_GT(fresh.g, std::max(fresh.r, fresh.b)) << dark;
    }
}

TEST(NativePaletteKinds, KindsAreDistinctFromEachOtherAndFromFolders) {
    for (const bool dark : {false, true}) {
        const NativePalette p = NativePalette::make(NativeVisuals{}, dark, false, TileColouring::kind);
        for (std::size_t i = 0; i < p.kinds.size(); ++i) {
            EXPECT_NE(p.kinds[i], p.folder) << i;
            for (std::size_t j = i + 1; j < p.kinds.size(); ++j) {
                EXPECT_NE(p.kinds[i], p.kinds[j]) << i << " " << j;
            }
        }
    }
}

// Combines both looks, every palette, both text strengths, every boundary, both background choices
// and both contrast settings; each combination then runs all 151 intensities.
INSTANTIATE_TEST_SUITE_P(AllSettings, NativePaletteSweep,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(allCases<NativeColours>()),
                                            ::testing::Bool(),
                                            ::testing::ValuesIn(allCases<NativeBoundary>()),
                                            ::testing::Bool(), ::testing::Bool()));

TEST(NativePaletteLook, DarkFollowsTheRecordOrTheSystem) {
    // An explicit appearance decides alone; only the system appearance follows the second
    // argument.
    EXPECT_TRUE(nativeLooksDark(NativeAppearance::dark, false));
    EXPECT_FALSE(nativeLooksDark(NativeAppearance::light, true));
    EXPECT_TRUE(nativeLooksDark(NativeAppearance::system, true));
    EXPECT_FALSE(nativeLooksDark(NativeAppearance::system, false));
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    // The system counts as dark by its Window colour: dark grey 30 is dark, light grey 239 is not.
    EXPECT_TRUE(systemLooksDark(palette));
    palette.setColor(QPalette::Window, QColor(239, 239, 239));
    EXPECT_FALSE(systemLooksDark(palette));
    // Conversion to QColor keeps the channels as they are.
    EXPECT_EQ(NativeRGB({1, 2, 3}).color(), QColor::fromRgb(1, 2, 3));
}

}  // namespace
