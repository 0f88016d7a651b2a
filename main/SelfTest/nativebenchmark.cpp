/*
 * Builds a file fixture in a RunFolder and scans it through a CoreModel whose session is wrapped
 * in FrameTimingSession. It then times three things: the scan until it ends, one zoom into the
 * wide folder and twelve map resizes. The wrapper is kept by reference so the first frame's time
 * can be read after the model owns it. Checks raise CheckFailure, and the figures are printed only
 * after all of them have passed.
 */
#include "SelfTest/nativebenchmark.h"

#include <QElapsedTimer>
#include <QStorageInfo>
#include <algorithm>

#include "CoreModel/coremodel.h"
#include "CoreSession/coresession.h"
#include "SelfTest/checkfailure.h"
#include "SelfTest/console.h"
#include "SelfTest/fixturefiles.h"
#include "SelfTest/frameentries.h"
#include "SelfTest/frametimingsession.h"
#include "SelfTest/modelwait.h"
#include "SelfTest/runfolder.h"

namespace {

// 20,000 files in the wide folder plus 150 × 200 = 30,000 in the other folders make the 50,000
// files that fixtureLine names.
constexpr int wideItems = 20000;
constexpr int folders = 150;
constexpr int itemsPerFolder = 200;
constexpr std::int64_t itemSize = 512;
constexpr unsigned char itemByte = 73;
constexpr int resizes = 12;

void buildBenchmarkFixture(const QString& root) {
    const QString wide = root + QStringLiteral("/Wide folder");
    FixtureFiles::makeFolder(wide);
    for (int i = 0; i < wideItems; ++i) {
        FixtureFiles::writeFilled(wide + QStringLiteral("/Item ") + QString::number(i), itemSize, itemByte);
    }
    for (int f = 0; f < folders; ++f) {
        const QString folder = root + QStringLiteral("/Folder ") + QString::number(f);
        FixtureFiles::makeFolder(folder);
        for (int i = 0; i < itemsPerFolder; ++i) {
            FixtureFiles::writeFilled(folder + QStringLiteral("/Item ") + QString::number(i), itemSize,
                                      itemByte);
        }
    }
}

// Elapsed nanoseconds divided by 1e6: 2,500,000 ns gives 2.5 ms.
double milliseconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// The benchmark's model never reaches the desktop Trash.
TrashExecutor refusingTrash() {
    return [](const TrashRequest&) -> ActionResult<QUrl> {
        return ActionFailure(QStringLiteral("The benchmark does not move items to the Trash."));
    };
}

}  // namespace

// Takes the samples by value and sorts the copy; for the twelve resize samples it returns index 6,
// the seventh smallest, which is the upper of the two middle values.
double NativeBenchmark::median(std::vector<double> samples) {
    if (samples.empty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

QString NativeBenchmark::figuresLine(double scanToMapSeconds, double wideZoomMs, double medianMs,
                                     double maxMs) {
    return QString::asprintf(
        "scan_to_map_s=%.3f wide_zoom_ms=%.2f layout_decode_median_ms=%.2f layout_decode_max_ms=%.2f",
        scanToMapSeconds, wideZoomMs, medianMs, maxMs);
}

QString NativeBenchmark::furtherFiguresLine(double firstFrameMs) {
    return QString::asprintf("first_frame_ms=%.2f", firstFrameMs);
}

QString NativeBenchmark::fixtureLine(const QString& fileSystemType) {
    // An empty file-system type prints as "unknown".
    return QStringLiteral("Owned ") +
           (fileSystemType.isEmpty() ? QStringLiteral("unknown") : fileSystemType) +
           QStringLiteral(" fixture: 50,000 files; 20,000 immediate entries in one folder.");
}

void NativeBenchmark::run() {
    const RunFolder run(QStringLiteral("plotmere-benchmark-"));
    const QString root = run.fixture();
    buildBenchmarkFixture(root);

    auto session = std::make_unique<FrameTimingSession>(makeCoreSession());
    // Reference taken before the session is moved into the model, which then owns it.
    const FrameTimingSession& frames = *session;
    CoreModel model(std::move(session), run.preferences(QStringLiteral("benchmark")), refusingTrash());
    model.setPath(root);
    QElapsedTimer timer;
    timer.start();
    model.scan();
    wait(model);
    // Nanoseconds divided by 1e9 give seconds; the timer spans the scan call and the wait for it
    // to end.
    const double scanToMap = double(timer.nsecsElapsed()) / 1e9;
    // The model fetches no frame before its scan ends, so the first one timed is the scan's.
    const double firstFrame = expectValue(frames.firstFrameMs());

    const auto wide = findEntry(model.frame(), QStringLiteral("Wide folder"));
    if (!wide) {
        throw CheckFailure(QStringLiteral("missing wide benchmark folder"));
    }
    timer.restart();
    // Only the navigate call is timed; the checks after it fall outside the measurement.
    const bool zoomed = model.navigate(CoreNavigation::open, wide->trail);
    const double wideZoom = milliseconds(timer);
    check(zoomed && model.frame().path == wide->path, "wide-folder zoom");
    check(model.frame().entries.size() == wideItems, "wide folder includes every entry");

    std::vector<double> samples;
    for (int i = 0; i < resizes; ++i) {
        // Widths alternate between 900 and 1000 so that each call changes the size; each resize
        // must raise frameVersion by exactly one.
        const QSizeF size = i % 2 == 0 ? QSizeF(900, 650) : QSizeF(1000, 650);
        const std::uint64_t version = model.frameVersion();
        timer.restart();
        model.resizeMap(size);
        samples.push_back(milliseconds(timer));
        check(model.frameVersion() == version + 1, "missing expected value");
    }
    // samples holds `resizes` values, so max_element never sees an empty range.
    const double maximum = *std::max_element(samples.begin(), samples.end());

    // QStorageInfo gives the file-system type of the volume that holds the fixture root.
    Console::out(fixtureLine(QString::fromUtf8(QStorageInfo(root).fileSystemType())));
    Console::out(figuresLine(scanToMap, wideZoom, median(samples), maximum));
    Console::out(QStringLiteral("Scanner: ") + model.message());
    Console::out(
        QStringLiteral("Includes native JSON decoding and layout. Excludes drawing, screen readers, "
                       "slow-volume I/O and fixture creation."));
    Console::out(furtherFiguresLine(firstFrame));
}
