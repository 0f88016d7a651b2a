// The menu commands: their key equivalents and when each is enabled, against a model on a scripted session.

#include "NativeApp/appmenus.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

#include "NativeApp/nativecontent.h"
#include "NativeApp/nativemainwindow.h"
#include "StorageMap/storagemapview.h"
#include "contentfixture.h"

namespace {

using namespace plotmere::testing;

// Built on a bare model with no scan and no window content, so it checks only texts, shortcuts,
// menu layout, the state before any map, and the Show List binding.
TEST(AppMenusKeys, everyCommandHasItsKeyEquivalent) {
    // Preferences go to a temporary file that is removed when the test ends.
    QTemporaryDir prefs;
    CoreModel model(std::make_unique<FakeCoreSession>(),
                    PreferenceStore::file(prefs.filePath(QStringLiteral("prefs.ini"))));
    AppMenus menus(model);
    QMenuBar bar;
    menus.install(bar);
    struct Case {
        QAction* action;
        const char* text;
        QKeySequence keys;
    };
    // Shortcuts are compared as whole key sequences, so a modifier added or dropped fails the
    // case; texts with an ellipsis use the single … character, which is why they are read with
    // fromUtf8 below.
    for (const Case& c :
         {Case{menus.chooseFolder(), "Choose Folder…", QKeySequence(Qt::CTRL | Qt::Key_O)},
          Case{menus.scanFolder(), "Scan Folder", QKeySequence(Qt::CTRL | Qt::Key_R)},
          Case{menus.up(), "Up", QKeySequence(Qt::CTRL | Qt::Key_Up)},
          Case{menus.fullMap(), "Full Map", QKeySequence(Qt::CTRL | Qt::Key_0)},
          Case{menus.quit(), "Quit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
          Case{menus.find(), "Find…", QKeySequence(Qt::CTRL | Qt::Key_F)},
          Case{menus.showList(), "Show List", QKeySequence(Qt::CTRL | Qt::Key_L)},
          Case{menus.largestFiles(), "Largest Files", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
          Case{menus.compareWith(), "Compare With…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
          Case{menus.biggestChanges(), "Biggest Changes", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B)}}) {
        EXPECT_EQ(c.action->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(c.action->shortcut(), c.keys) << c.text;
    }
    const QList<QAction*> top = bar.actions();
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[0]->text(), QStringLiteral("&File"));
    EXPECT_EQ(top[1]->text(), QStringLiteral("&View"));
    EXPECT_EQ(top[2]->text(), QStringLiteral("&Navigate"));
    // The separator counts as an action of the menu, so the six entries are two navigation
    // commands, one separator and three comparison commands.
    const QList<QAction*> navigate = top[2]->menu()->actions();
    ASSERT_EQ(navigate.size(), 6);
    EXPECT_EQ(navigate.mid(0, 2), (QList<QAction*>{menus.up(), menus.fullMap()}));
    EXPECT_TRUE(navigate[2]->isSeparator());
    EXPECT_EQ(navigate.mid(3),
              (QList<QAction*>{menus.compareWith(), menus.stopComparing(), menus.biggestChanges()}));
    // Nothing to compare before a map.
    EXPECT_FALSE(menus.compareWith()->isEnabled());
    EXPECT_FALSE(menus.stopComparing()->isEnabled());
    EXPECT_FALSE(menus.biggestChanges()->isEnabled());

    // Show List is a check mark that follows the model and sets it.
    EXPECT_TRUE(menus.showList()->isCheckable());
    EXPECT_FALSE(menus.showList()->isChecked());
    // Triggering toggles the check and sets the model; setListShown(false) then checks the other
    // direction, from model to menu.
    menus.showList()->trigger();
    EXPECT_TRUE(model.listShown());
    model.setListShown(false);
    EXPECT_FALSE(menus.showList()->isChecked());
}

class AppMenusTest : public ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        menus = std::make_unique<AppMenus>(*model);
    }
    // The menus go before the base fixture drops the content and the model they were built on.
    void TearDown() override {
        menus.reset();
        ContentFixture::TearDown();
    }
    std::unique_ptr<AppMenus> menus;
};

// With an empty path the command is disabled, and triggering it anyway must still start no scan.
TEST_F(AppMenusTest, scanFolderIsOffWhileBusyOrWithoutAPath) {
    model->setPath(QString());
    EXPECT_FALSE(menus->scanFolder()->isEnabled());
    menus->scanFolder()->trigger();
    EXPECT_FALSE(model->running()) << "nothing to scan";

    model->setPath(qs(root));
    EXPECT_TRUE(menus->scanFolder()->isEnabled());
    menus->scanFolder()->trigger();
    ASSERT_TRUE(model->running());
    EXPECT_FALSE(menus->scanFolder()->isEnabled()) << "disabled while the scan runs";
    EXPECT_TRUE(menus->chooseFolder()->isEnabled()) << "the model itself ignores a browse while busy";
    // settles lets the scripted scan end; Scan Folder comes back once the model is idle.
    ASSERT_TRUE(settles());
    EXPECT_TRUE(menus->scanFolder()->isEnabled());
}

// Full Map is enabled even before any scan, while Up needs a frame below the scan root.
TEST_F(AppMenusTest, upFollowsTheFrameAndFullMapReturnsToTheRootFromAnyDepth) {
    EXPECT_FALSE(menus->up()->isEnabled()) << "nothing scanned";
    EXPECT_TRUE(menus->fullMap()->isEnabled());
    scanToEnd();
    EXPECT_FALSE(menus->up()->isEnabled()) << "at the scan root";
    // Opening docs through its entry's trail gives a frame one level below the root, so Up becomes
    // possible.
    ASSERT_TRUE(model->navigate(CoreNavigation::open, entry(docs).trail));
    EXPECT_TRUE(menus->up()->isEnabled());
    menus->up()->trigger();
    EXPECT_EQ(model->frame().path, qs(root));
    EXPECT_FALSE(menus->up()->isEnabled());

    ASSERT_TRUE(model->navigate(CoreNavigation::open, entry(docs).trail));
    ASSERT_EQ(model->frame().path, qs(docs));
    menus->fullMap()->trigger();
    EXPECT_EQ(model->frame().path, qs(root));
    EXPECT_FALSE(model->frame().selection.has_value()) << "the full map clears the selection";
}

// The menu commands are the window's whatever has focus: the map takes only its own keys.
TEST_F(AppMenusTest, shortcutsWorkWhileTheMapHasFocus) {
    scanToEnd();
    NativeMainWindow window(*model);
    // WA_DontShowOnScreen lets the window be shown, and so take focus, without appearing; making
    // it the active window lets its shortcuts fire, and sending posted events delivers the focus
    // change before it is checked.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QApplication::setActiveWindow(&window);
    QWidget* map = window.content()->map();
    map->setFocus(Qt::OtherFocusReason);
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(map->hasFocus()) << "the offscreen window takes focus";

    ASSERT_TRUE(model->navigate(CoreNavigation::open, entry(docs).trail));
    ASSERT_TRUE(
        model->navigate(CoreNavigation::next));  // a selection inside docs, which a stolen Up would move
    QTest::keyClick(map, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(model->frame().path.toStdString(), root) << "Ctrl+Up goes up instead of selecting";

    ASSERT_TRUE(model->navigate(CoreNavigation::open, entry(docs).trail));
    QTest::keyClick(map, Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(model->frame().path.toStdString(), root) << "Ctrl+0 returns to the full map";
    EXPECT_FALSE(model->frame().selection);

    // Plain arrows are still the map's.
    QTest::keyClick(map, Qt::Key_Down);
    // Down is the map's own key, so it makes a selection in the full map that Ctrl+0 had just
    // cleared.
    ASSERT_TRUE(model->frame().selection);

    // The spies exist before the keys are pressed; each command must emit its signal exactly once.
    QSignalSpy settings(window.menus(), &AppMenus::settingsRequested);
    QSignalSpy quit(window.menus(), &AppMenus::quitRequested);
    QTest::keyClick(map, Qt::Key_Comma, Qt::ControlModifier);
    QTest::keyClick(map, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(settings.count(), 1);
    EXPECT_EQ(quit.count(), 1);

    QTest::keyClick(map, Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(model->running()) << "Ctrl+R scans";
    ASSERT_TRUE(settles());

    QTest::keyClick(map, Qt::Key_O, Qt::ControlModifier);
    // The chooser is looked up among the window's children, then rejected so it is closed before
    // the window is destroyed at the end of the test.
    auto* chooser = window.findChild<QFileDialog*>();
    ASSERT_NE(chooser, nullptr) << "Ctrl+O opens the folder chooser";
    chooser->reject();
}

}  // namespace
