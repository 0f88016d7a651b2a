#include "CoreModel/coremodel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <cmath>
#include <span>
#include <utility>

#include "Appearance/typescale.h"
#include "CoreSession/displaytext.h"
#include "EntryActions/fileactionerror.h"
#include "EntryActions/filemanagerreveal.h"
#include "EntryActions/nativefileactions.h"
#include "EntryActions/pathclipboard.h"
#include "FolderAccess/historyfolder.h"
#include "FolderAccess/localpath.h"
#include "Preferences/preferencestore.h"

namespace {

const QString separator = QStringLiteral(" · ");

// The value under `key` when it reads as one of `allowed`, otherwise `fallback`. Nothing is
// written back: a repaired value stays in the store until the user next changes it.
double allowedDouble(const PreferenceStore& store, const char* key, std::initializer_list<double> allowed,
                     double fallback) {
    const auto value = store.doubleValue(QString::fromLatin1(key));
    if (value) {
        for (double candidate : allowed) {
            if (*value == candidate) {
                return candidate;
            }
        }
    }
    return fallback;
}

}  // namespace

CoreModel::CoreModel(std::unique_ptr<CoreSession> session, std::shared_ptr<PreferenceStore> defaults,
                     TrashExecutor trashExecutor, QObject* parent)
    : QObject(parent),
      session_(std::move(session)),
      defaults_(defaults ? std::move(defaults) : PreferenceStore::standard()),
      path_(QDir::homePath()),
      message_(QStringLiteral("Choose a folder, then Scan.")) {
    if constexpr (scopedBookmarks) {
        path_.clear();
        message_ = QStringLiteral("Choose a folder with Browse, then Scan.");
    }
    folderAccess_ = std::make_unique<FolderAccess>(defaults_, scopedBookmarks);
    trash_ = std::make_unique<TrashFlow>(
        *folderAccess_,
        [this] {
            return TrashFlow::ScanState{running_, revision_};
        },
        std::move(trashExecutor));
    connect(trash_.get(), &TrashFlow::mutationRunningChanged, this, [this] {
        Q_EMIT mutationRunningChanged();
        if (!running_) {
            Q_EMIT busyChanged();
        }
    });
    connect(trash_.get(), &TrashFlow::statusMessage, this, &CoreModel::setMessage);
    connect(trash_.get(), &TrashFlow::refreshRequested, this,
            [this](const QUrl& root, const QString& viewedPath, const QString& note) {
                startScan(root, viewedPath, note);
            });
    rememberedFolder_ = folderAccess_->remembered();
    if (const auto& chosen = folderAccess_->chosenURL()) {
        location_ = LocalPath::bytesOf(*chosen);
        path_ = LocalPath::display(location_);
    } else {
        location_ = QFile::encodeName(path_);
    }
    if (folderAccess_->restoreFailed()) {
        message_ = QStringLiteral("Saved folder unavailable. Choose it again with Browse.");
    }
    // A settings file that could not be used was set aside or left alone: say so once.
    if (const auto& notice = defaults_->notice()) {
        message_ = *notice;
    }
    if (defaults_->isStandard()) {
        migrateEarlierPreferences();
    }
    textSize_ = allowedDouble(*defaults_, textSizeKey, {14, 17, 22}, defaultTextSize);
    gap_ = allowedDouble(*defaults_, gapKey, {1, 2, 3}, defaultGap);
    visuals_ = NativeVisuals::load(*defaults_);
    listShown_ = defaults_->value(QString::fromLatin1(showListKey)).toBool();
    tileColouring_ = defaults_->value(QString::fromLatin1(tileColoursKey)).toString() == QLatin1String("kind")
                         ? TileColouring::kind
                         : TileColouring::depth;
    headerHeight_ = headerHeightFor(textSize_);

    connectRemoteScan();
    history_ = std::make_unique<HistoryFlow>(
        *session_, defaults_, defaults_->isStandard() ? makeHistoryStore(HistoryFolder::path()) : nullptr);
    // A save that failed is added to the line the scan left: the scan itself stands.
    connect(history_.get(), &HistoryFlow::statusMessage, this, [this](const QString& failure) {
        setMessage(message_.isEmpty() ? failure : message_ + separator + failure);
    });
    comparison_ = std::make_unique<ComparisonFlow>(*session_, &readRememberedScans, HistoryFolder::path());
    connect(comparison_.get(), &ComparisonFlow::comparisonChanged, this, &CoreModel::comparisonChanged);
    pollTimer_.setInterval(100);
    pollTimer_.setTimerType(Qt::CoarseTimer);
    // The timer is the model's own member: it cannot outlive the model or tick after it.
    connect(&pollTimer_, &QTimer::timeout, this, &CoreModel::poll);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
}

CoreModel::~CoreModel() {
    pollTimer_.stop();
    folderAccess_->end();
}

void CoreModel::migrateEarlierPreferences() {
    const auto earlier = PreferenceStore::earlierBuild();
    for (const char* key : {textSizeKey, gapKey, NativeVisuals::preferenceKey}) {
        const QString name = QString::fromLatin1(key);
        if (!defaults_->contains(name) && earlier->contains(name)) {
            defaults_->setValue(name, earlier->value(name));
        }
    }
}

QString CoreModel::scanningMessage(std::uint64_t entries) {
    return QStringLiteral("Scanning… ") + DisplayText::count(entries) + QStringLiteral(" entries");
}

QString CoreModel::searchMessage(const CoreSearch& search) {
    if (search.matches == 0) {
        return QStringLiteral("No matches");
    }
    const QString count = search.matches == 1
                              ? QStringLiteral("1 match")
                              : QString(DisplayText::count(search.matches) + QStringLiteral(" matches"));
    return count + separator + search.size;
}

double CoreModel::headerHeightFor(double textSize) {
    return MapLabelFonts::forTextSize(textSize).headerHeight();
}

bool CoreModel::eventFilter(QObject* watched, QEvent* event) {
    // The label fonts follow the application font, and with them the band the core keeps free.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationFontChange) {
        const double height = headerHeightFor(textSize_);
        if (height != headerHeight_) {
            headerHeight_ = height;
            Q_EMIT headerHeightChanged();
            reloadFrame();
        }
    }
    return QObject::eventFilter(watched, event);
}

// --- observed state ---

void CoreModel::setPath(const QString& path) {
    // The text the field already shows (a chosen folder's display included) changes nothing,
    // so a field that reports every change of its text cannot replace the chosen bytes.
    if (path_ == path) {
        return;
    }
    // Typed text names a folder, whatever the location named before.
    setLocation(QFile::encodeName(path), path, LocationKind::folder);
}

void CoreModel::setLocation(const QByteArray& location, const QString& shown, LocationKind kind) {
    if (location_ == location && path_ == shown && locationKind_ == kind) {
        return;
    }
    location_ = location;
    path_ = shown;
    locationKind_ = kind;
    if (kind != LocationKind::remote) {
        remoteHost_.clear();
        remotePath_.clear();
    }
    Q_EMIT pathChanged();
}

void CoreModel::nameSource(const Source& source) {
    remoteHost_ = source.host;
    remotePath_ = source.remotePath;
    setLocation(source.location, source.shown, source.kind);
}

void CoreModel::nameMapSourceAgain() {
    if (mapSource_) {
        nameSource(*mapSource_);
    }
}

void CoreModel::actionFailure(UserAction action, const QString& reason) {
    setMessage(reason);
    failureLine_ = message_;
    Q_EMIT actionFailed(action, message_);
}

QString CoreModel::lineToComeBack() const {
    return !failureLine_.isEmpty() && message_ == failureLine_ ? settledLine_ : message_;
}

QString CoreModel::trashSourceNote() const {
    if (!source_ || source_->kind == SnapshotSource::Kind::scan) {
        return {};
    }
    // The map is a file's account of the folder, which may have changed since it was written.
    QString from =
        source_->kind == SnapshotSource::Kind::file
            ? QString(QStringLiteral("the scan file “") + source_->shortName() + QStringLiteral("”"))
            : QString(QStringLiteral("the scan of ") + source_->name);
    const QString written = source_->timestampText();
    if (!written.isEmpty()) {
        from += QStringLiteral(" of ") + written;
    }
    return QStringLiteral("The sizes shown are those of ") + from +
           QStringLiteral(", not of the disk now: the folder’s content may have changed since.");
}

void CoreModel::setRunning(bool running) {
    if (running_ == running) {
        return;
    }
    running_ = running;
    Q_EMIT runningChanged();
    if (!mutationRunning()) {
        Q_EMIT busyChanged();
    }
}

void CoreModel::setMessage(const QString& message) {
    // Without a map there is nothing to retain: a failure before the first map says only why.
    static const QString retained = QStringLiteral(" · previous map retained");
    const QString shown =
        !hasMap() && message.endsWith(retained) ? message.chopped(retained.size()) : message;
    if (message_ == shown) {
        return;
    }
    message_ = shown;
    if (message_ != failureLine_) {
        failureLine_.clear();
    }
    Q_EMIT messageChanged();
}

void CoreModel::setRememberedFolder(bool remembered) {
    if (rememberedFolder_ == remembered) {
        return;
    }
    rememberedFolder_ = remembered;
    Q_EMIT rememberedFolderChanged();
}

void CoreModel::setApparent(bool apparent) {
    if (apparent_ == apparent) {
        return;
    }
    apparent_ = apparent;
    Q_EMIT apparentChanged();
    if (comparing() && !comparisonLine_.isEmpty() && message_ == comparisonLine_) {
        // The line tells the change in the measure shown.
        comparisonLine_ = comparison_->statusLine(apparent_ ? SizeMeasure::apparent : SizeMeasure::allocated,
                                                  frame_.rootPath);
        setMessage(comparisonLine_);
    }
    if (!searchPattern_.isEmpty()) {
        refreshSearch();  // the matches' total is in the measure
    }
    reloadFrame();
}

void CoreModel::setTextSize(double textSize) {
    if (!std::isfinite(textSize) || textSize <= 0) {
        return;
    }
    defaults_->setDouble(QString::fromLatin1(textSizeKey), textSize);
    if (textSize_ == textSize) {
        return;
    }
    textSize_ = textSize;
    headerHeight_ = headerHeightFor(textSize_);
    Q_EMIT textSizeChanged();
    Q_EMIT headerHeightChanged();
    reloadFrame();
}

void CoreModel::setGap(double gap) {
    if (!std::isfinite(gap) || gap < 0) {
        return;
    }
    defaults_->setDouble(QString::fromLatin1(gapKey), gap);
    if (gap_ == gap) {
        return;
    }
    gap_ = gap;
    Q_EMIT gapChanged();
}

void CoreModel::setVisuals(const NativeVisuals& visuals) {
    visuals.save(*defaults_);
    if (visuals_ == visuals) {
        return;
    }
    visuals_ = visuals;
    Q_EMIT visualsChanged();
}

void CoreModel::setListShown(bool shown) {
    defaults_->setValue(QString::fromLatin1(showListKey), shown);
    if (listShown_ == shown) {
        return;
    }
    listShown_ = shown;
    Q_EMIT listShownChanged();
    reloadFrame();
}

void CoreModel::setTileColouring(TileColouring colouring) {
    defaults_->setValue(QString::fromLatin1(tileColoursKey),
                        colouring == TileColouring::kind ? QStringLiteral("kind") : QStringLiteral("depth"));
    if (tileColouring_ == colouring) {
        return;
    }
    tileColouring_ = colouring;
    Q_EMIT tileColouringChanged();
    reloadFrame();
}

std::uint32_t CoreModel::frameOptions() const {
    std::uint32_t options = 0;
    if (listShown_) {
        options |= FrameOption::items | FrameOption::kinds | FrameOption::bytes | FrameOption::links;
    }
    if (!searchPattern_.isEmpty()) {
        options |= FrameOption::search;
    }
    if (comparing()) {
        options |= FrameOption::change;
    } else if (tileColouring_ == TileColouring::kind) {
        options |= FrameOption::kinds | FrameOption::legend;
    }
    return options;
}

// --- search ---

void CoreModel::setSearchPattern(const QString& pattern) {
    if (pattern == searchPattern_ && (pattern.isEmpty() || searchResult_)) {
        return;
    }
    searchPattern_ = pattern;
    refreshSearch();
    reloadFrame();
}

void CoreModel::refreshSearch() {
    const SizeMeasure measure = apparent_ ? SizeMeasure::apparent : SizeMeasure::allocated;
    if (searchPattern_.isEmpty()) {
        // Ends the core's search; its answer (no matches) is of no interest.
        session_->search(QString(), measure, 0);
        if (searchResult_) {
            searchResult_.reset();
            setMessage(messageBeforeSearch_);
        }
        Q_EMIT searchChanged();
        return;
    }
    if (!searchResult_) {
        messageBeforeSearch_ = lineToComeBack();
    }
    auto answer = session_->search(searchPattern_, measure, searchListed);
    if (answer) {
        searchResult_ = std::move(answer).value();
        setMessage(searchMessage(*searchResult_));
    } else {
        // Before the first scan there is nothing to search; the pattern waits for a snapshot.
        searchResult_.reset();
        if (answer.error().kind != CoreDecodeError::Kind::noDocument) {
            setMessage(QStringLiteral("Could not search: ") + answer.error().description());
        }
    }
    Q_EMIT searchChanged();
}

void CoreModel::restoreAppearance() {
    setVisuals(NativeVisuals{});
    setTextSize(defaultTextSize);
    setGap(defaultGap);
}

// --- folders ---

void CoreModel::chooseFolder(const QUrl& folder) {
    if (busy()) {
        return;
    }
    // A toolkit chooser hands back text, in which a name that is not UTF-8 has lost its bytes;
    // they are found again on disk, so the folder shown is the folder scanned.
    const QByteArray location = LocalPath::recoverDisplayed(LocalPath::bytesOf(folder));
    setLocation(location, LocalPath::display(location));
    if (const auto error = folderAccess_->remember(LocalPath::urlOf(location))) {
        trash_->setActionError(
            QStringLiteral("The folder is selected for this session, but could not be remembered: ") +
            error->description);
    }
    setRememberedFolder(folderAccess_->remembered());
}

void CoreModel::forgetFolder() {
    if (busy()) {
        return;
    }
    folderAccess_->forget();
    setRememberedFolder(false);
}

// --- scanning ---

void CoreModel::scan() {
    if (busy() || path_.isEmpty()) {
        return;
    }
    // Scan reads what the field names: a scan file is opened again, a remote folder scanned
    // over SSH again.
    if (locationKind_ == LocationKind::scanFile) {
        openScanFile(location_);
        return;
    }
    if (locationKind_ == LocationKind::remote) {
        scanOverSsh(remoteHost_, remotePath_);
        return;
    }
    const QUrl folder = LocalPath::urlOf(LocalPath::recoverDisplayed(LocalPath::absoluteFolder(location_)));
    if (!folderAccess_->canScan(folder)) {
        trash_->setActionError(
            QStringLiteral("Choose this folder with Browse to allow access, then press Scan. "
                           "Typing a location does not grant permission."));
        return;
    }
    startScan(folder);
    if (running_) {
        // The map, once made, is named as the field named it.
        jobSource_ = Source{LocationKind::folder, location_, path_, {}, {}};
    }
}

void CoreModel::scanFolder(const QByteArray& folder) {
    if (busy() || folder.isEmpty()) {
        return;
    }
    // The folder stays out of the remembered one: only Browse chooses what the next start shows.
    setLocation(folder, LocalPath::display(folder));
    scan();
}

void CoreModel::showStatus(const QString& line) {
    setMessage(line);
}

void CoreModel::startScan(const QUrl& folder, const std::optional<QString>& restorePath,
                          const std::optional<QString>& note) {
    if (running_) {
        return;
    }
    // A confirmation never outlives the snapshot it was made for.
    trash_->cancelTrash();
    restoreViewPath_ = restorePath;
    refreshNote_ = note;
    folderAccess_->begin(folder);
    const QByteArray root = LocalPath::bytesOf(folder);
    if (session_->start(root)) {
        job_ = Job::scan;
        jobSource_ = Source{LocationKind::folder, root, LocalPath::display(root), {}, {}};
        jobMadeMap_ = false;
        scannedRevision_.reset();
        scanStartedAt_ = QDateTime::currentSecsSinceEpoch();
        remoteJob_ = false;
        setRunning(true);
        setMessage(QStringLiteral("Scanning…"));
        pollTimer_.start();
        return;
    }
    folderAccess_->end();
    const QString refused = QStringLiteral("Could not start the scan.");
    setMessage(note ? *note + separator + refused : refused);
    restoreViewPath_.reset();
    refreshNote_.reset();
}

void CoreModel::cancel() {
    if (remoteJob_ && running_ && !remote_->handedOver()) {
        // Nothing reached the core yet: the map never changed.
        remote_->cancel();
        remoteJob_ = false;
        setRunning(false);
        setMessage(QStringLiteral("Cancelled · previous map retained"));
        nameMapSourceAgain();
        return;
    }
    // A stream being read is cancelled in the core first; ssh goes once the core has stopped
    // (killing it first would end the stream, and the core would call the file truncated).
    session_->cancel();
}

void CoreModel::poll() {
    const auto status = session_->status();
    if (!status) {
        // The scan cannot be followed without a status: stop it, and keep polling until a
        // readable status reports its end.
        session_->cancel();
        setMessage(QStringLiteral("Could not read scan status: ") + status.error().description());
        return;
    }
    setRunning(status->running);
    const QString line = status->running ? progressMessage(*status) : status->message;
    setMessage(line);
    const bool newSnapshot = status->revision != revision_;
    if (newSnapshot) {
        revision_ = status->revision;
        if (job_ == Job::scan || job_ == Job::open) {
            // The location names the new map's source.
            jobMadeMap_ = true;
            mapSource_ = jobSource_;
            nameSource(jobSource_);
        }
        if (job_ == Job::scan && !remoteJob_) {
            scannedRevision_ = revision_;
        }
        if (restoreViewPath_) {
            session_->focus(QFile::encodeName(*restoreViewPath_));
        }
        reloadSource();
        if (comparing()) {
            // The core ended the comparison with its snapshot; a new scan of the same root is
            // compared again with the same baseline once the job is over.
            recompareWith_ = comparison_->snapshotReplaced(source_ ? source_->rootPath : QString(),
                                                           job_ == Job::scan && !remoteJob_);
        }
        if (job_ != Job::scan) {
            scanStartedAt_.reset();  // the map is a file's: no remembered scan is its own
        }
        if (!searchPattern_.isEmpty()) {
            // A new snapshot ends the core's search: the same pattern is asked again of it.
            refreshSearch();
        }
        reloadFrame();
    }
    if (!status->running) {
        const bool fileJob = !refreshNote_ && job_ != Job::scan;
        const QString outcome = refreshNote_ ? QString(*refreshNote_ + separator + line)
                                : fileJob    ? finishedMessage(line)
                                             : line;
        setMessage(outcome);
        const auto ended = session_->job();
        const bool failed = ended && ended->outcome == CoreJob::Outcome::failed;
        if (!jobMadeMap_ && (job_ == Job::scan || job_ == Job::open)) {
            nameMapSourceAgain();
        }
        if (fileJob && failed && !remoteJob_ && (job_ == Job::open || job_ == Job::exportFile)) {
            actionFailure(job_ == Job::open ? UserAction::open : UserAction::exportFile, message_);
        }
        if (!failed && job_ != Job::compare) {
            settledLine_ = message_;
        }
        if (fileJob) {
            remoteJobEnded();
        }
        if (job_ == Job::compare && !refreshNote_) {
            compareJobEnded(line);
        }
        if (newSnapshot && searchResult_) {
            // The scan's outcome comes back when the search ends; until then the line counts
            // the matches in the new snapshot.
            messageBeforeSearch_ = lineToComeBack();
            setMessage(searchMessage(*searchResult_));
        }
        refreshNote_.reset();
        restoreViewPath_.reset();
        stopFollowing();
        folderAccess_->end();
        // Only a scan of a local folder is remembered (a file, a stream or a scan over SSH is
        // not), and only once it has ended well: a new snapshot is a successful scan.
        if (const auto scanned = std::exchange(scannedRevision_, std::nullopt)) {
            history_->scanSucceeded(*scanned);
        }
        if (recompareWith_) {
            const QByteArray baseline = *std::exchange(recompareWith_, std::nullopt);
            startCompare(baseline);
        }
    }
}

void CoreModel::stopFollowing() {
    pollTimer_.stop();
}

// --- the map ---

bool CoreModel::navigate(CoreNavigation request, const std::optional<QList<qint64>>& trail) {
    if (mutationRunning()) {
        return false;
    }
    if (!session_->navigate(request, trail)) {
        return false;
    }
    reloadFrame();
    return true;
}

void CoreModel::resizeMap(const QSizeF& size) {
    const double width = size.width();
    const double height = size.height();
    if (!(width > 0 && height > 0) || !std::isfinite(width) || !std::isfinite(height)) {
        return;
    }
    if (width == mapSize_.width() && height == mapSize_.height()) {
        return;
    }
    mapSize_ = QSizeF(width, height);
    reloadFrame();
}

bool CoreModel::showEntry(const CoreEntry& entry, std::uint64_t revision) {
    if (mutationRunning() || revision != revision_) {
        return false;
    }
    // A shortened entry (too deep to carry its trail) is shown by its number.
    const bool shown = entry.shortened ? entry.id && session_->showEntryNumbered(revision, *entry.id)
                                       : session_->showEntry(revision, entry.trail);
    if (!shown) {
        return false;
    }
    reloadFrame();
    return true;
}

std::optional<QList<qint64>> CoreModel::viewedFolderTrail() const {
    // The viewed folder is the parent of its entries.
    QList<qint64> folder;
    if (frame_.path != frame_.rootPath) {
        if (frame_.entries.isEmpty()) {
            return std::nullopt;
        }
        const std::span<const qint64> first = frame_.entries.view(0).trail();
        folder = QList<qint64>(first.begin(), first.end() - 1);
    }
    return folder;
}

std::optional<CoreLargestFiles> CoreModel::largestFiles() {
    // A folder without entries holds no files.
    const auto folder = viewedFolderTrail();
    if (!folder) {
        return std::nullopt;
    }
    auto answer = session_->largestFiles(
        revision_, *folder, apparent_ ? SizeMeasure::apparent : SizeMeasure::allocated, largestListed);
    if (!answer) {
        return std::nullopt;
    }
    return std::move(answer).value();
}

void CoreModel::reloadFrame() {
    auto decoded = session_->frame({apparent_ ? SizeMeasure::apparent : SizeMeasure::allocated, mapSize_,
                                    headerHeight_, frameOptions()});
    if (!decoded) {
        setMessage(QStringLiteral("Could not read the map: ") + decoded.error().description());
        return;
    }
    ++frameVersion_;
    frame_ = std::move(decoded).value();
    frame_.changeSince = comparing() ? comparison_->since() : QString();
    Q_EMIT frameChanged();
}

// --- entry actions ---

ActionResult<ActionTarget> CoreModel::actionTarget(const CoreEntry& entry, std::uint64_t revision) {
    if (revision != revision_) {
        return FileActionError::expired();
    }
    if (entry.shortened) {
        // Its path is too long for any system call, and it carries no trail to act on.
        return FileActionError::unavailable();
    }
    auto decoded = session_->actionTarget(entry.trail);
    if (!decoded) {
        return ActionFailure(decoded.error().description());
    }
    if (!decoded.value()) {
        return FileActionError::unavailable();
    }
    ActionTarget target = *std::move(decoded).value();
    if (target.revision != revision || target.entry.path != entry.path) {
        return FileActionError::expired();
    }
    return target;
}

bool CoreModel::perform(EntryAction action, const CoreEntry& entry, std::uint64_t revision) {
    const auto fail = [this](const ActionFailure& failure) {
        trash_->setActionError(failure.description());
        return false;
    };
    if (busy()) {
        return fail(FileActionError::busy());
    }
    const auto target = actionTarget(entry, revision);
    if (!target) {
        return fail(target.error());
    }
    switch (action) {
        case EntryAction::openFolder:
            return navigate(CoreNavigation::open, entry.trail);
        case EntryAction::showInFinder: {
            const auto item = folderAccess_->withAccess(QUrl::fromLocalFile(target->rootPath), [&] {
                return NativeFileActions::validate(
                    target.value(), NativeFileActions::canonicalRootPath(target->rootPath), false);
            });
            if (!item) {
                return fail(item.error());
            }
            FileManagerReveal::reveal(item.value());
            return true;
        }
        case EntryAction::copyPath:
            return copyPathToClipboard(target->entry.path);
        case EntryAction::trash:
            if (const auto failure = trash_->requestTrash(target.value(), frame_.path, trashSourceNote())) {
                return fail(*failure);
            }
            return true;
    }
    return false;
}
