// The one conversion of design sizes into pixels, against the application font.
#include "Appearance/typescale.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QScreen>

namespace {

// Sets the application font for one test and puts the previous one back.
class ApplicationFont {
public:
    explicit ApplicationFont(const QFont& font) : previous_(QApplication::font()) {
        QApplication::setFont(font);
    }
    ~ApplicationFont() { QApplication::setFont(previous_); }

private:
    QFont previous_;
};

QFont pixelFont(int pixels) {
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

TEST(TypeScale, DesignPointsFollowTheApplicationFont) {
    struct Case {
        int bodyPixels;  // the application font
        double points;   // a design size
        int expectedPixels;
    };
    // 13 design points are the application font itself; the rest keep the design's proportions.
    const Case cases[] = {
        {13, 17, 17}, {13, 13, 13}, {13, 10, 10}, {13, 22, 22},
        {16, 13, 16}, {16, 17, 21}, {16, 10, 12}, {11, 17, 14},
    };
    for (const Case& c : cases) {
        const ApplicationFont font(pixelFont(c.bodyPixels));
        EXPECT_DOUBLE_EQ(TypeScale::applicationFontPixels(), c.bodyPixels);
        EXPECT_EQ(TypeScale::font(c.points).pixelSize(), c.expectedPixels) << c.bodyPixels << " " << c.points;
    }
    // A point-sized application font counts at the screen's logical dots per inch: 10 points at
    // 96 dpi are 13.3 pixels, so the map's 17-point names are 17 pixels, not 23.
    QFont tenPoints = QApplication::font();
    tenPoints.setPointSizeF(10);
    const ApplicationFont font(tenPoints);
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    EXPECT_NEAR(TypeScale::applicationFontPixels(), 10 * dpi / 72, 1e-9);
    if (dpi == 96) {
        EXPECT_EQ(TypeScale::font(17).pixelSize(), 17);
    }
}

TEST(TypeScale, LabelFontsAndTheHeaderBandComeFromTheScale) {
    const ApplicationFont font(pixelFont(13));
    const MapLabelFonts seventeen = MapLabelFonts::forTextSize(17);
    EXPECT_EQ(seventeen.name.pixelSize(), 17);
    EXPECT_EQ(seventeen.size.pixelSize(), 14);
    EXPECT_EQ(MapLabelFonts::forTextSize(14).size.pixelSize(), 12) << "the size font's floor is 12 points";
    EXPECT_EQ(MapLabelFonts::forTextSize(22).name.pixelSize(), 22);
    EXPECT_GT(seventeen.nameLine, seventeen.sizeLine);
    EXPECT_EQ(seventeen.nameLine, TypeScale::lineHeight(seventeen.name));
    EXPECT_EQ(seventeen.headerHeight(), seventeen.nameLine + seventeen.sizeLine + 12);
}

TEST(TypeScale, WidgetFontsAreConvertedAgainAfterTheApplicationFontChanges) {
    const ApplicationFont font(pixelFont(13));
    QLabel caption;
    TypeScale::setFont(caption, 10, QFont::DemiBold);
    EXPECT_EQ(caption.font().pixelSize(), 10);
    EXPECT_EQ(caption.font().weight(), QFont::DemiBold);
    QApplication::setFont(pixelFont(26));
    TypeScale::refreshFonts(caption);
    EXPECT_EQ(caption.font().pixelSize(), 20);
    EXPECT_EQ(caption.font().weight(), QFont::DemiBold);
}

}  // namespace
