#pragma once
// The text of one document, written straight into memory obtained from malloc so that the
// finished text is handed to the C caller without a copy (pm_string_free releases it). A large
// document starts in a block the document pool kept from an earlier one (document_pool.h), so
// its pages are already in place; a fresh block's pages are put in place on a helper thread while
// the text is written. Growth doubles the capacity; an allocation failure throws
// std::bad_alloc like any standard container, and the C interface turns that into NULL.

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <future>
#include <new>
#include <string_view>
#include <utility>

#include "document_pool.h"

namespace plotmere::bridge {

class OutputBuffer {
public:
    // The zero bytes after the NUL of a released text (PM_STRING_PADDING).
    static constexpr std::size_t kPadding = 64;

    OutputBuffer() = default;
    ~OutputBuffer() {
        settle();
        std::free(data_);
    }
    OutputBuffer(OutputBuffer&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)),
          populating_(std::move(other.populating_)) {}
    OutputBuffer& operator=(OutputBuffer&& other) noexcept {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
        std::swap(populating_, other.populating_);
        return *this;
    }
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char back() const { return data_[size_ - 1]; }
    std::string_view view() const { return {data_, size_}; }

    // Room for `capacity` bytes of text (and always for the final NUL and the padding).
    void reserve(std::size_t capacity) {
        if (capacity + kSpare > capacity_) {
            grow_to(capacity + kSpare);
        }
    }
    void push_back(char c) {
        if (size_ + 1 + kSpare > capacity_) {
            grow_to(size_ + 1 + kSpare);
        }
        data_[size_++] = c;
    }
    void append(const char* text, std::size_t length) {
        if (size_ + length + kSpare > capacity_) {
            grow_to(size_ + length + kSpare);
        }
        std::memcpy(data_ + size_, text, length);
        size_ += length;
    }
    void append(std::string_view text) { append(text.data(), text.size()); }
    void append(const char* begin, const char* end) { append(begin, static_cast<std::size_t>(end - begin)); }

    // The NUL-terminated text followed by kPadding zero bytes, now owned by the caller of the C
    // interface (who releases it with pm_string_free); the buffer is left empty.
    char* release() {
        reserve(size_);
        std::memset(data_ + size_, 0, kSpare);
        settle();
        document_pool::lend(data_, capacity_);
        size_ = 0;
        capacity_ = 0;
        return std::exchange(data_, nullptr);
    }

private:
    static constexpr std::size_t kSpare = 1 + kPadding;  // the NUL and the padding

    void grow_to(std::size_t needed) {
        std::size_t capacity = needed > 2 * capacity_ ? needed : 2 * capacity_;
        if (capacity < 64) {
            capacity = 64;
        }
        if (data_ == nullptr && capacity >= document_pool::kSmallest) {
            bool fresh = false;
            data_ = document_pool::take(capacity, capacity_, fresh);
            if (fresh) {
                populating_ = document_pool::populate_in_background(data_, capacity_);
            }
            return;
        }
        settle();
        void* grown = std::realloc(data_, capacity);
        if (grown == nullptr) {
            throw std::bad_alloc();
        }
        data_ = static_cast<char*>(grown);
        capacity_ = capacity;
    }

    // The block is freed, moved or handed on only once its pages are no longer being put in place.
    void settle() {
        if (populating_.valid()) {
            populating_.wait();
        }
    }

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::future<void> populating_;
};

}  // namespace plotmere::bridge
