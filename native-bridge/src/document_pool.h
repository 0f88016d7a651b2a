#pragma once
// Keeps the memory of large documents for the next one.
//
// A frame of a folder with tens of thousands of entries is megabytes of text. Fresh memory of
// that size costs a page fault per page on first write (about a thousand for one frame of a
// 20,000-entry folder, more than the rest of the frame's work), and the C library hands such
// blocks back to the system when they are freed. So a large document's block is registered
// when it is handed to the caller, and pm_string_free gives it back here instead of to the
// system: the next large document is written into pages already in place. (Fresh blocks are
// ordinary pages: a fresh huge page can cost more to fault than the 512 small ones it replaces.)
//
// The contract of the C interface is unchanged: every document is still a block from malloc,
// owned by the caller until pm_string_free. Only blocks this pool lent out are kept; at most a
// few, and none larger than kLargestKept.

#include <cstddef>
#include <future>

namespace plotmere::bridge::document_pool {

// Documents smaller than this are ordinary malloc blocks, neither lent nor kept.
inline constexpr std::size_t kSmallest = 256 * 1024;

// A block of at least `capacity` bytes (capacity >= kSmallest), from malloc: a kept one when
// one is large enough, else a fresh one (`fresh` is then set: its pages are not in place yet).
// Throws std::bad_alloc when none can be had.
char* take(std::size_t capacity, std::size_t& granted, bool& fresh);

// Faults in the whole pages of a fresh block as writable on a helper thread, so the writer,
// filling it from the start, finds them in place instead of taking a fault per page. The helper
// only asks the kernel for pages and never reads or writes them, so the block may be written
// meanwhile; it must not be freed or moved before the future is waited for. Where no thread can
// be started, or the kernel cannot, the pages simply fault on first write.
std::future<void> populate_in_background(char* block, std::size_t size);

// The caller of the C interface now owns `block`; a block of kSmallest bytes or more is
// remembered as lent. Any other block is forgotten, so an address that malloc handed out again
// is never taken for an earlier lent block.
void lend(char* block, std::size_t capacity);

// Takes back a block that was lent (keeping it, or freeing it when enough are kept) and
// returns true; returns false for any other pointer, which the caller frees itself.
bool give_back(char* block);

}  // namespace plotmere::bridge::document_pool
