/*
 * Stands in for the scanning core in tests. ScriptedScan installs callbacks on a FakeCoreSession
 * that all read or change one shared State. Starting a scan only marks it running; finish() then
 * reads the real folder with lstat into a tree of Node values, which becomes the snapshot and
 * bumps the revision. Entries are addressed by trails, which are lists of child indices in name
 * order taken from the snapshot root. The view and selection are trails, and frames list each
 * folder's children largest first as sliced tiles. A test must call finish, scan or settle after a
 * start, or no snapshot ever appears.
 */
#include "scriptedscan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "CoreModel/coremodel.h"

namespace plotmere::testing {
namespace {

// One entry as read at finish. A folder's sizes are only the sums of its children's, because its
// own stat sizes are never added. Every link of a hard-linked file counts in full, both apparent
// and allocated.
struct Node {
    QByteArray path;
    QString name;
    bool folder = false;
    bool symlink = false;
    bool regular = false;
    ScannedIdentity identity;
    std::uint64_t apparent = 0;
    std::uint64_t allocated = 0;
    std::vector<Node> children;  // in name order: a child's index is its step in a trail
};

// Symlinks are not followed. If lstat fails, the node keeps its path and name but has zero sizes,
// no children and is neither a folder nor regular.
Node readNode(const QByteArray& path, const QString& name) {
    Node node;
    node.path = path;
    node.name = name;
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) {
        return node;
    }
    node.identity = {std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
    node.folder = S_ISDIR(info.st_mode);
    node.symlink = S_ISLNK(info.st_mode);
    // A symlink counts as regular here as well as being flagged symlink.
    node.regular = S_ISREG(info.st_mode) || node.symlink;
    if (!node.folder) {
        node.apparent = std::uint64_t(info.st_size);
        // Allocated bytes come from 512-byte blocks: 8 blocks give 4096.
        node.allocated = std::uint64_t(info.st_blocks) * 512;
        return node;
    }
    std::vector<QByteArray> names;
    if (DIR* folder = ::opendir(path.constData())) {
        while (const dirent* entry = ::readdir(folder)) {
            const QByteArray child(entry->d_name);
            if (child != "." && child != "..") {
                names.push_back(child);
            }
        }
        ::closedir(folder);
    }
    // The names are sorted bytewise so that a child's index in the vector is the step a trail uses
    // for it.
    std::sort(names.begin(), names.end());
    for (const QByteArray& child : names) {
        // The path stays as raw bytes, while the display name is decoded from those bytes.
        node.children.push_back(readNode(path + '/' + child, QFile::decodeName(child)));
        node.apparent += node.children.back().apparent;
        node.allocated += node.children.back().allocated;
    }
    return node;
}

// Counts the node itself plus all its descendants: a lone file gives 1, and a folder holding two
// files gives 3.
std::uint64_t countNodes(const Node& node) {
    return std::accumulate(node.children.begin(), node.children.end(), std::uint64_t(1),
                           [](std::uint64_t sum, const Node& child) { return sum + countNodes(child); });
}

// Divides by 1024 until the value is below 1024 or the unit reaches PiB. So 1536 gives "1.5 KiB",
// 5·1024² gives "5.0 MiB" and 1023 gives "1023 B".
QString sizeLabel(std::uint64_t bytes) {
    if (bytes < 1024) {
        return QString::number(bytes) + QStringLiteral(" B");
    }
    const char* units[] = {"KiB", "MiB", "GiB", "TiB", "PiB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    while (value >= 1024 && unit < 4) {
        value /= 1024;
        ++unit;
    }
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

// A few extensions per kind, enough for fixtures; everything else is "other".
QString kindOf(const Node& node) {
    // Folders get an empty kind.
    if (node.folder) {
        return {};
    }
    // Splitting on the last dot returns the whole name when there is no dot. The contains check
    // below stops a file named "c" from being taken as code. "a.TXT" still maps to documents
    // because the suffix is lowercased.
    const QString suffix = node.name.section(QLatin1Char('.'), -1).toLower();
    const std::pair<const char*, const char*> known[] = {
        {"png", "images"},   {"jpg", "images"},   {"mp4", "video"},     {"mp3", "audio"},
        {"iso", "archives"}, {"zip", "archives"}, {"pdf", "documents"}, {"txt", "documents"},
        {"c", "code"},       {"cpp", "code"},     {"bin", "binaries"},  {"so", "binaries"},
        {"deb", "packages"}, {"log", "system"}};
    if (node.name.contains(QLatin1Char('.'))) {
        for (const auto& [extension, kind] : known) {
            if (suffix == QLatin1String(extension)) {
                return QLatin1String(kind);
            }
        }
    }
    return QStringLiteral("other");
}

// The core's name patterns: a glob when it holds *, ? or [, else a substring; case counts only
// with a capital.
bool nameMatches(const QString& name, const QString& pattern) {
    // Any capital letter in the pattern makes the match case sensitive, so "ab" matches "AB" but
    // "Ab" does not match "ab".
    const Qt::CaseSensitivity cs = pattern != pattern.toLower() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (pattern.contains(QLatin1Char('*')) || pattern.contains(QLatin1Char('?')) ||
        pattern.contains(QLatin1Char('['))) {
        // The converted wildcard is anchored, so a glob must match the whole name, unlike the
        // substring case below.
        QRegularExpression glob(QRegularExpression::wildcardToRegularExpression(pattern),
                                cs == Qt::CaseInsensitive ? QRegularExpression::CaseInsensitiveOption
                                                          : QRegularExpression::NoPatternOption);
        return glob.match(name).hasMatch();
    }
    return name.contains(pattern, cs);
}

}  // namespace

// Shared by every session callback, which hold references to it. Because it lives behind
// ScriptedScan's unique_ptr, its address stays fixed for ScriptedScan's lifetime.
struct ScriptedScan::State {
    explicit State(FakeCoreSession& scripted) : session(scripted) {}

    FakeCoreSession& session;
    // Stays empty until the first finish that reads a folder successfully.
    std::optional<Node> snapshot;
    std::uint64_t revision = 0;
    bool running = false;
    bool cancelled = false;
    QByteArray root;
    std::uint64_t entries = 0;
    QString message;
    // The trail of the folder being shown; empty means the snapshot root.
    QList<qint64> view;
    std::optional<QList<qint64>> selection;
    // Set by each call that carries a measure. Later calls that take no measure, such as
    // navigate's step, use whatever was set last.
    bool apparent = false;
    QString pattern;  // the active search

    std::uint64_t size(const Node& node) const { return apparent ? node.apparent : node.allocated; }

    // Child indices largest first; equal sizes keep their name order.
    std::vector<qint64> listing(const Node& folder) const {
        // The stable sort keeps name order among equal sizes. Sizes [5, 9, 5] give the order [1,
        // 0, 2].
        std::vector<qint64> order(folder.children.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](qint64 a, qint64 b) {
            return size(folder.children[std::size_t(a)]) > size(folder.children[std::size_t(b)]);
        });
        return order;
    }

    // An empty trail resolves to the root. Any negative or out-of-range step, or a missing
    // snapshot, gives null.
    const Node* resolve(const QList<qint64>& trail) const {
        if (!snapshot) {
            return nullptr;
        }
        const Node* node = &*snapshot;
        for (const qint64 step : trail) {
            if (step < 0 || std::size_t(step) >= node->children.size()) {
                return nullptr;
            }
            node = &node->children[std::size_t(step)];
        }
        return node;
    }

    CoreEntry entryOf(const Node& node, const QList<qint64>& trail, std::uint32_t options = 0) const {
        CoreEntry entry{trail,       node.name, QFile::decodeName(node.path), sizeLabel(size(node)),
                        node.folder, true};
        // Items exclude the folder itself, so a folder holding two files reports 2.
        if ((options & FrameOption::items) != 0 && node.folder) {
            entry.items = countNodes(node) - 1;
        }
        if ((options & FrameOption::kinds) != 0) {
            entry.kind = kindOf(node);
        }
        // Match fields are filled only while a search pattern is active.
        if ((options & FrameOption::search) != 0 && !pattern.isEmpty()) {
            entry.match = nameMatches(node.name, pattern);
            entry.containsMatch = holdsMatch(node);
        }
        if ((options & FrameOption::bytes) != 0) {
            entry.bytes = size(node);
        }
        return entry;
    }

    // A listed entry (search result, largest file): bytes and kind always.
    CoreEntry listedOf(const Node& node, const QList<qint64>& trail) const {
        return entryOf(node, trail, FrameOption::kinds | FrameOption::bytes);
    }

    // Looks at the descendants only, not at the node itself, by recursing through every level.
    bool holdsMatch(const Node& node) const {
        return std::any_of(node.children.begin(), node.children.end(), [this](const Node& child) {
            return nameMatches(child.name, pattern) || holdsMatch(child);
        });
    }

    struct Found {
        // Points into the snapshot, so it is valid only until the next successful finish replaces
        // the snapshot.
        const Node* node;
        QList<qint64> trail;
    };
    // Every entry below `node` (not itself) that `keep` accepts; `descend` says whether to look
    // below an accepted entry.
    template <typename Keep>
    void collect(const Node& node, const QList<qint64>& trail, const Keep& keep,
                 std::vector<Found>& found) const {
        // Walks pre-order in name order and recurses into every child whether or not it was kept.
        // Each found trail is absolute from the root, since it extends the trail passed in.
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            QList<qint64> childTrail = trail;
            childTrail.append(qint64(i));
            if (keep(node.children[i])) {
                found.push_back({&node.children[i], childTrail});
            }
            collect(node.children[i], childTrail, keep, found);
        }
    }

    // Largest first, equal sizes shallower first.
    QList<CoreEntry> largestOf(std::vector<Found> found, std::uint32_t limit) const {
        // The stable sort means entries tied on both size and depth stay in pre-order walk order.
        // The limit then caps how many are listed.
        std::stable_sort(found.begin(), found.end(), [this](const Found& a, const Found& b) {
            const auto left = size(*a.node);
            const auto right = size(*b.node);
            return left != right ? left > right : a.trail.size() < b.trail.size();
        });
        QList<CoreEntry> listed;
        for (std::size_t i = 0; i < found.size() && i < limit; ++i) {
            listed.append(listedOf(*found[i].node, found[i].trail));
        }
        return listed;
    }

    CoreDecoded<CoreSearch> search(const QString& asked, SizeMeasure measure, std::uint32_t limit) {
        // A limit above mostListed is an error, as is a non-empty pattern with no snapshot yet. An
        // empty pattern is accepted even without a snapshot, and it clears the search.
        if (limit > CoreSession::mostListed || (!asked.isEmpty() && !snapshot)) {
            return unexpected(CoreDecodeError{CoreDecodeError::Kind::noDocument, {}});
        }
        // Storing the pattern makes later frames mark matches and report the search.
        pattern = asked;
        apparent = measure == SizeMeasure::apparent;
        CoreSearch answer{revision, asked, false, false, 0, 0, sizeLabel(0), {}};
        if (asked.isEmpty()) {
            return answer;
        }
        answer.glob = asked.contains(QLatin1Char('*')) || asked.contains(QLatin1Char('?')) ||
                      asked.contains(QLatin1Char('['));
        answer.caseSensitive = asked != asked.toLower();
        std::vector<Found> found;
        collect(
            *snapshot, {}, [&](const Node& node) { return nameMatches(node.name, asked); }, found);
        // The match count includes matches nested inside other matches, while bytes below do not.
        answer.matches = found.size();
        for (const Found& match : found) {
            // A match inside a matching folder counts once.
            bool inside = false;
            for (const Found& other : found) {
                // Trail [0, 2] lies inside [0] because its first step equals [0]. So a matching
                // folder's file adds nothing beyond the folder's own size.
                inside = inside || (other.trail.size() < match.trail.size() &&
                                    match.trail.mid(0, other.trail.size()) == other.trail);
            }
            if (!inside) {
                answer.bytes += size(*match.node);
            }
        }
        answer.size = sizeLabel(answer.bytes);
        // The results still draw on every match, nested ones included.
        answer.results = largestOf(std::move(found), limit);
        return answer;
    }

    CoreDecoded<CoreLargestFiles> largestFiles(std::uint64_t asked, const QList<qint64>& trail,
                                               SizeMeasure measure, std::uint32_t limit) {
        const Node* folder = resolve(trail);
        // The caller's revision must be the current one and the trail must resolve. Otherwise the
        // request is an error.
        if (asked != revision || folder == nullptr || limit > CoreSession::mostListed) {
            return unexpected(CoreDecodeError{CoreDecodeError::Kind::noDocument, {}});
        }
        apparent = measure == SizeMeasure::apparent;
        std::vector<Found> files;
        collect(
            *folder, trail, [](const Node& node) { return !node.folder; }, files);
        // The file count is taken before empty files are dropped, so it includes zero-size files
        // that never appear in the results. Symlinks and unreadable entries count as files here.
        CoreLargestFiles answer{revision, listedOf(*folder, trail), files.size(), {}};
        std::erase_if(files, [this](const Found& file) { return size(*file.node) == 0; });
        answer.results = largestOf(std::move(files), limit);
        return answer;
    }

    bool showEntry(std::uint64_t asked, const QList<qint64>& trail) {
        if (asked != revision || resolve(trail) == nullptr) {
            return false;
        }
        // An empty trail returns the view to the root with nothing selected.
        if (trail.isEmpty()) {
            view.clear();
            selection.reset();
            return true;
        }
        // Shows the entry's parent and selects the entry: [2, 0, 1] sets the view to [2, 0] and
        // the selection to [2, 0, 1].
        view = trail.mid(0, trail.size() - 1);
        selection = trail;
        return true;
    }

    // The folder's entries as nested slices across its longer side, two levels deep.
    void layOut(const Node& folder, const QList<qint64>& trail, const QRectF& area, qint64 depth,
                double headerHeight, QList<CoreTile>& tiles, std::uint32_t options) const {
        const std::uint64_t total = size(folder);
        // A folder with no size, or an area with no width or height, yields no tiles.
        if (total == 0 || area.width() <= 0 || area.height() <= 0) {
            return;
        }
        const bool across = area.width() >= area.height();
        double offset = 0;
        for (const qint64 index : listing(folder)) {
            const Node& child = folder.children[std::size_t(index)];
            // Zero-size children get no tile.
            if (size(child) == 0) {
                continue;
            }
            // Each slice takes the child's share of the longer side. In a 300×100 area, sizes 2
            // and 1 give widths 200 and 100, starting at x 0 and x 200.
            const double share = double(size(child)) / double(total);
            const QRectF slice = across ? QRectF(area.x() + offset * area.width(), area.y(),
                                                 share * area.width(), area.height())
                                        : QRectF(area.x(), area.y() + offset * area.height(), area.width(),
                                                 share * area.height());
            offset += share;
            QList<qint64> childTrail = trail;
            childTrail.append(index);
            tiles.append(CoreTile{entryOf(child, childTrail, options), slice.x(), slice.y(), slice.width(),
                                  slice.height(), depth, false});
            // The nested area is inset 2 on the sides and bottom and by the header height at the
            // top. It is laid out only when more than 4 remains each way. Tile depths run from 0
            // to 2.
            const QRectF inside = slice.adjusted(2, headerHeight, -2, -2);
            if (child.folder && depth < 2 && inside.width() > 4 && inside.height() > 4) {
                layOut(child, childTrail, inside, depth + 1, headerHeight, tiles, options);
            }
        }
    }

    CoreDecoded<CoreFrame> frame(const FrameRequest& request) {
        // Sizes that are non-finite, negative or above 32768 are rejected before any state
        // changes.
        const auto valid = [](double side) { return std::isfinite(side) && side >= 0 && side <= 32768; };
        if (!valid(request.size.width()) || !valid(request.size.height()) || !valid(request.headerHeight)) {
            return unexpected(CoreDecodeError{CoreDecodeError::Kind::noDocument, {}});
        }
        apparent = request.measure == SizeMeasure::apparent;
        CoreFrame frame;
        const Node* viewed = resolve(view);
        // With no snapshot, or a view that no longer resolves, the frame comes back empty. The
        // measure has still been updated.
        if (viewed == nullptr) {
            return frame;
        }
        frame.rootPath = QFile::decodeName(snapshot->path);
        frame.path = QFile::decodeName(viewed->path);
        frame.size = sizeLabel(size(*viewed));
        frame.canUp = !view.isEmpty();
        if (selection) {
            // A selection that no longer resolves is simply left out of the frame.
            if (const Node* selected = resolve(*selection)) {
                frame.selection = entryOf(*selected, *selection, request.options);
            }
        }
        for (const qint64 index : listing(*viewed)) {
            QList<qint64> trail = view;
            trail.append(index);
            frame.entries.append(entryOf(viewed->children[std::size_t(index)], trail, request.options));
        }
        if ((request.options & FrameOption::revision) != 0) {
            frame.revision = revision;
        }
        if ((request.options & FrameOption::search) != 0 && !pattern.isEmpty()) {
            frame.search = pattern;
        }
        if ((request.options & FrameOption::legend) != 0) {
            CoreLegend legend{size(*viewed), frame.size, 0, {}};
            std::vector<std::uint64_t> byKind(std::size_t(coreKindCount), 0);
            std::vector<Found> below;
            collect(
                *viewed, view, [](const Node&) { return true; }, below);
            for (const Found& found : below) {
                // Only entries whose kind coreKindIndex maps to a non-negative index add to a
                // kind. Every descendant is visited, not just direct children.
                const int kind = coreKindIndex(kindOf(*found.node));
                if (kind >= 0) {
                    byKind[std::size_t(kind)] += size(*found.node);
                }
            }
            std::uint64_t files = 0;
            for (int kind = 0; kind < coreKindCount; ++kind) {
                legend.kinds.append(CoreLegendKind{QLatin1String(coreKindIds[kind]),
                                                   byKind[std::size_t(kind)],
                                                   sizeLabel(byKind[std::size_t(kind)])});
                files += byKind[std::size_t(kind)];
            }
            // The remainder is whatever no kind claimed, clamped at zero. A total of 100 with
            // kinds summing to 80 gives 20.
            legend.folderBytes = legend.bytes - std::min(files, legend.bytes);
            frame.legend = legend;
        }
        layOut(*viewed, view, QRectF(QPointF(0, 0), request.size), 0, request.headerHeight, frame.tiles,
               request.options);
        return frame;
    }

    // Only folders can be opened. Opening one clears the selection.
    bool open(const QList<qint64>& trail) {
        const Node* node = resolve(trail);
        if (node == nullptr || !node->folder) {
            return false;
        }
        view = trail;
        selection.reset();
        return true;
    }

    bool step(bool forward) {
        const Node* folder = resolve(view);
        // This relies on the view resolving; navigate has already checked that a snapshot exists.
        const std::vector<qint64> order = listing(*folder);
        if (order.empty()) {
            return false;
        }
        std::size_t position = 0;
        // Compared element by element: Qt 6.4 compares two empty lists with memcmp on null
        // pointers, which the sanitizer reports.
        if (selection && selection->size() == view.size() + 1 &&
            std::equal(view.begin(), view.end(), selection->begin())) {
            const auto found = std::find(order.begin(), order.end(), selection->last());
            if (found != order.end()) {
                const auto current = std::size_t(found - order.begin());
                // The position is clamped at both ends. With order [3, 1, 0] and selected child 1,
                // forward selects 0, back selects 3, and forward from 0 stays on 0.
                position =
                    forward ? std::min(current + 1, order.size() - 1) : (current == 0 ? 0 : current - 1);
            }
        }
        QList<qint64> selected = view;
        selected.append(order[position]);
        selection = selected;
        return true;
    }

    bool navigate(CoreNavigation request, const std::optional<QList<qint64>>& trail) {
        if (!snapshot) {
            return false;
        }
        switch (request) {
            case CoreNavigation::select:
                if (!trail || resolve(*trail) == nullptr) {
                    return false;
                }
                selection = *trail;
                return true;
            case CoreNavigation::open:
                return trail && open(*trail);
            case CoreNavigation::up:
                if (view.isEmpty()) {
                    return false;
                }
                // Going up selects the folder just left: view [2, 0] becomes [2] with [2, 0]
                // selected.
                selection = view;
                view.removeLast();
                return true;
            case CoreNavigation::top:
                view.clear();
                selection.reset();
                return true;
            case CoreNavigation::next:
                return step(true);
            case CoreNavigation::previous:
                return step(false);
            case CoreNavigation::openSelection:
                return selection && open(*selection);
        }
        return false;
    }

    bool focus(const QByteArray& path) {
        // The path must equal the snapshot root or lie under it, compared as raw bytes with a
        // slash boundary, so "/data2" is not under "/data".
        if (!snapshot || !(path == snapshot->path || path.startsWith(QByteArray(snapshot->path + '/')))) {
            return false;
        }
        QList<qint64> trail;
        const Node* node = &*snapshot;
        for (const QByteArray& part : path.mid(snapshot->path.size()).split('/')) {
            // Empty parts from doubled or trailing slashes are skipped.
            if (part.isEmpty()) {
                continue;
            }
            const auto found =
                std::find_if(node->children.begin(), node->children.end(),
                             [&](const Node& child) { return child.path.endsWith(QByteArray('/' + part)); });
            // Each child is matched by its path ending in "/part". A dot part is refused, as is
            // any part with no such child.
            if (part == "." || part == ".." || found == node->children.end()) {
                return false;
            }
            trail.append(qint64(found - node->children.begin()));
            node = &*found;
        }
        // Opening the walked trail means the path must name a folder, or focusing fails.
        return open(trail);
    }

    std::optional<ActionTarget> actionTarget(const QList<qint64>& trail) const {
        const Node* entry = resolve(trail);
        if (entry == nullptr) {
            return std::nullopt;
        }
        ActionTarget target{revision, QFile::decodeName(snapshot->path), entryOf(*entry, trail), {}};
        const Node* node = &*snapshot;
        // The chain runs from the root down to the entry inclusive, so trail [1, 0] gives three
        // nodes.
        for (qsizetype i = 0;; ++i) {
            target.chain.append(ActionNode{QFile::decodeName(node->path), node->identity, node->folder,
                                           node->symlink, node->regular, false});
            if (i == trail.size()) {
                break;
            }
            node = &node->children[std::size_t(trail[i])];
        }
        return target;
    }
};

// Every callback captures the State by reference, so the session must not invoke them after this
// ScriptedScan is destroyed.
ScriptedScan::ScriptedScan(FakeCoreSession& session) : state_(std::make_unique<State>(session)) {
    State& state = *state_;
    session.onStart = [&state](const QByteArray& root) {
        // A second start while running is refused. An accepted start resets the cancel flag and
        // the entry count.
        if (state.running) {
            return false;
        }
        state.running = true;
        state.cancelled = false;
        state.root = root;
        state.entries = 0;
        state.message = QStringLiteral("Scanning…");
        return true;
    };
    // A cancel only counts while running, and it takes effect at finish.
    session.onCancel = [&state] { state.cancelled = state.running; };
    session.onStatus = [&state] {
        return CoreDecoded<CoreStatus>(
            CoreStatus{state.running, state.revision, state.entries, state.message});
    };
    session.onFrame = [&state](const FrameRequest& request) { return state.frame(request); };
    session.onNavigate = [&state](CoreNavigation request, const std::optional<QList<qint64>>& trail) {
        return state.navigate(request, trail);
    };
    session.onFocus = [&state](const QByteArray& path) { return state.focus(path); };
    session.onSearch = [&state](const QString& pattern, SizeMeasure measure, std::uint32_t limit) {
        return state.search(pattern, measure, limit);
    };
    session.onLargestFiles = [&state](std::uint64_t revision, const QList<qint64>& trail, SizeMeasure measure,
                                      std::uint32_t limit) {
        return state.largestFiles(revision, trail, measure, limit);
    };
    session.onShowEntry = [&state](std::uint64_t revision, const QList<qint64>& trail) {
        return state.showEntry(revision, trail);
    };
    session.onActionTarget = [&state](const QList<qint64>& trail) {
        return CoreDecoded<std::optional<ActionTarget>>(state.actionTarget(trail));
    };
}

ScriptedScan::~ScriptedScan() = default;

void ScriptedScan::progress(std::uint64_t entries) {
    // Sets the entry count reported by status while the scan is running.
    state_->entries = entries;
}

void ScriptedScan::finish() {
    State& state = *state_;
    // Does nothing unless a start is pending.
    if (!state.running) {
        return;
    }
    state.running = false;
    const QString retained = QStringLiteral(" · previous map retained");
    struct stat info {};
    // A cancelled scan, or a root that is not a readable folder, keeps the previous snapshot,
    // revision, view and search.
    if (state.cancelled) {
        state.message = QStringLiteral("Cancelled") + retained;
    } else if (::stat(state.root.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        state.message =
            QFile::decodeName(state.root) + QStringLiteral(": not a folder that can be read") + retained;
    } else {
        state.snapshot = readNode(state.root, QFile::decodeName(state.root));
        // A new snapshot invalidates trails from before, so the revision moves and the view and
        // selection go back to the root.
        ++state.revision;
        state.view.clear();
        state.selection.reset();
        state.pattern.clear();  // a new snapshot ends the search
        state.entries = countNodes(*state.snapshot);
        // The count includes the root itself.
        state.message = QString::number(state.entries) + QStringLiteral(" entries · 0.00s");
    }
}

void ScriptedScan::finish(CoreModel& model) {
    finish();
    // Polling lets the model read the status that finish just changed.
    model.poll();
}

void ScriptedScan::scan(CoreModel& model, const QString& path) {
    // Sets the path and starts the model's scan, then completes it at once.
    model.setPath(path);
    model.scan();
    finish(model);
}

void ScriptedScan::settle(CoreModel& model) {
    // Pool work and posted events are run first, so a start they carry is visible to running()
    // before it is checked.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    if (running()) {
        finish(model);
    }
}

bool ScriptedScan::running() const {
    return state_->running;
}

std::uint64_t ScriptedScan::revision() const {
    return state_->revision;
}

}  // namespace plotmere::testing
