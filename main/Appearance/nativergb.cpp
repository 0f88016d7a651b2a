/*
 * Implements the sRGB arithmetic behind the palettes: relative luminance and contrast, integer
 * blending, saturation around a weighted grey, and a binary search for the smallest blend that
 * reaches a contrast ratio against a set of colours.
 */
#include "Appearance/nativergb.h"

#include <algorithm>
#include <cmath>

namespace {

double linearised(int channel) {
    const double v = channel / 255.0;
    // Below 0.04045 the curve is linear; channel 255 gives pow(1, 2.4) = 1.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

int blended(int self, int other, int step) {
    // Adding 127 before the integer divide rounds to nearest: 0 blended towards 255 at step 128
    // gives (32640 + 127) / 255 = 128.
    return (self * (255 - step) + other * step + 127) / 255;
}

int saturatedChannel(int channel, double grey, double amount) {
    // Amount 150 moves a channel that is 40 above the grey to 60 above it; the result is rounded,
    // then clamped to 0..255.
    const double moved = grey + (channel - grey) * amount / 100.0;
    return std::clamp(static_cast<int>(std::lround(moved)), 0, 255);
}

bool passes(NativeRGB colour, std::span<const NativeRGB> with, double ratio) {
    // An empty `with` always passes, since all_of over nothing is true.
    return std::all_of(with.begin(), with.end(),
                       [&](NativeRGB other) { return colour.contrast(other) >= ratio; });
}

}  // namespace

double NativeRGB::luminance() const {
    return 0.2126 * linearised(r) + 0.7152 * linearised(g) + 0.0722 * linearised(b);
}

double NativeRGB::contrast(NativeRGB other) const {
    const double a = luminance();
    const double c = other.luminance();
    return (std::max(a, c) + 0.05) / (std::min(a, c) + 0.05);
}

NativeRGB NativeRGB::mix(NativeRGB other, int step) const {
    step = std::clamp(step, 0, 255);
    return {blended(r, other.r, step), blended(g, other.g, step), blended(b, other.b, step)};
}

NativeRGB NativeRGB::saturated(double amountPercent) const {
    const double grey = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    return {saturatedChannel(r, grey, amountPercent), saturatedChannel(g, grey, amountPercent),
            saturatedChannel(b, grey, amountPercent)};
}

NativeRGB NativeRGB::ensuringContrast(std::span<const NativeRGB> with, NativeRGB toward, double ratio) const {
    if (passes(*this, with, ratio)) {
        return *this;
    }
    // Contrast is taken to grow with the step, so this finds the smallest passing step; when
    // none passes, hi stays 255 and the result is `toward` itself.
    int lo = 0;
    int hi = 255;
    while (lo < hi) {
        // 256 candidate steps need at most 8 halvings, and lo + hi never exceeds 510.
        const int mid = (lo + hi) / 2;
        if (passes(mix(toward, mid), with, ratio)) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return mix(toward, hi);
}
