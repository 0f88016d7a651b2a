#include "FolderAccess/historyfolder.h"

#include <QDir>
#include <QFile>

namespace HistoryFolder {

QByteArray path() {
    // The base directory specification ignores a relative XDG_DATA_HOME.
    QByteArray base = qgetenv("XDG_DATA_HOME");
    if (base.isEmpty() || !base.startsWith('/')) {
        base = QFile::encodeName(QDir::homePath()) + "/.local/share";
    }
    while (base.size() > 1 && base.endsWith('/')) {
        base.chop(1);
    }
    return base + "/plotmere/history";
}

}  // namespace HistoryFolder
