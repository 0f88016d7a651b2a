/*
 * Puts the path on the system clipboard, then reads it back, so success means the clipboard really
 * holds that text.
 */
#include "EntryActions/pathclipboard.h"

#include <QClipboard>
#include <QGuiApplication>

bool copyPathToClipboard(const QString& path) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr)
        return false;
    clipboard->clear(QClipboard::Clipboard);
    clipboard->setText(path, QClipboard::Clipboard);
    return clipboard->text(QClipboard::Clipboard) == path;
}
