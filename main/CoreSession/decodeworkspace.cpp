#include "CoreSession/decodeworkspace.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr std::size_t step = 64 * 1024;

std::size_t roundUp(std::size_t value, std::size_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

}  // namespace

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
    input_.reset(new (std::nothrow) char[capacity + simdjson::SIMDJSON_PADDING]);
    if (!input_ || parser_.allocate(capacity) != simdjson::SUCCESS ||
        parser_.doc.allocate(capacity) != simdjson::SUCCESS) {
        input_.reset();
        return false;
    }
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
