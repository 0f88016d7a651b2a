#pragma once
// Decoding a document the core library returned: read where it lies (the library puts
// PM_STRING_PADDING zero bytes after every string) and released with pm_string_free.

#include <plotmere.h>

#include "CoreSession/coredecoding.h"

template <typename T>
CoreDecoded<T> decodeCoreString(char* text) {
    return decodeCore<T>(text, &pm_string_free, PM_STRING_PADDING);
}
