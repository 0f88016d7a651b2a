#pragma once
// The Scan over SSH dialog: a host (as the user's ssh understands it, so aliases of the ssh
// configuration work) and a folder on it. "Scan" stays disabled while the two cannot be used, and
// the reason shows under the fields; an accepted dialog starts the model's scan over SSH.

#include <QDialog>

class CoreModel;
class QLabel;
class QLineEdit;
class QPushButton;

class SshScanDialog : public QDialog {
    Q_OBJECT
public:
    SshScanDialog(CoreModel& model, QWidget* parent = nullptr);

    // Shows a window-modal dialog over `parent`, deleted when closed.
    static SshScanDialog* ask(QWidget* parent, CoreModel& model);

    QLineEdit* host() const { return host_; }
    QLineEdit* path() const { return path_; }
    QPushButton* scanButton() const { return scan_; }
    QLabel* problem() const { return problem_; }

public Q_SLOTS:
    void accept() override;

private:
    void check();

    CoreModel& model_;
    QLineEdit* host_;
    QLineEdit* path_;
    QLabel* problem_;
    QPushButton* scan_;
};
