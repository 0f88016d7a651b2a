/*
 * Tests how the window chrome is coloured and branded. ChromeAnchor colours the main window it
 * sits in, and that window's toolbar, from a NativeVisuals record, a contrast flag and the system
 * palette, and writes a palette only when the result changes. ChromeAnchor::windowPalette builds
 * that palette on its own, so its readability can be checked directly. ApplicationLook restyles
 * the whole application and gives the system colours back either for the default record or when it
 * is destroyed. VellMark shows a brand image or a drawn mark at one size, can have images read
 * ahead on another thread, and is hidden from assistive tools.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QToolBar>
#include <QToolTip>
#include <thread>

#include "Appearance/lookpalette.h"
#include "Appearance/nativepalette.h"
#include "WindowChrome/applicationlook.h"
#include "WindowChrome/chromeanchor.h"
#include "WindowChrome/vellmark.h"

namespace {

// The expected chrome colour comes from the same NativePalette::make call the code under test
// relies on, so most checks compare derived values rather than fixed colours.
QColor chromeOf(const NativeVisuals& visuals, bool dark, bool contrast = false) {
    return NativePalette::make(visuals, dark, contrast).chrome.color();
}

// Counts palette writes on a widget, to show when the anchor leaves the window alone.
class PaletteWrites : public QObject {
public:
    explicit PaletteWrites(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    // Returning false passes every event on, so counting never changes how the watched widget
    // behaves.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) {
            ++count;
        }
        return false;
    }
};

// Sets the application palette for one test and puts the original back.
class ApplicationPaletteGuard {
public:
    // Copies the application palette at construction; the destructor puts that copy back, however
    // the test ends.
    ApplicationPaletteGuard() : saved_(QApplication::palette()) {}
    ~ApplicationPaletteGuard() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

// Starts from the current application palette and changes only the Window colour, grey 40 for a
// dark system or 239 for a light one.
QPalette systemPalette(bool dark) {
    QPalette p = QApplication::palette();
    p.setColor(QPalette::Window, dark ? QColor(40, 40, 40) : QColor(239, 239, 239));
    return p;
}

class ChromeAnchorTest : public ::testing::Test {
protected:
    // The light system palette is set before the toolbar and central widget exist, so every anchor
    // made in a test starts from a light system and finds a toolbar to colour.
    void SetUp() override {
        QApplication::setPalette(systemPalette(false));
        toolbar = window.addToolBar(QStringLiteral("Main"));
        window.setCentralWidget(new QWidget);
    }
    // Declared before the window, the guard saves the palette before SetUp changes it and is
    // destroyed last, after the window.
    ApplicationPaletteGuard paletteGuard;
    QMainWindow window;
    QToolBar* toolbar = nullptr;
};

// With no parent there is no window to find, so even a dark record configures nothing.
TEST_F(ChromeAnchorTest, NothingHappensOutsideAWindow) {
    ChromeAnchor anchor;
    anchor.update(NativeVisuals{.appearance = NativeAppearance::dark}, false);
    EXPECT_EQ(anchor.configuredWindow(), nullptr);
}

// The visuals are set before the anchor is reparented, so the move into the central widget alone
// finds the window and applies them.
TEST_F(ChromeAnchorTest, MovingIntoAWindowColoursWindowAndToolbar) {
    auto* anchor = new ChromeAnchor;
    anchor->visuals = NativeVisuals{.colours = NativeColours::depth};
    anchor->setParent(window.centralWidget());
    EXPECT_EQ(anchor->configuredWindow(), &window);
    const QColor expected = chromeOf(anchor->visuals, false);
    EXPECT_EQ(window.palette().color(QPalette::Window), expected);
    EXPECT_TRUE(window.autoFillBackground());
    EXPECT_EQ(toolbar->palette().color(QPalette::Window), expected);
    EXPECT_EQ(window.palette().color(QPalette::WindowText),
              NativePalette::make(anchor->visuals, false).text.color());
}

TEST_F(ChromeAnchorTest, AppliesOnlyWhenSomethingChanged) {
    auto* anchor = new ChromeAnchor(window.centralWidget());
    // The filter is installed after the anchor's first application, so only later writes are
    // counted: repeating the same record or reapplying the background gives zero, and one real
    // change gives exactly one.
    PaletteWrites writes(&window);
    const NativeVisuals visuals = anchor->visuals;
    anchor->update(visuals, false);
    anchor->update(visuals, false);
    anchor->applyBackground();
    EXPECT_EQ(writes.count, 0);

    NativeVisuals softer = visuals;
    softer.intensity = 60;
    softer.colours = NativeColours::depth;
    anchor->update(softer, false);
    EXPECT_EQ(window.palette().color(QPalette::Window), chromeOf(softer, false));
    EXPECT_EQ(writes.count, 1);
}

TEST_F(ChromeAnchorTest, FollowsTheSystemLookAndTheContrastSetting) {
    const NativeVisuals neutral{.highContrast = false, .tintedBackground = false};
    auto* anchor = new ChromeAnchor(window.centralWidget());
    anchor->update(neutral, false);
    // The neutral record on a light system without contrast gives grey 242, and with contrast
    // white.
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(242, 242, 242));

    anchor->update(neutral, true);
    EXPECT_EQ(window.palette().color(QPalette::Window), chromeOf(neutral, false, true));
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(255, 255, 255));

    // The system turns dark: only the background follows, with no other update.
    QApplication::setPalette(systemPalette(true));
    // Delivering the palette change makes the anchor follow the dark system, keeping the contrast
    // flag from its last update.
    QApplication::processEvents();
    EXPECT_EQ(window.palette().color(QPalette::Window), chromeOf(neutral, true, true));

    // A record that asks for the light look ignores the system.
    NativeVisuals light = neutral;
    light.appearance = NativeAppearance::light;
    // An explicit light appearance overrides the dark system palette.
    anchor->update(light, true);
    EXPECT_EQ(window.palette().color(QPalette::Window), chromeOf(light, false, true));
    EXPECT_LT(window.palette().color(QPalette::Base).lightness(), 256);
    EXPECT_GT(window.palette().color(QPalette::Base).lightness(), 128) << "light controls in a light window";
}

TEST(ChromeAnchorPalette, ForcedLookBringsMatchingControlColours) {
    QPalette lightSystem;
    lightSystem.setColor(QPalette::Window, QColor(239, 239, 239));
    const NativeVisuals dark{.appearance = NativeAppearance::dark};
    // A forced dark look on a light system brings dark controls too: white window text, a dark
    // Base and light button text.
    const QPalette p = ChromeAnchor::windowPalette(dark, false, lightSystem);
    EXPECT_EQ(p.color(QPalette::Window), chromeOf(dark, true));
    EXPECT_EQ(p.color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_LT(p.color(QPalette::Base).lightness(), 128);
    EXPECT_GT(p.color(QPalette::ButtonText).lightness(), 128);
}

// Every text and link colour of a window palette reads on its surface (4.5:1), whatever the
// record and whatever the system palette brings, a pure blue link on a dark window included.
TEST(ChromeAnchorPalette, TextAndLinksAreReadableInEveryLook) {
    // A pure blue link on a dark system is the hardest case for link contrast.
    QPalette darkSystemWithBlueLinks = standardLookPalette(true);
    darkSystemWithBlueLinks.setColor(QPalette::Link, QColor(0, 0, 255));
    darkSystemWithBlueLinks.setColor(QPalette::LinkVisited, QColor(0, 0, 255));
    for (const QPalette& system :
         {standardLookPalette(false), standardLookPalette(true), darkSystemWithBlueLinks}) {
        for (const NativeAppearance appearance : allCases<NativeAppearance>()) {
            for (const NativeColours colours : allCases<NativeColours>()) {
                for (const bool highContrast : {false, true}) {
                    const NativeVisuals visuals{
                        .appearance = appearance, .colours = colours, .highContrast = highContrast};
                    // The second argument stays false throughout; high contrast varies only
                    // through the record.
                    const QPalette window = ChromeAnchor::windowPalette(visuals, false, system);
                    EXPECT_GE(weakestTextContrast(window), 4.5)
                        << rawValue(appearance).toStdString() << " " << rawValue(colours).toStdString();
                    EXPECT_GE(paletteContrast(window.color(QPalette::Link), window.color(QPalette::Window)),
                              4.5);
                }
            }
        }
    }
}

// Choosing Dark restyles the whole application: a message box, a menu, a file dialog and the
// tooltips made afterwards are dark and readable; "System" gives everything back.
TEST(ApplicationLookTest, TheRecordsLookReachesEveryWindowAndSystemComesBack) {
    // The system colours are captured before any look exists, for comparison after System is
    // chosen and after the look is destroyed.
    const QColor systemWindow = QApplication::palette().color(QPalette::Window);
    const QColor systemLink = QApplication::palette().color(QPalette::Link);
    const QColor systemTips = QToolTip::palette().color(QPalette::ToolTipBase);
    {
        ApplicationLook look;
        for (const bool dark : {true, false}) {
            const NativeVisuals visuals{.appearance =
                                            dark ? NativeAppearance::dark : NativeAppearance::light};
            // The message box, menu and file dialog are built after apply, so they are created
            // under the applied look.
            look.apply(visuals);
            SCOPED_TRACE(dark ? "dark" : "light");
            QMessageBox box;
            QMenu menu;
            QFileDialog chooser;
            for (QWidget* window : {static_cast<QWidget*>(&box), static_cast<QWidget*>(&menu),
                                    static_cast<QWidget*>(&chooser)}) {
                EXPECT_EQ(systemLooksDark(window->palette()), dark) << window->metaObject()->className();
                EXPECT_GE(weakestTextContrast(window->palette()), 4.5) << window->metaObject()->className();
            }
            EXPECT_EQ(box.palette().color(QPalette::Window), chromeOf(visuals, dark));
            // Tooltip bases are dark exactly when the look is dark.
            EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase).lightness() < 128, dark);
            EXPECT_GE(paletteContrast(QToolTip::palette().color(QPalette::ToolTipText),
                                      QToolTip::palette().color(QPalette::ToolTipBase)),
                      4.5);
        }
        look.apply(NativeVisuals{});
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), systemWindow);
        EXPECT_EQ(QApplication::palette().color(QPalette::Link), systemLink);
        EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), systemTips);

        // Dark is applied again just before the block closes, so the check after it shows the
        // destructor restoring the system colours, not the earlier System record.
        look.apply(NativeVisuals{.appearance = NativeAppearance::dark});
    }
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), systemWindow)
        << "the look ends with its owner";
}

TEST(VellMarkTest, BrandImageOrDrawnMarkAtTheSameSize) {
    VellMark brand(42);
    EXPECT_TRUE(brand.showsBrandImage()) << VellMark::brandImagePath().toStdString();
    // A path that does not exist makes the mark fall back to drawing, at the same 42 by 42 size.
    VellMark drawn(42, QStringLiteral("/nonexistent/plotmere.png"));
    EXPECT_FALSE(drawn.showsBrandImage());
    EXPECT_EQ(brand.size(), QSize(42, 42));
    EXPECT_EQ(drawn.size(), brand.size());

    QPalette palette = drawn.palette();
    palette.setColor(QPalette::WindowText, QColor(200, 10, 10));
    palette.setColor(QPalette::Window, QColor(255, 255, 255));
    drawn.setPalette(palette);
    // The drawn mark's cells use WindowText and the gap between them shows Window, which is what
    // the pixels at (10, 10) and (21, 10) check.
    drawn.setAutoFillBackground(true);
    const QImage image = drawn.grab().toImage();
    EXPECT_EQ(image.pixelColor(10, 10), QColor(200, 10, 10)) << "inside the first cell";
    EXPECT_EQ(image.pixelColor(21, 10), QColor(255, 255, 255)) << "the gap between cells";

    const QImage branded = brand.grab().toImage();
    // Comparing rgb() leaves alpha out; (21, 21) is the centre of the 42-pixel image.
    EXPECT_EQ(branded.pixelColor(21, 21).rgb(), QColor(0, 63, 113).rgb()) << "the image's centre";
    EXPECT_FALSE(VellMark::brandIcon().isNull());
}

// Start-up decodes the brand image on a helper thread while the interface thread builds marks,
// which may ask for another image meanwhile: each mark still shows its own image.
TEST(VellMarkTest, ImagesReadAheadOnAnotherThreadAreTheOnesMarksShow) {
    const QString brandPath = VellMark::brandImagePath();
    const QString missing = QStringLiteral("/nonexistent/plotmere.png");
    // The helper thread alternates read-aheads of the brand and the missing path while the main
    // thread builds marks for both, so a mark must never show an image read for the other path.
    std::thread helper([&] {
        for (int i = 0; i < 20; ++i) {
            VellMark::readAhead(i % 2 == 0 ? brandPath : missing);
        }
    });
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(VellMark(22, brandPath).showsBrandImage());
        EXPECT_FALSE(VellMark(22, missing).showsBrandImage());
    }
    // Joined before the last read-ahead, so the final mark follows the read-ahead that completed
    // last.
    helper.join();
    VellMark::readAhead(brandPath);
    EXPECT_EQ(VellMark(42).grab().toImage().pixelColor(21, 21).rgb(), QColor(0, 63, 113).rgb());
}

TEST(VellMarkTest, HiddenFromAssistiveTools) {
    VellMark mark(42);
    // An interface still exists; it reports the mark as invisible, with an empty name.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&mark);
    ASSERT_NE(accessible, nullptr);
    EXPECT_TRUE(accessible->state().invisible);
    EXPECT_TRUE(accessible->text(QAccessible::Name).isEmpty());
}

}  // namespace
