#pragma once
// Values a frame repeats, shared instead of decoded again: QString shares its data when
// copied, so a shared value costs no memory of its own, and a flat list points at the text it
// already holds. A few distinct size texts ("4.0 KiB") and kinds cover most entries of a folder.
// Only the frame decoders use it.

#include <QString>
#include <array>
#include <cstddef>
#include <string_view>

template <typename Value>
class RecentTexts {
public:
    // The value kept for `text`, or null; `remember` keeps a new one, replacing the oldest.
    const Value* find(std::string_view text) const {
        for (std::size_t i = 0; i < count_; ++i) {
            if (keys_[i] == text) {
                return &values_[i];
            }
        }
        return nullptr;
    }
    void remember(std::string_view text, Value value) {
        keys_[next_] = text;
        values_[next_] = std::move(value);
        next_ = (next_ + 1) % keys_.size();
        count_ = std::max(count_, next_ == 0 ? keys_.size() : next_);
    }

private:
    // The keys point into the document or the parser's strings, which outlive the decoding.
    std::array<std::string_view, 12> keys_{};
    std::array<Value, 12> values_{};
    std::size_t next_ = 0;
    std::size_t count_ = 0;
};

// The size texts and kinds of one frame's tiles: a text met again shares the first decoding.
class FrameSharing {
public:
    void share(std::string_view text, QString& out) {
        if (const QString* known = texts_.find(text)) {
            out = *known;
            return;
        }
        texts_.remember(text, out);
    }

private:
    RecentTexts<QString> texts_;
};
