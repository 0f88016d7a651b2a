// The segmented picker: the chosen segment stands out in every look, and only a user's choice is
// announced.
#include "Appearance/segmentedcontrol.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

namespace {

// The chosen segment's boundary stands out from the track and from its own fill (3:1), and the
// text reads on both (4.5:1), for both looks, every palette and intensity, with and without
// high-contrast text.
TEST(SegmentColours, TheChosenSegmentIsDistinctInEveryLook) {
    for (const bool dark : {false, true}) {
        for (const NativeColours colours : allCases<NativeColours>()) {
            for (const bool highContrast : {false, true}) {
                for (int intensity = 0; intensity <= 150; intensity += 5) {
                    const NativeVisuals visuals{
                        .colours = colours, .highContrast = highContrast, .intensity = double(intensity)};
                    const SegmentColours c = SegmentColours::make(NativePalette::make(visuals, dark, false));
                    SCOPED_TRACE(testing::Message() << (dark ? "dark " : "light ")
                                                    << rawValue(colours).toStdString() << " " << intensity);
                    EXPECT_GE(c.boundary.contrast(c.track), 3.0);
                    EXPECT_GE(c.boundary.contrast(c.chosen), 3.0);
                    EXPECT_GE(c.text.contrast(c.track), 4.5);
                    EXPECT_GE(c.text.contrast(c.chosen), 4.5);
                }
            }
        }
    }
}

TEST(SegmentedControlTest, OnlyTheUsersChoiceIsAnnounced) {
    SegmentedControl control({QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")}, 13);
    QSignalSpy chosen(&control, &SegmentedControl::chosenByUser);
    EXPECT_EQ(control.chosen(), 0);
    control.setChosen(2);
    EXPECT_EQ(control.chosen(), 2);
    EXPECT_EQ(chosen.count(), 0);
    QTest::mouseClick(control.segment(1), Qt::LeftButton);
    EXPECT_EQ(control.chosen(), 1);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.front().front().toInt(), 1);
    EXPECT_EQ(control.segment(1)->focusPolicy(), Qt::TabFocus) << "no focus ring after a click";
}

}  // namespace
