#pragma once
// The Compare With… dialog: the remembered scans of the map's root by date and time, newest
// first (the map's own scan left out), and "Scan File…" for any export file. The list is read
// off the interface thread; until it arrives the dialog says it is looking, and when nothing is
// remembered it says so. Choosing a scan, or a file in the file dialog, starts the model's
// comparison and closes the dialog.

#include <QDialog>
#include <QList>

#include "CoreSession/comparisonrecords.h"

class CoreModel;
class QLabel;
class QListWidget;
class QPushButton;

class CompareChooser : public QDialog {
    Q_OBJECT
public:
    CompareChooser(CoreModel& model, QWidget* parent = nullptr);

    // Shows a window-modal chooser over `parent`, deleted when closed, and asks for the list.
    static CompareChooser* ask(QWidget* parent, CoreModel& model);
    // The file dialog of "Scan File…" over `parent`; an accepted file is compared with.
    static void askScanFile(QWidget* parent, CoreModel& model);

    QListWidget* scans() const { return scans_; }
    QLabel* note() const { return note_; }
    QPushButton* compareButton() const { return compare_; }
    QPushButton* scanFileButton() const { return scanFile_; }

public Q_SLOTS:
    // Compares with the chosen remembered scan.
    void accept() override;

private:
    void listed(const QByteArray& root, const RememberedScans& scans, const QString& failure);

    CoreModel& model_;
    QLabel* heading_;
    QListWidget* scans_;
    QLabel* note_;
    QPushButton* compare_;
    QPushButton* scanFile_;
    QList<RememberedScan> records_;
};
