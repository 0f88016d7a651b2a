/*
 * Asks the core library for one root's remembered scans and decodes its returned string.
 */
#include "CoreSession/rememberedscans.h"

#include <plotmere.h>

#include "CoreSession/corestring.h"

CoreDecoded<RememberedScans> readRememberedScans(const QByteArray& dir, const QByteArray& root) {
    return decodeCoreString<RememberedScans>(pm_history_list_json(dir.constData(), root.constData()));
}
