#include "CoreSession/decodeworkspace.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <future>
#include <new>

#include "CoreSession/prefault.h"

namespace {

constexpr std::size_t step = 64 * 1024;

std::size_t roundUp(std::size_t value, std::size_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

}  // namespace

std::size_t DecodeWorkspace::grownCapacity(std::size_t length) {
    return roundUp(std::max(length + length / 4, step), step);
}

bool DecodeWorkspace::reserveParser(std::size_t length, bool& grown) {
    grown = false;
    if (capacity_ != 0 && length <= capacity_) {
        return true;
    }
    grown = true;
    const std::size_t capacity = grownCapacity(length);
    capacity_ = 0;
    if (parser_.allocate(capacity) != simdjson::SUCCESS ||
        parser_.doc.allocate(capacity) != simdjson::SUCCESS) {
        return false;
    }
    capacity_ = capacity;
    return true;
}

bool DecodeWorkspace::reserveInput(std::size_t length) {
    if (input_ && length <= inputCapacity_) {
        return true;
    }
    const std::size_t capacity = grownCapacity(length);
    // The old buffer goes first, so growing never holds both at once.
    input_.reset();
    inputCapacity_ = 0;
    input_.reset(new (std::nothrow) char[capacity + simdjson::SIMDJSON_PADDING]);
    if (!input_) {
        return false;
    }
    inputCapacity_ = capacity;
    return true;
}

const char* DecodeWorkspace::readableText(std::string_view json, std::size_t readablePast) {
    if (readablePast >= simdjson::SIMDJSON_PADDING) {
        return json.data();
    }
    if (!reserveInput(json.size())) {
        return nullptr;
    }
    std::memcpy(input_.get(), json.data(), json.size());
    // simdjson reads up to SIMDJSON_PADDING bytes past the end; they must be readable, and are
    // zeroed so the bytes of an earlier, longer document never count.
    std::memset(input_.get() + json.size(), 0, simdjson::SIMDJSON_PADDING);
    return input_.get();
}

simdjson::simdjson_result<simdjson::ondemand::document> DecodeWorkspace::iterate(std::string_view json,
                                                                                 std::size_t readablePast) {
    // Grown with headroom like the other parser, so a slightly larger frame does not make the
    // structural indexes anew.
    if (onePass_.capacity() < json.size() &&
        onePass_.allocate(grownCapacity(json.size())) != simdjson::SUCCESS) {
        return simdjson::MEMALLOC;
    }
    const char* text = readableText(json, readablePast);
    if (text == nullptr) {
        return simdjson::MEMALLOC;
    }
    return onePass_.iterate(text, json.size(),
                            json.size() + std::max(readablePast, std::size_t(simdjson::SIMDJSON_PADDING)));
}

simdjson::simdjson_result<simdjson::dom::element> DecodeWorkspace::parse(std::string_view json,
                                                                         std::size_t readablePast) {
    bool grown = false;
    if (!reserveParser(json.size(), grown)) {
        return simdjson::MEMALLOC;
    }
    std::future<void> faulting;  // waited for when this returns
    if (grown && json.size() >= 1024 * 1024) {
        // About what a frame's tape and strings take: 0.9 bytes (1.3 for a map of many small
        // tiles, with more numbers) and 0.95 bytes per byte of JSON. Faulting in more than a
        // byte each only keeps the helper busy for nothing.
        const std::size_t tapeBytes = std::min(json.size(), capacity_ * sizeof(std::uint64_t));
        const std::size_t stringBytes = std::min(json.size(), capacity_);
        faulting = prefault::inBackground(
            {{parser_.doc.tape.get(), tapeBytes}, {parser_.doc.string_buf.get(), stringBytes}});
    }
    const char* text = readableText(json, readablePast);
    if (text == nullptr) {
        return simdjson::MEMALLOC;
    }
    return parser_.parse(text, json.size(), false);
}
