// What a screen reader can do in the window does what the mouse and keyboard do: every action
// of every segmented option applies the option, the Settings window is a named window that
// Escape closes, Tab reaches the toolbar, and Escape in the search results ends the search.

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <vector>

#include "Appearance/segmentedcontrol.h"
#include "EntryList/listedentriesview.h"
#include "NativeApp/folderbar.h"
#include "NativeApp/folderfield.h"
#include "NativeApp/nativetoolbar.h"
#include "NativeApp/sizemetricswitch.h"
#include "Search/searchpanel.h"
#include "Settings/settingswindow.h"
#include "contentfixture.h"

namespace {

using namespace plotmere::testing;

class AssistiveActionsTest : public ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        settings = std::make_unique<SettingsWindow>(model.get());
    }
    void TearDown() override {
        settings.reset();
        ContentFixture::TearDown();
    }

    std::unique_ptr<SettingsWindow> settings;
};

// Every segmented option, by every action its accessible button offers ("Toggle", and "Press"
// where offered): the option is applied (the look the window paints in, the measure of the
// sizes), not only marked as chosen.
TEST_F(AssistiveActionsTest, EveryActionOnASegmentedOptionAppliesIt) {
    scanToEnd();
    auto* appearance = settings->findChild<SegmentedControl*>(QStringLiteral("appearancePicker"));
    ASSERT_NE(appearance, nullptr);
    SegmentedControl* metric = content->toolbar()->sizeMetric()->segments();
    const auto look = [&](NativeAppearance chosen) {
        return [this, chosen] {
            // The window paints in the chosen look, not merely the picker showing it.
            const bool dark = looksDarkNow(chosen);
            return model->visuals().appearance == chosen &&
                   content->colours() == NativePalette::make(model->visuals(), dark) &&
                   settings->currentPalette() == NativePalette::make(model->visuals(), dark);
        };
    };
    const auto elsewhere = [&](NativeAppearance chosen) {
        return [this, chosen] {
            NativeVisuals visuals = model->visuals();
            visuals.appearance =
                chosen == NativeAppearance::dark ? NativeAppearance::light : NativeAppearance::dark;
            model->setVisuals(visuals);
        };
    };
    struct Row {
        const char* option;
        SegmentedControl* control;
        int segment;
        std::function<void()> startElsewhere;
        std::function<bool()> applied;
    };
    const std::vector<Row> rows{
        {"Appearance: System", appearance, 0, elsewhere(NativeAppearance::system),
         look(NativeAppearance::system)},
        {"Appearance: Light", appearance, 1, elsewhere(NativeAppearance::light),
         look(NativeAppearance::light)},
        {"Appearance: Dark", appearance, 2, elsewhere(NativeAppearance::dark), look(NativeAppearance::dark)},
        {"Size metric: Allocated", metric, 0, [&] { model->setApparent(true); },
         [&] { return !model->apparent(); }},
        {"Size metric: Apparent", metric, 1, [&] { model->setApparent(false); },
         [&] { return model->apparent(); }},
    };
    // Every segmented control of the window and of Settings is in the table, each option once.
    int options = 0;
    for (const auto* owner : {static_cast<QWidget*>(content.get()), static_cast<QWidget*>(settings.get())}) {
        for (const SegmentedControl* control : owner->findChildren<SegmentedControl*>()) {
            options += control->count();
        }
    }
    ASSERT_EQ(options, int(rows.size()));

    for (const Row& row : rows) {
        QAccessibleInterface* segment =
            QAccessible::queryAccessibleInterface(row.control->segment(row.segment));
        ASSERT_NE(segment, nullptr) << row.option;
        ASSERT_NE(segment->actionInterface(), nullptr) << row.option;
        const QStringList actions = segment->actionInterface()->actionNames();
        EXPECT_TRUE(actions.contains(QAccessibleActionInterface::toggleAction())) << row.option;
        for (const QString& action : actions) {
            if (action == QAccessibleActionInterface::setFocusAction()) {
                continue;
            }
            row.startElsewhere();
            ASSERT_FALSE(row.applied()) << row.option;
            segment->actionInterface()->doAction(action);
            // A press is an animated click that ends on a timer; a toggle applies at once.
            EXPECT_TRUE(QTest::qWaitFor(row.applied, 2000)) << row.option << " by " << action.toStdString();
            EXPECT_TRUE(row.control->segment(row.segment)->isChecked()) << row.option;
        }
    }
}

// Screen readers list Settings as a window named by its title (not an unnamed filler), and
// Escape closes it from any of its controls.
TEST_F(AssistiveActionsTest, SettingsIsANamedWindowThatEscapeCloses) {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(settings.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("Settings"));

    settings->show();
    ASSERT_TRUE(settings->isVisible());
    auto* appearance = settings->findChild<SegmentedControl*>(QStringLiteral("appearancePicker"));
    QTest::keyClick(appearance->segment(1), Qt::Key_Escape);
    EXPECT_FALSE(settings->isVisible());
}

// Tab walks the toolbar's controls in the order they stand, then on to the folder field.
TEST_F(AssistiveActionsTest, TabReachesEveryToolbarControl) {
    NativeToolbar& toolbar = *content->toolbar();
    const std::vector<QWidget*> expected{toolbar.widgetForAction(toolbar.upAction()),
                                         toolbar.widgetForAction(toolbar.fullAction()),
                                         toolbar.compareButton(),
                                         toolbar.sizeMetric()->allocatedSegment(),
                                         toolbar.sizeMetric()->apparentSegment(),
                                         toolbar.widgetForAction(toolbar.settingsAction()),
                                         content->folderBar()->field()};
    std::vector<QWidget*> walked{expected.front()};
    for (QWidget* next = expected.front()->nextInFocusChain(); walked.size() < expected.size();
         next = next->nextInFocusChain()) {
        ASSERT_NE(next, expected.front()) << "the focus chain came round after " << walked.size();
        if ((next->focusPolicy() & Qt::TabFocus) != 0) {
            walked.push_back(next);
        }
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(walked[i], expected[i]) << i << ": " << walked[i]->metaObject()->className() << " "
                                          << walked[i]->accessibleName().toStdString();
    }
}

// Escape in the results list ends the search as it does in the field.
TEST_F(AssistiveActionsTest, EscapeInTheResultsEndsTheSearch) {
    scanToEnd();
    model->setSearchPattern(QStringLiteral("a"));
    ASSERT_TRUE(content->searchResults()->isVisibleTo(content.get()));
    QSignalSpy dismissed(content->searchResults(), &SearchResults::dismissed);
    QTest::keyClick(content->searchResults()->list(), Qt::Key_Escape);
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_TRUE(model->searchPattern().isEmpty());
    EXPECT_TRUE(content->searchField()->text().isEmpty());
    EXPECT_FALSE(content->searchResults()->isVisibleTo(content.get()));
}

}  // namespace
