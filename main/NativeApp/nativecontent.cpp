/*
 * Builds the main window's content once and keeps it in step with a CoreModel. The constructor
 * lays out the toolbar, the folder bar and the search row. Below them, a splitter holds the map
 * with its legend beside the search results and entry list, and the footer comes last. Model
 * signals are wired to refresh(), and controls to model commands. refresh() reads the model's
 * frame, path and flags, reapplies the look only when it changed, and sets labels and enabled
 * states. model_ is a QPointer, so handlers that reach the model check it before use.
 */
#include "NativeApp/nativecontent.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "Appearance/typescale.h"
#include "BiggestChanges/biggestchangeswindow.h"
#include "CoreModel/coremodel.h"
#include "EntryList/entrylistview.h"
#include "EntryList/listedentriesview.h"
#include "FolderAccess/localpath.h"
#include "KindLegend/kindlegend.h"
#include "LargestFiles/largestfileswindow.h"
#include "NativeApp/actionalertpresenter.h"
#include "NativeApp/browsebutton.h"
#include "NativeApp/comparechooser.h"
#include "NativeApp/folderbar.h"
#include "NativeApp/folderfield.h"
#include "NativeApp/nativefooter.h"
#include "NativeApp/nativetoolbar.h"
#include "NativeApp/scanbutton.h"
#include "NativeApp/sizemetricswitch.h"
#include "NativeApp/sshscandialog.h"
#include "Search/searchpanel.h"
#include "StorageMap/storagemapview.h"
#include "WindowChrome/chromeanchor.h"

NativeContent::NativeContent(CoreModel& model, QWidget* parent)
    : QWidget(parent), model_(&model), colours_(NativePalette::make(model.visuals())) {
    setObjectName(QStringLiteral("nativeContent"));
    setMinimumSize(minimumWidth, minimumHeight);

    // Behind everything and invisible: it styles whichever window the content is in.
    anchor_ = new ChromeAnchor(this);
    anchor_->lower();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    toolbar_ = new NativeToolbar(this);
    column->addWidget(toolbar_);

    folderBar_ = new FolderBar(contentInset, controlRadius, this);
    column->addWidget(folderBar_);

    const int inset = static_cast<int>(contentInset);
    auto* searchRow = new QHBoxLayout();
    // The stretch before the search field pushes it right; the two share leftover width, with the
    // field capped at 360 pixels.
    searchRow->setContentsMargins(inset, 0, inset, 6);
    searchRow->addStretch(1);
    searchField_ = new SearchField(&model, this);
    searchField_->setMinimumWidth(220);
    searchField_->setMaximumWidth(360);
    searchRow->addWidget(searchField_, 1);
    column->addLayout(searchRow);

    auto* mapArea = new QVBoxLayout();
    mapArea->setContentsMargins(inset, 0, inset, 0);
    split_ = new QSplitter(Qt::Horizontal, this);
    // Neither pane can be dragged to nothing: the map keeps at least 120 pixels and the side pane
    // at least 200.
    split_->setChildrenCollapsible(false);
    auto* mapColumnWidget = new QWidget(split_);
    auto* mapColumn = new QVBoxLayout(mapColumnWidget);
    mapColumn->setContentsMargins(0, 0, 0, 0);
    mapColumn->setSpacing(0);
    map_ = new StorageMapView(&model, mapColumnWidget);
    map_->setMinimumSize(120, 0);
    map_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    mapColumn->addWidget(map_, 1);
    legend_ = new KindLegend(mapColumnWidget);
    mapColumn->addWidget(legend_);
    side_ = new QWidget(split_);
    side_->setMinimumWidth(200);
    auto* sideColumn = new QVBoxLayout(side_);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    sideColumn->setSpacing(8);
    searchResults_ = new SearchResults(&model, side_);
    sideColumn->addWidget(searchResults_, 1);
    entryList_ = new EntryListView(&model, side_);
    // Search results and entry list share the side column's height one to two.
    sideColumn->addWidget(entryList_, 2);
    split_->addWidget(mapColumnWidget);
    split_->addWidget(side_);
    // Extra width goes three fifths to the map column and two fifths to the side pane.
    split_->setStretchFactor(0, 3);
    split_->setStretchFactor(1, 2);
    mapArea->addWidget(split_);
    column->addLayout(mapArea, 1);

    footer_ = new NativeFooter(contentInset, this);
    column->addWidget(footer_);

    alerts_ = new ActionAlertPresenter(model.trashFlow(), this);

    // Tab order follows the visual order: settings, folder field, Browse, Scan, search field, map,
    // search results, entry list.
    setTabOrder(toolbar_->widgetForAction(toolbar_->settingsAction()), folderBar_->field());
    setTabOrder(folderBar_->field(), folderBar_->browseButton());
    setTabOrder(folderBar_->browseButton(), folderBar_->scanButton());
    setTabOrder(folderBar_->scanButton(), searchField_);
    setTabOrder(searchField_, map_);
    setTabOrder(map_, searchResults_->list());
    setTabOrder(searchResults_->list(), entryList_);

    connectModel();
    connectControls();
    // The first refresh fills every control from the model before any signal arrives.
    refresh();
}

NativeContent::~NativeContent() {
    // The content going away counts as closing its window: no confirmation outlives it.
    if (model_) {
        model_->trashFlow().cancelTrash();
    }
}

std::unique_ptr<NativeContent> NativeContent::makeOffscreen(CoreModel& model, QSize size) {
    auto content = std::make_unique<NativeContent>(model);
    // A requested size below the minimum is raised to at least 650 by 400.
    content->resize(size.expandedTo(QSize(minimumWidth, minimumHeight)));
    // A widget never shown gets its resize events only when painted, and the splitter places
    // the map only then; what a new frame shows (the legend) can move it again, so the map is
    // measured until the model lays out for the size it has.
    for (int pass = 0; pass < 3; ++pass) {
        content->refresh();
        content->layout()->activate();
        (void)content->grab();
        // Once the model's map size matches the widget's, the loop ends. Otherwise the model is
        // told the new size and another pass lays out and paints again, at most three times.
        if (model.mapSize() == QSizeF(content->map()->size())) {
            break;
        }
        model.resizeMap(content->map()->size());
    }
    // A final refresh so the controls reflect the model after its last resize.
    content->refresh();
    return content;
}

CoreModel* NativeContent::model() const {
    return model_;
}

LargestFilesWindow* NativeContent::largestFiles() {
    if (largestFiles_ == nullptr) {
        largestFiles_ = new LargestFilesWindow(model_, this);
        // Parented to the content so it is destroyed with it, yet flagged to show as its own
        // top-level window.
        largestFiles_->setWindowFlag(Qt::Window, true);
    }
    return largestFiles_;
}

BiggestChangesWindow* NativeContent::biggestChanges() {
    if (biggestChanges_ == nullptr) {
        biggestChanges_ = new BiggestChangesWindow(model_, this);
        biggestChanges_->setWindowFlag(Qt::Window, true);
    }
    return biggestChanges_;
}

void NativeContent::compareWith() {
    if (model_ && model_->hasMap() && !model_->busy()) {
        CompareChooser::ask(window(), *model_);
    }
}

void NativeContent::showBiggestChanges() {
    if (model_) {
        biggestChanges()->present();
    }
}

void NativeContent::focusSearch() {
    searchField_->setFocus(Qt::ShortcutFocusReason);
    searchField_->selectAll();
}

void NativeContent::showLargestFiles() {
    if (model_) {
        largestFiles()->present();
    }
}

void NativeContent::updateSide() {
    // isHidden rather than isVisible: the results' own hidden flag counts even while the side pane
    // holding them is hidden.
    const bool searching = !searchResults_->isHidden();
    const bool listing = model_ && model_->listShown();
    entryList_->setVisible(listing);
    // The side pane shows when either part does; hiding it leaves the splitter's width to the map.
    side_->setVisible(searching || listing);
}

void NativeContent::setIncreasedContrast(bool increased) {
    // An unchanged setting does nothing; a change refreshes, and applyLook then rebuilds the
    // palette.
    if (increased == increasedContrast_) {
        return;
    }
    increasedContrast_ = increased;
    refresh();
}

NativePalette NativeContent::colours() const {
    return colours_;
}

void NativeContent::connectModel() {
    CoreModel* model = model_;
    // Each of these model changes triggers a full refresh; refresh only rewrites what differs, so
    // several firing together repeat cheap work.
    for (auto signal :
         {&CoreModel::pathChanged, &CoreModel::runningChanged, &CoreModel::messageChanged,
          &CoreModel::frameChanged, &CoreModel::mutationRunningChanged, &CoreModel::busyChanged,
          &CoreModel::apparentChanged, &CoreModel::visualsChanged, &CoreModel::listShownChanged,
          &CoreModel::searchChanged, &CoreModel::tileColouringChanged, &CoreModel::comparisonChanged}) {
        connect(model, signal, this, &NativeContent::refresh);
    }
    // A failed action the user started is shown as an alert, unless the dialog it was started
    // from is still waiting for it and shows it there.
    connect(model, &CoreModel::actionFailed, this,
            [this](CoreModel::UserAction action, const QString& reason) {
                if (model_.isNull()) {
                    return;
                }
                // Only SSH scans are checked against waiting dialogs; any other failure goes
                // straight to the trash flow's action error.
                if (action == CoreModel::UserAction::sshScan) {
                    for (const SshScanDialog* dialog : window()->findChildren<SshScanDialog*>()) {
                        if (dialog->waiting()) {
                            return;
                        }
                    }
                }
                model_->trashFlow().setActionError(reason);
            });
}

void NativeContent::connectControls() {
    // Dismissing the search field or its results hands focus back to the map.
    connect(searchField_, &SearchField::dismissed, this, [this] { map_->setFocus(Qt::ShortcutFocusReason); });
    connect(searchResults_, &SearchResults::dismissed, this,
            [this] { map_->setFocus(Qt::ShortcutFocusReason); });
    connect(searchField_, &SearchField::resultsRequested, this, [this] {
        ListedEntriesView* list = searchResults_->list();
        // Focus moves to the results only when they are visible and have rows; with no current row
        // the first is made current so the arrow keys start at the top.
        if (searchResults_->isVisible() && list->model()->rowCount() > 0) {
            list->setFocus(Qt::TabFocusReason);
            if (!list->currentIndex().isValid()) {
                list->setCurrentIndex(list->model()->index(0, 0));
            }
        }
    });
    connect(toolbar_->upAction(), &QAction::triggered, this, [this] {
        if (model_) {
            model_->navigate(CoreNavigation::up);
        }
    });
    connect(toolbar_->fullAction(), &QAction::triggered, this, [this] {
        if (model_) {
            model_->navigate(CoreNavigation::top);
        }
    });
    connect(toolbar_->settingsAction(), &QAction::triggered, this, &NativeContent::settingsRequested);
    connect(toolbar_->compareWithAction(), &QAction::triggered, this, &NativeContent::compareWith);
    connect(toolbar_->stopComparingAction(), &QAction::triggered, this, [this] {
        if (model_) {
            model_->stopComparing();
        }
    });
    connect(toolbar_->biggestChangesAction(), &QAction::triggered, this, &NativeContent::showBiggestChanges);
    // The switch's choice goes to the model; refresh later writes the model's value back into the
    // switch.
    connect(toolbar_->sizeMetric(), &SizeMetricSwitch::apparentChosen, this, [this](bool apparent) {
        if (model_) {
            model_->setApparent(apparent);
        }
    });
    FolderField* field = folderBar_->field();
    // Every change of the text, typed or set by an assistive or automation tool, becomes the
    // location, so what the field shows is what Scan scans. The model ignores the text it
    // already has, which is all that refresh() ever puts back into the field.
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (model_) {
            model_->setPath(text);
        }
    });
    connect(field, &QLineEdit::returnPressed, this, [this] {
        if (model_) {
            model_->scan();
        }
    });
    connect(folderBar_->browseButton(), &QPushButton::clicked, this, &NativeContent::browse);
    connect(folderBar_, &FolderBar::folderChosen, this, [this](const QUrl& folder) {
        if (model_) {
            model_->chooseFolder(folder);
        }
    });
    // One button both scans and cancels: it cancels while a scan runs and scans otherwise; refresh
    // relabels it to match.
    connect(folderBar_->scanButton(), &QPushButton::clicked, this, [this] {
        if (model_.isNull()) {
            return;
        }
        if (model_->running()) {
            model_->cancel();
        } else {
            model_->scan();
        }
    });
}

void NativeContent::refresh() {
    if (model_.isNull()) {
        return;
    }
    const CoreModel& model = *model_;
    // The look is applied first, so the map's contrast is current when its palette is read for the
    // legend below.
    applyLook();

    const CoreFrame& frame = model.frame();
    // Navigation is off while a mutation runs; Up also needs the frame to allow it, and Full needs
    // a viewed path.
    toolbar_->upAction()->setEnabled(frame.canUp && !model.mutationRunning());
    toolbar_->fullAction()->setEnabled(!frame.path.isEmpty() && !model.mutationRunning());
    toolbar_->sizeMetric()->setApparent(model.apparent());
    const bool canCompare = !model.busy() && model.hasMap();
    toolbar_->compareWithAction()->setEnabled(canCompare);
    toolbar_->stopComparingAction()->setEnabled(model.comparing());
    toolbar_->biggestChangesAction()->setEnabled(model.comparing());
    // The compare button stays enabled while a comparison is on, even when busy blocks starting a
    // new one.
    toolbar_->compareButton()->setEnabled(canCompare || model.comparing());

    FolderField* field = folderBar_->field();
    // Writing only differing text avoids a needless textChanged round trip into setPath and leaves
    // the cursor where the user put it.
    if (field->text() != model.path()) {
        field->setText(model.path());
    }
    folderBar_->browseButton()->setEnabled(!model.busy());
    ScanButton* scan = folderBar_->scanButton();
    const QString scanLabel = model.running() ? QStringLiteral("Cancel") : QStringLiteral("Scan");
    if (scan->text() != scanLabel) {
        scan->setText(scanLabel);
    }
    // Scan needs a non-empty path; Cancel is enabled whenever a scan runs.
    scan->setEnabled(model.running() || !model.path().isEmpty());
    folderBar_->setShowsSpinner(model.mutationRunning());

    footer_->present(frame, model.message(), model.running());
    // While comparing, the legend explains the change colours; otherwise it shows the frame's
    // legend, told whether tiles are coloured by kind.
    if (model.comparing()) {
        legend_->presentChanges(map_->mapPalette());
    } else {
        legend_->present(frame.legend, model.tileColouring() == TileColouring::kind, map_->mapPalette());
    }
    updateSide();
}

void NativeContent::browse() {
    if (model_.isNull() || model_->busy()) {
        return;
    }
    const QByteArray location = model_->location();
    // An empty location opens the chooser with no start folder; otherwise LocalPath turns it into
    // an absolute folder first.
    folderBar_->openChooser(location.isEmpty() ? QByteArray() : LocalPath::absoluteFolder(location));
}

void NativeContent::applyLook() {
    // Darkness is resolved from the appearance at call time, so a system switch takes effect once
    // ThemeChange or ApplicationPaletteChange calls refresh.
    const Look look{model_->visuals(), looksDarkNow(model_->visuals().appearance), increasedContrast_};
    // Chrome is applied on every call, even when the look is unchanged; only the palette rebuild
    // and the pushes to child widgets below are skipped.
    WindowChrome{look.visuals, look.increasedContrast}.applyTo(*anchor_);
    if (appliedLook_ == look) {
        return;
    }
    appliedLook_ = look;
    colours_ = NativePalette::make(look.visuals, look.dark, look.increasedContrast);
    map_->setIncreasedContrast(look.increasedContrast);
    toolbar_->setColours(colours_);
    folderBar_->setDensity(look.visuals.density);
    folderBar_->setColours(colours_);
    footer_->setColours(colours_);
    update();
}

void NativeContent::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The whole background is the palette's chrome colour; child widgets paint over it.
    painter.fillRect(rect(), colours_.chrome.color());
}

void NativeContent::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised window hides spontaneously and keeps its confirmation; a closed one does not.
    if (!event->spontaneous() && model_) {
        model_->trashFlow().cancelTrash();
    }
}

void NativeContent::resizeEvent(QResizeEvent* event) {
    // The legend under the map takes at most a sixth of the window's height, so a small window
    // keeps its map; what does not fit opens from the legend's "+N more" button.
    legend_->setHeightBudget(height() / legendShare);
    QWidget::resizeEvent(event);
}

void NativeContent::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
        case QEvent::ThemeChange:
            refresh();
            break;
        case QEvent::FontChange:
            // The application font changed: every design size is converted again.
            TypeScale::refreshFonts(*this);
            break;
        default:
            break;
    }
}

bool NativeContent::event(QEvent* event) {
    // Base handling runs first, so the new parent or palette is in place before restyling.
    const bool handled = QWidget::event(event);
    switch (event->type()) {
        case QEvent::ParentChange:
            // A new window to style: the anchor configures whichever window it is in.
            anchor_->apply();
            // Forgetting the applied look makes applyLook rebuild the palette and push it to every
            // part in the new window.
            appliedLook_.reset();
            refresh();
            break;
        case QEvent::ApplicationPaletteChange:
            // The system switched between light and dark.
            refresh();
            break;
        default:
            break;
    }
    return handled;
}
