#pragma once
// Search by name. The field sits above the map: every change of its text searches the whole
// snapshot (a substring, or a glob with *, ? or [; case counts only with a capital), Escape
// clears it and hands the focus back to the map, Down moves into the results. The results list
// (name, size, path, largest first) is shown while a search is active; choosing a result views
// its folder in the map and selects it.
//
// Main thread only; the model is held weakly.

#include <QLineEdit>
#include <QPointer>

class CoreModel;
class ListedEntriesView;
class QLabel;

class SearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit SearchField(CoreModel* model, QWidget* parent = nullptr);

    // Takes the model's pattern when it differs from the text.
    void synchronize();

Q_SIGNALS:
    // Escape cleared the search: the map should take the focus back.
    void dismissed();
    // Down was pressed: the results should take the focus.
    void resultsRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<CoreModel> model_;
};

// The results of the active search, hidden while there is none.
class SearchResults : public QWidget {
    Q_OBJECT
public:
    explicit SearchResults(CoreModel* model, QWidget* parent = nullptr);

    ListedEntriesView* list() const { return list_; }
    void synchronize();

Q_SIGNALS:
    // Escape in the list ended the search, as it does in the field: the map should take the focus.
    void dismissed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<CoreModel> model_;
    ListedEntriesView* list_;
    QLabel* heading_;
};
