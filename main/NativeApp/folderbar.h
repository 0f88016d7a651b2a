#pragma once
// The folder bar: the folder symbol, the location field, "Browse…" and the Scan / Cancel button
// (a spinner stands in for it while a file operation runs), and the folder chooser that Browse…
// opens. Its row height, field height and control size follow the appearance record's density.

#include <QByteArray>
#include <QUrl>
#include <QWidget>
#include <optional>

#include "Appearance/nativepalette.h"
#include "Appearance/nativevisuals.h"

class BrowseButton;
class FolderField;
class QHBoxLayout;
class QLabel;
class QPushButton;
class ScanButton;
class Spinner;

class FolderBar : public QWidget {
    Q_OBJECT
public:
    // Heights for a density: the row, and the field with the Scan button.
    struct Metrics {
        int rowHeight;
        int controlHeight;
        bool largeControls;
    };
    static Metrics metrics(NativeDensity density);

    FolderBar(double contentInset, double controlRadius, QWidget* parent = nullptr);

    FolderField* field() const { return field_; }
    BrowseButton* browseButton() const { return browse_; }
    ScanButton* scanButton() const { return scan_; }
    Spinner* spinner() const { return spinner_; }

    void setDensity(NativeDensity density);
    void setColours(const NativePalette& palette);
    // Shows the spinner instead of the Scan button (a file operation is running).
    void setShowsSpinner(bool spinning);

    // Opens the folder chooser at `start` (a path in bytes; none when empty) without blocking:
    // window-modal to the active window (else to the first visible main window, brought to the
    // front), or on its own when no window is shown. A confirmed choice is told by folderChosen.
    void openChooser(const QByteArray& start);

Q_SIGNALS:
    // The folder confirmed in the chooser, as a file URL that keeps its path's bytes.
    void folderChosen(const QUrl& folder);

private:
    QHBoxLayout* row_;
    QLabel* symbol_;
    FolderField* field_;
    BrowseButton* browse_;
    ScanButton* scan_;
    Spinner* spinner_;
    std::optional<NativeDensity> density_;
};
