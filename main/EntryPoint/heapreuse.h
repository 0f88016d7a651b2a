#pragma once
// How the program's heap treats freed memory.

// Keeps memory the program frees for its next allocations instead of handing it back to the
// system. Each frame of a large folder is megabytes of JSON, parser buffers and records, made
// and freed on the interface thread; memory given back and asked for again costs a page fault
// per page every time, which for such a frame takes longer than drawing it. Kept, the second
// frame of a size faults nothing. Call first thing in main, before any thread starts.
void keepFreedMemory();
