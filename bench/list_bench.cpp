// How long the list beside the map takes to show a 20,000-entry folder: the model takes a new
// frame (decoded and built already, from a scripted session), the list takes its rows and selection, and
// the visible rows are painted; then a click on the Name header re-sorts and repaints. Prints
// the median, minimum and maximum of several runs. Runs on the offscreen platform.
#include <QApplication>
#include <QHeaderView>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "CoreModel/coremodel.h"
#include "CoreSession/fakecoresession.h"
#include "EntryList/entrylistview.h"
#include "EntryList/entrytablemodel.h"
#include "Preferences/preferencestore.h"

namespace {

CoreFrame folderOf(int count, int variant) {
    CoreFrame frame;
    frame.rootPath = QStringLiteral("/home/someone/Projects");
    frame.path = QStringLiteral("/home/someone/Projects/big");
    frame.size = QStringLiteral("244.1 MiB");
    frame.canUp = true;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("file-") + QString::number(i) + QStringLiteral(".dat");
        CoreEntry entry{{3, i},      name, frame.path + QLatin1Char('/') + name, QStringLiteral("12.5 KiB"),
                        i % 50 == 0, true};
        entry.bytes = std::uint64_t(count - i) * 1000 + std::uint64_t(variant);
        entry.items = entry.folder ? std::optional<std::uint64_t>(std::uint64_t(i)) : std::nullopt;
        entry.kind = entry.folder ? QString() : QStringLiteral("other");
        frame.entries.append(entry);
    }
    frame.selection = frame.entries[count / 2];
    return frame;
}

struct Figures {
    double median, min, max;
};

Figures figures(std::vector<double> runs) {
    std::sort(runs.begin(), runs.end());
    return {runs[runs.size() / 2], runs.front(), runs.back()};
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir prefs;
    constexpr int count = 20000;
    // Two folders of other sizes, built before timing: the list takes new rows on every run.
    const CoreFrame folders[] = {folderOf(count, 0), folderOf(count, 1)};
    int variant = 0;
    auto session = std::make_unique<FakeCoreSession>();
    session->onFrame = [&](const FrameRequest&) { return CoreDecoded<CoreFrame>(folders[variant % 2]); };
    CoreModel model(std::move(session), PreferenceStore::file(prefs.filePath(QStringLiteral("prefs.ini"))));
    EntryListView list(&model);
    list.resize(520, 600);

    std::vector<double> shows;
    std::vector<double> sorts;
    for (int run = 0; run < 9; ++run) {
        ++variant;
        const auto start = std::chrono::steady_clock::now();
        model.reloadFrame();
        (void)list.grab();
        const auto shown = std::chrono::steady_clock::now();
        list.horizontalHeader()->setSortIndicator(
            run % 2 == 0 ? EntryTableModel::name : EntryTableModel::size, Qt::AscendingOrder);
        (void)list.grab();
        const auto sorted = std::chrono::steady_clock::now();
        if (list.entries()->rowCount() != count) {
            std::fprintf(stderr, "the list shows %d rows\n", list.entries()->rowCount());
            return 1;
        }
        shows.push_back(std::chrono::duration<double, std::milli>(shown - start).count());
        sorts.push_back(std::chrono::duration<double, std::milli>(sorted - shown).count());
    }
    const Figures show = figures(shows);
    const Figures sort = figures(sorts);
    std::printf("list_show entries=%d ms_median=%.2f ms_min=%.2f ms_max=%.2f\n", count, show.median, show.min,
                show.max);
    std::printf("list_sort entries=%d ms_median=%.2f ms_min=%.2f ms_max=%.2f\n", count, sort.median, sort.min,
                sort.max);
    return 0;
}
