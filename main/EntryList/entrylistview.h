#pragma once
// The list beside the map: a table of the viewed folder's entries (EntryTableModel) that follows
// the model's frames. Its selection is the map's: choosing a row (by click or keys) selects the
// entry in the core, and every frame's selection becomes the current row, kept in view.
// A tile selected deeper in the map marks the row of the entry that holds it.
// Return or a double click opens a folder, Backspace goes up, and the context menu is the map's
// entry menu with the same actions and checks. Screen readers see a table named "Entries",
// described by the order of its rows ("largest first", "by name, A to Z").
//
// Main thread only; the model is held weakly.

#include <QPointer>
#include <QTableView>

class CoreModel;
class EntryTableModel;
struct CoreEntry;

class EntryListView : public QTableView {
    Q_OBJECT
public:
    // The share column: its bar and percentage, or the percentage alone in a narrow list, where
    // the names keep at least nameMinimum.
    static constexpr int shareWidth = 120;
    static constexpr int shareMinimum = 60;
    static constexpr int nameMinimum = 120;
    explicit EntryListView(CoreModel* model, QWidget* parent = nullptr);

    EntryTableModel* entries() const { return entries_; }

    // Takes the model's current frame and selection.
    void synchronize();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The narrowest the Kind column gets while the list is too narrow for its names.
    static constexpr int kindMinimum = 70;

    // The accessible description says the order the rows are in.
    void describeOrder();
    // Gives Kind the width its names need while Name keeps room of its own.
    void fitColumns();
    void rowChosen(const QModelIndex& current);
    void open(const QModelIndex& index);
    void popUpMenu(const CoreEntry& entry, QPoint globalAnchor);

    QPointer<CoreModel> model_;
    EntryTableModel* entries_;
    bool synchronizing_ = false;
};
