// A settings file that had to be set aside is reported once, in the status line of the model
// that reads the settings.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>

#include "CoreModel/coremodel.h"
#include "CoreSession/fakecoresession.h"
#include "Preferences/preferencestore.h"
#include "temp_tree.h"

namespace {

TEST(SettingsNotice, theStatusLineSaysTheSettingsFileWasSetAside) {
    plotmere::testing::TempTree tree;
    const std::string path = tree.path("Plotmere.ini");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    CoreModel model(std::make_unique<FakeCoreSession>(),
                    PreferenceStore::file(QFile::decodeName(QByteArray::fromStdString(path))));
    EXPECT_EQ(model.message(), QStringLiteral("“Plotmere.ini” was not a regular file and was set aside as "
                                              "“Plotmere.ini.set-aside” · Default settings in use"));
}

}  // namespace
