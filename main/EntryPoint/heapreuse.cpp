#include "EntryPoint/heapreuse.h"

#include <malloc.h>

void keepFreedMemory() {
#ifdef __GLIBC__
    // Blocks below the largest fixed threshold come from the heap rather than their own
    // mappings, which are unmapped on free; the heap's free top is kept up to the trim
    // threshold. Setting either fixes both (glibc no longer moves the threshold by itself).
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
}
