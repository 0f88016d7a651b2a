#pragma once
// The whole content of the main window, top to bottom with no spacing: the toolbar, the folder
// bar, the search field, the storage map with its legend of kinds (and the search results and
// the list of the viewed folder beside it when they are shown) and the footer; plus the entry-action alerts
// and the Largest Files window. Every piece of state lives in the model: this widget reads it on every
// change, derives colours and enabled states from it, and forwards the user's commands to it. Closing the
// window withdraws a pending Move to Trash confirmation.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "Appearance/nativepalette.h"
#include "Appearance/nativevisuals.h"

class ActionAlertPresenter;
class BiggestChangesWindow;
class ChromeAnchor;
class CoreModel;
class EntryListView;
class FolderBar;
class KindLegend;
class LargestFilesWindow;
class QSplitter;
class SearchField;
class SearchResults;
class NativeFooter;
class NativeToolbar;
class StorageMapView;

class NativeContent : public QWidget {
    Q_OBJECT
public:
    static constexpr double contentInset = 8;   // horizontal inset of folder bar, map and footer
    static constexpr double controlRadius = 7;  // corners of the folder field and Scan button
    static constexpr int minimumWidth = 650;
    static constexpr int minimumHeight = 400;
    // The legend under the map is at most this fraction (one in legendShare) of the height.
    static constexpr int legendShare = 6;

    explicit NativeContent(CoreModel& model, QWidget* parent = nullptr);
    ~NativeContent() override;

    // Builds the content for `model` laid out at `size` without ever showing it, with the map
    // laid out by the model for the map's size, ready for grab().
    static std::unique_ptr<NativeContent> makeOffscreen(CoreModel& model, QSize size);

    CoreModel* model() const;

    // The system's high-contrast setting as this window sees it (off unless set).
    bool increasedContrast() const { return increasedContrast_; }
    void setIncreasedContrast(bool increased);
    // The colours of the current look.
    NativePalette colours() const;

    NativeToolbar* toolbar() const { return toolbar_; }
    FolderBar* folderBar() const { return folderBar_; }
    StorageMapView* map() const { return map_; }
    NativeFooter* footer() const { return footer_; }
    ActionAlertPresenter* alerts() const { return alerts_; }
    ChromeAnchor* chromeAnchor() const { return anchor_; }
    SearchField* searchField() const { return searchField_; }
    SearchResults* searchResults() const { return searchResults_; }
    EntryListView* entryList() const { return entryList_; }
    KindLegend* legend() const { return legend_; }
    // Made the first time it is asked for.
    LargestFilesWindow* largestFiles();

    BiggestChangesWindow* biggestChanges();

    // Ctrl+F: the search field takes the focus with its text selected.
    void focusSearch();
    // Largest Files: lists the viewed folder's largest files in their window.
    void showLargestFiles();
    // Compare With…: the chooser of earlier scans and scan files (nothing without a map or
    // while busy). Biggest Changes: the largest changes below the viewed folder.
    void compareWith();
    void showBiggestChanges();

    // Brings every part in line with the model (called on each of its changes).
    void refresh();
    // Browse…: the folder chooser, opening at the model's location; the folder confirmed there
    // becomes the model's chosen folder. Nothing while the model is busy.
    void browse();

Q_SIGNALS:
    // The Settings button was pressed.
    void settingsRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void connectModel();
    void connectControls();
    void applyLook();
    void updateSide();

    QPointer<CoreModel> model_;
    bool increasedContrast_ = false;
    ChromeAnchor* anchor_;
    NativeToolbar* toolbar_;
    FolderBar* folderBar_;
    SearchField* searchField_;
    QSplitter* split_;
    StorageMapView* map_;
    KindLegend* legend_;
    QWidget* side_;
    SearchResults* searchResults_;
    EntryListView* entryList_;
    LargestFilesWindow* largestFiles_ = nullptr;
    BiggestChangesWindow* biggestChanges_ = nullptr;
    NativeFooter* footer_;
    ActionAlertPresenter* alerts_;
    // The look last applied, so repeated refreshes repaint nothing.
    struct Look {
        NativeVisuals visuals;
        bool dark;
        bool increasedContrast;
        friend bool operator==(const Look&, const Look&) = default;
    };
    std::optional<Look> appliedLook_;
    NativePalette colours_;
};
