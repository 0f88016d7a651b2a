#include "scriptedscan.h"

#include <dirent.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <numeric>

#include "CoreModel/coremodel.h"

namespace plotmere::testing {
namespace {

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
    node.regular = S_ISREG(info.st_mode) || node.symlink;
    if (!node.folder) {
        node.apparent = std::uint64_t(info.st_size);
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
    std::sort(names.begin(), names.end());
    for (const QByteArray& child : names) {
        node.children.push_back(readNode(path + '/' + child, QFile::decodeName(child)));
        node.apparent += node.children.back().apparent;
        node.allocated += node.children.back().allocated;
    }
    return node;
}

std::uint64_t countNodes(const Node& node) {
    return std::accumulate(node.children.begin(), node.children.end(), std::uint64_t(1),
                           [](std::uint64_t sum, const Node& child) { return sum + countNodes(child); });
}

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

}  // namespace

struct ScriptedScan::State {
    explicit State(FakeCoreSession& scripted) : session(scripted) {}

    FakeCoreSession& session;
    std::optional<Node> snapshot;
    std::uint64_t revision = 0;
    bool running = false;
    bool cancelled = false;
    QByteArray root;
    std::uint64_t entries = 0;
    QString message;
    QList<qint64> view;
    std::optional<QList<qint64>> selection;
    bool apparent = false;

    std::uint64_t size(const Node& node) const { return apparent ? node.apparent : node.allocated; }

    // Child indices largest first; equal sizes keep their name order.
    std::vector<qint64> listing(const Node& folder) const {
        std::vector<qint64> order(folder.children.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](qint64 a, qint64 b) {
            return size(folder.children[std::size_t(a)]) > size(folder.children[std::size_t(b)]);
        });
        return order;
    }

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

    CoreEntry entryOf(const Node& node, const QList<qint64>& trail) const {
        return CoreEntry{trail,       node.name, QFile::decodeName(node.path), sizeLabel(size(node)),
                         node.folder, true};
    }

    // The folder's entries as nested slices across its longer side, two levels deep.
    void layOut(const Node& folder, const QList<qint64>& trail, const QRectF& area, qint64 depth,
                double headerHeight, QList<CoreTile>& tiles) const {
        const std::uint64_t total = size(folder);
        if (total == 0 || area.width() <= 0 || area.height() <= 0) {
            return;
        }
        const bool across = area.width() >= area.height();
        double offset = 0;
        for (const qint64 index : listing(folder)) {
            const Node& child = folder.children[std::size_t(index)];
            if (size(child) == 0) {
                continue;
            }
            const double share = double(size(child)) / double(total);
            const QRectF slice = across ? QRectF(area.x() + offset * area.width(), area.y(),
                                                 share * area.width(), area.height())
                                        : QRectF(area.x(), area.y() + offset * area.height(), area.width(),
                                                 share * area.height());
            offset += share;
            QList<qint64> childTrail = trail;
            childTrail.append(index);
            tiles.append(CoreTile{entryOf(child, childTrail), slice.x(), slice.y(), slice.width(),
                                  slice.height(), depth, false});
            const QRectF inside = slice.adjusted(2, headerHeight, -2, -2);
            if (child.folder && depth < 2 && inside.width() > 4 && inside.height() > 4) {
                layOut(child, childTrail, inside, depth + 1, headerHeight, tiles);
            }
        }
    }

    CoreDecoded<CoreFrame> frame(const FrameRequest& request) {
        const auto valid = [](double side) { return std::isfinite(side) && side >= 0 && side <= 32768; };
        if (!valid(request.size.width()) || !valid(request.size.height()) || !valid(request.headerHeight)) {
            return unexpected(CoreDecodeError{CoreDecodeError::Kind::noDocument, {}});
        }
        apparent = request.measure == SizeMeasure::apparent;
        CoreFrame frame;
        const Node* viewed = resolve(view);
        if (viewed == nullptr) {
            return frame;
        }
        frame.rootPath = QFile::decodeName(snapshot->path);
        frame.path = QFile::decodeName(viewed->path);
        frame.size = sizeLabel(size(*viewed));
        frame.canUp = !view.isEmpty();
        if (selection) {
            if (const Node* selected = resolve(*selection)) {
                frame.selection = entryOf(*selected, *selection);
            }
        }
        for (const qint64 index : listing(*viewed)) {
            QList<qint64> trail = view;
            trail.append(index);
            frame.entries.append(entryOf(viewed->children[std::size_t(index)], trail));
        }
        layOut(*viewed, view, QRectF(QPointF(0, 0), request.size), 0, request.headerHeight, frame.tiles);
        return frame;
    }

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
        if (!snapshot || !(path == snapshot->path || path.startsWith(QByteArray(snapshot->path + '/')))) {
            return false;
        }
        QList<qint64> trail;
        const Node* node = &*snapshot;
        for (const QByteArray& part : path.mid(snapshot->path.size()).split('/')) {
            if (part.isEmpty()) {
                continue;
            }
            const auto found =
                std::find_if(node->children.begin(), node->children.end(),
                             [&](const Node& child) { return child.path.endsWith(QByteArray('/' + part)); });
            if (part == "." || part == ".." || found == node->children.end()) {
                return false;
            }
            trail.append(qint64(found - node->children.begin()));
            node = &*found;
        }
        return open(trail);
    }

    std::optional<ActionTarget> actionTarget(const QList<qint64>& trail) const {
        const Node* entry = resolve(trail);
        if (entry == nullptr) {
            return std::nullopt;
        }
        ActionTarget target{revision, QFile::decodeName(snapshot->path), entryOf(*entry, trail), {}};
        const Node* node = &*snapshot;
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

ScriptedScan::ScriptedScan(FakeCoreSession& session) : state_(std::make_unique<State>(session)) {
    State& state = *state_;
    session.onStart = [&state](const QByteArray& root) {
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
    session.onActionTarget = [&state](const QList<qint64>& trail) {
        return CoreDecoded<std::optional<ActionTarget>>(state.actionTarget(trail));
    };
}

ScriptedScan::~ScriptedScan() = default;

void ScriptedScan::progress(std::uint64_t entries) {
    state_->entries = entries;
}

void ScriptedScan::finish() {
    State& state = *state_;
    if (!state.running) {
        return;
    }
    state.running = false;
    const QString retained = QStringLiteral(" · previous map retained");
    struct stat info {};
    if (state.cancelled) {
        state.message = QStringLiteral("Cancelled") + retained;
    } else if (::stat(state.root.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        state.message =
            QFile::decodeName(state.root) + QStringLiteral(": not a folder that can be read") + retained;
    } else {
        state.snapshot = readNode(state.root, QFile::decodeName(state.root));
        ++state.revision;
        state.view.clear();
        state.selection.reset();
        state.entries = countNodes(*state.snapshot);
        state.message = QString::number(state.entries) + QStringLiteral(" entries · 0.00s");
    }
}

void ScriptedScan::finish(CoreModel& model) {
    finish();
    model.poll();
}

void ScriptedScan::scan(CoreModel& model, const QString& path) {
    model.setPath(path);
    model.scan();
    finish(model);
}

void ScriptedScan::settle(CoreModel& model) {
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
