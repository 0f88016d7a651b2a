#include "CoreSession/decodeworkspace.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t hugePage = 2 * 1024 * 1024;
constexpr std::size_t step = 64 * 1024;

std::size_t roundUp(std::size_t value, std::size_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

// Asks for huge pages over the whole pages inside [data, data + size). Advice only: where the
// kernel offers none, the memory is simply faulted in ordinary pages.
void adviseHugePages(void* data, std::size_t size) {
    if (data == nullptr || size < hugePage) {
        return;
    }
    const auto begin = roundUp(reinterpret_cast<std::uintptr_t>(data), 4096);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~std::uintptr_t(4095);
    if (end > begin) {
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
}

// A block of at least `size` bytes; from a huge page's size on, whole huge pages aligned to
// them, so every page of it can be a huge one.
char* allocateBlock(std::size_t size) {
    if (size < hugePage) {
        return static_cast<char*>(std::malloc(size));
    }
    const std::size_t rounded = roundUp(size, hugePage);
    void* block = std::aligned_alloc(hugePage, rounded);
    adviseHugePages(block, rounded);
    return static_cast<char*>(block);
}

}  // namespace

void DecodeWorkspace::FreeBlock::operator()(char* block) const {
    std::free(block);
}

std::size_t DecodeWorkspace::grownCapacity(std::size_t length) {
    return roundUp(std::max(length + length / 4, step), step);
}

bool DecodeWorkspace::reserve(std::size_t length) {
    if (input_ && length <= capacity_) {
        return true;
    }
    const std::size_t capacity = grownCapacity(length);
    // The old buffers go first, so growing never holds both at once.
    input_.reset();
    capacity_ = 0;
    input_.reset(allocateBlock(capacity + simdjson::SIMDJSON_PADDING));
    if (!input_ || parser_.allocate(capacity) != simdjson::SUCCESS ||
        parser_.doc.allocate(capacity) != simdjson::SUCCESS) {
        input_.reset();
        return false;
    }
    // The parser's own buffers, sized as simdjson sizes them for this capacity: the tape (one
    // word per input byte at most), the string buffer and the structural indexes.
    adviseHugePages(parser_.doc.tape.get(), roundUp(capacity + 3, 64) * sizeof(std::uint64_t));
    adviseHugePages(parser_.doc.string_buf.get(), roundUp(5 * capacity / 3 + simdjson::SIMDJSON_PADDING, 64));
    adviseHugePages(parser_.implementation->structural_indexes.get(),
                    roundUp(capacity, 64) * sizeof(std::uint32_t));
    capacity_ = capacity;
    return true;
}

simdjson::simdjson_result<simdjson::dom::element> DecodeWorkspace::parse(std::string_view json) {
    if (!reserve(json.size())) {
        return simdjson::MEMALLOC;
    }
    std::memcpy(input_.get(), json.data(), json.size());
    // simdjson reads up to SIMDJSON_PADDING bytes past the end; they must be readable, and are
    // zeroed so the bytes of an earlier, longer document never count.
    std::memset(input_.get() + json.size(), 0, simdjson::SIMDJSON_PADDING);
    return parser_.parse(input_.get(), json.size(), false);
}
