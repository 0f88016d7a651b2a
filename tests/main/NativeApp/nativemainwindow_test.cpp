// The application's main window around its content: what happens before it is shown.

#include <nativecontent.h>
#include <nativemainwindow.h>

#include <QCoreApplication>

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->mapSize() == QSizeF(window.content()->map()->size()); }));
    EXPECT_EQ(model->frameVersion(), version + 1) << "one layout, at the shown size";
}

}  // namespace
