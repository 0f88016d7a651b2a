#pragma once
// Values a frame repeats, shared instead of decoded again: QString shares its data when
// copied, so a shared value costs no memory of its own, and a flat list points at the text it
// already holds. A few distinct size texts ("4.0 KiB") and kinds cover most entries of a folder.
// Only the frame decoders use it.

#include <QString>
#include <array>
#include <cstddef>
#include <string_view>

#include "CoreSession/coreentries.h"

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

// The texts of a frame's flat list as both decoders store them: a size or kind met again shares
// its first copy, and the path of a child of the viewed folder (the folder's path, "/" and the
// name) keeps only its folder part, once for all the children. Each call returns false when the
// storage's offsets would overflow.
class FlatTexts {
public:
    explicit FlatTexts(EntryColumns& columns) : columns_(columns) {}

    bool addRepeated(std::string_view text, EntryText& out) { return addShared(repeated_, text, out); }

    // The path of the entry named `name`; `joined` tells whether only its folder part was kept.
    bool addPath(std::string_view path, std::string_view name, EntryText& out, bool& joined) {
        joined = !name.empty() && path.size() > name.size() && path.ends_with(name) &&
                 path[path.size() - name.size() - 1] == '/';
        if (!joined) {
            return columns_.addText(path, out);
        }
        return addShared(folders_, path.substr(0, path.size() - name.size()), out);
    }

private:
    // `text`, stored once while `recent` remembers it.
    bool addShared(RecentTexts<EntryText>& recent, std::string_view text, EntryText& out) {
        if (const EntryText* known = recent.find(text)) {
            out = *known;
            return true;
        }
        if (!columns_.addText(text, out)) {
            return false;
        }
        recent.remember(text, out);
        return true;
    }

    EntryColumns& columns_;
    RecentTexts<EntryText> repeated_;
    RecentTexts<EntryText> folders_;
};
