/*
 * Tests NativeVisuals, the saved appearance settings. It covers the enumeration helpers (labels,
 * stored raw values and exact lookup from them) and how apply() sets a theme's fields while
 * theme() reads the theme back from the current fields. It also covers the JSON record written by
 * encoded() and read by decoded(), and loading and saving through a file-backed PreferenceStore.
 * The default-constructed kDefault is the baseline: it is what a fresh or unreadable store must
 * yield. Decoding is table-driven, so each input row runs as its own named test.
 */
#include "Appearance/nativevisuals.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

#include "Preferences/preferencestore.h"
#include "temp_tree.h"

namespace {

// Default-constructed settings; the tests below show its theme is clarity and its record holds
// system, distinct, both switches on, intensity 100, border 0.75, boundary 4.5 and compact.
const NativeVisuals kDefault{};

TEST(NativeVisualsEnumerations, StoredValuesLabelsAndOrder) {
    EXPECT_EQ(allCases<NativeAppearance>().size(), 3u);
    const QStringList appearanceLabels{QStringLiteral("System"), QStringLiteral("Light"),
                                       QStringLiteral("Dark")};
    // Index i of allCases must carry label i, so this fixes both the label text and the
    // declaration order system, light, dark.
    for (std::size_t i = 0; i < allCases<NativeAppearance>().size(); ++i) {
        EXPECT_EQ(label(allCases<NativeAppearance>()[i]), appearanceLabels[int(i)]);
    }
    EXPECT_EQ(label(NativeColours::distinct), QStringLiteral("Distinct blue / gold"));
    EXPECT_EQ(label(NativeColours::depth), QStringLiteral("Original depth colours"));
    EXPECT_EQ(label(NativeTheme::calm), QStringLiteral("Calm \u00B7 Smooth"));
    EXPECT_EQ(label(NativeTheme::custom), QStringLiteral("Custom adjustments"));
    EXPECT_EQ(label(NativeBorder::thin), QStringLiteral("Thin \u00B7 0.75 pt"));
    EXPECT_EQ(label(NativeBorder::bold), QStringLiteral("Bold \u00B7 2 pt"));
    EXPECT_EQ(label(NativeDensity::comfortable), QStringLiteral("Comfortable"));
    EXPECT_EQ(allCases<NativeTheme>().back(), NativeTheme::custom);
    // System appearance has no fixed colour scheme, so scheme() gives nothing for it, while light
    // and dark map to a scheme.
    EXPECT_EQ(scheme(NativeAppearance::system), std::nullopt);
    EXPECT_EQ(scheme(NativeAppearance::dark), NativeColourScheme::dark);
}

// Raw values round-trip exactly, and lookup never rounds: 0.7500001 is not the 0.75 border, 1.0 is
// no border width, and 3.0 is the gentle boundary. String lookup uses the stored raw value, so the
// label "Dark" is not accepted.
TEST(NativeVisualsEnumerations, CreationFromStoredValuesIsExact) {
    for (NativeBorder b : allCases<NativeBorder>()) {
        EXPECT_EQ(fromRawValue<NativeBorder>(rawValue(b)), b);
    }
    for (NativeColours c : allCases<NativeColours>()) {
        EXPECT_EQ(fromRawValue<NativeColours>(rawValue(c)), c);
    }
    EXPECT_EQ(fromRawValue<NativeBorder>(1.0), std::nullopt);
    EXPECT_EQ(fromRawValue<NativeBorder>(0.7500001), std::nullopt);
    EXPECT_EQ(fromRawValue<NativeBoundary>(3.0), NativeBoundary::gentle);
    EXPECT_EQ(fromRawValue<NativeBoundary>(5.0), std::nullopt);
    EXPECT_EQ(fromRawValue<NativeColours>(QStringLiteral("sepia")), std::nullopt);
    EXPECT_EQ(fromRawValue<NativeAppearance>(QStringLiteral("Dark")), std::nullopt);
    EXPECT_EQ(fromRawValue<NativeTheme>(QStringLiteral("beacon")), NativeTheme::beacon);
}

TEST(NativeVisualsThemes, DefaultIsClarity) {
    EXPECT_EQ(kDefault.theme(), NativeTheme::clarity);
    // Each field set here is one that apply(clarity) resets, so equality with kDefault shows that
    // clarity's values are exactly the defaults.
    NativeVisuals applied{.highContrast = false, .intensity = 42, .border = NativeBorder::bold};
    applied.apply(NativeTheme::clarity);
    EXPECT_EQ(applied, kDefault);
}

// Applying a theme leaves appearance, colours and density alone; calm sets intensity to 80.
TEST(NativeVisualsThemes, ApplyKeepsLookPaletteAndDensity) {
    NativeVisuals v{.appearance = NativeAppearance::light,
                    .colours = NativeColours::depth,
                    .density = NativeDensity::comfortable};
    v.apply(NativeTheme::calm);
    EXPECT_EQ(v.theme(), NativeTheme::calm);
    EXPECT_EQ(v.appearance, NativeAppearance::light);
    EXPECT_EQ(v.colours, NativeColours::depth);
    EXPECT_EQ(v.density, NativeDensity::comfortable);
    EXPECT_EQ(v.intensity, 80);

    // theme() matches on the theme-controlled fields, so changing any one of them turns the result
    // into custom until a theme is applied again.
    v.border = NativeBorder::medium;
    EXPECT_EQ(v.theme(), NativeTheme::custom);
    v.apply(NativeTheme::calm);
    EXPECT_EQ(v.theme(), NativeTheme::calm);

    // Intensity is compared exactly: 80.5 is not calm's 80, so the theme reads as custom.
    v.intensity = 80.5;
    EXPECT_EQ(v.theme(), NativeTheme::custom);

    const NativeVisuals before = v;
    // Custom carries no values of its own, so applying it leaves every field unchanged.
    v.apply(NativeTheme::custom);
    EXPECT_EQ(v, before);

    // Beacon turns the tinted background off and sets a bold border and a strong boundary.
    v.apply(NativeTheme::beacon);
    EXPECT_EQ(v.theme(), NativeTheme::beacon);
    EXPECT_FALSE(v.tintedBackground);
    EXPECT_EQ(v.border, NativeBorder::bold);
    EXPECT_EQ(v.boundary, NativeBoundary::strong);
}

// Every appearance, palette and density is tried under each concrete theme, since none of those
// fields may affect the theme match.
TEST(NativeVisualsThemes, LookPaletteAndDensityNeverChangeTheTheme) {
    for (NativeTheme theme : {NativeTheme::calm, NativeTheme::clarity, NativeTheme::beacon}) {
        for (NativeAppearance a : allCases<NativeAppearance>()) {
            for (NativeColours c : allCases<NativeColours>()) {
                for (NativeDensity d : allCases<NativeDensity>()) {
                    NativeVisuals v{.appearance = a, .colours = c, .density = d};
                    v.apply(theme);
                    EXPECT_EQ(v.theme(), theme);
                }
            }
        }
    }
}

// The record has exactly 8 members; enumerations are stored by raw value, as strings or numbers,
// and intensity as a plain number.
TEST(NativeVisualsSavedForm, DefaultRecordMembers) {
    const auto data = kDefault.encoded();
    ASSERT_TRUE(data);
    const QJsonObject o = QJsonDocument::fromJson(*data).object();
    EXPECT_EQ(o.size(), 8);
    EXPECT_EQ(o.value(QLatin1String("appearance")).toString(), QStringLiteral("system"));
    EXPECT_EQ(o.value(QLatin1String("colours")).toString(), QStringLiteral("distinct"));
    EXPECT_EQ(o.value(QLatin1String("highContrast")).toBool(false), true);
    EXPECT_EQ(o.value(QLatin1String("tintedBackground")).toBool(false), true);
    EXPECT_EQ(o.value(QLatin1String("intensity")).toDouble(), 100);
    EXPECT_EQ(o.value(QLatin1String("border")).toDouble(), 0.75);
    EXPECT_EQ(o.value(QLatin1String("boundary")).toDouble(), 4.5);
    EXPECT_EQ(o.value(QLatin1String("density")).toString(), QStringLiteral("compact"));
}

// A fractional intensity of 37.25 and each border and boundary value must come back equal after
// encoding and decoding.
TEST(NativeVisualsSavedForm, EveryRecordRoundTrips) {
    for (NativeAppearance a : allCases<NativeAppearance>()) {
        for (NativeBorder b : allCases<NativeBorder>()) {
            for (NativeBoundary q : allCases<NativeBoundary>()) {
                const NativeVisuals v{.appearance = a,
                                      .colours = NativeColours::monochrome,
                                      .highContrast = false,
                                      .intensity = 37.25,
                                      .border = b,
                                      .boundary = q,
                                      .density = NativeDensity::comfortable};
                EXPECT_EQ(NativeVisuals::decoded(*v.encoded()), v);
            }
        }
    }
}

// One decoding row; name becomes the test's suffix, and json is the raw input text.
struct DecodeCase {
    const char* name;
    const char* json;
    std::optional<NativeVisuals> expected;  // nothing: the decode must fail
};

class NativeVisualsDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(NativeVisualsDecode, Reads) {
    // decoded() takes raw bytes and gives nothing on failure, so the expected optional covers both
    // outcomes.
    EXPECT_EQ(NativeVisuals::decoded(QByteArray(GetParam().json)), GetParam().expected);
}

// Builds a record whose first four members are fixed (dark, depth, high contrast off, tint on) and
// appends the remaining members. Rows that use it leave tintedBackground and density at their
// defaults (on, compact) in the expected value.
#define FULL(...)                                                                                 \
    "{\"appearance\":\"dark\",\"colours\":\"depth\",\"highContrast\":false,\"tintedBackground\":" \
    "true," __VA_ARGS__ "}"

// Member order does not matter, and whole numbers written as 2.0, 3.0 or 100.0 still match bold,
// gentle and 100. Intensity outside 0 to 150 is clamped, so 200 becomes 150 and -5 becomes 0. A
// wrong member type, null, an unknown raw value, a missing member, a non-object, or truncated or
// empty text makes decoding fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, NativeVisualsDecode,
    ::testing::Values(
        DecodeCase{"valid", FULL("\"intensity\":90,\"border\":1.25,\"boundary\":7,\"density\":\"compact\""),
                   NativeVisuals{.appearance = NativeAppearance::dark,
                                 .colours = NativeColours::depth,
                                 .highContrast = false,
                                 .intensity = 90,
                                 .border = NativeBorder::medium,
                                 .boundary = NativeBoundary::strong}},
        DecodeCase{"reorderedWithFraction",
                   "{\"density\":\"comfortable\",\"boundary\":3.0,\"border\":2.0,\"intensity\":100.0,"
                   "\"tintedBackground\":false,\"highContrast\":true,\"colours\":\"monochrome\","
                   "\"appearance\":\"light\"}",
                   NativeVisuals{.appearance = NativeAppearance::light,
                                 .colours = NativeColours::monochrome,
                                 .tintedBackground = false,
                                 .border = NativeBorder::bold,
                                 .boundary = NativeBoundary::gentle,
                                 .density = NativeDensity::comfortable}},
        DecodeCase{"intensityAboveRange",
                   FULL("\"intensity\":200,\"border\":0.5,\"boundary\":3,\"density\":\"compact\""),
                   NativeVisuals{.appearance = NativeAppearance::dark,
                                 .colours = NativeColours::depth,
                                 .highContrast = false,
                                 .intensity = 150,
                                 .border = NativeBorder::hairline,
                                 .boundary = NativeBoundary::gentle}},
        DecodeCase{"intensityBelowRange",
                   FULL("\"intensity\":-5,\"border\":0.5,\"boundary\":3,\"density\":\"compact\""),
                   NativeVisuals{.appearance = NativeAppearance::dark,
                                 .colours = NativeColours::depth,
                                 .highContrast = false,
                                 .intensity = 0,
                                 .border = NativeBorder::hairline,
                                 .boundary = NativeBoundary::gentle}},
        DecodeCase{
            "borderOne", FULL("\"intensity\":100,\"border\":1,\"boundary\":4.5,\"density\":\"compact\""), {}},
        DecodeCase{"missingDensity", FULL("\"intensity\":100,\"border\":0.75,\"boundary\":4.5"), {}},
        DecodeCase{
            "unknownPalette",
            "{\"appearance\":\"dark\",\"colours\":\"sepia\",\"highContrast\":false,\"tintedBackground\":true,"
            "\"intensity\":100,\"border\":0.75,\"boundary\":4.5,\"density\":\"compact\"}",
            {}},
        DecodeCase{"switchAsString",
                   "{\"appearance\":\"dark\",\"colours\":\"depth\",\"highContrast\":\"false\","
                   "\"tintedBackground\":true,"
                   "\"intensity\":100,\"border\":0.75,\"boundary\":4.5,\"density\":\"compact\"}",
                   {}},
        DecodeCase{"intensityAsString",
                   FULL("\"intensity\":\"100\",\"border\":0.75,\"boundary\":4.5,\"density\":\"compact\""),
                   {}},
        DecodeCase{"boundaryAsString",
                   FULL("\"intensity\":100,\"border\":0.75,\"boundary\":\"4.5\",\"density\":\"compact\""),
                   {}},
        DecodeCase{"intensityNull",
                   FULL("\"intensity\":null,\"border\":0.75,\"boundary\":4.5,\"density\":\"compact\""),
                   {}},
        DecodeCase{"array", "[1,2,3]", {}}, DecodeCase{"truncated", FULL("\"intensity\":100,\"bor"), {}},
        DecodeCase{"empty", "", {}}, DecodeCase{"notJson", "clarity", {}}),
    [](const auto& row) { return std::string(row.param.name); });

// Each freshStore() call opens a new PreferenceStore on the same prefs.ini, so a value written
// through one store is read back through another, as after a restart.
class NativeVisualsStore : public ::testing::Test {
protected:
    std::shared_ptr<PreferenceStore> freshStore() const {
        return PreferenceStore::file(QString::fromStdString(tree.path("prefs.ini")));
    }
    plotmere::testing::TempTree tree;
};

// A missing key, a record stored as text through setValue rather than as bytes, and bytes that are
// not JSON all load as kDefault.
TEST_F(NativeVisualsStore, MissingOrForeignValueGivesDefaults) {
    auto store = freshStore();
    EXPECT_EQ(NativeVisuals::load(*store), kDefault);
    // Text instead of binary data: not a saved record.
    store->setValue(QLatin1String(NativeVisuals::preferenceKey),
                    QString::fromLatin1(*NativeVisuals{.colours = NativeColours::monochrome}.encoded()));
    EXPECT_EQ(NativeVisuals::load(*freshStore()), kDefault);
    store->setBytes(QLatin1String(NativeVisuals::preferenceKey), QByteArray("\xff\xfe{", 3));
    EXPECT_EQ(NativeVisuals::load(*freshStore()), kDefault);
}

// save() reports success. load() clamps a stored intensity of 900 to 150 but does not write back,
// so the stored bytes stay as they were.
TEST_F(NativeVisualsStore, SavedRecordSurvivesANewStoreAndLoadingNeverWrites) {
    const NativeVisuals saved{.appearance = NativeAppearance::dark,
                              .colours = NativeColours::depth,
                              .intensity = 150,
                              .border = NativeBorder::hairline};
    ASSERT_TRUE(saved.save(*freshStore()));
    EXPECT_EQ(NativeVisuals::load(*freshStore()), saved);

    // A repaired value stays as stored until the next change.
    const QByteArray outOfRange = QByteArray(*saved.encoded()).replace("150", "900");
    freshStore()->setBytes(QLatin1String(NativeVisuals::preferenceKey), outOfRange);
    EXPECT_EQ(NativeVisuals::load(*freshStore()).intensity, 150);
    EXPECT_EQ(freshStore()->bytesValue(QLatin1String(NativeVisuals::preferenceKey)), outOfRange);
}

// NaN and infinity cannot be written as JSON numbers, so save() returns false and the earlier
// monochrome record stays in the store.
TEST_F(NativeVisualsStore, UnencodableRecordLeavesThePreviousValue) {
    auto store = freshStore();
    const NativeVisuals first{.colours = NativeColours::monochrome};
    ASSERT_TRUE(first.save(*store));
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(NativeVisuals{.intensity = bad}.save(*store));
    }
    EXPECT_EQ(NativeVisuals::load(*freshStore()), first);
}

}  // namespace
