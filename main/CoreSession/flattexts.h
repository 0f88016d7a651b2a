#pragma once
// How a frame's flat list stores its texts; both frame decoders use it.

#include <string_view>

#include "CoreSession/coreentries.h"
#include "CoreSession/recenttexts.h"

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
