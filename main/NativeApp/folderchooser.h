#pragma once
// The folder chooser that Browse… opens: the toolkit's folder dialog (title "Choose a folder
// or volume", accept label "Choose", folders only, one at a time), answering with the chosen
// folder's bytes. The toolkit deals in text, in which a name that is not UTF-8 has lost its
// bytes, and its own dialog then refuses such a folder as not found; the chooser finds the
// folder on disk again and accepts it.

#include <QByteArray>
#include <QFileDialog>

class FolderChooser : public QFileDialog {
    Q_OBJECT
public:
    // Opens at `start` when it is not empty.
    FolderChooser(QWidget* parent, const QByteArray& start);

    // The chosen folder's path, once the dialog was accepted.
    QByteArray chosen() const;

public Q_SLOTS:
    void accept() override;

private:
    QByteArray recovered_;  // set when the dialog's text had lost the folder's bytes
};
