#pragma once
// The Biggest Changes window: while comparing, the largest changes below the viewed folder
// (grown, shrunk, new and gone, at any depth), largest first, with path, change and the sizes
// then and now. Choosing a row views its folder in the map and selects it; a gone entry has no
// place in the map, and its menu offers Copy Path only. It lists again each time it is opened,
// when a new snapshot arrives and when the comparison changes.
//
// Main thread only; the model is held weakly.

#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <memory>

class CoreModel;
class ListedEntriesView;
class QLabel;
class QMenu;

class BiggestChangesWindow : public QDialog {
    Q_OBJECT
public:
    explicit BiggestChangesWindow(CoreModel* model, QWidget* parent = nullptr);

    ListedEntriesView* list() const { return list_; }
    QLabel* heading() const { return heading_; }
    // Asks the core for the largest changes below the viewed folder.
    void refresh();
    // Lists and shows the window, focused on the list.
    void present();
    // The menu of the row: the entry menu for an entry of today's map, Copy Path alone for a
    // gone one. Built, not shown.
    std::unique_ptr<QMenu> rowMenu(int row);

private:
    QPointer<CoreModel> model_;
    ListedEntriesView* list_;
    QLabel* heading_;
    std::uint64_t listedRevision_ = 0;
    bool listedComparing_ = false;
};
