/*
 * Turns the appearance enumerations into their stored values and on-screen texts, maps a record's
 * five fine settings to and from the named themes through one table, and converts the whole record
 * to and from compact JSON in the preference store. Writing goes save → encoded, which refuses a
 * non-finite intensity. Reading goes load → decoded, which needs every member present, with the
 * right type and a value naming a case, and otherwise falls back to the default record. The member
 * helpers share one rule: a wrong JSON type or an unknown value yields nothing rather than a
 * guess.
 */
#include "Appearance/nativevisuals.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <algorithm>
#include <cmath>

#include "Preferences/preferencestore.h"

namespace {

// The five fine settings a theme fixes, in one row per named theme.
struct ThemeRow {
    NativeTheme theme;
    bool highContrast;
    bool tintedBackground;
    double intensity;
    NativeBorder border;
    NativeBoundary boundary;
};

// The rows differ pairwise in highContrast or tintedBackground, so at most one row can match a
// record. Custom has no row, which is what lets apply(custom) change nothing and theme() fall
// through to custom.
constexpr std::array kThemeRows{
    ThemeRow{NativeTheme::calm, false, true, 80, NativeBorder::hairline, NativeBoundary::gentle},
    ThemeRow{NativeTheme::clarity, true, true, 100, NativeBorder::thin, NativeBoundary::clear},
    ThemeRow{NativeTheme::beacon, true, false, 100, NativeBorder::bold, NativeBoundary::strong},
};

// Upper-cases only the first character, so "system" becomes "System". An empty string stays empty
// because left(1) and mid(1) are both empty.
QString capitalised(const QString& text) {
    return text.left(1).toUpper() + text.mid(1);
}

// Gives a usable intensity for any double: NaN or an infinity becomes 100, the default, and a
// finite value is clamped into 0..150, so 200 reads back as 150 and -5 as 0.
double repairedIntensity(double intensity) {
    if (!std::isfinite(intensity)) {
        return 100;
    }
    return std::clamp(intensity, NativeVisuals::minimumIntensity, NativeVisuals::maximumIntensity);
}

// Maps a string member to the case whose stored string matches exactly. A missing member, a
// non-string, or a string such as "Light" or "sepia" gives nothing.
template <typename E>
std::optional<E> stringMember(const QJsonObject& object, QLatin1String name) {
    const QJsonValue value = object.value(name);
    if (!value.isString()) {
        return std::nullopt;
    }
    return fromRawValue<E>(value.toString());
}

// The same for the enumerations stored as numbers: the JSON double must equal a case's raw value
// exactly, so 0.75 gives thin, while 1 or the string "0.75" gives nothing.
template <typename E>
std::optional<E> numberMember(const QJsonObject& object, QLatin1String name) {
    const QJsonValue value = object.value(name);
    if (!value.isDouble()) {
        return std::nullopt;
    }
    return fromRawValue<E>(value.toDouble());
}

// Only a JSON true or false counts; 0, 1 or "true" give nothing, so the record is rejected rather
// than coerced.
std::optional<bool> boolMember(const QJsonObject& object, QLatin1String name) {
    const QJsonValue value = object.value(name);
    if (!value.isBool()) {
        return std::nullopt;
    }
    return value.toBool();
}

}  // namespace

// These strings are both the saved form and what fromRawValue matches against, so changing one
// makes records saved earlier fail to decode. The empty string after the switch is reached only
// for a value outside the enumeration.
QString rawValue(NativeAppearance value) {
    switch (value) {
        case NativeAppearance::system:
            return QStringLiteral("system");
        case NativeAppearance::light:
            return QStringLiteral("light");
        case NativeAppearance::dark:
            return QStringLiteral("dark");
    }
    return {};
}

QString rawValue(NativeColours value) {
    switch (value) {
        case NativeColours::distinct:
            return QStringLiteral("distinct");
        case NativeColours::depth:
            return QStringLiteral("depth");
        case NativeColours::monochrome:
            return QStringLiteral("monochrome");
    }
    return {};
}

QString rawValue(NativeTheme value) {
    switch (value) {
        case NativeTheme::calm:
            return QStringLiteral("calm");
        case NativeTheme::clarity:
            return QStringLiteral("clarity");
        case NativeTheme::beacon:
            return QStringLiteral("beacon");
        case NativeTheme::custom:
            return QStringLiteral("custom");
    }
    return {};
}

QString rawValue(NativeDensity value) {
    switch (value) {
        case NativeDensity::compact:
            return QStringLiteral("compact");
        case NativeDensity::comfortable:
            return QStringLiteral("comfortable");
    }
    return {};
}

// The widths are the saved form and are compared exactly on reading. A value outside the
// enumeration falls back to thin's 0.75.
double rawValue(NativeBorder value) {
    switch (value) {
        case NativeBorder::hairline:
            return 0.5;
        case NativeBorder::thin:
            return 0.75;
        case NativeBorder::medium:
            return 1.25;
        case NativeBorder::bold:
            return 2.0;
    }
    return 0.75;
}

// The contrast ratios are saved as numbers and matched exactly when read back. A value outside the
// enumeration falls back to clear's 4.5.
double rawValue(NativeBoundary value) {
    switch (value) {
        case NativeBoundary::gentle:
            return 3.0;
        case NativeBoundary::clear:
            return 4.5;
        case NativeBoundary::strong:
            return 7.0;
    }
    return 4.5;
}

// Derived from the stored string, so the labels are "System", "Light" and "Dark"; density below
// likewise gives "Compact" and "Comfortable".
QString label(NativeAppearance value) {
    return capitalised(rawValue(value));
}

QString label(NativeColours value) {
    switch (value) {
        case NativeColours::distinct:
            return QStringLiteral("Distinct blue / gold");
        case NativeColours::depth:
            return QStringLiteral("Original depth colours");
        case NativeColours::monochrome:
            return QStringLiteral("Monochrome");
    }
    return {};
}

QString label(NativeTheme value) {
    switch (value) {
        case NativeTheme::calm:
            return QStringLiteral("Calm \u00B7 Smooth");
        case NativeTheme::clarity:
            return QStringLiteral("Clarity \u00B7 Clear");
        case NativeTheme::beacon:
            return QStringLiteral("Beacon \u00B7 Strong");
        case NativeTheme::custom:
            return QStringLiteral("Custom adjustments");
    }
    return {};
}

QString label(NativeBorder value) {
    switch (value) {
        case NativeBorder::hairline:
            return QStringLiteral("Hairline \u00B7 0.5 pt");
        case NativeBorder::thin:
            return QStringLiteral("Thin \u00B7 0.75 pt");
        case NativeBorder::medium:
            return QStringLiteral("Medium \u00B7 1.25 pt");
        case NativeBorder::bold:
            return QStringLiteral("Bold \u00B7 2 pt");
    }
    return {};
}

QString label(NativeBoundary value) {
    switch (value) {
        case NativeBoundary::gentle:
            return QStringLiteral("Gentle");
        case NativeBoundary::clear:
            return QStringLiteral("Clear");
        case NativeBoundary::strong:
            return QStringLiteral("Strong");
    }
    return {};
}

QString label(NativeDensity value) {
    return capitalised(rawValue(value));
}

QString description(NativeTheme value) {
    switch (value) {
        case NativeTheme::calm:
            return QStringLiteral(
                "Softer colours and fine outlines, with readable text and less visual intensity.");
        case NativeTheme::clarity:
            return QStringLiteral("High contrast text and thin, clear outlines. The everyday default.");
        case NativeTheme::beacon:
            return QStringLiteral("Strong text and boundaries, bold outlines and neutral backgrounds.");
        case NativeTheme::custom:
            return QStringLiteral("Your own combination of colour, contrast and outlines.");
    }
    return {};
}

// System gives no scheme, leaving the caller to follow the platform; light and dark each give the
// matching scheme.
std::optional<NativeColourScheme> scheme(NativeAppearance value) {
    switch (value) {
        case NativeAppearance::system:
            return std::nullopt;
        case NativeAppearance::light:
            return NativeColourScheme::light;
        case NativeAppearance::dark:
            return NativeColourScheme::dark;
    }
    return std::nullopt;
}

// Intensity is compared by exact equality. The default record gives clarity, while the same record
// with an intensity of 99 or 100.5 gives custom.
NativeTheme NativeVisuals::theme() const {
    for (const ThemeRow& row : kThemeRows) {
        if (highContrast == row.highContrast && tintedBackground == row.tintedBackground &&
            intensity == row.intensity && border == row.border && boundary == row.boundary) {
            return row.theme;
        }
    }
    return NativeTheme::custom;
}

// Copies the chosen row's five settings, after which theme() returns that theme. Custom matches no
// row, so the loop ends with the record unchanged.
void NativeVisuals::apply(NativeTheme chosen) {
    for (const ThemeRow& row : kThemeRows) {
        if (row.theme == chosen) {
            highContrast = row.highContrast;
            tintedBackground = row.tintedBackground;
            intensity = row.intensity;
            border = row.border;
            boundary = row.boundary;
            return;
        }
    }
}

std::optional<QByteArray> NativeVisuals::encoded() const {
    // JSON has no spelling for NaN or infinity; writing one would store a record that reads
    // back as damaged, so such a record is not written at all.
    if (!std::isfinite(intensity)) {
        return std::nullopt;
    }
    QJsonObject object;
    // Border and boundary go in as JSON numbers (for example "border":0.75) and the other
    // enumerations as strings, matching the member helpers that decoded uses.
    object.insert(QLatin1String("appearance"), rawValue(appearance));
    object.insert(QLatin1String("colours"), rawValue(colours));
    object.insert(QLatin1String("highContrast"), highContrast);
    object.insert(QLatin1String("tintedBackground"), tintedBackground);
    object.insert(QLatin1String("intensity"), intensity);
    object.insert(QLatin1String("border"), rawValue(border));
    object.insert(QLatin1String("boundary"), rawValue(boundary));
    object.insert(QLatin1String("density"), rawValue(density));
    // Compact output is one line with no whitespace; toJson writes UTF-8.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<NativeVisuals> NativeVisuals::decoded(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse error, or a top-level array or scalar, rejects the whole record.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    const auto appearanceValue = stringMember<NativeAppearance>(object, QLatin1String("appearance"));
    const auto coloursValue = stringMember<NativeColours>(object, QLatin1String("colours"));
    const auto highContrastValue = boolMember(object, QLatin1String("highContrast"));
    const auto tintedValue = boolMember(object, QLatin1String("tintedBackground"));
    // Read as a bare value because any number is acceptable and is repaired below; only a
    // non-number rejects.
    const QJsonValue intensityValue = object.value(QLatin1String("intensity"));
    const auto borderValue = numberMember<NativeBorder>(object, QLatin1String("border"));
    const auto boundaryValue = numberMember<NativeBoundary>(object, QLatin1String("boundary"));
    const auto densityValue = stringMember<NativeDensity>(object, QLatin1String("density"));
    // One missing or ill-typed member discards all eight fields, so a record is never half taken
    // from the store and half defaulted.
    if (!appearanceValue || !coloursValue || !highContrastValue || !tintedValue ||
        !intensityValue.isDouble() || !borderValue || !boundaryValue || !densityValue) {
        return std::nullopt;
    }
    return NativeVisuals{
        .appearance = *appearanceValue,
        .colours = *coloursValue,
        .highContrast = *highContrastValue,
        .tintedBackground = *tintedValue,
        .intensity = repairedIntensity(intensityValue.toDouble()),
        .border = *borderValue,
        .boundary = *boundaryValue,
        .density = *densityValue,
    };
}

NativeVisuals NativeVisuals::load(const PreferenceStore& store) {
    const std::optional<QByteArray> data = store.bytesValue(QLatin1String(preferenceKey));
    // A missing entry and a damaged one both give the default record; the store is only read.
    if (!data) {
        return {};
    }
    return decoded(*data).value_or(NativeVisuals{});
}

bool NativeVisuals::save(PreferenceStore& store) const {
    const std::optional<QByteArray> data = encoded();
    // Returning before setBytes leaves any earlier saved record as it was.
    if (!data) {
        return false;
    }
    store.setBytes(QLatin1String(preferenceKey), *data);
    return true;
}
