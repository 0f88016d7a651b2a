#pragma once
// The application's menu commands: File ("Choose Folder…", "Scan Folder", "Open Scan File…",
// "Export Scan…", "Scan over SSH…", Settings, Quit), View ("Find…", "Show List", "Largest Files")
// and Navigate ("Up", "Full Map", "Compare With…", "Stop Comparing", "Biggest Changes"). They act on the
// application's one model whatever window is in front, and their enabled states follow the model.

#include <QObject>
#include <QPointer>

class CoreModel;
class QAction;
class QMenuBar;

class AppMenus : public QObject {
    Q_OBJECT
public:
    AppMenus(CoreModel& model, QObject* parent = nullptr);

    // Adds the File, View and Navigate menus to `bar`.
    void install(QMenuBar& bar);

    QAction* chooseFolder() const { return chooseFolder_; }
    QAction* scanFolder() const { return scanFolder_; }
    QAction* settings() const { return settings_; }
    QAction* quit() const { return quit_; }
    QAction* up() const { return up_; }
    QAction* fullMap() const { return fullMap_; }
    QAction* find() const { return find_; }
    QAction* showList() const { return showList_; }  // checkable, follows the model
    QAction* largestFiles() const { return largestFiles_; }
    // Scan files.
    QAction* openScanFile() const { return openScanFile_; }
    QAction* exportScan() const { return exportScan_; }
    QAction* scanOverSsh() const { return scanOverSsh_; }
    // Comparison with an earlier scan.
    QAction* compareWith() const { return compareWith_; }
    QAction* stopComparing() const { return stopComparing_; }
    QAction* biggestChanges() const { return biggestChanges_; }

    // Recomputes the enabled states from the model.
    void refresh();

Q_SIGNALS:
    // Choose Folder…: the window's Browse….
    void chooseFolderRequested();
    void settingsRequested();
    // Open Scan File… and Export Scan…: the window asks for the file.
    void openScanFileRequested();
    void exportScanRequested();
    void scanOverSshRequested();
    void quitRequested();
    void findRequested();
    void largestFilesRequested();
    // Compare With…: the window shows the chooser. Biggest Changes: its window.
    void compareWithRequested();
    void biggestChangesRequested();

private:
    QPointer<CoreModel> model_;
    QAction* chooseFolder_;
    QAction* scanFolder_;
    QAction* settings_;
    QAction* quit_;
    QAction* up_;
    QAction* fullMap_;
    QAction* find_;
    QAction* showList_;
    QAction* largestFiles_;
    QAction* openScanFile_;
    QAction* exportScan_;
    QAction* scanOverSsh_;
    QAction* compareWith_;
    QAction* stopComparing_;
    QAction* biggestChanges_;
};
