/*
 * Lays out the folder bar row, sizes its controls for a density, swaps the Scan button for a
 * spinner, and opens the folder chooser without blocking. The constructor ends with
 * setDensity(compact). density_ starts empty, so that first call always applies the sizes; a later
 * call with the same density does nothing. A confirmed folder leaves through folderChosen as a
 * file URL.
 */
#include "NativeApp/folderbar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "Appearance/typescale.h"
#include "FolderAccess/localpath.h"
#include "NativeApp/browsebutton.h"
#include "NativeApp/folderchooser.h"
#include "NativeApp/folderfield.h"
#include "NativeApp/nativeicons.h"
#include "NativeApp/scanbutton.h"
#include "NativeApp/spinner.h"

namespace {

// The window the folder chooser attaches to: the active window, else the first visible
// top-level window that is not a dialog, tool window or popup.
QWidget* chooserParent() {
    // The active window is taken as it is, even a dialog; only the fallback search is restricted
    // to plain windows.
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Dialog, Tool and Popup are distinct window types, so the equality test with Qt::Window
        // excludes them.
        if (widget->isVisible() && widget->windowType() == Qt::Window) {
            return widget;
        }
    }
    return nullptr;
}

}  // namespace

FolderBar::Metrics FolderBar::metrics(NativeDensity density) {
    switch (density) {
        case NativeDensity::comfortable:
            // Comfortable gets a 40 row, 36 controls and large icons and font; compact and any
            // other value fall through to 30 and 28.
            return {40, 36, true};
        case NativeDensity::compact:
            break;
    }
    return {30, 28, false};
}

FolderBar::FolderBar(double contentInset, double controlRadius, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("locationBar"));
    row_ = new QHBoxLayout(this);
    // The inset is truncated toward zero, so 12.7 becomes a 12-pixel margin on each side.
    const int inset = static_cast<int>(contentInset);
    row_->setContentsMargins(inset, 8, inset, 8);
    row_->setSpacing(8);

    symbol_ = new QLabel(this);
    symbol_->setAccessibleName(QString());
    symbol_->setFocusPolicy(Qt::NoFocus);

    field_ = new FolderField(this);
    field_->setCornerRadius(controlRadius);

    browse_ = new BrowseButton(this);
    // Buttons take the keyboard focus from the keyboard only: a click leaves no focus ring.
    browse_->setFocusPolicy(Qt::TabFocus);

    scan_ = new ScanButton(this);
    scan_->setText(QStringLiteral("Scan"));
    scan_->setCornerRadius(controlRadius);

    spinner_ = new Spinner(16, this);
    // The spinner takes the Scan button's width, so swapping the two does not shift the rest of
    // the row.
    spinner_->setFixedWidth(ScanButton::buttonWidth);
    spinner_->hide();

    row_->addWidget(symbol_, 0, Qt::AlignVCenter);
    row_->addWidget(field_, 1, Qt::AlignVCenter);
    row_->addWidget(browse_, 0, Qt::AlignVCenter);
    row_->addWidget(scan_, 0, Qt::AlignVCenter);
    row_->addWidget(spinner_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setDensity(NativeDensity::compact);
}

void FolderBar::setDensity(NativeDensity density) {
    if (density_ == density) {
        return;
    }
    density_ = density;
    const Metrics m = metrics(density);
    // Icons are 20 pixels in the comfortable density and 16 in the compact one, for both the
    // folder symbol and Browse….
    const int iconSide = m.largeControls ? 20 : 16;
    symbol_->setPixmap(NativeIcons::folder(this).pixmap(iconSide, iconSide));
    field_->setControlHeight(m.controlHeight);
    scan_->setControlHeight(m.controlHeight);
    spinner_->setFixedHeight(m.controlHeight);
    TypeScale::setFont(*browse_, m.largeControls ? 15 : 13);
    browse_->setIconSize(QSize(iconSide, iconSide));
    browse_->setFixedHeight(m.controlHeight);
    const QMargins margins = row_->contentsMargins();
    // The bar's height is the row height plus the 8-pixel top and bottom margins: 30 + 16 = 46
    // when compact, 56 when comfortable.
    setFixedHeight(m.rowHeight + margins.top() + margins.bottom());
}

void FolderBar::setColours(const NativePalette& colours) {
    field_->setColours(colours);
    scan_->setAccent(colours.accent);
    // The Browse… icon is requested again on each palette change.
    browse_->setIcon(NativeIcons::browse(this));
}

void FolderBar::setShowsSpinner(bool spinning) {
    // The spinner takes the Scan button's place; only one of them is ever in the row.
    scan_->setHidden(spinning);
    spinner_->setVisible(spinning);
}

void FolderBar::openChooser(const QByteArray& start) {
    QWidget* parent = chooserParent();
    auto* dialog = new FolderChooser(parent, start);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (parent != nullptr) {
        // The parent is raised and activated first, so the window-modal chooser appears over a
        // window in front.
        parent->raise();
        parent->activateWindow();
        dialog->setWindowModality(Qt::WindowModal);
    } else {
        dialog->setWindowModality(Qt::NonModal);
    }
    // The bar as the context: once it is gone the choice is dropped.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const QByteArray chosen = dialog->chosen();
        // An empty choice is ignored, so no signal is sent.
        if (!chosen.isEmpty()) {
            Q_EMIT folderChosen(LocalPath::urlOf(chosen));
        }
    });
    // open() returns at once; the result arrives later through accepted.
    dialog->open();
}
