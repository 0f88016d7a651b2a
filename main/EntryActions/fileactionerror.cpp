/*
 * Gives each refusal its fixed alert text; only the changed case splices in a path.
 */
#include "EntryActions/fileactionerror.h"

QString FileActionError::description() const {
    switch (kind_) {
        case Kind::changed:
            // changed("/a/b") reads "The item or its parent changed since the scan: /a/b. Rescan
            // before trying again."
            return QStringLiteral("The item or its parent changed since the scan: ") + path_ +
                   QStringLiteral(". Rescan before trying again.");
        case Kind::unavailable:
            return QStringLiteral("This item cannot be moved to Trash. Rescan to check its current state.");
        case Kind::expired:
            return QStringLiteral(
                "The selection belongs to an older scan. Select an item from the current map.");
        case Kind::busy:
            return QStringLiteral("Wait for the current operation to finish.");
    }
    // A kind outside the four cases gives empty text.
    return {};
}
