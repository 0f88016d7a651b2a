#pragma once
// The Largest Files window: the 100 largest files below the folder viewed when it was opened,
// in the current measure, with path and size. Choosing one views its folder in the map and
// selects it. It lists again each time it is opened and when a new snapshot arrives.
//
// Main thread only; the model is held weakly.

#include <QDialog>
#include <QPointer>
#include <cstdint>

class CoreModel;
class ListedEntriesView;
class QLabel;

class LargestFilesWindow : public QDialog {
    Q_OBJECT
public:
    explicit LargestFilesWindow(CoreModel* model, QWidget* parent = nullptr);

    ListedEntriesView* list() const { return list_; }
    QLabel* heading() const { return heading_; }
    // Asks the core for the largest files of the viewed folder.
    void refresh();
    // Lists and shows the window, focused on the list.
    void present();

private:
    QPointer<CoreModel> model_;
    ListedEntriesView* list_;
    QLabel* heading_;
    std::uint64_t listedRevision_ = 0;
};
