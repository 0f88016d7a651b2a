#include "CoreSession/rememberedscans.h"

#include <plotmere.h>

CoreDecoded<RememberedScans> readRememberedScans(const QByteArray& dir, const QByteArray& root) {
    return decodeCore<RememberedScans>(pm_history_list_json(dir.constData(), root.constData()),
                                       &pm_string_free, PM_STRING_PADDING);
}
