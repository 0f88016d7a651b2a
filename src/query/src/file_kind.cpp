/*
 * Sorts files into kinds by extension. The rows of kLists are counted and split at compile time
 * into kTable, which kind_table exposes in list order. They are also packed into integer keys in
 * kLookup, which is sorted for binary search, and a static_assert rejects a malformed or repeated
 * extension before any of it is used. kind_of_name picks the extension that decides, folds it to
 * lower case and looks it up. kind_of routes a node by its entry type and sends only regular files
 * to the name lookup.
 */
#include "plotmere/query/file_kind.h"

#include <algorithm>
#include <array>

namespace plotmere::query {
namespace {

using enum FileKind;

// One row per kind: its extensions, lower case, separated by single spaces. Where one extension
// is used for two things, the choice favours what takes space: ".mts" is a camera's video far
// more often than a script, ".ts" a script far more often than a broadcast recording.
struct KindList {
    FileKind kind;
    std::string_view extensions;
};

// Each extension may appear in one row only. The well-formedness check below rejects a repeat,
// since kLookup could then hold two kinds for one key.
constexpr KindList kLists[] = {
    {Images,
     "jpg jpeg jpe jfif png gif bmp tif tiff webp heic heif avif jxl svg svgz ico icns "
     "psd xcf kra raw cr2 cr3 nef arw dng orf rw2 raf exr hdr tga pcx ppm pgm pbm xpm"},
    {Video,
     "mp4 m4v mkv mov avi wmv flv webm mpg mpeg mpe m2ts mts vob ogv 3gp 3g2 rm rmvb "
     "divx asf"},
    {Audio, "mp3 m4a m4b aac flac ogg oga opus wav wma aiff aif ape mid midi amr dsf wv mka"},
    {Archives,
     "zip zipx tar gz tgz bz2 tbz tbz2 xz txz zst tzst lz lzma lz4 lzo 7z rar cab arj "
     "z cpio iso img dmg vdi vmdk vhd vhdx qcow qcow2 ova squashfs sqfs wim"},
    {Documents,
     "pdf doc docx odt ods odp odg xls xlsx ppt pptx rtf txt md markdown rst tex epub "
     "mobi azw3 csv tsv pages numbers djvu ps org eml msg"},
    {Code,
     "c h cc cpp cxx hh hpp hxx inl ipp py pyi pyx rs go java kt kts scala groovy "
     "gradle js mjs cjs ts tsx jsx vue svelte rb php pl pm sh bash zsh fish ps1 bat "
     "cmd swift m mm cs fs vb lua r jl dart hs elm ml mli ex exs erl hrl clj cljs el "
     "lisp scm rkt nim zig d f f90 sql html htm xhtml css scss sass less json jsonc "
     "yaml yml toml xml xsd xsl cmake mk mak s asm proto graphql ipynb tf vim patch "
     "diff"},
    {Binaries,
     "so a o ko dll exe dylib lib obj bin elf out class pyc pyo wasm efi rlib node pdb "
     "dbg debug"},
    {Packages,
     "deb udeb rpm apk snap flatpak appimage whl egg gem jar war ear aar nupkg msi "
     "msix appx pkg crx xpi vsix ipa crate"},
    {System,
     "log tmp temp cache swp swo bak old orig lock lck pid journal dmp conf cfg ini "
     "sys db sqlite sqlite3 ldb part service socket target mount timer desktop mo"},
};

// Counts one word per row plus one per space, which holds because words are separated by single
// spaces: "mp3 m4a" has one space and yields 2. A double or edge space would count an empty word,
// which table_is_well_formed then rejects.
constexpr std::size_t count_extensions() {
    std::size_t count = 0;
    for (const KindList& list : kLists) {
        count += 1;
        for (const char c : list.extensions) {
            count += c == ' ' ? 1 : 0;
        }
    }
    return count;
}

constexpr std::size_t kTableSize = count_extensions();

// Splits each row at its spaces. The last word has no space after it, so find returns npos and
// substr takes the rest of the row before the loop stops.
constexpr std::array<KindExtension, kTableSize> make_table() {
    std::array<KindExtension, kTableSize> table{};
    std::size_t row = 0;
    for (const KindList& list : kLists) {
        std::string_view rest = list.extensions;
        for (;;) {
            const std::size_t space = rest.find(' ');
            table[row++] = {rest.substr(0, space), list.kind};
            if (space == std::string_view::npos) {
                break;
            }
            rest.remove_prefix(space + 1);
        }
    }
    return table;
}

constexpr std::array<KindExtension, kTableSize> kTable = make_table();

// An extension of up to eight bytes as one number (first byte lowest), so a lookup is a
// binary search over integers.
constexpr std::uint64_t pack(std::string_view extension) {
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        key |= static_cast<std::uint64_t>(static_cast<unsigned char>(extension[i])) << (8 * i);
    }
    return key;
}

struct PackedKind {
    std::uint64_t key;
    FileKind kind;
};

// Sorted by key so kind_of_name can search it with lower_bound; the order of kTable is unaffected.
constexpr std::array<PackedKind, kTableSize> make_lookup() {
    std::array<PackedKind, kTableSize> lookup{};
    for (std::size_t i = 0; i < kTableSize; ++i) {
        lookup[i] = {pack(kTable[i].extension), kTable[i].kind};
    }
    std::sort(lookup.begin(), lookup.end(),
              [](const PackedKind& a, const PackedKind& b) { return a.key < b.key; });
    return lookup;
}

constexpr std::array<PackedKind, kTableSize> kLookup = make_lookup();

// Evaluated at compile time. Allowing only letters and digits keeps the keys unambiguous, and
// requiring lower case lets kind_of_name, which folds its input, find every row. After sorting, a
// repeated extension shows up as two equal neighbouring keys.
constexpr bool table_is_well_formed() {
    for (const KindExtension& row : kTable) {
        if (row.extension.empty() || row.extension.size() > 8) {
            return false;
        }
        for (const char c : row.extension) {
            if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
                return false;
            }
        }
    }
    for (std::size_t i = 1; i < kTableSize; ++i) {
        if (kLookup[i - 1].key == kLookup[i].key) {
            return false;  // one extension, one kind
        }
    }
    return true;
}

static_assert(table_is_well_formed(), "extensions: 1 to 8 lower-case letters or digits, each listed once");

bool all_digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The extension that decides the kind, or nothing.
std::optional<std::string_view> deciding_extension(std::string_view name) {
    for (;;) {
        const std::size_t dot = name.rfind('.');
        // A dot only at the very start, as in ".profile", marks no extension. So does running out
        // of dots after trimming digits, as "syslog.2" trimmed to "syslog".
        if (dot == std::string_view::npos || dot == 0) {
            return std::nullopt;
        }
        const std::string_view extension = name.substr(dot + 1);
        if (extension.empty() || !all_digits(extension)) {
            return extension;
        }
        name = name.substr(0, dot);
    }
}

}  // namespace

// The return after the switch covers a value outside the listed enumerators.
std::string_view kind_id(FileKind kind) {
    switch (kind) {
        case Images:
            return "images";
        case Video:
            return "video";
        case Audio:
            return "audio";
        case Archives:
            return "archives";
        case Documents:
            return "documents";
        case Code:
            return "code";
        case Binaries:
            return "binaries";
        case Packages:
            return "packages";
        case System:
            return "system";
        case Other:
            return "other";
    }
    return "other";
}

std::span<const KindExtension> kind_table() {
    return kTable;
}

// Extensions over eight bytes can match no row, so they go straight to Other. Only ASCII A to Z
// are folded while building the same key pack would: "JPG" and "jpg" both find Images.
FileKind kind_of_name(std::string_view name) {
    const std::optional<std::string_view> extension = deciding_extension(name);
    if (!extension || extension->empty() || extension->size() > 8) {
        return Other;
    }
    std::uint64_t key = 0;
    for (std::size_t i = 0; i < extension->size(); ++i) {
        auto c = static_cast<unsigned char>((*extension)[i]);
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<unsigned char>(c - 'A' + 'a');
        }
        key |= static_cast<std::uint64_t>(c) << (8 * i);
    }
    // lower_bound gives the first key not below the wanted one; only an equal key is a hit.
    const auto found = std::lower_bound(kLookup.begin(), kLookup.end(), key,
                                        [](const PackedKind& row, std::uint64_t k) { return row.key < k; });
    return found != kLookup.end() && found->key == key ? found->kind : Other;
}

// Folders have no kind, special entries count as System, and entries of unknown type count as
// Other. Only regular files are judged by name.
std::optional<FileKind> kind_of(const scan::Node& node) {
    switch (node.entry_type()) {
        case scan::EntryType::Dir:
            return std::nullopt;
        case scan::EntryType::File:
            return kind_of_name(node.name());
        case scan::EntryType::Special:
            return System;
        case scan::EntryType::Unknown:
            return Other;
    }
    return Other;
}

}  // namespace plotmere::query
