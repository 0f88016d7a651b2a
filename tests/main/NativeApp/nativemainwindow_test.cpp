// The application's main window around its content: what happens before it is shown.

#include "NativeApp/nativemainwindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include "Appearance/lookpalette.h"
#include "NativeApp/actionalertpresenter.h"
#include "NativeApp/nativecontent.h"
#include "NativeApp/nativevellapp.h"
#include "StorageMap/storagemapview.h"
#include "contentfixture.h"

namespace {

using namespace plotmere::testing;

using NativeMainWindowTest = ContentFixture;

// Until the window is on screen its map has no real size: nothing is laid out for it.
TEST_F(NativeMainWindowTest, aWindowNotYetShownAsksForNoLayout) {
    const std::uint64_t version = model->frameVersion();
    const QSizeF size = model->mapSize();
    NativeMainWindow window(*model);
    QCoreApplication::processEvents();
    EXPECT_EQ(model->frameVersion(), version);
    EXPECT_EQ(model->mapSize(), size);
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QCoreApplication::sendPostedEvents();  // the map's size report, queued once it is shown
    ASSERT_EQ(model->mapSize(), QSizeF(window.content()->map()->size()));
    EXPECT_EQ(model->frameVersion(), version + 1) << "one layout, at the shown size";
}

// The appearance record restyles the whole application, the alerts included, and "System"
// gives the system its look back.
TEST(NativeVellAppLook, ChoosingDarkRestylesTheWholeApplication) {
    QTemporaryDir prefs;
    const QColor systemWindow = QApplication::palette().color(QPalette::Window);
    NativeVellApp app([&] {
        return std::make_unique<CoreModel>(
            std::make_unique<FakeCoreSession>(),
            PreferenceStore::file(prefs.filePath(QStringLiteral("prefs.ini"))));
    });
    CoreModel& model = app.model();
    NativeVisuals visuals = model.visuals();
    visuals.appearance = NativeAppearance::dark;
    model.setVisuals(visuals);
    EXPECT_TRUE(systemLooksDark(QApplication::palette()));

    ActionAlertPresenter* alerts = app.mainWindow().content()->alerts();
    alerts->setShow([](QMessageBox&) {});
    model.trashFlow().setActionError(QStringLiteral("Something went wrong."));
    ASSERT_NE(alerts->currentBox(), nullptr);
    EXPECT_TRUE(systemLooksDark(alerts->currentBox()->palette())) << "the alert is dark too";
    EXPECT_GE(weakestTextContrast(alerts->currentBox()->palette()), 4.5);
    model.trashFlow().setActionError(std::nullopt);

    visuals.appearance = NativeAppearance::system;
    model.setVisuals(visuals);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), systemWindow);
}

}  // namespace
