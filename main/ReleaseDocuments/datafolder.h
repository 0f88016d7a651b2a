#pragma once
// Where the application's data files live (release documents, brand image): the data folder
// `share/plotmere` beside the installed or built executable.

#include <QString>
#include <QStringList>

class DataFolder {
public:
    // The folder to read data files from, in this order: the PLOTMERE_DATA_DIR environment
    // variable when set and not empty (used as given, even if it does not exist, so a test
    // can point at a folder with files missing); applicationDirPath()/../share/plotmere when
    // that folder exists; the data folder of the build tree this binary was built in when it
    // exists. When none exists the path next to the executable is returned, so reads fail as
    // "no such file" rather than landing somewhere unexpected.
    static QString path();
    // path() + "/" + name.
    static QString file(const QString& name);
    // The candidates path() considers, in order (without the environment override).
    static QStringList candidates();
    // The data folder the build writes (CMAKE_BINARY_DIR/share/plotmere).
    static QString buildLayoutPath();

    static constexpr const char* environmentVariable = "PLOTMERE_DATA_DIR";
};
