// The main window's content against a model on a scripted session: what each control shows and
// allows in each state, the footer texts, the density sizes, and the rendered window.

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <vector>

#include "EntryList/entrylistview.h"
#include "EntryList/listedentriesmodel.h"
#include "EntryList/listedentriesview.h"
#include "KindLegend/kindlegend.h"
#include "NativeApp/browsebutton.h"
#include "NativeApp/elidedlabel.h"
#include "NativeApp/folderbar.h"
#include "NativeApp/folderfield.h"
#include "NativeApp/nativefooter.h"
#include "NativeApp/nativetoolbar.h"
#include "NativeApp/scanbutton.h"
#include "NativeApp/sizemetricswitch.h"
#include "NativeApp/spinner.h"
#include "Search/searchpanel.h"
#include "StorageMap/storagemapview.h"
#include "accessible_names.h"
#include "contentfixture.h"

namespace {

using namespace plotmere::testing;

class NativeContentTest : public ContentFixture {
protected:
    // The accessors dereference the content's parts without a null check, so every test relies on
    // the fixture's content having built its folder bar, toolbar and footer.
    FolderBar& bar() const { return *content->folderBar(); }
    NativeToolbar& toolbar() const { return *content->toolbar(); }
    NativeFooter& footer() const { return *content->footer(); }
    // isVisibleTo asks whether the widget would be visible if the content were shown. It therefore
    // works while the content itself is never put on screen, and it is false when the widget or
    // any ancestor below the content is hidden.
    bool shown(QWidget* widget) const { return widget->isVisibleTo(content.get()); }
};

// These are the defaults of a fresh fixture, checked before anything is scanned or typed.
TEST_F(NativeContentTest, beforeTheFirstScanOnlyScanningIsOffered) {
    EXPECT_EQ(footer().viewedLabel()->fullText(), QStringLiteral("Ready to scan"));
    EXPECT_EQ(footer().messageLabel()->fullText(), model->message());
    EXPECT_EQ(footer().selectionLabel()->fullText(),
              QStringLiteral("Click to select · double-click a folder to zoom"));
    EXPECT_FALSE(toolbar().upAction()->isEnabled());
    EXPECT_FALSE(toolbar().fullAction()->isEnabled());
    EXPECT_TRUE(bar().browseButton()->isEnabled());
    EXPECT_EQ(bar().scanButton()->text(), QStringLiteral("Scan"));
    EXPECT_EQ(bar().field()->placeholderText(), QStringLiteral("Folder or volume"));

    // Scan follows the field: disabled when it is empty, enabled once a path is typed.
    model->setPath(QString());
    // The field mirrors the model's path, so clearing the path in the model is enough to empty the
    // field and turn Scan off.
    EXPECT_TRUE(bar().field()->text().isEmpty());
    EXPECT_FALSE(bar().scanButton()->isEnabled());
    // keyClicks sends one key event per character, so the model's path is updated by ordinary
    // typed edits, not by a programmatic setText.
    QTest::keyClicks(bar().field(), qs(root));
    EXPECT_EQ(model->path(), qs(root)) << "typing goes straight into the model";
    EXPECT_TRUE(bar().scanButton()->isEnabled());
}

TEST_F(NativeContentTest, returnInTheFieldScansAndTheScanButtonCancelsWhileRunning) {
    model->setPath(QString());
    QTest::keyClicks(bar().field(), qs(root));
    // Return in the field starts the scan itself, with no click on Scan; the assertion that
    // follows depends on this.
    QTest::keyClick(bar().field(), Qt::Key_Return);
    ASSERT_TRUE(model->running()) << "Return starts the scan";

    // While it runs: Cancel, still enabled with an empty field; Browse off; the footer spins.
    EXPECT_EQ(bar().scanButton()->text(), QStringLiteral("Cancel"));
    // Emptying the path while the scan runs shows that Cancel does not follow the field the way
    // Scan does.
    model->setPath(QString());
    EXPECT_TRUE(bar().scanButton()->isEnabled());
    EXPECT_FALSE(bar().browseButton()->isEnabled());
    EXPECT_TRUE(shown(footer().spinner()));
    model->setPath(qs(root));

    // The test stops here if the scan never settles, because every later check expects the idle
    // state.
    ASSERT_TRUE(settles());
    EXPECT_EQ(bar().scanButton()->text(), QStringLiteral("Scan"));
    EXPECT_TRUE(bar().browseButton()->isEnabled());
    EXPECT_FALSE(shown(footer().spinner()));
    EXPECT_EQ(footer().messageLabel()->fullText(), model->message());
}

// Voice control and automation set the field's text through the accessibility interface, which
// is no typed edit; the folder shown is still the folder scanned.
TEST_F(NativeContentTest, textSetByAnAssistiveToolIsWhatScanScans) {
    FolderField* field = bar().field();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
    // The check is an ASSERT because the next statement dereferences both interfaces.
    ASSERT_TRUE(accessible && accessible->editableTextInterface() && accessible->textInterface());
    // Replacing from 0 to the current character count swaps the whole text in one accessibility
    // call, with no key events, which is what an assistive tool does.
    accessible->editableTextInterface()->replaceText(0, accessible->textInterface()->characterCount(),
                                                     qs(docs));
    ASSERT_EQ(field->text(), qs(docs));
    EXPECT_EQ(model->path(), qs(docs));
    // The click scans whatever path the model holds; the comparison of rootPath with docs shows it
    // got the assistive text.
    bar().scanButton()->click();
    ASSERT_TRUE(model->running());
    ASSERT_TRUE(settles());
    EXPECT_EQ(model->frame().rootPath.toStdString(), docs);

    // A folder whose name is not UTF-8 is shown as text; the field echoing it back keeps the bytes.
    const QByteArray notUtf8 = QByteArray::fromStdString(tree.mkdir("root/odd \xff"));
    // decodeName turns the bytes into text the way Qt decodes local file names, and the URL is
    // built from that text.
    model->chooseFolder(QUrl::fromLocalFile(QFile::decodeName(notUtf8)));
    EXPECT_EQ(field->text(), QFile::decodeName(notUtf8));
    // location() keeps raw bytes, so this check compares the original name byte for byte rather
    // than a re-encoded copy.
    EXPECT_EQ(model->location(), notUtf8);
}

// Browse… opens the chooser window-modal to the active window, at the model's location, and a
// confirmed folder becomes the model's chosen one; nothing blocks meanwhile.
TEST_F(NativeContentTest, browseOpensAWindowModalChooserWithoutBlocking) {
    // WA_DontShowOnScreen lets the content be shown, so it can become the active window that the
    // chooser is modal to, without appearing on the display.
    content->setAttribute(Qt::WA_DontShowOnScreen);
    content->show();
    QApplication::setActiveWindow(content.get());
    model->setPath(qs(root));
    bar().browseButton()->click();
    // findChild on the content finds the dialog only because Browse parents it to the content.
    QFileDialog* dialog = content->findChild<QFileDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose a folder or volume"));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Choose"));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    // Passing the directory through QDir::absolutePath normalises it before comparing it with
    // root.
    EXPECT_EQ(QDir(dialog->directory()).absolutePath(), qs(root));

    dialog->selectFile(qs(docs));
    // accept is invoked by name, as pressing Choose would, because the chooser is still open and
    // nothing has blocked waiting on it.
    ASSERT_TRUE(QMetaObject::invokeMethod(dialog, "accept"));
    EXPECT_EQ(model->path(), qs(docs));
    EXPECT_TRUE(model->rememberedFolder());
    EXPECT_FALSE(model->running()) << "choosing never scans";

    // The chooser's text has lost the bytes of a name that is not UTF-8; the folder is still
    // accepted, by its bytes.
    const QByteArray oddName = QByteArray::fromStdString(tree.mkdir("odd \xff"));
    // Running pending deferred deletions means a chooser queued for deletion after the first
    // accept cannot be the one findChild returns next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // browse() is called directly here, not through the button, to open a second chooser.
    content->browse();
    auto* chooser = content->findChild<QFileDialog*>();
    ASSERT_NE(chooser, nullptr);
    // The chooser is pointed at the tree's root, where the name that is not UTF-8 was just made.
    chooser->setDirectory(QString::fromStdString(tree.root()));
    chooser->selectFile(QFile::decodeName(oddName));
    ASSERT_TRUE(QMetaObject::invokeMethod(chooser, "accept"));
    // Once accepted, the chooser is no longer visible; a chooser that refused the selection would
    // still be showing.
    EXPECT_FALSE(chooser->isVisible()) << "accepted, not refused as a folder that does not exist";
    EXPECT_EQ(model->location(), oddName);
    EXPECT_EQ(model->path(), QFile::decodeName(oddName));
}

// Every control a screen reader can reach in the window has a name.
TEST_F(NativeContentTest, everyControlHasAName) {
    // Scanning to the end first populates the map and the footer, so their controls are part of
    // the tree that gets walked.
    scanToEnd();
    // unnamedControls walks the accessible tree from the content. An empty list passes, and
    // otherwise the joined list becomes the failure message.
    const QStringList unnamed = unnamedControls(QAccessible::queryAccessibleInterface(content.get()));
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char('\n')).toStdString();
}

// Browse… keeps room between its icon and its text and between its text and its edge, at
// both densities.
TEST_F(NativeContentTest, browseKeepsItsIconAndTextApart) {
    // allCases yields every density, so a density added later is checked as well.
    for (const NativeDensity density : allCases<NativeDensity>()) {
        NativeVisuals visuals = model->visuals();
        visuals.density = density;
        model->setVisuals(visuals);
        // grab() renders the content, which applies the pending layout after the density change,
        // so the geometries read below are current.
        content->grab();
        BrowseButton* browse = bar().browseButton();
        // The text is measured with the button's own font, the same one it paints with.
        const int textWidth = browse->fontMetrics().horizontalAdvance(browse->text());
        SCOPED_TRACE(rawValue(density).toStdString());
        EXPECT_GE(browse->width(), browse->sizeHint().width());
        // QRect::right() is left + width − 1, so the −1 counts only the pixels strictly between
        // the two. For example, an icon ending at x 23 and text starting at x 30 leave a gap of 6.
        EXPECT_GE(browse->textRect().left() - browse->iconRect().right() - 1, BrowseButton::iconGap);
        EXPECT_GE(browse->iconRect().left(), BrowseButton::sidePadding);
        // The whole text, not an elided one, must end at least sidePadding pixels before the right
        // edge.
        EXPECT_LE(browse->textRect().left() + textWidth, browse->width() - BrowseButton::sidePadding)
            << "the text ends before the edge, whole";
    }
}

TEST_F(NativeContentTest, buttonsTakeFocusFromTheKeyboardOnly) {
    content->setAttribute(Qt::WA_DontShowOnScreen);
    content->show();
    QApplication::setActiveWindow(content.get());
    FolderField* field = bar().field();
    field->setFocus(Qt::OtherFocusReason);
    // Posted events are flushed so the focus change reaches the field before the check.
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(field->hasFocus()) << "the offscreen window takes focus";

    // A real mouse click is used, not click(), so that any focus change a press would make
    // actually happens.
    QTest::mouseClick(bar().scanButton(), Qt::LeftButton);
    ASSERT_TRUE(model->running()) << "the click scans";
    EXPECT_FALSE(bar().scanButton()->hasFocus()) << "no focus ring after a click";
    EXPECT_TRUE(field->hasFocus());
    ASSERT_TRUE(settles());

    // Tab order runs field, then Browse, then Scan, so keyboard focus still reaches the buttons
    // that a click does not focus.
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_TRUE(bar().browseButton()->hasFocus());
    QTest::keyClick(bar().browseButton(), Qt::Key_Tab);
    EXPECT_TRUE(bar().scanButton()->hasFocus()) << "Tab still reaches the buttons";
}

TEST_F(NativeContentTest, footerNamesTheViewedFolderAndTheSelection) {
    scanToEnd();
    const CoreFrame& frame = model->frame();
    // The viewed line is the frame's size text, an en dash with spaces, and the scanned root path.
    EXPECT_EQ(footer().viewedLabel()->fullText(), frame.size + QStringLiteral(" – ") + qs(root));
    // With nothing selected, the label's accessible value carries the placeholder.
    EXPECT_EQ(footer().selectionLabel()->accessibleValue(), QStringLiteral("No entry selected"));

    const CoreEntry file = entry(big);
    // Selecting by the entry's trail changes only the selection; the view stays at the root.
    ASSERT_TRUE(model->navigate(CoreNavigation::select, file.trail));
    EXPECT_EQ(footer().selectionLabel()->fullText(), file.label());
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(footer().selectionLabel());
    ASSERT_NE(accessible, nullptr);
    // The accessible name stays fixed while the value carries the selected entry's label.
    EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Selected entry"));
    EXPECT_EQ(accessible->text(QAccessible::Value), file.label());

    // Up at the root is off, Full is on; inside a folder Up comes on; Full there goes back.
    EXPECT_FALSE(toolbar().upAction()->isEnabled());
    EXPECT_TRUE(toolbar().fullAction()->isEnabled());
    // Opening docs zooms the view into that folder, which leaves the root and so enables Up.
    ASSERT_TRUE(model->navigate(CoreNavigation::open, entry(docs).trail));
    EXPECT_TRUE(toolbar().upAction()->isEnabled());
    // Full returns to the scanned root, so the frame's path is root again and Up turns off.
    toolbar().fullAction()->trigger();
    EXPECT_EQ(model->frame().path, qs(root));
    EXPECT_FALSE(toolbar().upAction()->isEnabled());
}

TEST_F(NativeContentTest, longPathsAreShortenedInTheMiddle) {
    ElidedLabel label;
    // The path is 27 characters of head, 40 of x, and a 12-character tail, 79 in all.
    const QString path = QStringLiteral("/srv/beginning-of-the-path/") + QString(40, QLatin1Char('x')) +
                         QStringLiteral("/the-end.bin");
    label.setFullText(path);
    label.resize(220, 20);
    label.grab();  // delivers the resize to the never-shown label, as rendering does
    EXPECT_TRUE(label.text().startsWith(QStringLiteral("/srv/"))) << label.text().toStdString();
    EXPECT_TRUE(label.text().endsWith(QStringLiteral("end.bin"))) << label.text().toStdString();
    // U+2026 is the horizontal ellipsis. Its presence, with both ends kept, shows the cut was made
    // in the middle.
    EXPECT_TRUE(label.text().contains(QChar(0x2026))) << label.text().toStdString();
    // At 2000 pixels the whole path fits, so the label shows it unchanged and no ellipsis is left
    // over from the narrower width.
    label.resize(2000, 20);
    label.grab();
    EXPECT_EQ(label.text(), path);
}

// A text in parts: as the width shrinks the path gives way first, then the date, and the
// figures (the size and the change) stay whole while they fit at all.
TEST_F(NativeContentTest, theFolderLineShortensThePathBeforeItsFigures) {
    ElidedLabel label;
    const ElidedLabel::Parts parts{
        QStringLiteral("12.3 GiB – "), QStringLiteral("/srv/a-rather-long-folder/with/many/levels/inside/it"),
        QStringLiteral(" · +3.2 GiB"), QStringLiteral(" since 13 Dec 2026, 09:14")};
    label.setParts(parts);
    // fullText is the four parts joined in order: head, shortened, tail, optional.
    EXPECT_EQ(label.fullText(), parts.head + parts.shortened + parts.tail + parts.optional);
    const QFontMetrics metrics(label.font());
    // Each width allows 4 pixels of slack over the bare text advance.
    const auto width = [&](const QString& text) { return metrics.horizontalAdvance(text) + 4; };
    struct Row {
        int width;
        bool path;  // whole
        bool since;
    };
    // Row one is 10 pixels wider than the whole text, so nothing gives way. Row two is sized for a
    // shortened path with the date kept. Row three fits head, ellipsis and tail plus 2 pixels, too
    // narrow for the date part. The string in row two only sets a width budget; it is not compared
    // with the text shown.
    const Row rows[] = {
        {width(label.fullText()) + 10, true, true},
        {width(parts.head + QStringLiteral("/srv/a-ra…it") + parts.tail + parts.optional), false, true},
        {width(parts.head + QStringLiteral("…") + parts.tail) + 2, false, false},
    };
    for (const Row& row : rows) {
        label.resize(row.width, 20);
        label.grab();
        const QString shown = label.text();
        EXPECT_TRUE(shown.startsWith(parts.head)) << shown.toStdString();
        EXPECT_EQ(shown.contains(parts.shortened), row.path) << shown.toStdString();
        EXPECT_TRUE(shown.contains(parts.tail)) << shown.toStdString();
        EXPECT_EQ(shown.endsWith(parts.optional), row.since) << shown.toStdString();
        // The text shown must fit the row's width when measured with the same metrics.
        EXPECT_LE(metrics.horizontalAdvance(shown), row.width) << shown.toStdString();
    }
}

// In a small window with the list beside the map, a legend of many kinds stays within its
// share of the height: one line of whole entries and a button that opens all of them. In a
// large window every entry is on the legend.
TEST_F(NativeContentTest, aLegendOfManyKindsFitsASmallWindow) {
    // Seven files with different extensions, each 5000 bytes, give the legend at least seven
    // kinds; the check on total confirms this.
    for (const char* name : {"root/p.png", "root/m.mp4", "root/s.mp3", "root/d.pdf", "root/c.cpp",
                             "root/x.deb", "root/cache.log"}) {
        tree.file(name, 5000);
    }
    scanToEnd();
    // The list beside the map and colouring by kind are both needed for the legend to appear.
    model->setListShown(true);
    model->setTileColouring(TileColouring::kind);
    // makeOffscreen builds a second content on the same model at a fixed size, separate from the
    // fixture's content.
    const auto small = NativeContent::makeOffscreen(*model, QSize(650, 420));
    KindLegend& legend = *small->legend();
    ASSERT_TRUE(legend.isVisibleTo(small.get()));
    const int total = int(legend.texts().size());
    ASSERT_GE(total, 7);
    // Integer division: the legend may take no more than the window height divided by legendShare.
    EXPECT_LE(legend.height(), small->height() / NativeContent::legendShare);
    EXPECT_LT(legend.shownCount(), total);
    QToolButton* more = legend.moreButton();
    ASSERT_TRUE(more->isVisibleTo(&legend));
    // With no entry on the line, the button reads "Legend (N)". Otherwise it counts the hidden
    // entries: 7 kinds with 3 shown gives "+4 more".
    const QString expected =
        legend.shownCount() == 0
            ? QString(QStringLiteral("Legend (") + QString::number(total) + u')')
            : QString(QStringLiteral("+") + QString::number(total - legend.shownCount()) +
                      QStringLiteral(" more"));
    EXPECT_EQ(more->text(), expected);
    // The button must lie wholly inside the legend, not past its right edge; the failure message
    // prints its x and the legend's width.
    EXPECT_TRUE(legend.rect().contains(more->geometry())) << more->geometry().x() << " " << legend.width();
    more->click();
    // Clicking the button opens a menu owned by the legend, and it lists every kind in legend
    // order, including the ones already on the line.
    auto* menu = legend.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    QStringList listed;
    for (const QAction* action : menu->actions()) {
        listed << action->text();
    }
    EXPECT_EQ(listed, legend.texts());
    // The menu is closed before the large window is built.
    menu->close();

    // At 1600×1000 every kind fits, so all are shown and the button stays hidden.
    const auto large = NativeContent::makeOffscreen(*model, QSize(1600, 1000));
    EXPECT_EQ(large->legend()->shownCount(), total);
    EXPECT_FALSE(large->legend()->moreButton()->isVisibleTo(large->legend()));
}

TEST_F(NativeContentTest, sizeMetricSwitchFollowsAndSetsTheModel) {
    SizeMetricSwitch& metric = *toolbar().sizeMetric();
    EXPECT_FALSE(metric.apparent());
    // A click on a segment writes the metric to the model, and setting the model moves the checked
    // segment back, so the link runs both ways.
    metric.apparentSegment()->click();
    EXPECT_TRUE(model->apparent());
    model->setApparent(false);
    EXPECT_TRUE(metric.allocatedSegment()->isChecked());
}

TEST_F(NativeContentTest, densityChangesOnlyTheFolderBar) {
    struct Case {
        NativeDensity density;
        int rowHeight;
        int controlHeight;
    };
    // The toolbar's height before any density change is the baseline it must keep.
    const int toolbarHeight = toolbar().height();
    for (const Case& c : {Case{NativeDensity::comfortable, 40, 36}, Case{NativeDensity::compact, 30, 28}}) {
        NativeVisuals visuals = model->visuals();
        visuals.density = c.density;
        model->setVisuals(visuals);
        // Activating the layout applies the new sizes at once, without showing or grabbing the
        // content.
        content->layout()->activate();
        // The bar is its row height plus 16: 40 gives 56 when comfortable, and 30 gives 46 when
        // compact.
        EXPECT_EQ(bar().height(), c.rowHeight + 16);
        EXPECT_EQ(bar().field()->height(), c.controlHeight);
        EXPECT_EQ(bar().scanButton()->height(), c.controlHeight);
        // Scan keeps its fixed width whatever the density, so only its height changes.
        EXPECT_EQ(bar().scanButton()->width(), ScanButton::buttonWidth);
        EXPECT_EQ(toolbar().height(), toolbarHeight);
    }
}

TEST(ScanButtonText, blackOrWhiteWhicheverReadsBetterOnTheAccent) {
    struct Case {
        NativeRGB accent;
        NativeRGB text;
    };
    // White and the yellow accent get black text; the dark blue accent and black get white text.
    for (const Case& c : {Case{{255, 255, 255}, NativeRGB::black()}, Case{{255, 214, 10}, NativeRGB::black()},
                          Case{{0, 63, 113}, NativeRGB::white()}, Case{{0, 0, 0}, NativeRGB::white()}}) {
        EXPECT_EQ(ScanButton::textColour(c.accent), c.text)
            << c.accent.r << "," << c.accent.g << "," << c.accent.b;
    }
}

// Renders the content as the self-check does and looks for the accent fill of Scan.
TEST_F(NativeContentTest, renderedWindowShowsEveryPartInEachLookAndSize) {
    scanToEnd();
    struct Case {
        NativeAppearance appearance;
        QSize size;
    };
    // Both looks are checked at the large size, and the light look again at a small size.
    for (const Case& c :
         {Case{NativeAppearance::light, {1150, 750}}, Case{NativeAppearance::dark, {1150, 750}},
          Case{NativeAppearance::light, {650, 400}}}) {
        NativeVisuals visuals = model->visuals();
        visuals.appearance = c.appearance;
        model->setVisuals(visuals);
        auto rendered = NativeContent::makeOffscreen(*model, c.size);
        // The palette the rendered content must use is built the same way, with the dark flag set
        // only for the dark look.
        const NativePalette colours = NativePalette::make(visuals, c.appearance == NativeAppearance::dark);
        EXPECT_EQ(rendered->colours(), colours);
        const QImage image = rendered->grab().toImage();
        ASSERT_EQ(image.size(), c.size);

        FolderBar& folderBar = *rendered->folderBar();
        // The button's geometry is relative to the folder bar, so shifting it by the bar's
        // position gives the rendered content's coordinates.
        const QRect scan = folderBar.scanButton()->geometry().translated(folderBar.pos());
        EXPECT_TRUE(QRect(QPoint(), c.size).contains(scan));
        // A pixel 4 pixels in from Scan's left edge, at mid-height, must carry the accent colour.
        EXPECT_EQ(QColor(image.pixel(scan.left() + 4, scan.center().y())), colours.accent.color())
            << "Scan is visibly painted in the header";
        // A pixel 2 pixels inside the bar's top-left corner must be the chrome colour.
        EXPECT_EQ(QColor(image.pixel(2, folderBar.y() + 2)), colours.chrome.color());
        // The map sits in a column beside the list: measured in the content's coordinates.
        const QRect map(rendered->map()->mapTo(rendered.get(), QPoint(0, 0)), rendered->map()->size());
        EXPECT_GT(map.height(), 100);
        EXPECT_GE(map.left(), 8);
        // Because right() is width − 1 past left, right ≤ width − 9 leaves 8 free pixels. At 1150
        // wide, columns 1142 to 1149 stay clear.
        EXPECT_LE(map.right(), c.size.width() - 9);
        EXPECT_GT(rendered->footer()->y(), map.bottom());
        for (const CoreTile& tile : model->frame().tiles) {
            EXPECT_TRUE(
                QRectF(QPointF(), QSizeF(map.size())).adjusted(-0.5, -0.5, 0.5, 0.5).contains(tile.rect()))
                << "tile outside the map";
        }
    }
}

// The toolbar's drawn stand-ins (used when the icon theme has none) take the text colour: they
// are made once for the first look and again whenever a look changes that colour.
TEST_F(NativeContentTest, toolbarStandInIconsFollowTheTextColourOfEachLook) {
    // A theme icon would be used instead of the drawn one, and its colour need not follow the
    // look.
    if (QIcon::hasThemeIcon(QStringLiteral("go-up"))) {
        GTEST_SKIP() << "the icon theme has its own icon";
    }
    // The ink is the first fully opaque pixel, scanning row by row, in a 24×24 pixmap of the Up
    // icon. It is an invalid QColor if no pixel is opaque.
    const auto ink = [this] {
        const QImage image = toolbar().upAction()->icon().pixmap(24, 24).toImage();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) == 255) {
                    return QColor(image.pixel(x, y));
                }
            }
        }
        return QColor();
    };
    std::vector<QColor> inks;
    // Going back to dark after light checks that the icons are remade on every change of colour,
    // not only for the first look.
    for (const NativeAppearance appearance :
         {NativeAppearance::dark, NativeAppearance::light, NativeAppearance::dark}) {
        NativeVisuals visuals = model->visuals();
        visuals.appearance = appearance;
        model->setVisuals(visuals);
        inks.push_back(ink());
        EXPECT_EQ(inks.back(), toolbar().palette().color(QPalette::WindowText))
            << "after switching to " << (appearance == NativeAppearance::dark ? "dark" : "light");
    }
    // Without this check, equal text colours in both looks would let the loop pass even if the
    // icons never changed.
    EXPECT_NE(inks[0], inks[1]) << "the looks differ in text colour";
}

TEST_F(NativeContentTest, typingSearchesAndEscapeEndsTheSearchAndFocusesTheMap) {
    scanToEnd();
    // The message after the scan is kept so the test can show that ending the search restores it.
    const QString scanned = model->message();
    EXPECT_FALSE(shown(content->searchResults()));
    // Each typed character updates the model's pattern at once; no Return is needed to search.
    QTest::keyClicks(content->searchField(), QStringLiteral(".txt"));
    EXPECT_EQ(model->searchPattern(), QStringLiteral(".txt"));
    ASSERT_TRUE(shown(content->searchResults()));
    // The message counts the matches and appends the result's size text after a middle dot.
    EXPECT_EQ(model->message(), QString(QStringLiteral("3 matches · ") + model->searchResult()->size));
    ListedEntriesModel& results = *content->searchResults()->list()->entries();
    ASSERT_EQ(results.rowCount(), 3);
    // The results list is checked through its path column: the first of the three rows is odd.
    EXPECT_EQ(results.data(results.index(0, ListedEntriesModel::path)).toString(), qs(odd));

    // The spy counts emissions of dismissed, which must happen exactly once for one Escape.
    QSignalSpy dismissed(content->searchField(), &SearchField::dismissed);
    // A single Escape emits dismissed, clears both the field and the model's pattern, hides the
    // results, and brings back the scanned message.
    QTest::keyClick(content->searchField(), Qt::Key_Escape);
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_TRUE(content->searchField()->text().isEmpty());
    EXPECT_TRUE(model->searchPattern().isEmpty());
    EXPECT_FALSE(shown(content->searchResults()));
    EXPECT_EQ(model->message(), scanned);
}

TEST_F(NativeContentTest, theListAndTheLegendAppearWhenAsked) {
    scanToEnd();
    EXPECT_FALSE(shown(content->entryList()));
    EXPECT_FALSE(shown(content->legend()));
    model->setListShown(true);
    ASSERT_TRUE(shown(content->entryList()));
    // The list opens with three rows for the scanned tree.
    EXPECT_EQ(content->entryList()->model()->rowCount(), 3);

    model->setTileColouring(TileColouring::kind);
    // The colouring set on the model reaches the map, and kind colouring is what brings the legend
    // up.
    EXPECT_EQ(content->map()->tileColouring(), TileColouring::kind);
    ASSERT_TRUE(shown(content->legend()));
    const QStringList texts = content->legend()->texts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.first().startsWith(QStringLiteral("Binaries and libraries ")))
        << texts.join(u'|').toStdString();
    // Switching back to depth colouring hides the legend again.
    model->setTileColouring(TileColouring::depth);
    EXPECT_FALSE(shown(content->legend()));

    // The naming check is repeated after the list and the legend have been shown, so their
    // controls are covered too.
    const QStringList unnamed = unnamedControls(QAccessible::queryAccessibleInterface(content.get()));
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char('\n')).toStdString();
}

// Comparing: the toolbar's Compare menu follows the model, the legend becomes the map of
// change's, the footer names the viewed folder's change, and all of it goes when comparing stops.
TEST_F(NativeContentTest, comparingShowsTheLegendOfChangeAndTheFolderChange) {
    QToolButton* compare = content->toolbar()->compareButton();
    EXPECT_FALSE(compare->isEnabled()) << "nothing to compare before a map";
    scanToEnd();
    ASSERT_TRUE(compare->isEnabled());
    EXPECT_TRUE(content->toolbar()->compareWithAction()->isEnabled());
    EXPECT_FALSE(content->toolbar()->stopComparingAction()->isEnabled());
    EXPECT_FALSE(content->toolbar()->biggestChangesAction()->isEnabled());

    // inForce decides whether the scripted session reports a comparison. It is set after
    // compareWith and cleared when the model stops comparing.
    bool inForce = false;
    session.onCompareStart = [](const QByteArray&) { return true; };
    session.onCompareStop = [&] { inForce = false; };
    // Every job query answers with a compare job that has succeeded.
    session.onJob = [] {
        return CoreDecoded<CoreJob>(CoreJob{CoreJob::Kind::compare, false, CoreJob::Outcome::succeeded, {}});
    };
    // The comparison is tied to the model's current snapshot revision, and it exists only while
    // inForce is true.
    session.onComparison = [&] {
        const ComparisonSummary summary{1, 2, 1, QStringLiteral("+1 B"), 1, 0, 0};
        return CoreDecoded<std::optional<CoreComparison>>(
            inForce ? std::optional<CoreComparison>(
                          CoreComparison{model->snapshotRevision(),
                                         {QStringLiteral("/h/a.json"), qs(root), {}, {}},
                                         summary,
                                         summary})
                    : std::nullopt);
    };
    // The fixture's frame handler is kept so the wrapper can delegate to it.
    auto frames = session.onFrame;
    // The wrapper adds a grown change only to frames requested with FrameOption::change. Failed
    // answers and other requests pass through untouched.
    session.onFrame = [frames](const FrameRequest& request) {
        auto answer = frames(request);
        if (!answer || !(request.options & FrameOption::change)) {
            return answer;
        }
        CoreFrame frame = std::move(answer).value();
        frame.change = CoreChange{CoreChange::Status::grown, 1, 2, 1, QStringLiteral("+2.0 KiB")};
        return CoreDecoded<CoreFrame>(std::move(frame));
    };
    model->compareWith("/h/a.json");
    // The comparison is switched on between compareWith and poll, so the model finds it only when
    // it polls.
    inForce = true;
    model->poll();
    ASSERT_TRUE(model->comparing());
    EXPECT_EQ(content->map()->tileColouring(), TileColouring::change);
    ASSERT_TRUE(shown(content->legend()));
    EXPECT_EQ(content->legend()->texts(), (QStringList{QStringLiteral("Shrunk"), QStringLiteral("Unchanged"),
                                                       QStringLiteral("Grown"), QStringLiteral("New")}));
    // The viewed line ends with the frame's change text and the compared file's name, not its full
    // path.
    EXPECT_TRUE(content->footer()->viewedLabel()->fullText().endsWith(u" · +2.0 KiB since a.json"))
        << content->footer()->viewedLabel()->fullText().toStdString();
    EXPECT_TRUE(content->toolbar()->stopComparingAction()->isEnabled());
    EXPECT_TRUE(content->toolbar()->biggestChangesAction()->isEnabled());

    // Stopping calls onCompareStop, which clears inForce, so later comparison queries return none.
    content->toolbar()->stopComparingAction()->trigger();
    EXPECT_FALSE(model->comparing());
    EXPECT_EQ(content->map()->tileColouring(), TileColouring::depth);
    EXPECT_FALSE(shown(content->legend()));
    EXPECT_FALSE(content->footer()->viewedLabel()->fullText().contains(u"since"));
}

}  // namespace
