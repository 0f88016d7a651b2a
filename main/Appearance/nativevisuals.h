#pragma once
// The user's appearance choices: one small value record, its enumerations (each with the value
// it is stored as, the text the user sees and the list of all cases in the order the settings
// window offers them), the named themes that set several fine settings at once, and the record's
// saved form in the preferences.

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

class PreferenceStore;

// Light or dark look, or follow the system. Stored as "system", "light", "dark".
enum class NativeAppearance { system, light, dark };
// Which colour palette the map and window use. Stored as "distinct", "depth", "monochrome".
enum class NativeColours { distinct, depth, monochrome };
// Named combinations of the five fine settings. Never stored; computed from a record.
enum class NativeTheme { calm, clarity, beacon, custom };
// Width of the outline round every map tile; stored as the width in points.
enum class NativeBorder { hairline, thin, medium, bold };
// Minimum contrast ratio between the outline and every fill; stored as the ratio.
enum class NativeBoundary { gentle, clear, strong };
// How roomy the main window's folder bar is. Stored as "compact", "comfortable".
enum class NativeDensity { compact, comfortable };

// The colour scheme to request from the platform; `scheme()` gives none for "follow the system".
enum class NativeColourScheme { light, dark };

// Every case of an enumeration, in the order the user is offered them.
template <typename E>
struct NativeCases;
template <>
struct NativeCases<NativeAppearance> {
    static constexpr std::array all{NativeAppearance::system, NativeAppearance::light,
                                    NativeAppearance::dark};
};
template <>
struct NativeCases<NativeColours> {
    static constexpr std::array all{NativeColours::distinct, NativeColours::depth, NativeColours::monochrome};
};
template <>
struct NativeCases<NativeTheme> {
    static constexpr std::array all{NativeTheme::calm, NativeTheme::clarity, NativeTheme::beacon,
                                    NativeTheme::custom};
};
template <>
struct NativeCases<NativeBorder> {
    static constexpr std::array all{NativeBorder::hairline, NativeBorder::thin, NativeBorder::medium,
                                    NativeBorder::bold};
};
template <>
struct NativeCases<NativeBoundary> {
    static constexpr std::array all{NativeBoundary::gentle, NativeBoundary::clear, NativeBoundary::strong};
};
template <>
struct NativeCases<NativeDensity> {
    static constexpr std::array all{NativeDensity::compact, NativeDensity::comfortable};
};

template <typename E>
constexpr const auto& allCases() {
    return NativeCases<E>::all;
}

// Stored (raw) values.
QString rawValue(NativeAppearance value);
QString rawValue(NativeColours value);
QString rawValue(NativeTheme value);
QString rawValue(NativeDensity value);
double rawValue(NativeBorder value);    // 0.5, 0.75, 1.25, 2
double rawValue(NativeBoundary value);  // 3, 4.5, 7

// The case whose stored value equals `raw` exactly, or nothing when none does (so a border of
// 1 or a palette named "sepia" makes no case).
template <typename E, typename Raw>
std::optional<E> fromRawValue(const Raw& raw) {
    for (E candidate : allCases<E>()) {
        if (rawValue(candidate) == raw) {
            return candidate;
        }
    }
    return std::nullopt;
}

// User-visible texts ("Distinct blue / gold", "Thin · 0.75 pt", ...).
QString label(NativeAppearance value);
QString label(NativeColours value);
QString label(NativeTheme value);
QString label(NativeBorder value);
QString label(NativeBoundary value);
QString label(NativeDensity value);
// One sentence saying what the theme is for.
QString description(NativeTheme value);
// The scheme to request from the platform; none for `system`.
std::optional<NativeColourScheme> scheme(NativeAppearance value);

// The appearance record: a plain value, compared field by field. Omitted fields take the
// defaults below, which are exactly the clarity theme with a system look, the distinct palette
// and the compact folder bar. Create with designated initialisers, e.g.
// `NativeVisuals{.colours = NativeColours::depth}`.
struct NativeVisuals {
    NativeAppearance appearance = NativeAppearance::system;
    NativeColours colours = NativeColours::distinct;
    bool highContrast = true;
    bool tintedBackground = true;
    double intensity = 100;  // percent saturation, valid range 0 to 150
    NativeBorder border = NativeBorder::thin;
    NativeBoundary boundary = NativeBoundary::clear;
    NativeDensity density = NativeDensity::compact;

    // Preference key of the saved form.
    static constexpr const char* preferenceKey = "native.visuals.v1";
    static constexpr double minimumIntensity = 0;
    static constexpr double maximumIntensity = 150;

    // The first theme whose five fine settings all equal this record's, else `custom`.
    // `appearance`, `colours` and `density` never take part.
    NativeTheme theme() const;
    // Sets the theme's five fine settings and leaves the other three alone; `custom` changes
    // nothing.
    void apply(NativeTheme theme);

    // The saved form: one UTF-8 JSON object with the eight fields as members. Nothing when the
    // record cannot be written faithfully (a non-finite intensity).
    std::optional<QByteArray> encoded() const;
    // Reads the saved form. All eight members are required with the right JSON types and
    // values naming a case; anything else gives nothing (no field of a damaged record is
    // kept). The intensity is repaired: clamped to 0..150.
    static std::optional<NativeVisuals> decoded(const QByteArray& json);

    // The record saved under `preferenceKey`, or the default record when there is none or it
    // is damaged. Never writes to the store.
    static NativeVisuals load(const PreferenceStore& store);
    // Replaces the saved record. Returns false (and leaves the store as it was) when the
    // record cannot be encoded.
    bool save(PreferenceStore& store) const;

    friend bool operator==(const NativeVisuals&, const NativeVisuals&) = default;
};
