#pragma once
// A table of found entries (ListedEntriesModel) where choosing a row, by click, Return or a
// double click, shows that entry in the map: its folder is viewed and the entry selected. A gone
// entry of listed changes has no place in the map and is never shown.

#include <QPointer>
#include <QTableView>

class CoreModel;
class ListedEntriesModel;

class ListedEntriesView : public QTableView {
    Q_OBJECT
public:
    ListedEntriesView(CoreModel* model, const QString& accessibleName, QWidget* parent = nullptr);
    ListedEntriesView(CoreModel* model, const QString& accessibleName, ListedEntriesModel* entries,
                      QWidget* parent = nullptr);

    ListedEntriesModel* entries() const { return entries_; }
    // Shows the entry at `row` in the map; false when the model refused (an older snapshot) or
    // the entry is gone.
    bool choose(int row);

Q_SIGNALS:
    // An entry was shown in the map.
    void chosen();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<CoreModel> model_;
    ListedEntriesModel* entries_;
};
